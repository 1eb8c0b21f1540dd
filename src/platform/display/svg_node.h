#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/display/node.h"

typedef struct _RsvgHandle RsvgHandle;

namespace kestrum {

// SVG artwork drawn with librsvg into a box (its natural size unless set). The drawing is
// kept as pixels at the scale it was last drawn at, so unchanged artwork costs one blit.
class SvgNode : public Node {
 public:
  SvgNode();
  ~SvgNode() override;
  std::string_view kind() const override { return "svg"; }

  // False (and nothing drawn) when the file or data is not readable SVG.
  bool load_file(const std::string& path);
  bool load_data(std::string_view svg);
  bool loaded() const { return handle_ != nullptr; }
  double natural_width() const { return natural_w_; }
  double natural_height() const { return natural_h_; }
  // The box the artwork is fitted into (aspect kept, centred), in own coordinates.
  void set_size(double w, double h);
  double box_width() const { return box_w_; }
  double box_height() const { return box_h_; }

 protected:
  void paint(PaintContext& context) const override;
  std::optional<Rect> content_bounds() const override;
  bool hit_self(Point local) const override;

 private:
  bool adopt(RsvgHandle* handle);

  // Releases the librsvg handle (a GObject) with the other C handles' deleter.
  struct HandleRelease {
    void operator()(RsvgHandle* handle) const;
  };
  std::unique_ptr<RsvgHandle, HandleRelease> handle_;
  double natural_w_ = 0, natural_h_ = 0;
  double box_w_ = 0, box_h_ = 0;
  mutable std::shared_ptr<struct SvgCache> cache_;
};

class AssetSource;

// Loads an artwork file ("login/icon_back.svg") found through `assets`; the node is empty
// (loaded() false) when no folder has it.
std::unique_ptr<SvgNode> load_svg_asset(const AssetSource& assets, std::string_view file_name,
                                        std::string name = {});

}  // namespace kestrum
