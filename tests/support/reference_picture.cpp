/*
 * Compares a rendered picture with a stored PNG, channel by channel, and counts the pixels that
 * are too far off. The render is written out before anything else, so a picture is there to look
 * at even when the reference is missing or has another size. In update mode the same render
 * becomes the reference and no comparison takes place. Otherwise the sizes must agree before any
 * pixel is read, since both pictures are walked with the same row and byte positions.
 */
#include "reference_picture.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/c_handles.h"

namespace kestrum::testing {

namespace {

// In steps of 0..255; a difference of exactly 16 still passes and 17 counts.
constexpr int kChannelTolerance = 16;
constexpr double kDifferingShare = 0.002;

bool updating() {
  // Only the exact text "1" switches updating on; "0", "true" or an empty value leave the
  // comparison in force.
  const char* value = std::getenv("KESTRUM_UPDATE_REFERENCES");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

void make_parent(const std::string& path) {
  std::error_code ignored;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare file name has an empty parent, so there is nothing to create.
  if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
}

}  // namespace

::testing::AssertionResult matches_reference(const Picture& render,
                                             const std::string& reference_path,
                                             const std::string& render_path) {
  make_parent(render_path);
  render.write_png(render_path);
  if (updating()) {
    make_parent(reference_path);
    if (!render.write_png(reference_path))
      return ::testing::AssertionFailure() << "could not write " << reference_path;
    return ::testing::AssertionSuccess();
  }
  const CairoSurface reference(cairo_image_surface_create_from_png(reference_path.c_str()));
  // cairo hands back a surface in an error state, not a null pointer, when the file is missing or
  // unreadable.
  if (cairo_surface_status(reference.get()) != CAIRO_STATUS_SUCCESS)
    return ::testing::AssertionFailure()
           << "no reference " << reference_path << " (scripts/update-references makes it)";
  cairo_surface_t* ref = reference.get();
  const int w = cairo_image_surface_get_width(ref), h = cairo_image_surface_get_height(ref);
  if (w != render.width() || h != render.height())
    return ::testing::AssertionFailure()
           << "the render is " << render.width() << " x " << render.height() << ", the reference "
           << w << " x " << h << " (" << reference_path << ")";
  // cairo asks for a flush before the pixel bytes are read directly.
  cairo_surface_flush(ref);
  const uint8_t* ref_data = cairo_image_surface_get_data(ref);
  // Rows may be padded beyond w * 4 bytes, so each picture steps down by its own stride.
  const int ref_stride = cairo_image_surface_get_stride(ref);
  const bool ref_opaque = cairo_image_surface_get_format(ref) == CAIRO_FORMAT_RGB24;
  long differing = 0;
  int worst = 0;
  for (int y = 0; y < h; ++y) {
    const uint8_t* a = render.data() + static_cast<ptrdiff_t>(y) * render.stride();
    const uint8_t* b = ref_data + static_cast<ptrdiff_t>(y) * ref_stride;
    for (int x = 0; x < w * 4; x += 4) {
      // The largest of the four channel differences stands for the pixel, so it counts once: 3,
      // 20, 18 and 0 make 20, one differing pixel.
      int diff = 0;
      for (int c = 0; c < 4; ++c) {
        // An opaque reference keeps no alpha byte: it counts as fully opaque.
        const int expected = (ref_opaque && c == 3) ? 255 : b[x + c];
        diff = std::max(diff, std::abs(a[x + c] - expected));
      }
      worst = std::max(worst, diff);
      differing += diff > kChannelTolerance ? 1 : 0;
    }
  }
  // Rounded down: 333 x 100 pixels give 66.6, so 66 may differ; 20 x 20 give 0.8, so none may.
  const long allowed = static_cast<long>(kDifferingShare * w * h);
  if (differing > allowed)
    return ::testing::AssertionFailure()
           << differing << " pixels differ from " << reference_path << " (at most " << allowed
           << " may; largest difference " << worst << "); the render is " << render_path;
  return ::testing::AssertionSuccess();
}

}  // namespace kestrum::testing
