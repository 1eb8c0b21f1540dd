/*
 * Turns display nodes into the driver's JSON reports and finds nodes by name. describe_node reads
 * one node's properties, adding image fields for an image box, and describe_tree applies it to a
 * whole subtree. find_named walks the same kind of subtree but returns live node pointers. These
 * are borrowed from the tree, which keeps ownership, so they are good only while the nodes exist.
 */
#include "app/driver/node_report.h"

#include "platform/display/bitmap.h"
#include "platform/display/multi_state_icon.h"
#include "platform/display/node.h"
#include "platform/display/text_input.h"
#include "platform/image/image_box.h"

namespace kestrum {

namespace {

bool has_ancestor_named(const Node& node, const Node& root, std::string_view name) {
  // The walk stops before `root`, so a root that is itself called `name` does not count as an
  // ancestor.
  for (const Node* p = node.parent(); p != nullptr && p != &root; p = p->parent()) {
    if (p->name() == name) return true;
  }
  return false;
}

void collect(const Node& node, const Node& root, std::string_view name, std::string_view under,
             std::vector<Node*>& out) {
  for (const auto& child : node.children()) {
    // An empty `under` switches the ancestor test off. Only children are tested, so `root` never
    // appears in its own result.
    if (child->name() == name && (under.empty() || has_ancestor_named(*child, root, under)))
      out.push_back(child.get());
    // The search goes on below a match too, so a node nested in another of the same name is also
    // found.
    collect(*child, root, name, under, out);
  }
}

Json rect_json(const Rect& r) {
  return Json{{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
}

Json size_json(double width, double height) {
  return Json{{"width", width}, {"height", height}};
}

// An image box's address, how far its picture got, and the picture's full size (what every
// scale is based on) beside the pixels actually held.
void add_image_fields(const ImageBox& box, Json& out) {
  out["url"] = box.url();
  out["image_state"] = to_string(box.state());
  const Bitmap* bitmap = box.bitmap();
  // Without a bitmap both sizes are null, not zero.
  out["image_full"] =
      bitmap ? size_json(bitmap->display_width(), bitmap->display_height()) : Json(nullptr);
  out["image_pixels"] =
      bitmap ? size_json(bitmap->picture().width(), bitmap->picture().height()) : Json(nullptr);
}

}  // namespace

std::string node_path(const Node& node) {
  std::vector<std::string> parts;
  // The topmost node has no parent and adds no part, so its own path is empty. An unnamed third
  // child of "menu" gives "menu/#2".
  for (const Node* n = &node; n->parent() != nullptr; n = n->parent()) {
    parts.push_back(n->name().empty() ? "#" + std::to_string(n->parent()->child_index(n))
                                      : n->name());
  }
  std::string path;
  // The parts were gathered from the node upwards, so they are joined in reverse.
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += *it;
  }
  return path;
}

std::string reported_text(const Node& node) {
  const auto* input = dynamic_cast<const TextInput*>(&node);
  if (input != nullptr && input->password()) return input->shown_text();
  return node.text();
}

Json describe_node(const Node& node) {
  // Nodes that are not multi-state icons still carry "state", as null.
  const auto* icon = dynamic_cast<const MultiStateIcon*>(&node);
  Json out{
      {"name", node.name()},
      {"path", node_path(node)},
      {"kind", node.kind()},
      {"visible", node.visible()},
      {"shown", node.shown()},
      {"alpha", node.alpha()},
      {"x", node.x()},
      {"y", node.y()},
      {"scaleX", node.scale_x()},
      {"scaleY", node.scale_y()},
      {"rotation", node.rotation()},
      {"width", node.width()},
      {"height", node.height()},
      {"bounds", rect_json(node.stage_bounds())},
      {"text", reported_text(node)},
      {"enabled", node.enabled()},
      {"touchable", node.touchable()},
      {"state", icon != nullptr ? Json(icon->state()) : Json(nullptr)},
  };
  if (const auto* box = dynamic_cast<const ImageBox*>(&node)) add_image_fields(*box, out);
  return out;
}

Json describe_tree(const Node& node) {
  Json out = describe_node(node);
  Json children = Json::array();
  // Recursion keeps child order; a leaf gets an empty array.
  for (const auto& child : node.children()) children.push_back(describe_tree(*child));
  out["children"] = std::move(children);
  return out;
}

std::vector<Node*> find_named(const Node& root, std::string_view name, std::string_view under) {
  std::vector<Node*> out;
  collect(root, root, name, under, out);
  return out;
}

}  // namespace kestrum
