/*
 * Draws the demo's photos as vector shapes with Cairo and returns them as JPEG bytes in strings. A
 * picture function makes an image surface, paints it back to front so that later shapes cover
 * earlier ones, and hands it to finish(), which passes the pixels to encode_jpeg(). The sideways
 * portrait also goes through with_exif_orientation(), which splices an Exif segment into the
 * finished JPEG. A failed encoding travels through these steps as an empty string.
 */
#include "demo/demo_pictures.h"

#include <cairo.h>
#include <libexif/exif-data.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace kestrum::server {
namespace {

// Lets unique_ptr release Cairo's C objects on every return path. The pictures declare the Surface
// before the Context, so the context is destroyed first.
struct SurfaceCloser {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextCloser {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceCloser>;
using Context = std::unique_ptr<cairo_t, ContextCloser>;

void set_rgb(cairo_t* cr, uint32_t rgb, double shade = 1.0) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 255) / 255.0 * shade, ((rgb >> 8) & 255) / 255.0 * shade,
                       (rgb & 255) / 255.0 * shade);
}

// Traces four corner arcs clockwise from the top right; Cairo joins each arc to the last with a
// straight edge. The new sub-path keeps a leftover current point from being joined to the first
// arc.
void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void text_at(cairo_t* cr, const std::string& text, double x, double y, double size, bool centred) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  // `y` is the baseline. Centring goes by the inked width, so the left bearing is taken off too:
  // at x 210 with width 100 and bearing 4 the pen starts at 156 and the ink covers 160 to 260.
  cairo_move_to(cr, centred ? x - extents.width / 2 - extents.x_bearing : x, y);
  cairo_show_text(cr, text.c_str());
}

std::string initials(const std::string& name) {
  std::string out;
  bool start = true;
  for (const char c : name) {
    // Takes the first character after the start or a space, so "Maya Santos" gives "MS" and
    // repeated spaces add nothing. Names of three or more words are cut to two letters on return.
    if (start && c != ' ') out.push_back(c);
    start = c == ' ';
  }
  return out.substr(0, 2);
}

// A visitor seen from behind or the side: a body and a head.
void person(cairo_t* cr, double x, double ground, double height, uint32_t shirt) {
  // `ground` is where the body ends below. The body is 0.78 of the height and the head's circle
  // spans 0.78 to 1.02, so the two just touch.
  set_rgb(cr, shirt);
  rounded_rect(cr, x - height * 0.16, ground - height * 0.78, height * 0.32, height * 0.78,
               height * 0.1);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.36, 0.26, 0.2);
  cairo_arc(cr, x, ground - height * 0.9, height * 0.12, 0, 2 * M_PI);
  cairo_fill(cr);
}

std::string finish(cairo_surface_t* surface) {
  // Cairo may hold back drawing, so the surface is flushed before its pixels are read directly.
  cairo_surface_flush(surface);
  return encode_jpeg(cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                     cairo_image_surface_get_height(surface),
                     cairo_image_surface_get_stride(surface), 82);
}

}  // namespace

std::string encode_jpeg(const unsigned char* pixels, int width, int height, int stride,
                        int quality) {
  tjhandle handle = tjInitCompress();
  if (!handle) return {};
  // A null buffer with size 0 lets TurboJPEG allocate the output itself, which is why tjFree
  // releases it below, after the bytes are copied.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // Cairo's ARGB32 sits in memory as B, G, R, A on little-endian machines.
  const int format = (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) ? TJPF_BGRA : TJPF_ARGB;
  // The stride goes in as the pitch because rows may be wider than width * 4 bytes. 4:4:4 sampling
  // keeps full colour resolution, so the edges of flat shapes and lettering stay sharp.
  const int rc = tjCompress2(handle, pixels, width, stride, height, format, &out, &size, TJSAMP_444,
                             quality, 0);
  std::string jpeg;
  if (rc == 0) jpeg.assign(reinterpret_cast<const char*>(out), size);
  tjFree(out);
  tjDestroy(handle);
  return jpeg;
}

