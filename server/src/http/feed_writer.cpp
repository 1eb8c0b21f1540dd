#include "http/feed_writer.h"

#include <sstream>

#include "util/xml_text.h"

namespace kestrum::server {

FeedWriter::Record& FeedWriter::Record::field(const char* name, std::string_view value) {
  // A row stored before entries were checked may hold what XML cannot carry (a NUL would
  // also end the C string early): it is written replaced, never as a broken feed.
  node_.append_child(name).text().set(xml_safe(value).c_str());
  return *this;
}

FeedWriter::FeedWriter() {
  root_ = doc_.append_child("records");
}

FeedWriter::Record FeedWriter::record() {
  return Record(root_.append_child("record"));
}

std::string FeedWriter::str() const {
  std::ostringstream out;
  doc_.save(out, "  ", pugi::format_indent | pugi::format_no_empty_element_tags,
            pugi::encoding_utf8);
  return out.str();
}

std::string compact_xml(const pugi::xml_document& doc) {
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
  return out.str();
}

}  // namespace kestrum::server
