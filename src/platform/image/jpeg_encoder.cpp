#include "platform/image/jpeg_encoder.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <cstdlib>

#include "platform/display/picture.h"

namespace kestrum {

namespace {

constexpr int kUploadQuality = 50;

// Cairo keeps ARGB32 as native-endian words: B, G, R, X in memory on little-endian hosts.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr J_COLOR_SPACE kCairoLayout = JCS_EXT_BGRX;
#else
constexpr J_COLOR_SPACE kCairoLayout = JCS_EXT_XRGB;
#endif

// libjpeg reports fatal errors by calling error_exit, which must not return: it jumps back
// into encode_jpeg, so no C++ exception ever crosses the C library.
struct ErrorJump {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void jump_out(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorJump*>(cinfo->err)->jump, 1);
}

void stay_quiet(j_common_ptr, int) {}

// Rows of pixels in one of libjpeg's input layouts.
struct Rows {
  const uint8_t* data;
  int width;
  int height;
  int stride;
  J_COLOR_SPACE layout;
  int components;
};

// Everything that decides the bytes is set here, explicitly.
void configure(jpeg_compress_struct& cinfo, const Rows& rows, int quality) {
  cinfo.image_width = static_cast<JDIMENSION>(rows.width);
  cinfo.image_height = static_cast<JDIMENSION>(rows.height);
  cinfo.input_components = rows.components;
  cinfo.in_color_space = rows.layout;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, JCS_YCbCr);
  // force_baseline: quantisation values stay within 8 bits, as a baseline SOF0 requires.
  jpeg_set_quality(&cinfo, quality, TRUE);
  cinfo.optimize_coding = FALSE;  // the standard Huffman tables set by jpeg_set_defaults
  cinfo.arith_code = FALSE;
  cinfo.num_scans = 0;  // sequential, one scan
  cinfo.scan_info = nullptr;
  cinfo.restart_interval = 0;
  cinfo.restart_in_rows = 0;
  cinfo.smoothing_factor = 0;
  cinfo.dct_method = JDCT_ISLOW;
  for (int c = 0; c < cinfo.num_components; ++c) {
    cinfo.comp_info[c].h_samp_factor = 1;
    cinfo.comp_info[c].v_samp_factor = 1;
  }
  cinfo.write_JFIF_header = TRUE;
  cinfo.JFIF_major_version = 1;
  cinfo.JFIF_minor_version = 1;
  cinfo.density_unit = 0;
  cinfo.X_density = 1;
  cinfo.Y_density = 1;
  cinfo.write_Adobe_marker = FALSE;
}

std::vector<uint8_t> compress(const Rows& rows, int quality) {
  if (rows.data == nullptr || rows.width <= 0 || rows.height <= 0) return {};
  jpeg_compress_struct cinfo{};
  ErrorJump error{};
  cinfo.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jump_out;
  error.manager.emit_message = stay_quiet;
  // Kept in volatiles-free storage the jump cannot clobber: set before setjmp, freed after.
  unsigned char* out = nullptr;
  unsigned long out_size = 0;  // NOLINT(google-runtime-int): libjpeg's own type
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return {};
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &out, &out_size);
  configure(cinfo, rows, quality);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // libjpeg takes rows as non-const pointers but only reads them.
    JSAMPROW row =
        const_cast<JSAMPROW>(rows.data + static_cast<size_t>(cinfo.next_scanline) * rows.stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<uint8_t> bytes(out, out + out_size);
  jpeg_destroy_compress(&cinfo);
  std::free(out);
  return bytes;
}

}  // namespace

std::vector<uint8_t> encode_jpeg(const Picture& picture) {
  if (picture.empty()) return {};
  return compress(
      {picture.data(), picture.width(), picture.height(), picture.stride(), kCairoLayout, 4},
      kUploadQuality);
}

std::vector<uint8_t> encode_rgb_jpeg(const uint8_t* rgb, int width, int height, int stride,
                                     int quality) {
  return compress({rgb, width, height, stride, JCS_RGB, 3}, quality);
}

}  // namespace kestrum
