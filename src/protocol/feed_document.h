#pragma once
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "protocol/list_field.h"
#include "protocol/numbers.h"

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

// How one named field of a record shape is stored from its text.
template <typename Record>
struct FieldSpec {
  const char* name;
  void (*store)(Record& record, std::string&& text);
};

template <typename T>
struct MemberOf;
template <typename C, typename V>
struct MemberOf<V C::*> {
  using Class = C;
};
template <auto Member>
using RecordOf = typename MemberOf<decltype(Member)>::Class;

// The field forms; each also gets the empty text of a missing field.
template <auto Member>
void as_text(RecordOf<Member>& r, std::string&& text) {
  r.*Member = std::move(text);
}
template <auto Member>
void as_decimal(RecordOf<Member>& r, std::string&& text) {
  r.*Member = decimal_of(text);
}
template <auto Member>
void as_whole(RecordOf<Member>& r, std::string&& text) {
  r.*Member = whole_of(text);
}
template <auto Member>
void as_list(RecordOf<Member>& r, std::string&& text) {
  r.*Member = split_list(text);
}

// Calls `fn` with each record (each child element of the root), in document order.
template <typename Fn>
void for_each_record(const pugi::xml_document& doc, Fn&& fn) {
  for (pugi::xml_node record = doc.document_element().first_child(); record;
       record = record.next_sibling()) {
    if (record.type() == pugi::node_element) fn(record);
  }
}

// Reads a feed of the common shape into one Record per record element; none when the body
// is not well-formed XML.
template <typename Record, size_t N>
std::optional<std::vector<Record>> read_records(std::string_view body,
                                                const std::array<FieldSpec<Record>, N>& fields) {
  pugi::xml_document doc;
  if (!parse_feed(body, doc)) return std::nullopt;
  std::array<const char*, N> names;
  for (size_t i = 0; i < N; ++i) names[i] = fields[i].name;
  std::vector<Record> records;
  records.reserve(record_count(doc));
  for_each_record(doc, [&](const pugi::xml_node& node) {
    std::array<std::string, N> values = read_fields(node, names);
    Record& record = records.emplace_back();
    for (size_t i = 0; i < N; ++i) fields[i].store(record, std::move(values[i]));
  });
  return records;
}

}  // namespace kestrum::protocol
