/*
 * Reads a gallery feed body by giving read_records a one-row table that ties "picURL" to its
 * member.
 */
#include "protocol/gallery_record.h"

#include "protocol/feed_document.h"

namespace kestrum::protocol {

std::optional<std::vector<GalleryRecord>> read_gallery_records(std::string_view body) {
  static constexpr std::array<FieldSpec<GalleryRecord>, 1> kFields = {{
      {"picURL", as_text<&GalleryRecord::picURL>},
  }};
  return read_records(body, kFields);
}

}  // namespace kestrum::protocol
