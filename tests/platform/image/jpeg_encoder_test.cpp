// The upload encoder's bytes, read back with libjpeg: the frame, the tables and the colours
// are what the server expects, and nothing in the environment changes them.
#include "platform/image/jpeg_encoder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <array>
#include <cstdlib>
#include <memory>

#include "platform/display/picture.h"

namespace kestrum {
namespace {

// The example tables of the JPEG standard (Annex K), in natural (row-major) order.
constexpr std::array<uint16_t, 64> kLuminanceQuant = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
// Row-major like the table above, because libjpeg keeps quantval in natural order after reading
// the stream's zigzag order, so the two compare index by index.
constexpr std::array<uint16_t, 64> kChrominanceQuant = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// A Huffman table as a DHT segment carries it: how many codes each length has, then the symbols
// from the shortest code to the longest. The counts for lengths 1 to 16 must add up to
// values.size(), which expect_table asserts.
struct HuffmanTable {
  std::array<uint8_t, 17> bits;  // bits[k]: how many codes of length k (bits[0] unused)
  std::vector<uint8_t> values;
};

// Gives 0 to n - 1 in order, the symbol list of both DC tables: counting(12) is 0 to 11. The cast
// to a byte limits n to 256 distinct values.
std::vector<uint8_t> counting(int n) {
  std::vector<uint8_t> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  return v;
}

// The counts add up to the 12 symbols: 1 code of length 2, 5 of length 3, and one each of lengths
// 4 to 9.
const HuffmanTable kDcLuminance{{0, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, counting(12)};
const HuffmanTable kDcChrominance{{0, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
                                  counting(12)};
// The counts add up to 162 symbols, 125 (0x7d) of them with codes of the full 16 bits.
const HuffmanTable kAcLuminance{
    {0, 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
     0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
     0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
     0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
     0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
     0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
     0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
     0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
     0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
     0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
     0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};
// Also 162 symbols, but split differently: 43 shorter codes and 119 (0x77) of 16 bits. Swapping
// the two AC tables would therefore fail on the counts already.
const HuffmanTable kAcChrominance{
    {0, 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
     0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
     0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
     0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
     0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
     0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
     0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
     0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
     0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
     0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
     0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};

// Four quarters: red top left, green top right, blue bottom left, white bottom right.
Picture quarters(int side) {
  Picture p(side, side, 0xFFFFFF, 1.0);
  // Integer division: for side 355 half is 177, so the left and top quarters span 177 pixels and
  // the right and bottom ones 178.
  const int half = side / 2;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const bool right = x >= half;
      const bool bottom = y >= half;
      // White stays for the bottom right quarter. The three conditions below exclude one another,
      // so at most one replaces it.
      Rgba c{255, 255, 255, 255};
      if (!right && !bottom) c = {255, 0, 0, 255};
      if (right && !bottom) c = {0, 255, 0, 255};
      if (!right && bottom) c = {0, 0, 255, 255};
      p.set_pixel(x, y, c);
    }
  }
  return p;
}

// A decompressor over the bytes with the header read; tables and frame are then readable.
struct Reader {
  // The bytes must outlive the reader.
  explicit Reader(const std::vector<uint8_t>& bytes) {
    // Set before the decompressor is created, since creation can already report errors. The
    // standard handler exits the process on a fatal one, so the calls below return only if they
    // got through.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&cinfo, JPEG_APP0, 0xFFFF);
    // Reads up to the first scan header, so the DQT and DHT segments before it are already loaded
    // into the table pointers of cinfo. TRUE makes a stream that has tables but no image an error.
    header = jpeg_read_header(&cinfo, TRUE);
  }
  // Also frees the quantisation and Huffman tables, so pointers taken from cinfo are good only
  // while the Reader lives.
  ~Reader() { jpeg_destroy_decompress(&cinfo); }
  // The RGB pixels.
  std::vector<uint8_t> decode() {
    // Must come after jpeg_read_header, which sets a default here, and before
    // jpeg_start_decompress, which fixes the output format.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // output_width and output_height are final once decompression has started. Rows are packed at
    // 3 bytes a pixel with no padding, which the index arithmetic of the callers relies on.
    std::vector<uint8_t> rgb(static_cast<size_t>(cinfo.output_width) * cinfo.output_height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
      // Worked out afresh each time, because jpeg_read_scanlines advances output_scanline. At
      // width 355, scanline 2 starts at byte 2 * 355 * 3 = 2130.
      JSAMPROW row =
          rgb.data() + static_cast<size_t>(cinfo.output_scanline) * cinfo.output_width * 3;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    // Allowed only after every scanline has been read, which the loop ensures.
    jpeg_finish_decompress(&cinfo);
    return rgb;
  }
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  // 0 is not JPEG_HEADER_OK, so the value passes the check only if the header was really read.
  int header = 0;
};

// The markers of the stream up to the first scan, in order.
std::vector<uint8_t> markers_before_scan(const std::vector<uint8_t>& b) {
  std::vector<uint8_t> out;
  size_t i = 2;  // after SOI
  // Four bytes must remain: 0xFF, the marker and its two length bytes. A shorter or misaligned
  // stream ends the walk with what was found so far.
  while (i + 4 <= b.size() && b[i] == 0xFF) {
    const uint8_t marker = b[i + 1];
    out.push_back(marker);
    // Entropy-coded data without a length follows the scan header, so the walk cannot step past
    // it. The 0xDA itself is kept in the list.
    if (marker == 0xDA) break;
    // The big-endian length counts its own two bytes but not the marker's. A JFIF segment of
    // length 16 at i = 2 takes i to 2 + 2 + 16 = 20.
    i += 2 + ((size_t{b[i + 2]} << 8) | b[i + 3]);
  }
  return out;
}

// Compares one table of the stream with the standard one. A failed ASSERT leaves only this
// function, so the caller still checks the remaining tables.
void expect_table(const JHUFF_TBL* got, const HuffmanTable& want, const char* which) {
  SCOPED_TRACE(which);
  // libjpeg leaves the pointer null for a slot the stream never defined.
  ASSERT_NE(got, nullptr);
  size_t count = 0;
  for (int k = 1; k <= 16; ++k) {
    EXPECT_EQ(got->bits[k], want.bits[static_cast<size_t>(k)]) << "length " << k;
    count += got->bits[k];
  }
  // Must hold before the loop, which would otherwise read past the end of want.values.
  ASSERT_EQ(count, want.values.size());
  for (size_t i = 0; i < count; ++i) EXPECT_EQ(got->huffval[i], want.values[i]) << "value " << i;
}

TEST(JpegEncoder, BaselineJfifWithTheStandardTablesAt444) {
  // 355 is not a multiple of 8 (44 * 8 + 3), so the header checks below also show that the true
  // size is written and not the padded one.
  const std::vector<uint8_t> bytes = encode_jpeg(quarters(355));
  ASSERT_GT(bytes.size(), 100u);
  ASSERT_EQ(bytes[0], 0xFF);
  ASSERT_EQ(bytes[1], 0xD8);
  const std::vector<uint8_t> markers = markers_before_scan(bytes);
  ASSERT_FALSE(markers.empty());
  EXPECT_EQ(markers.front(), 0xE0);  // JFIF APP0 first
  // One frame, and it is baseline sequential (SOF0): no extended, progressive or arithmetic.
  EXPECT_EQ(std::count(markers.begin(), markers.end(), uint8_t{0xC0}), 1);
  // 0xC4 (Huffman tables) and 0xC8 (reserved) lie in the range without being frame headers. 0xCC,
  // the arithmetic conditioning segment, is still refused.
  for (uint8_t m : markers)
    EXPECT_FALSE(m >= 0xC1 && m <= 0xCF && m != 0xC4 && m != 0xC8) << int(m);
  EXPECT_EQ(std::count(markers.begin(), markers.end(), uint8_t{0xDD}), 0);  // no restarts

  Reader r(bytes);
  ASSERT_EQ(r.header, JPEG_HEADER_OK);
  EXPECT_TRUE(r.cinfo.saw_JFIF_marker);
  EXPECT_EQ(r.cinfo.image_width, 355u);
  EXPECT_EQ(r.cinfo.image_height, 355u);
  EXPECT_FALSE(r.cinfo.progressive_mode);
  EXPECT_FALSE(r.cinfo.arith_code);
  ASSERT_EQ(r.cinfo.num_components, 3);
  EXPECT_EQ(r.cinfo.jpeg_color_space, JCS_YCbCr);
  for (int c = 0; c < 3; ++c) {
    // Equal 1 × 1 factors on all three components mean 4:4:4: chroma is kept at full resolution.
    EXPECT_EQ(r.cinfo.comp_info[c].h_samp_factor, 1) << c;
    EXPECT_EQ(r.cinfo.comp_info[c].v_samp_factor, 1) << c;
  }
  // Slot numbers are taken from the stream, so the encoder may number its tables freely as long as
  // both chroma components share one.
  const int luma_q = r.cinfo.comp_info[0].quant_tbl_no;
  const int chroma_q = r.cinfo.comp_info[1].quant_tbl_no;
  EXPECT_EQ(r.cinfo.comp_info[2].quant_tbl_no, chroma_q);
  // Exact equality means the standard tables are used unscaled, which is what libjpeg's quality 50
  // gives.
  for (size_t i = 0; i < 64; ++i) {
    EXPECT_EQ(r.cinfo.quant_tbl_ptrs[luma_q]->quantval[i], kLuminanceQuant[i]) << i;
    EXPECT_EQ(r.cinfo.quant_tbl_ptrs[chroma_q]->quantval[i], kChrominanceQuant[i]) << i;
  }
  // By libjpeg's convention slot 0 is luminance and slot 1 chrominance. Tables optimised for the
  // image would differ from these, so this also shows that optimisation is off.
  expect_table(r.cinfo.dc_huff_tbl_ptrs[0], kDcLuminance, "DC luminance");
  expect_table(r.cinfo.ac_huff_tbl_ptrs[0], kAcLuminance, "AC luminance");
  expect_table(r.cinfo.dc_huff_tbl_ptrs[1], kDcChrominance, "DC chrominance");
  expect_table(r.cinfo.ac_huff_tbl_ptrs[1], kAcChrominance, "AC chrominance");
}

TEST(JpegEncoder, QuartersDecodeToTheirColours) {
  const int side = 355;
  const std::vector<uint8_t> bytes = encode_jpeg(quarters(side));
  Reader r(bytes);
  const std::vector<uint8_t> rgb = r.decode();
  struct Probe {
    int x, y;
    int r, g, b;
  };
  // Well inside each quarter, away from the edges where JPEG rings.
  const Probe probes[] = {
      {80, 80, 255, 0, 0}, {270, 80, 0, 255, 0}, {80, 270, 0, 0, 255}, {270, 270, 255, 255, 255}};
  for (const Probe& p : probes) {
    // The probe at 80,80 reads from byte (80 * 355 + 80) * 3 = 85440.
    const size_t at = (static_cast<size_t>(p.y) * side + p.x) * 3;
    SCOPED_TRACE(testing::Message() << "at " << p.x << "," << p.y);
    // The margin of 12 leaves room for quantisation and for rounding in the conversion to YCbCr
    // and back.
    EXPECT_NEAR(rgb[at], p.r, 12);
    EXPECT_NEAR(rgb[at + 1], p.g, 12);
    EXPECT_NEAR(rgb[at + 2], p.b, 12);
  }
}

TEST(JpegEncoder, SamePixelsGiveTheSameBytesWhateverTheEnvironment) {
  const Picture picture = quarters(355);
  const std::vector<uint8_t> first = encode_jpeg(picture);
  EXPECT_EQ(encode_jpeg(picture), first);
  // Switches TurboJPEG's own API reads from the environment; the encoder must not care.
  ::setenv("TJ_OPTIMIZE", "1", 1);
  ::setenv("TJ_PROGRESSIVE", "1", 1);
  ::setenv("TJ_ARITHMETIC", "1", 1);
  ::setenv("TJ_RESTART", "1", 1);
  // Encoded while the variables are set. They are removed before the comparison, so a failure does
  // not leave them to later tests in this process.
  const std::vector<uint8_t> with_env = encode_jpeg(picture);
  ::unsetenv("TJ_OPTIMIZE");
  ::unsetenv("TJ_PROGRESSIVE");
  ::unsetenv("TJ_ARITHMETIC");
  ::unsetenv("TJ_RESTART");
  EXPECT_EQ(with_env, first);
}

TEST(JpegEncoder, EmptyPictureGivesNoBytes) {
  // Without pixels the result is an empty vector, not a stream with a header of size zero.
  EXPECT_TRUE(encode_jpeg(Picture()).empty());
}

}  // namespace
}  // namespace kestrum
