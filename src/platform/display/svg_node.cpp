/*
 * Draws SVG artwork into a box, from pixels kept at the last device scale where it can. Both loads
 * end in adopt, which swaps the handle, drops the cached pixels and puts the box back to the
 * natural size. paint then either draws the vectors directly or fills and blits the cache. The
 * cache is compared by scale alone, so whatever else alters the picture has to reset it, as adopt
 * and set_size do.
 */
#include "platform/display/svg_node.h"

#include <librsvg/rsvg.h>

#include <cmath>

#include "platform/asset_source.h"
#include "platform/c_handles.h"
#include "platform/display/paint_context.h"

namespace kestrum {

// The artwork as pixels at one device scale.
struct SvgCache {
  CairoSurface surface;
  double sx = 0, sy = 0;
};

namespace {

void render_svg(RsvgHandle* handle, cairo_t* cr, double w, double h) {
  RsvgRectangle viewport{0, 0, w, h};
  GError* error = nullptr;
  rsvg_handle_render_document(handle, cr, &viewport, &error);
  const GErrorHandle dropped(error);
}

}  // namespace

SvgNode::SvgNode() = default;

void SvgNode::HandleRelease::operator()(RsvgHandle* handle) const {
  GObjectRef<RsvgHandle> released(handle);
}

SvgNode::~SvgNode() = default;

// Takes ownership of the handle. A null one, from a failed load, still replaces the earlier
// artwork, so the node ends up empty.
bool SvgNode::adopt(RsvgHandle* handle) {
  handle_.reset(handle);
  RsvgHandle* h = handle_.get();
  cache_.reset();
  natural_w_ = natural_h_ = 0;
  if (h != nullptr) {
    // Set before the size is asked for, since physical units depend on it: a width of 1in comes
    // out as 96 pixels.
    rsvg_handle_set_dpi(h, 96);
    gdouble width = 0, height = 0;
    // Fails for sizes that are not fixed, such as 100%. The viewBox size then stands in: "0 0 24
    // 24" gives 24 by 24.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(h, &width, &height)) {
      gboolean has_w, has_h, has_box;
      RsvgLength lw, lh;
      RsvgRectangle box;
      rsvg_handle_get_intrinsic_dimensions(h, &has_w, &lw, &has_h, &lh, &has_box, &box);
      if (has_box) {
        width = box.width;
        height = box.height;
      }
    }
    natural_w_ = width;
    natural_h_ = height;
  }
  // A size set before loading is lost here, so set_size has to follow the load.
  box_w_ = natural_w_;
  box_h_ = natural_h_;
  invalidate();
  return h != nullptr;
}

bool SvgNode::load_file(const std::string& path) {
  GError* error = nullptr;
  RsvgHandle* h = rsvg_handle_new_from_file(path.c_str(), &error);
  const GErrorHandle dropped(error);
  return adopt(h);
}

bool SvgNode::load_data(std::string_view svg) {
  GError* error = nullptr;
  RsvgHandle* h =
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
  const GErrorHandle dropped(error);
  return adopt(h);
}

void SvgNode::set_size(double w, double h) {
  if (w == box_w_ && h == box_h_) return;
  box_w_ = std::max(w, 0.0);
  box_h_ = std::max(h, 0.0);
  cache_.reset();
  invalidate();
}

std::optional<Rect> SvgNode::content_bounds() const {
  if (!handle_ || box_w_ <= 0 || box_h_ <= 0) return std::nullopt;
  return Rect{0, 0, box_w_, box_h_};
}

bool SvgNode::hit_self(Point p) const {
  // The whole box takes the hit, see-through parts of the artwork included.
  auto box = content_bounds();
  return box && box->contains(p);
}

void SvgNode::paint(PaintContext& ctx) const {
  if (!content_bounds()) return;
  cairo_t* cr = ctx.cr;
  const Matrix& d = ctx.device;
  // Rotated or mirrored: draw the vectors straight away.
  if (!d.axis_aligned() || d.a <= 0 || d.d <= 0) {
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, box_w_, box_h_);
    cairo_clip(cr);
    // The group fades the finished picture once; otherwise overlapping shapes would show through
    // each other.
    if (ctx.alpha < 1) cairo_push_group(cr);
    render_svg(handle_.get(), cr, box_w_, box_h_);
    if (ctx.alpha < 1) {
      cairo_pop_group_to_source(cr);
      cairo_paint_with_alpha(cr, ctx.alpha);
    }
    cairo_restore(cr);
    return;
  }
  if (!cache_ || std::abs(cache_->sx - d.a) > 1e-9 || std::abs(cache_->sy - d.d) > 1e-9) {
    // Checked before the conversion: a wild scale must not overflow the pixel count.
    const double wd = std::ceil(box_w_ * d.a), hd = std::ceil(box_h_ * d.d);
    // Written as a negation so that NaN, which fails every comparison, is turned away too. A 24 by
    // 24 box at scale 1.5 needs 36 by 36 pixels.
    if (!(wd > 0 && hd > 0 && wd <= 8192 && hd <= 8192)) return;
    const int w = static_cast<int>(wd), h = static_cast<int>(hd);
    auto cache = std::make_shared<SvgCache>();
    cache->surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    cache->sx = d.a;
    cache->sy = d.d;
    const CairoContext c(cairo_create(cache->surface.get()));
    cairo_scale(c.get(), d.a, d.d);
    render_svg(handle_.get(), c.get(), box_w_, box_h_);
    cache_ = std::move(cache);
  }
  // Blit at a whole device pixel so the cached pixels land exactly as they were drawn.
  cairo_save(cr);
  // The cached pixels already include the scale, so the current transform must not apply it again.
  cairo_identity_matrix(cr);
  const double ox = std::round(d.tx), oy = std::round(d.ty);
  cairo_set_source_surface(cr, cache_->surface.get(), ox, oy);
  cairo_paint_with_alpha(cr, ctx.alpha);
  cairo_restore(cr);
}

std::unique_ptr<SvgNode> load_svg_asset(const AssetSource& assets, std::string_view file_name,
                                        std::string name) {
  auto node = std::make_unique<SvgNode>();
  node->set_name(std::move(name));
  // The node is returned even when the file is not found or not readable; callers check loaded().
  if (auto path = assets.find(file_name)) node->load_file(path->string());
  return node;
}

}  // namespace kestrum
