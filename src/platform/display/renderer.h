#pragma once
#include <cairo.h>

#include <vector>

#include "platform/c_handles.h"
#include "platform/display/color.h"
#include "platform/display/geometry.h"
#include "platform/display/picture.h"
#include "platform/display/raster_cache.h"
#include "platform/display/scale_mode.h"

namespace kestrum {

class Stage;
class Node;

// Whether a render paints the stage's background colour first or leaves the target as it
// was where nothing is drawn.
enum class StageFill { kBackground, kNone };

// Draws the whole stage into `cr`, whose user space is the window's: the stage is drawn at
// `scale` with its top-left at the current origin.
void draw_stage(const Stage& stage, cairo_t* cr, double scale,
                StageFill fill = StageFill::kBackground);

// Renders the stage into a picture: at 1× for 480 × 800, at picture.width() / 480 otherwise.
// The picture's pixels stay where nothing is drawn when `fill` is kNone.
void render_stage_into(const Stage& stage, Picture& picture,
                       StageFill fill = StageFill::kBackground);
Picture render_stage(const Stage& stage, double scale = 1.0,
                     StageFill fill = StageFill::kBackground);

// Draws one node and its subtree (at its place on the stage) into a picture of the stage's
// size at `scale`, e.g. to make a snapshot of a page.
void draw_node(const Node& node, cairo_t* cr, double scale);

// Retained rendering into a window: keeps what did not change, so a frame costs what
// changed. The first frame, a new window size or mapping, or reset() draws everything.
class Renderer {
 public:
  Renderer() = default;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws into `target` (an ARGB32/RGB24 image surface of the window's size) what changed
  // since the previous call and returns the window-pixel rectangles that were drawn.
  std::vector<IntRect> render(Stage& stage, cairo_surface_t* target, const StageMapping& mapping);
  void reset() { full_ = true; }
  // The colour of the bands around a shown-all stage.
  void set_band_color(Rgb color) {
    band_ = color;
    full_ = true;
  }
  // How many device pixels the last frame drew (for benchmarks).
  long long last_pixels_drawn() const { return last_pixels_; }
  // Bytes of subtree pixels this renderer keeps between frames.
  size_t raster_bytes_in_use() const { return budget_.bytes_in_use(); }

 private:
  // The window pixels the stage's damage covers, or none when drawing everything is cheaper.
  static CairoRegion damaged_region(const std::vector<Rect>& damage, const StageMapping& mapping,
                                    int w, int h);
  // Draws the stage into `region` of the target; `full` when the region is the whole window.
  std::vector<IntRect> draw(Stage& stage, cairo_surface_t* target, const StageMapping& mapping,
                            cairo_region_t* region, bool full);

  bool full_ = true;
  StageMapping mapping_{};
  cairo_surface_t* target_ = nullptr;
  Rgb band_ = 0x000000;
  long long last_pixels_ = 0;
  RasterBudget budget_;
};

}  // namespace kestrum