std::string checkin_picture(const std::string& name, const std::string& time_text,
                            uint32_t colour) {
  constexpr int kSize = 355;
  // RGB24 still uses 32 bits per pixel, which is the layout encode_jpeg() expects.
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize));
  Context cr(cairo_create(surface.get()));
  cairo_t* c = cr.get();
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, kSize);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.93, 0.91, 0.86);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.7, 0.72, 0.74);
  cairo_set_source(c, sky);
  cairo_paint(c);
  // The context holds its own reference to the pattern, so this drops only ours.
  cairo_pattern_destroy(sky);
  // Venue wall with a window behind the face.
  cairo_set_source_rgb(c, 0.82, 0.85, 0.88);
  cairo_rectangle(c, 30, 30, 120, 150);
  cairo_fill(c);
  // Shoulders in the crew shirt, then the face.
  set_rgb(c, colour);
  // The centre lies 40 below the bottom edge, so only the top of the half circle shows, from y 245
  // down.
  cairo_arc(c, kSize / 2.0, kSize + 40, 150, M_PI, 2 * M_PI);
  cairo_fill(c);
  cairo_set_source_rgb(c, 0.87, 0.7, 0.56);
  cairo_arc(c, kSize / 2.0, 150, 78, 0, 2 * M_PI);
  cairo_fill(c);
  cairo_set_source_rgb(c, 0.27, 0.18, 0.13);
  // An arc a little short of a half circle; fill closes it with a straight chord, leaving a dark
  // cap over the top of the face.
  cairo_arc(c, kSize / 2.0, 120, 80, M_PI * 1.05, M_PI * 1.95);
  cairo_fill(c);
  set_rgb(c, colour, 0.55);
  text_at(c, initials(name), kSize / 2.0, 175, 44, true);
  // The camera's own stamp along the bottom.
  cairo_set_source_rgba(c, 0, 0, 0, 0.45);
  // The translucent band comes after the shoulders so that it darkens them and the white text
  // stays readable.
  cairo_rectangle(c, 0, kSize - 46, kSize, 46);
  cairo_fill(c);
  cairo_set_source_rgb(c, 1, 1, 1);
  text_at(c, name, 14, kSize - 18, 17, false);
  text_at(c, time_text, kSize - 70, kSize - 18, 17, false);
  return finish(surface.get());
}

std::string activity_picture(const std::string& caption, uint32_t colour, int variant, int scale) {
  constexpr int kWidth = 640, kHeight = 480;
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth * scale, kHeight * scale));
  Context cr(cairo_create(surface.get()));
  cairo_t* c = cr.get();
  // From here on all coordinates are on the 640 x 480 page whatever the scale; scale 3 gives 1920
  // x 1440 pixels with the same layout.
  cairo_scale(c, scale, scale);
  // Light is 0.85, 0.9 or 0.95. `variant` must not be negative, as its remainder also helps index
  // the shirts below.
  const double light = 0.85 + 0.05 * (variant % 3);
  cairo_set_source_rgb(c, 0.9 * light, 0.88 * light, 0.84 * light);
  cairo_paint(c);
  // Floor.
  cairo_set_source_rgb(c, 0.55 * light, 0.5 * light, 0.46 * light);
  cairo_rectangle(c, 0, 340, kWidth, kHeight - 340);
  cairo_fill(c);
  // The booth: back panel with the brand colour and a banner.
  const double booth_x = 60 + 40 * (variant % 4);
  set_rgb(c, colour);
  // The booth starts at x 60 to 180, so its 420 width ends at 600 at most, inside the page.
  rounded_rect(c, booth_x, 70, 420, 270, 14);
  cairo_fill(c);
  cairo_set_source_rgb(c, 1, 1, 1);
  rounded_rect(c, booth_x + 30, 90, 360, 56, 10);
  cairo_fill(c);
  set_rgb(c, colour, 0.6);
  text_at(c, caption, booth_x + 210, 128, 26, true);
  // Shelves of product boxes.
  for (int shelf = 0; shelf < 2; ++shelf) {
    const double y = 175 + shelf * 70;
    cairo_set_source_rgb(c, 0.95, 0.95, 0.95);
    cairo_rectangle(c, booth_x + 30, y + 48, 360, 8);
    cairo_fill(c);
    for (int box = 0; box < 9; ++box) {
      // Every third box is yellow, shifted by shelf and variant: with variant 1 the upper shelf
      // has boxes 2, 5 and 8 in yellow.
      set_rgb(c, (box + shelf + variant) % 3 == 0 ? 0xFFD166 : colour, 0.75 + 0.05 * (box % 3));
      // A box's bottom edge is y + 48, the top of the shelf board. The ninth ends at offset 380,
      // within the board's end at 390.
      cairo_rectangle(c, booth_x + 38 + box * 39, y + 8, 30, 40);
      cairo_fill(c);
    }
  }
  // Counter in front.
  cairo_set_source_rgb(c, 0.97, 0.97, 0.97);
  cairo_rectangle(c, booth_x + 60, 300, 300, 70);
  cairo_fill(c);
  // Visitors.
  const uint32_t shirts[] = {0x3D5A80, 0xEE6C4D, 0x293241, 0x98C1D9, 0x6A994E};
  for (int i = 0; i < 3 + variant % 3; ++i) {
    // Multiplying and wrapping at 560 scatters the visitors without random numbers, so the same
    // arguments draw the same picture. Variant 1 puts four at x 101, 274, 447 and 60.
    person(c, 40 + ((i * 173 + variant * 61) % 560), 460 - (i % 2) * 20, 150 + (i % 3) * 18,
           shirts[(i + variant) % 5]);
  }
  return finish(surface.get());
}

