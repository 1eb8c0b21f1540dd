// Any bytes as stored rows written into a feed: the input is cut at NUL-free "\x1f" marks
// into field values. The feed must parse as well-formed XML with the app's own reader, and
// every field must come back as the value stored, with only what XML cannot carry replaced
// and line ends read as XML reads them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "http/feed_writer.h"
#include "protocol/feed_document.h"
#include "util/xml_text.h"

using kestrum::server::FeedWriter;

namespace {

// What a reader sees of a stored value: XML reads every CR LF and lone CR as LF.
std::string as_read(std::string_view value) {
  std::string safe = kestrum::server::xml_safe(value);
  std::string out;
  for (size_t i = 0; i < safe.size(); ++i) {
    if (safe[i] != '\r') {
      out += safe[i];
      continue;
    }
    out += '\n';
    if (i + 1 < safe.size() && safe[i + 1] == '\n') ++i;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> values;
  for (;;) {
    const size_t cut = text.find('\x1f');
    values.push_back(text.substr(0, cut));
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 1);
  }

  FeedWriter feed;
  auto record = feed.record();
  for (const std::string_view value : values) record.field("value", value);
  const std::string xml = feed.str();

  pugi::xml_document doc;
  if (!kestrum::protocol::parse_feed(xml, doc)) __builtin_trap();
  // White space alone is a field's value too: read it back without dropping it.
  const auto parsed =
      doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
  if (!parsed) __builtin_trap();
  size_t i = 0;
  for (pugi::xml_node field : doc.child("records").child("record").children("value")) {
    if (i >= values.size()) __builtin_trap();
    if (field.text().get() != as_read(values[i])) __builtin_trap();
    ++i;
  }
  if (i != values.size()) __builtin_trap();
  return 0;
}
