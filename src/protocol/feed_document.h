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
  // Servers write the fields in one fixed order, so the name after the last match is tried
  // first and the scan is the exception.
  size_t next = 0;
  for (pugi::xml_node child = record.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const char* name = child.name();
    for (size_t k = 0; k < N; ++k) {
      const size_t i = (next + k) % N;
      if (std::strcmp(name, names[i]) != 0) continue;
      if (!seen[i]) {
        seen[i] = true;
        values[i] = field_text(child);
      }
      next = i + 1;
      break;
    }
  }
  return values;
}

// The number of records, to size the result once.
size_t record_count(const pugi::xml_document& doc);

// Calls `fn` with each record (each child element of the root), in document order.
template <typename Fn>
void for_each_record(const pugi::xml_document& doc, Fn&& fn) {
  for (pugi::xml_node record = doc.document_element().first_child(); record;
       record = record.next_sibling()) {
    if (record.type() == pugi::node_element) fn(record);
  }
}

}  // namespace kestrum::protocol
