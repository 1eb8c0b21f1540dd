#pragma once
#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace kestrum::server {

// A record feed: one root, one child element per record, one child element per field
// holding its text. pugixml does the escaping; what XML cannot carry at all is replaced.
class FeedWriter {
 public:
  class Record {
   public:
    explicit Record(pugi::xml_node node) : node_(node) {}
    Record& field(const char* name, std::string_view value);

   private:
    pugi::xml_node node_;
  };

  FeedWriter();
  Record record();
  std::string str() const;

 private:
  pugi::xml_document doc_;
  pugi::xml_node root_;
};

// Serialises without any white space between elements, where position matters.
std::string compact_xml(const pugi::xml_document& doc);

}  // namespace kestrum::server
