/*
 * Decodes a PNG held in memory into a premultiplied Cairo picture no larger than the box needs.
 * The libpng callbacks pull bytes from the span and turn errors into a jump back into read_png,
 * which reports them as false. The size is checked from the header before pixel memory is taken,
 * then libpng is told to convert each kind of PNG to four bytes a pixel and writes straight into
 * the picture's rows. Alpha is premultiplied afterwards, and only then is the picture reduced,
 * since Cairo's filtering expects premultiplied pixels.
 */
#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/image/codecs.h"
#include "platform/image/decode_size.h"
#include "platform/image/image_limits.h"
#include "platform/image/reduce.h"

namespace kestrum::codecs {

namespace {

// Everything the read touches lives here, outside the function that calls setjmp, so that
// a longjmp out of libpng skips no destructor.
struct PngRead {
  std::span<const uint8_t> bytes;
  size_t pos = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  Picture picture;
  std::vector<png_bytep> rows;
  bool too_large = false;

  // Runs on every way out of decode_png, including a half-finished setup: libpng ignores a null
  // png, and info is passed only once it exists.
  ~PngRead() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

void read_bytes(png_structp png, png_bytep out, size_t count) {
  auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
  // pos never passes the end, so the subtraction cannot wrap. With 10 bytes, pos 8 and count 4, 4
  // > 2 raises the error before anything is copied; png_error does not return.
  if (count > read->bytes.size() - read->pos) png_error(png, "truncated");
  std::memcpy(out, read->bytes.data() + read->pos, count);
  read->pos += count;
}

[[noreturn]] void on_error(png_structp png, png_const_charp /*message*/) {
  png_longjmp(png, 1);
}

void on_warning(png_structp /*png*/, png_const_charp /*message*/) {}

// Straight BGRA (or ARGB) rows to Cairo's premultiplied alpha, in place.
void premultiply(Picture& picture) {
  const int alpha_at = kLittleEndian ? 3 : 0;
  const int first_colour = kLittleEndian ? 0 : 1;
  uint8_t* data = picture.mutable_data();
  for (int y = 0; y < picture.height(); ++y) {
    uint8_t* p = data + static_cast<std::ptrdiff_t>(y) * picture.stride();
    for (int x = 0; x < picture.width(); ++x, p += 4) {
      const unsigned a = p[alpha_at];
      // Opaque pixels are already right, which also covers the 0xFF filler given to pictures
      // without alpha.
      if (a == 255) continue;
      // Adding 127 rounds to the nearest value: colour 200 at alpha 128 gives (25600 + 127) / 255
      // = 100. Alpha 0 turns the colour to 0.
      for (int c = first_colour; c < first_colour + 3; ++c)
        p[c] = static_cast<uint8_t>((p[c] * a + 127) / 255);
    }
  }
}

// Reads the whole picture into read.picture; false on any libpng error.
bool read_png(PngRead& read) {
  read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
  if (!read.png) return false;
  read.info = png_create_info_struct(read.png);
  if (!read.info) return false;
  // libpng errors from here on land back at this line with a nonzero value. It must come before
  // the first call that can fail on the input.
  if (setjmp(png_jmpbuf(read.png))) return false;

  png_set_read_fn(read.png, &read, read_bytes);
  // Caps the memory one chunk may claim at 8 MiB, so a small file cannot ask for a huge allocation
  // through its chunk lengths.
  png_set_chunk_malloc_max(read.png, size_t{8} << 20);
  png_read_info(read.png, read.info);

  const auto width = png_get_image_width(read.png, read.info);
  const auto height = png_get_image_height(read.png, read.info);
  if (!image_limits::size_allowed(width, height)) {
    read.too_large = true;
    return false;
  }
  const int colour = png_get_color_type(read.png, read.info);
  const int depth = png_get_bit_depth(read.png, read.info);
  // Every kind of PNG arrives as 8-bit BGRA (or ARGB) rows.
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(read.png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(read.png);
  // A tRNS chunk gives alpha to a picture whose colour type has no alpha bit, so it is noted here
  // and counted in has_alpha below.
  const bool transparency = png_get_valid(read.png, read.info, PNG_INFO_tRNS) != 0;
  if (transparency) png_set_tRNS_to_alpha(read.png);
  if (depth == 16) png_set_scale_16(read.png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(read.png);
  if (kLittleEndian) png_set_bgr(read.png);
  const bool has_alpha = transparency || (colour & PNG_COLOR_MASK_ALPHA) != 0;
  if (!has_alpha)
    png_set_filler(read.png, 0xFF, kLittleEndian ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
  else if (!kLittleEndian)
    png_set_swap_alpha(read.png);
  png_set_interlace_handling(read.png);
  // Applies the conversions requested above, so it must follow them all; only then does the row
  // size describe the converted rows.
  png_read_update_info(read.png, read.info);
  // The rows are written straight into the picture, so a row of any other length than four bytes a
  // pixel is refused before it can overrun one.
  if (png_get_rowbytes(read.png, read.info) != size_t{width} * 4) return false;

  read.picture = Picture(static_cast<int>(width), static_cast<int>(height));
  if (read.picture.empty()) {
    read.too_large = true;
    return false;
  }
  uint8_t* data = read.picture.mutable_data();
  read.rows.resize(height);
  for (size_t y = 0; y < height; ++y)
    read.rows[y] = data + static_cast<std::ptrdiff_t>(y) * read.picture.stride();
  png_read_image(read.png, read.rows.data());
  return true;
}

}  // namespace

DecodeResult decode_png(std::span<const uint8_t> bytes, DecodeBox box) {
  PngRead read;
  read.bytes = bytes;
  if (!read_png(read)) return read.too_large ? DecodeError::kTooLarge : DecodeError::kCorrupt;
  premultiply(read.picture);
  read.picture.mark_dirty();
  // Taken before the picture is moved from, so the result still reports the size before reduction.
  const PixelSize full{read.picture.width(), read.picture.height()};
  // PNG has no scaled decode: read whole, then brought down to the fit.
  return DecodedImage{fitted_to(std::move(read.picture), needed_size(full, box)), full};
}

}  // namespace kestrum::codecs
