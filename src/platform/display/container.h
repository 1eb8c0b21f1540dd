#pragma once
#include "platform/display/node.h"

namespace kestrum {

// A node that only groups, moves and scales its children.
class Container : public Node {
 public:
  Container() = default;
  explicit Container(std::string name) { set_name(std::move(name)); }
  std::string_view kind() const override { return "container"; }
};

}  // namespace kestrum
