#pragma once
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace kestrum::protocol {

// Parses a feed body. False when it is not well-formed XML; an empty (or blank) body is a
// document without records. No DTD is read and no external entity fetched.
bool parse_feed(std::string_view body, pugi::xml_document& doc);

// The element's text content: all text and CDATA inside it, entities decoded, with white
// space at both ends dropped.
std::string field_text(const pugi::xml_node& element);

// Reads the named fields of one record in a single pass over its children; the first
// element of a name counts, missing fields stay empty, unknown elements are ignored.
template <size_t N>
std::array<std::string, N> read_fields(const pugi::xml_node& record,
                                       const std::array<const char*, N>& names) {
  std::array<std::string, N> values;
  std::array<bool, N> seen{};
  for (pugi::xml_node child = record.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const char* name = child.name();
    for (size_t i = 0; i < N; ++i) {
      if (!seen[i] && std::strcmp(name, names[i]) == 0) {
        seen[i] = true;
        values[i] = field_text(child);
        break;
      }
    }
  }
  return values;
}

// Calls `fn` with each record (each child element of the root), in document order.
template <typename Fn>
void for_each_record(const pugi::xml_document& doc, Fn&& fn) {
  for (pugi::xml_node record = doc.document_element().first_child(); record;
       record = record.next_sibling()) {
    if (record.type() == pugi::node_element) fn(record);
  }
}

}  // namespace kestrum::protocol
