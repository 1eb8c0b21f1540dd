/*
 * Finds a JPEG's orientation in two steps: a walk over the marker segments returns a view of the
 * Exif payload, and libexif then parses that payload. The view points into the caller's bytes,
 * which must outlive it. Failures are not reported as errors: a broken walk gives an empty span,
 * which the reader turns into orientation 1.
 */
#include "platform/image/exif_orientation.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <array>
#include <memory>

namespace kestrum {

namespace {

constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kApp1 = 0xE1;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr std::array<uint8_t, 6> kExifHeader = {'E', 'x', 'i', 'f', 0, 0};

// Markers that stand alone, with no length after them.
bool standalone(uint8_t marker) {
  // TEM (0x01), the restart markers (0xD0 to 0xD7) and start of image (0xD8).
  return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

struct ExifDataUnref {
  void operator()(ExifData* data) const { exif_data_unref(data); }
};

}  // namespace

std::span<const uint8_t> find_exif_segment(std::span<const uint8_t> jpeg) {
  if (jpeg.size() < 4 || jpeg[0] != kMarker || jpeg[1] != 0xD8) return {};
  size_t pos = 2;
  while (pos + 1 < jpeg.size()) {
    if (jpeg[pos] != kMarker) return {};  // lost in the stream: give up quietly
    const uint8_t marker = jpeg[pos + 1];
    if (marker == kMarker) {  // fill byte
      // Several 0xFF bytes may precede a marker; moving on by one makes the second of the pair the
      // new prefix.
      ++pos;
      continue;
    }
    pos += 2;
    if (marker == kStartOfScan || marker == kEndOfImage) return {};
    if (standalone(marker)) continue;
    if (pos + 2 > jpeg.size()) return {};
    // The big-endian length counts its own two bytes but not the marker, so less than 2 is
    // invalid; 00 10 means 16, which leaves 14 bytes of payload.
    const size_t length = (size_t{jpeg[pos]} << 8) | jpeg[pos + 1];
    if (length < 2 || pos + length > jpeg.size()) return {};
    const auto payload = jpeg.subspan(pos + 2, length - 2);
    // APP1 also carries other data such as XMP, so a segment without the Exif header is stepped
    // over and the walk goes on.
    if (marker == kApp1 && payload.size() >= kExifHeader.size() &&
        std::equal(kExifHeader.begin(), kExifHeader.end(), payload.begin()))
      return payload;
    pos += length;
  }
  return {};
}

int read_exif_orientation(std::span<const uint8_t> exif_payload) {
  if (exif_payload.size() <= kExifHeader.size()) return 1;
  std::unique_ptr<ExifData, ExifDataUnref> data(exif_data_new());
  if (!data) return 1;
  // Read only: no repairs or added tags.
  exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(data.get(), exif_payload.data(),
                      static_cast<unsigned int>(exif_payload.size()));
  ExifContent* ifd0 = data->ifd[EXIF_IFD_0];
  ExifEntry* entry = ifd0 ? exif_content_get_entry(ifd0, EXIF_TAG_ORIENTATION) : nullptr;
  if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || !entry->data ||
      entry->size < 2)
    return 1;
  // The payload states its own byte order: 00 06 is 6 in big-endian data but would be 1536 read
  // the other way, and so fall back to 1.
  const int value = exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
  return value >= 1 && value <= 8 ? value : 1;
}

}  // namespace kestrum
