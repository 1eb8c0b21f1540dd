#include "protocol/feed_document.h"

namespace kestrum::protocol {
namespace {

bool is_xml_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trim_xml_space(std::string_view s) {
  while (!s.empty() && is_xml_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_xml_space(s.back())) s.remove_suffix(1);
  return s;
}

// Walks the subtree in document order without recursion: the nesting depth comes from
// the server, and a deep feed must not run the stack out.
void append_text(const pugi::xml_node& element, std::string& out) {
  pugi::xml_node node = element.first_child();
  while (node) {
    const pugi::xml_node_type type = node.type();
    if (type == pugi::node_pcdata || type == pugi::node_cdata) {
      out += node.value();
    } else if (type == pugi::node_element && node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (!node.next_sibling()) {
      node = node.parent();
      if (node == element) return;
    }
    node = node.next_sibling();
  }
}

}  // namespace

bool parse_feed(std::string_view body, pugi::xml_document& doc) {
  doc.reset();
  if (trim_xml_space(body).empty()) return true;
  // Entities and CDATA decoded, line ends normalised; the DOCTYPE (if any) is skipped, so
  // no entity of its own is ever expanded. Parsed as a fragment so that text outside the
  // root stays visible: a server error page ("<br />\n<b>Warning</b>: ...") must not pass
  // for a document without records.
  const unsigned options = pugi::parse_default | pugi::parse_fragment;
  if (!doc.load_buffer(body.data(), body.size(), options, pugi::encoding_utf8)) return false;
  int elements = 0;
  for (pugi::xml_node top = doc.first_child(); top; top = top.next_sibling()) {
    switch (top.type()) {
      case pugi::node_element:
        ++elements;
        break;
      case pugi::node_pcdata:
      case pugi::node_cdata:
        return false;
      default:
        break;
    }
  }
  return elements == 1;
}

size_t record_count(const pugi::xml_document& doc) {
  size_t count = 0;
  for_each_record(doc, [&](const pugi::xml_node&) { ++count; });
  return count;
}

std::string field_text(const pugi::xml_node& element) {
  // The common case, one text node, without building a second string.
  const pugi::xml_node first = element.first_child();
  if (first && !first.next_sibling() &&
      (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata)) {
    return std::string(trim_xml_space(first.value()));
  }
  std::string text;
  append_text(element, text);
  return std::string(trim_xml_space(text));
}

}  // namespace kestrum::protocol
