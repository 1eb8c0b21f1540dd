#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "app/driver/driver_request.h"

namespace kestrum {

class Node;

// Where a node sits: the names from below the stage down to it, joined with "/"; a node
// without a name appears as "#" and its index among its siblings.
std::string node_path(const Node& node);

// The properties the driver reports of one node, read from the node itself.
// What the driver reports as a node's text: a password field reports what it shows (its
// mask), never the secret it holds.
std::string reported_text(const Node& node);

Json describe_node(const Node& node);
// The same for a whole subtree, each node with its "children".
Json describe_tree(const Node& node);

// Every node called `name` below `root` in depth-first order. With `under`, only those with
// an ancestor (below `root`) called `under`.
std::vector<Node*> find_named(const Node& root, std::string_view name, std::string_view under = {});

}  // namespace kestrum
