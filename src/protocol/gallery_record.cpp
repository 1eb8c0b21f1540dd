#include "protocol/gallery_record.h"

#include "protocol/feed_document.h"

namespace kestrum::protocol {

std::optional<std::vector<GalleryRecord>> read_gallery_records(std::string_view body) {
  pugi::xml_document doc;
  if (!parse_feed(body, doc)) return std::nullopt;
  static constexpr std::array<const char*, 1> kNames = {"picURL"};
  std::vector<GalleryRecord> records;
  records.reserve(record_count(doc));
  for_each_record(doc, [&](const pugi::xml_node& node) {
    records.push_back({std::move(read_fields(node, kNames)[0])});
  });
  return records;
}

}  // namespace kestrum::protocol
