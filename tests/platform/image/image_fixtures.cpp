/*
 * Draws small RGBA pictures in memory and encodes them as JPEG, PNG or WebP byte strings, so tests
 * need no picture files. Drawing starts from an Rgba8, filled by marked() or photo_like(), and an
 * encoder turns it into bytes. The with_ functions then work on those finished bytes, adding a
 * segment or rewriting the size in the header without encoding again. The encoders for JPEG and
 * PNG return an empty string when the library reports an error.
 */
#include "image_fixtures.h"

#include <png.h>
#include <turbojpeg.h>
#include <webp/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <map>
#include <random>

namespace kestrum::image_fixtures {

// The cast comes first so the product is computed in size_t and a large picture does not overflow
// int.
Rgba8::Rgba8(int w, int h, Rgba fill) : width(w), height(h), pixels(size_t(w) * h * 4) {
  fill_rect(0, 0, w, h, fill);
}

// Clips to the picture, so a rectangle partly outside paints just its overlap and one wholly
// outside paints nothing.
void Rgba8::fill_rect(int x, int y, int w, int h, Rgba c) {
  for (int yy = std::max(0, y); yy < std::min(height, y + h); ++yy)
    for (int xx = std::max(0, x); xx < std::min(width, x + w); ++xx) {
      uint8_t* p = &pixels[(size_t(yy) * width + xx) * 4];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
    }
}

// Does no clipping, unlike fill_rect: x and y must lie inside the picture.
Rgba Rgba8::at(int x, int y) const {
  const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// Green is painted last and wins where the squares overlap. In a 400 × 200 picture with mark 20,
// the bottom-right square starts at (380, 180).
Rgba8 marked(int w, int h, Corner red, Corner green, int mark) {
  Rgba8 out(w, h);
  auto place = [&](Corner c, Rgba colour) {
    const bool right = c == Corner::kTopRight || c == Corner::kBottomRight;
    const bool bottom = c == Corner::kBottomLeft || c == Corner::kBottomRight;
    out.fill_rect(right ? w - mark : 0, bottom ? h - mark : 0, mark, mark, colour);
  };
  place(red, {230, 20, 20, 255});
  place(green, {20, 200, 40, 255});
  return out;
}

// Grey takes precedence over subsample_420. The null out makes the library allocate the buffer, so
// the bytes are copied into the string before tjFree releases it.
std::string encode_jpeg(const Rgba8& image, JpegOptions options) {
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int subsampling =
      options.grey ? TJSAMP_GRAY : (options.subsample_420 ? TJSAMP_420 : TJSAMP_444);
  const int flags = options.progressive ? TJFLAG_PROGRESSIVE : 0;
  const int rc = tjCompress2(tj, image.pixels.data(), image.width, image.width * 4, image.height,
                             TJPF_RGBA, &out, &size, subsampling, options.quality, flags);
  std::string bytes = rc == 0 ? std::string(reinterpret_cast<char*>(out), size) : std::string();
  tjFree(out);
  tjDestroy(tj);
  return bytes;
}

namespace {

// Writes the low 16 bits: 0x0112 becomes 01 12 in big-endian order and 12 01 in little-endian.
void put16(std::string& s, int v, bool be) {
  if (be) {
    s += char(v >> 8);
    s += char(v & 0xFF);
  } else {
    s += char(v & 0xFF);
    s += char(v >> 8);
  }
}

void put32(std::string& s, uint32_t v, bool be) {
  if (be) {
    put16(s, int(v >> 16), true);
    put16(s, int(v & 0xFFFF), true);
  } else {
    put16(s, int(v & 0xFFFF), false);
    put16(s, int(v >> 16), false);
  }
}

}  // namespace

std::string exif_payload(int orientation, bool be) {
  // The explicit length keeps the two zero bytes; without it the string would end after "Exif".
  std::string s("Exif\0\0", 6);
  s += be ? "MM" : "II";
  put16(s, 42, be);
  put32(s, 8, be);  // IFD0 right after the TIFF header
  put16(s, 1, be);  // one entry
  put16(s, 0x0112, be);
  put16(s, 3, be);  // SHORT
  put32(s, 1, be);
  // A SHORT fills the first two bytes of the entry's four-byte value field in either byte order,
  // so padding follows. A single put32 would misplace it in the big-endian form.
  put16(s, orientation, be);
  put16(s, 0, be);
  put32(s, 0, be);  // no next IFD
  return s;
}

// The segment length counts its own two bytes but not the marker: the 32-byte payload from
// exif_payload() gives 34. The length is 16 bits wide, so a payload may hold at most 65533 bytes.
std::string with_app1(const std::string& jpeg, const std::string& payload) {
  std::string segment("\xFF\xE1", 2);
  put16(segment, int(payload.size() + 2), true);
  segment += payload;
  return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

std::string with_jpeg_size(const std::string& jpeg, int width, int height) {
  std::string out = jpeg;
  // Looks for a baseline or progressive frame header, starting after the two-byte start marker.
  // Marker, length and precision take five bytes, then come height and width, in that order. If
  // none is found the bytes are returned unchanged.
  for (size_t i = 2; i + 9 < out.size(); ++i) {
    const auto m = static_cast<uint8_t>(out[i + 1]);
    if (static_cast<uint8_t>(out[i]) == 0xFF && (m == 0xC0 || m == 0xC2)) {
      std::string dims;
      put16(dims, height, true);
      put16(dims, width, true);
      out.replace(i + 5, 4, dims);
      break;
    }
  }
  return out;
}

namespace {

void append_png(png_structp png, png_bytep data, size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

}  // namespace

std::string encode_png(const Rgba8& image, PngKind kind) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // The containers are created before setjmp, so when libpng jumps back on an error they are still
  // in scope and are freed by the return.
  std::vector<std::vector<uint8_t>> rows(image.height);
  std::vector<png_color> palette;
  std::vector<png_byte> palette_alpha;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, append_png, nullptr);
  int colour = PNG_COLOR_TYPE_RGBA, depth = 8;
  switch (kind) {
    case PngKind::kRgba8:
      break;
    case PngKind::kRgb8:
      colour = PNG_COLOR_TYPE_RGB;
      break;
    case PngKind::kPalette:
      colour = PNG_COLOR_TYPE_PALETTE;
      break;
    case PngKind::kGrey8:
      colour = PNG_COLOR_TYPE_GRAY;
      break;
    case PngKind::kGreyAlpha8:
      colour = PNG_COLOR_TYPE_GRAY_ALPHA;
      break;
    case PngKind::kRgb16:
      colour = PNG_COLOR_TYPE_RGB, depth = 16;
      break;
  }
  std::map<uint32_t, uint8_t> index;
  // All rows are gathered before anything is written, because the palette must precede the pixel
  // data and is complete only after the last pixel.
  for (int y = 0; y < image.height; ++y) {
    auto& row = rows[y];
    for (int x = 0; x < image.width; ++x) {
      const Rgba p = image.at(x, y);
      switch (kind) {
        case PngKind::kRgba8:
          row.insert(row.end(), {p.r, p.g, p.b, p.a});
          break;
        case PngKind::kRgb8:
          row.insert(row.end(), {p.r, p.g, p.b});
          break;
        case PngKind::kGrey8:
          row.push_back(p.r);
          break;
        case PngKind::kGreyAlpha8:
          row.insert(row.end(), {p.r, p.a});
          break;
        case PngKind::kRgb16:
          // Repeating each byte widens 8 bits to 16 over the full range, so 255 becomes 65535, and
          // makes byte order irrelevant.
          row.insert(row.end(), {p.r, p.r, p.g, p.g, p.b, p.b});
          break;
        case PngKind::kPalette: {
          // Alpha is part of the key, so one colour at two opacities gets two palette entries.
          const uint32_t key = (uint32_t(p.r) << 24) | (p.g << 16) | (p.b << 8) | p.a;
          // The palette's current size is the index a new colour will take; emplace leaves the
          // entry alone if the colour is known.
          auto [it, added] = index.emplace(key, uint8_t(palette.size()));
          if (added) {
            palette.push_back({p.r, p.g, p.b});
            palette_alpha.push_back(p.a);
          }
          row.push_back(it->second);
          break;
        }
      }
    }
  }
  png_set_IHDR(png, info, image.width, image.height, depth, colour, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (kind == PngKind::kPalette) {
    png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_set_tRNS(png, info, palette_alpha.data(), int(palette_alpha.size()), nullptr);
  }
  png_write_info(png, info);
  for (auto& row : rows) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string with_png_size(const std::string& png, int width, int height) {
  std::string out = png;
  // Signature (8), IHDR length (4), "IHDR" (4), then width and height; CRC after 13 bytes.
  std::string dims;
  put32(dims, uint32_t(width), true);
  put32(dims, uint32_t(height), true);
  out.replace(16, 8, dims);
  // Must follow the replacement above, as the checksum covers the new size: 17 bytes from offset
  // 12, the type and 13 data bytes. It is stored right after them, at 12 + 17 = 29.
  const uLong crc =
      crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(out.data() + 12), 17);
  std::string crc_bytes;
  put32(crc_bytes, uint32_t(crc), true);
  out.replace(29, 4, crc_bytes);
  return out;
}

std::string encode_webp(const Rgba8& image, bool lossless) {
  uint8_t* out = nullptr;
  const size_t size = lossless ? WebPEncodeLosslessRGBA(image.pixels.data(), image.width,
                                                        image.height, image.width * 4, &out)
                               : WebPEncodeRGBA(image.pixels.data(), image.width, image.height,
                                                image.width * 4, 90, &out);
  // Copies the bytes out before WebPFree releases the encoder's buffer.
  std::string bytes(reinterpret_cast<char*>(out), size);
  WebPFree(out);
  return bytes;
}

Rgba8 photo_like(int w, int h, uint32_t seed) {
  Rgba8 out(w, h);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  struct Blob {
    double x, y, r, cr, cg, cb;
  };
  std::vector<Blob> blobs(24);
  // Braced lists are evaluated left to right, which fixes the order of the random draws for a
  // given seed. The radius is 0.05 to 0.25 of the shorter side, so 30 to 150 pixels for 800 × 600.
  for (auto& b : blobs)
    b = {unit(rng) * w,   unit(rng) * h,   (0.05 + 0.2 * unit(rng)) * std::min(w, h),
         unit(rng) * 160, unit(rng) * 160, unit(rng) * 160};
  std::normal_distribution<double> noise(0, 6.0);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = &out.pixels[size_t(y) * w * 4];
    const double fy = double(y) / h;
    for (int x = 0; x < w; ++x, p += 4) {
      const double fx = double(x) / w;
      // Sky-to-ground gradient.
      double r = 90 + 80 * fy, g = 120 + 40 * (1 - fy), b = 170 - 90 * fy;
      for (const Blob& bl : blobs) {
        const double dx = x - bl.x, dy = y - bl.y;
        const double d2 = (dx * dx + dy * dy) / (bl.r * bl.r);
        // Beyond about 1.22 radii the weight is under exp(-3.75), roughly 0.02, so skipping the
        // blob saves time and leaves hardly any visible edge.
        if (d2 < 1.5) {
          const double k = std::exp(-2.5 * d2);
          // Moves the colour towards the blob's by the share k: at k = 0.5, 100 and 160 give 130.
          // Later blobs therefore cover earlier ones.
          r += (bl.cr - r) * k;
          g += (bl.cg - g) * k;
          b += (bl.cb - b) * k;
        }
      }
      // Fine texture, like fabric or foliage.
      const double t = 9 * std::sin(x * 0.9 + 3 * std::sin(y * 0.13)) * std::sin(y * 0.7 + fx * 5);
      // The texture t is shared by the channels and changes brightness, while each channel draws
      // its own noise, which adds colour speckle.
      r += t + noise(rng);
      g += t + noise(rng);
      b += t + noise(rng);
      // Clamped first, because converting a double outside the range of uint8_t is undefined.
      p[0] = uint8_t(std::clamp(r, 0.0, 255.0));
      p[1] = uint8_t(std::clamp(g, 0.0, 255.0));
      p[2] = uint8_t(std::clamp(b, 0.0, 255.0));
      p[3] = 255;
    }
  }
  return out;
}

}  // namespace kestrum::image_fixtures