std::string with_exif_orientation(const std::string& jpeg, int orientation) {
  ExifData* exif = exif_data_new();
  exif_data_set_byte_order(exif, EXIF_BYTE_ORDER_INTEL);
  ExifEntry* entry = exif_entry_new();
  // The entry must belong to a directory before it is initialised, since libexif reaches the byte
  // order through its parent.
  exif_content_add_entry(exif->ifd[EXIF_IFD_0], entry);
  exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
  // The byte order must match the one set on the Exif data above, or readers would see the two
  // bytes swapped.
  exif_set_short(entry->data, EXIF_BYTE_ORDER_INTEL, static_cast<ExifShort>(orientation));
  exif_entry_unref(entry);
  unsigned char* payload = nullptr;
  unsigned int size = 0;
  exif_data_save_data(exif, &payload, &size);
  exif_data_unref(exif);
  // The segment's 16-bit length counts its own two bytes, hence size + 2. The 4-byte minimum
  // covers the marker read below; an empty JPEG comes back unchanged.
  if (payload == nullptr || size + 2 > 0xFFFF || jpeg.size() < 4) {
    std::free(payload);
    return jpeg;
  }
  // APP1 marker, then the length high byte first, as JPEG has it even though the Exif data inside
  // is little-endian.
  std::string segment = {'\xFF', '\xE1', static_cast<char>((size + 2) >> 8),
                         static_cast<char>((size + 2) & 0xFF)};
  segment.append(reinterpret_cast<const char*>(payload), size);
  std::free(payload);
  // After the start of image and, when there is one, the JFIF segment.
  size_t at = 2;
  if (static_cast<unsigned char>(jpeg[2]) == 0xFF && static_cast<unsigned char>(jpeg[3]) == 0xE0 &&
      jpeg.size() >= 6) {
    // The JFIF length leaves out the two marker bytes and the two before them: a length of 16 puts
    // the new segment at offset 20.
    at = 4 + ((static_cast<unsigned char>(jpeg[4]) << 8) | static_cast<unsigned char>(jpeg[5]));
  }
  return jpeg.substr(0, at) + segment + jpeg.substr(at);
}

