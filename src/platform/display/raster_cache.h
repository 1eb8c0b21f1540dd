#pragma once
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <list>

namespace kestrum {

// A subtree drawn once into pixels at one device scale and sub-pixel offset, so that while
// it does not change it costs one blit per frame (a row that scrolls, a page that slides).
class RasterCache {
 public:
  RasterCache() = default;
  ~RasterCache();
  RasterCache(const RasterCache&) = delete;
  RasterCache& operator=(const RasterCache&) = delete;

  // Makes an empty w × h surface, evicting the least recently used caches of this thread
  // when the budget would be exceeded. False when the cache cannot be made.
  bool allocate(int w, int h);
  void release();
  bool ready() const { return surface_ != nullptr; }
  cairo_surface_t* surface() const { return surface_; }
  // Marks the cache as used in the current frame.
  void touch();

  // Where it was drawn: device scale, the sub-pixel part of the device origin, and the
  // surface's top-left relative to the whole-pixel origin.
  double scale_x = 0, scale_y = 0, frac_x = 0, frac_y = 0;
  int left = 0, top = 0;

  static constexpr size_t kBudgetBytes = 64u << 20;
  static constexpr size_t kMaxBytes = 12u << 20;  // one cache at most
  static size_t bytes_in_use();

 private:
  cairo_surface_t* surface_ = nullptr;
  size_t bytes_ = 0;
  bool listed_ = false;
  std::list<RasterCache*>::iterator where_;
};

// What the renderer remembers of a node between frames to decide whether caching pays.
struct DrawMemo {
  double scale_x = 0, scale_y = 0, frac_x = 0, frac_y = 0;
  int stable_draws = 0;  // consecutive draws with the same scale and sub-pixel offset
};

}  // namespace kestrum
