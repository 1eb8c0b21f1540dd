#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::protocol {

// One photo of the gallery.
struct GalleryRecord {
  std::string picURL;
};

std::optional<std::vector<GalleryRecord>> read_gallery_records(std::string_view body);

}  // namespace kestrum::protocol