namespace {

// A crew member's portrait at the venue, drawn upright on a 750 x 1000 page: the shop's
// sign above, a shop window and shelves behind, the face and shoulders, the camera's stamp.
void checkin_portrait(cairo_t* c) {
  cairo_pattern_t* wall = cairo_pattern_create_linear(0, 0, 0, 1000);
  cairo_pattern_add_color_stop_rgb(wall, 0, 0.95, 0.93, 0.88);
  cairo_pattern_add_color_stop_rgb(wall, 1, 0.62, 0.64, 0.68);
  cairo_set_source(c, wall);
  cairo_paint(c);
  cairo_pattern_destroy(wall);
  set_rgb(c, 0x1B998B);
  rounded_rect(c, 50, 50, 650, 120, 18);
  cairo_fill(c);
  cairo_set_source_rgb(c, 1, 1, 1);
  text_at(c, "EASTGATE", 375, 135, 72, true);
  cairo_set_source_rgb(c, 0.78, 0.86, 0.92);
  cairo_rectangle(c, 50, 220, 230, 380);
  cairo_fill(c);
  for (int shelf = 0; shelf < 3; ++shelf) {
    for (int box = 0; box < 4; ++box) {
      set_rgb(c, (box + shelf) % 2 ? 0xFFD166 : 0xEE6C4D, 0.8 + 0.05 * box);
      cairo_rectangle(c, 500 + box * 52, 240 + shelf * 120, 40, 80);
      cairo_fill(c);
    }
  }
  set_rgb(c, 0x2EC4B6);
  cairo_arc(c, 375, 1130, 380, M_PI, 2 * M_PI);
  cairo_fill(c);
  cairo_set_source_rgb(c, 0.8, 0.62, 0.5);
  // The neck overlaps the shoulders, whose top is at y 750, and is painted before the face, which
  // covers its upper end.
  cairo_rectangle(c, 330, 640, 90, 120);
  cairo_fill(c);
  cairo_set_source_rgb(c, 0.87, 0.7, 0.56);
  cairo_arc(c, 375, 540, 150, 0, 2 * M_PI);
  cairo_fill(c);
  cairo_set_source_rgb(c, 0.27, 0.18, 0.13);
  cairo_arc(c, 375, 500, 155, M_PI * 1.02, M_PI * 1.98);
  cairo_fill(c);
  // The eyes and the mouth reuse the dark brown set for the hair arc.
  for (const double x : {320.0, 430.0}) {
    cairo_arc(c, x, 540, 14, 0, 2 * M_PI);
    cairo_fill(c);
  }
  cairo_set_line_width(c, 10);
  // Angles grow clockwise because y points down, so this arc is the lower part of the circle: a
  // smile.
  cairo_arc(c, 375, 590, 55, M_PI * 0.15, M_PI * 0.85);
  cairo_stroke(c);
  cairo_set_source_rgba(c, 0, 0, 0, 0.45);
  cairo_rectangle(c, 0, 920, 750, 80);
  cairo_fill(c);
  cairo_set_source_rgb(c, 1, 1, 1);
  text_at(c, "Check-in, Eastgate Shopping Centre", 30, 970, 30, false);
}

// The portrait as a phone held upright stores it: the sensor's 4000 x 3000 on its side,
// with the orientation that turns it back a quarter clockwise.
std::string sideways_portrait() {
  constexpr int kStoredWidth = 4000, kStoredHeight = 3000;
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kStoredWidth, kStoredHeight));
  Context cr(cairo_create(surface.get()));
  cairo_t* c = cr.get();
  // The upright point (x, y) lies at stored (y, height - x).
  cairo_matrix_t turned;
  // Gives x' = y and y' = 3000 - x, so the upright top right corner (3000, 0) lands at the stored
  // origin.
  cairo_matrix_init(&turned, 0, -1, 1, 0, 0, kStoredHeight);
  cairo_set_matrix(c, &turned);
  // Scaling must follow cairo_set_matrix, which replaces the whole matrix. It enlarges the 750 x
  // 1000 page to 3000 x 4000 before the turn.
  cairo_scale(c, 4, 4);
  checkin_portrait(c);
  return with_exif_orientation(finish(surface.get()), 6);
}

}  // namespace

// Draws and encodes all three pictures anew on each call, including the 4000 x 3000 one.
std::vector<SamplePhoto> sample_photos() {
  return {{"checkin_portrait.jpg", sideways_portrait()},
          {"booth_wide.jpg", activity_picture("Brightline Granola", 0x2EC4B6, 1, 3)},
          {"booth_small.jpg", activity_picture("Citrus Fizz", 0xF4A261, 2)}};
}

}  // namespace kestrum::server
