#include "platform/display/stage.h"

#include <algorithm>
#include <cmath>

#include "platform/display/button.h"
#include "platform/display/container.h"
#include "platform/display/form.h"
#include "platform/display/node_access.h"
#include "platform/display/text_input.h"

namespace kestrum {

namespace {

using Chain = std::vector<WeakPtr<Node>>;

Chain chain_of(Node* target) {
  Chain chain;
  for (Node* n = target; n; n = n->parent()) chain.push_back(n->weak_ptr());
  return chain;
}

// Runs one pointer signal from the target up to the root. A listener may tear down any
// part of the tree: nodes that died on the way are skipped.
void bubble(const Chain& chain, PointerSignal* (*which)(Node&), Point at) {
  if (chain.empty()) return;
  const WeakPtr<Node>& target = chain.front();
  for (const WeakPtr<Node>& weak : chain) {
    Node* node = weak.get();
    if (node == nullptr) continue;
    if (!NodeAccess::takes_pointer_events(*node)) continue;
    PointerSignal* signal = which(*node);
    if (!signal || signal->empty()) continue;
    PointerEvent e{at, target.get(), node};
    signal->emit(e);
  }
}

// Whether the node or a shown descendant draws at `local` (the node's unscrolled
// coordinates), touchable or not.
bool draws_at(const Node& node, Point local) {
  if (!node.visible()) return false;
  if (const auto& window = node.scroll_window()) {
    if (!window->contains(local)) return false;
    local.y += node.scroll_y();
  }
  if (auto clip = NodeAccess::clip_box(node); clip && !clip->contains(local)) return false;
  for (const auto& child : node.children()) {
    auto inv = child->matrix().inverted();
    if (inv && draws_at(*child, inv->map(local))) return true;
  }
  return NodeAccess::hit_self(node, local);
}

}  // namespace

Stage::Stage(FontFallbacks font_fallbacks) : text_setup_(std::move(font_fallbacks)) {
  NodeAccess::set_is_stage(*this);
  set_name("stage");
}

Stage::~Stage() = default;

void Stage::set_background(Rgb color) {
  if (background_ == color) return;
  background_ = color;
  pending_damage_.push_back({0, 0, kWidth, kHeight});
  node_changed();
}

// ---- pointer ------------------------------------------------------------------------

// `local` is in the node's unscrolled coordinates: a scroll window is checked there, then
// the point moves into the scrolled coordinates that the node's content uses.
Node* Stage::hit(Node* node, Point local) {
  if (!node->visible()) return nullptr;
  if (const auto& window = node->scroll_window()) {
    if (!window->contains(local)) return nullptr;
    local.y += node->scroll_y();
  }
  if (auto clip = NodeAccess::clip_box(*node); clip && !clip->contains(local)) return nullptr;
  // A touchable node that keeps its children's touches takes every touch on what it
  // shows, drawn by itself or by any descendant, touchable or not (a photo tile).
  if (!node->touch_children()) {
    if (!node->touchable()) return nullptr;
    for (const auto& child : node->children()) {
      auto inv = child->matrix().inverted();
      if (inv && draws_at(*child, inv->map(local))) return node;
    }
    return NodeAccess::hit_self(*node, local) ? node : nullptr;
  }
  const auto& kids = node->children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    Node* child = it->get();
    auto inv = child->matrix().inverted();
    if (!inv) continue;
    if (Node* found = hit(child, inv->map(local))) return found;
  }
  if (node->touchable() && NodeAccess::hit_self(*node, local)) return node;
  return nullptr;
}

Node* Stage::hit_test(Point stage_point) {
  auto inv = matrix().inverted();
  Node* found = inv ? hit(this, inv->map(stage_point)) : nullptr;
  return found ? found : this;
}

void Stage::press(double x, double y) {
  touches_.emit(TouchEvent{TouchEvent::Phase::kDown, TouchEvent::kPointerFinger, {x, y}});
  press_pointer(x, y);
}

void Stage::move(double x, double y) {
  if (pointer_down_ && !pointer_finger_)
    touches_.emit(TouchEvent{TouchEvent::Phase::kMove, TouchEvent::kPointerFinger, {x, y}});
  move_pointer(x, y);
}

void Stage::release(double x, double y) {
  const bool was_down = pointer_down_ && !pointer_finger_;
  if (was_down)
    touches_.emit(TouchEvent{TouchEvent::Phase::kUp, TouchEvent::kPointerFinger, {x, y}});
  release_pointer(x, y);
}

void Stage::touch_down(int64_t finger, double x, double y) {
  if (finger == TouchEvent::kPointerFinger) return;
  touches_.emit(TouchEvent{TouchEvent::Phase::kDown, finger, {x, y}});
  if (pointer_down_) return;
  pointer_finger_ = finger;
  press_pointer(x, y);
}

void Stage::touch_move(int64_t finger, double x, double y) {
  if (finger == TouchEvent::kPointerFinger) return;
  touches_.emit(TouchEvent{TouchEvent::Phase::kMove, finger, {x, y}});
  if (pointer_finger_ == finger) move_pointer(x, y);
}

void Stage::touch_up(int64_t finger, double x, double y) {
  if (finger == TouchEvent::kPointerFinger) return;
  touches_.emit(TouchEvent{TouchEvent::Phase::kUp, finger, {x, y}});
  if (pointer_finger_ != finger) return;
  pointer_finger_.reset();
  release_pointer(x, y);
}

Node& Stage::top_layer() {
  // Made again if someone took the old one off the stage.
  if (top_layer_ == nullptr || child_index(top_layer_) < 0) {
    top_layer_ = nullptr;
    top_layer_ = emplace_child<Container>("system_layer");
  }
  return *top_layer_;
}

size_t Stage::child_slot(size_t index, const Node* moved) const {
  if (top_layer_ == nullptr || moved == top_layer_) return index;
  int top = child_index(top_layer_);
  if (top < 0) return index;
  const int from = moved != nullptr ? child_index(moved) : -1;
  if (from >= 0 && from < top) --top;  // the top layer's place once `moved` is taken out
  return std::min(index, static_cast<size_t>(top));
}

void Stage::press_pointer(double x, double y) {
  check_focus();
  pointer_ = {x, y};
  pointer_down_ = true;
  // A press without a release in between (a lost release) ends the earlier press look.
  for (const WeakPtr<Node>& weak : pressed_)
    if (Node* node = weak.get()) NodeAccess::set_pressed(*node, false);
  Node* target = hit_test(pointer_);
  const WeakPtr<Node> weak_target = target->weak_ptr();
  pressed_ = chain_of(target);
  for (const WeakPtr<Node>& weak : pressed_)
    if (Node* node = weak.get()) NodeAccess::set_pressed(*node, true);
  // Bubbled over a copy: a listener may release the pointer, which empties the chain.
  const Chain chain = pressed_;
  bubble(chain, &NodeAccess::press, pointer_);
  // The press listeners may have torn the target down; an input that still stands waits
  // for the release to tell a tap from a drag.
  TextInput* input = dynamic_cast<TextInput*>(weak_target.get());
  press_y_ = y;
  press_dragged_ = false;
  press_on_input_ = input && input->stage() == this;
  if (press_on_input_) {
    pressed_input_ = weak_static_cast<TextInput>(input->weak_ptr());
  } else {
    pressed_input_.reset();
    set_focus(nullptr);
  }
}

void Stage::move_pointer(double x, double y) {
  pointer_ = {x, y};
  if (pointer_down_ && beyond_tap_slop(y - press_y_)) press_dragged_ = true;
  if (move_.empty()) return;
  PointerEvent e{pointer_, hit_test(pointer_), this};
  move_.emit(e);
}

void Stage::roll_wheel(double x, double y, double dy, bool shift) {
  if (!std::isfinite(dy) || dy == 0) return;
  wheel_.emit(WheelEvent{{x, y}, dy, shift});
}

void Stage::release_pointer(double x, double y) {
  pointer_ = {x, y};
  const bool was_down = pointer_down_;
  pointer_down_ = false;
  Chain pressed = std::move(pressed_);
  pressed_.clear();
  for (const WeakPtr<Node>& weak : pressed)
    if (Node* node = weak.get()) NodeAccess::set_pressed(*node, false);
  Chain released = chain_of(hit_test(pointer_));
  if (was_down) {
    if (beyond_tap_slop(y - press_y_)) press_dragged_ = true;
    focus_on_release(released);
  }
  bubble(released, &NodeAccess::release, pointer_);
  if (!was_down) return;
  // The tap goes to the deepest node on both chains that is still alive and on this stage.
  for (size_t i = 0; i < released.size(); ++i) {
    Node* node = released[i].get();
    if (node == nullptr) continue;
    const bool in_press = std::any_of(pressed.begin(), pressed.end(),
                                      [&](const WeakPtr<Node>& p) { return p.get() == node; });
    if (!in_press) continue;
    if (node->stage() != this) return;
    Chain tap_chain;
    for (size_t j = i; j < released.size(); ++j) tap_chain.push_back(released[j]);
    bubble(tap_chain, &NodeAccess::tap, pointer_);
    return;
  }
}

// A tap on the pressed input focuses it. A drag that starts on it must not: a field may
// change its text when it gains the focus, and a scroll is no reason to. The drag still
// blurs another field, as a press anywhere else does; the focused field itself keeps it.
void Stage::focus_on_release(const std::vector<WeakPtr<Node>>& released) {
  if (!press_on_input_) return;
  press_on_input_ = false;
  TextInput* input = pressed_input_.get();
  pressed_input_.reset();
  if (input != nullptr && input == focus()) return;
  const bool on_input = std::any_of(released.begin(), released.end(),
                                    [&](const WeakPtr<Node>& r) { return r.get() == input; });
  set_focus(on_input && !press_dragged_ ? input : nullptr);
}

// ---- keyboard and focus -------------------------------------------------------------

TextInput* Stage::focus() const {
  return focus_.get();
}

void Stage::check_focus() {
  if (focus_held_ && !focus_) {
    focus_held_ = false;
    focus_.reset();
    focus_changed.emit(nullptr);
  }
}

void Stage::set_focus(TextInput* input) {
  check_focus();
  if (input && input->stage() != this) input = nullptr;
  if (input == focus_.get()) return;
  if (TextInput* old = focus_.get()) {
    focus_.reset();
    focus_held_ = false;
    old->set_focused(false);
    old->focus_out.emit(*old);
  }
  // A focus-out listener may have moved the focus on already.
  if (focus_) return;
  if (input) {
    focus_ = weak_static_cast<TextInput>(input->weak_ptr());
    focus_held_ = true;
    input->set_focused(true);
    input->focus_in.emit(*input);
  }
  focus_changed.emit(focus());
}

void Stage::key_text(std::string_view utf8) {
  check_focus();
  if (TextInput* f = focus()) f->type_text(utf8);
}

void Stage::key_backspace() {
  check_focus();
  if (TextInput* f = focus()) f->backspace();
}

void Stage::key_enter() {
  check_focus();
  if (TextInput* f = focus()) f->enter();
}

Form* Stage::shown_form() {
  check_focus();
  for (Node* n = focus(); n; n = n->parent())
    if (auto* form = dynamic_cast<Form*>(n)) return form;
  // Topmost first: the last child is drawn over the earlier ones.
  const Rect screen{0, 0, kWidth, kHeight};
  std::vector<Node*> todo{this};
  Form* found = nullptr;
  while (!todo.empty() && found == nullptr) {
    Node* node = todo.back();
    todo.pop_back();
    if (!node->visible()) continue;
    auto* form = dynamic_cast<Form*>(node);
    if (form && !form->stage_bounds().intersected(screen).empty()) {
      found = form;
      continue;
    }
    for (const auto& child : node->children()) todo.push_back(child.get());
  }
  return found;
}

void Stage::key_tab(bool backward) {
  Form* form = shown_form();
  if (form == nullptr) return;
  const std::vector<TextInput*> fields = form->shown_fields();
  if (fields.empty()) return;
  const auto n = static_cast<std::ptrdiff_t>(fields.size());
  const auto at = std::find(fields.begin(), fields.end(), focus()) - fields.begin();
  std::ptrdiff_t next = 0;
  if (at == n) {
    next = backward ? n - 1 : 0;
  } else {
    next = (at + (backward ? n - 1 : 1)) % n;
  }
  set_focus(fields[static_cast<size_t>(next)]);
}

void Stage::key_return() {
  check_focus();
  TextInput* field = focus();
  Form* form = field && field->multiline() ? nullptr : shown_form();
  Button* button = form ? form->main_button() : nullptr;
  if (button == nullptr) {
    key_enter();
    return;
  }
  tap_as_pointer(*button);
}

// What a press and release on the node would do, wherever it is: the focus goes, the press
// look does not show, and the tap bubbles from the node up.
void Stage::tap_as_pointer(Node& target) {
  set_focus(nullptr);
  if (target.stage() != this) return;
  const Rect box = target.stage_bounds();
  bubble(chain_of(&target), &NodeAccess::tap, {box.x + box.width / 2, box.y + box.height / 2});
}

// ---- redraw -------------------------------------------------------------------------

void Stage::node_changed() {
  if (needs_redraw_) return;
  needs_redraw_ = true;
  changed_.emit();
}

void Stage::add_damage(const Rect& r) {
  if (r.empty()) return;
  pending_damage_.push_back(r);
  node_changed();
}

void Stage::subtree_removed(Node* subtree) {
  if (NodeAccess::has_shown_box(*subtree)) add_damage(NodeAccess::shown_box(*subtree));
  if (TextInput* f = focus(); f && (f == subtree || subtree->is_ancestor_of(f))) set_focus(nullptr);
}

namespace {

// Margin around each drawn box for anti-aliased edges.
constexpr double kEdge = 1.0;

// Brings `node`'s shown box up to date. `force` (an ancestor changed) recomputes the whole
// subtree; otherwise only the paths marked dirty are walked. Boxes that change go to
// `damage` before and after.
void update_boxes(Node& node, const Matrix& parent_to_stage, bool parent_shown, bool force,
                  std::vector<Rect>& damage) {
  const bool dirty = NodeAccess::dirty(node);
  if (!force && !dirty && !NodeAccess::child_dirty(node)) return;
  const bool redo = force || dirty;
  if (redo && NodeAccess::has_shown_box(node)) damage.push_back(NodeAccess::shown_box(node));

  const Matrix placed = parent_to_stage * node.matrix();
  const Matrix m = parent_to_stage * node.content_matrix();
  const bool shown = parent_shown && node.visible() && node.alpha() > 0 &&
                     NodeAccess::alpha_factor(node) > 0 && m.invertible();
  NodeAccess::clear_dirty(node);

  BoundsBuilder kids;
  for (const auto& child : node.children()) {
    update_boxes(*child, m, shown, redo, damage);
    if (NodeAccess::has_shown_box(*child)) kids.add(NodeAccess::shown_box(*child));
  }
  std::optional<Rect> box;
  if (shown) {
    BoundsBuilder all;
    if (auto own = NodeAccess::content_bounds(node)) all.add(m.map_rect(*own).inflated(kEdge));
    if (kids.has_any()) {
      Rect k = kids.rect();
      if (auto clip = NodeAccess::clip_box(node))
        k = k.intersected(m.map_rect(*clip).inflated(kEdge));
      if (!k.empty()) all.add(k);
    }
    if (all.has_any()) box = all.rect();
    if (box && node.scroll_window())
      box = box->intersected(placed.map_rect(*node.scroll_window()).inflated(kEdge));
  }
  NodeAccess::set_shown_box(node, box);
  if (redo && box) damage.push_back(*box);
}

}  // namespace

std::vector<Rect> Stage::take_damage() {
  check_focus();
  std::vector<Rect> damage = std::move(pending_damage_);
  pending_damage_.clear();
  update_boxes(*this, Matrix{}, true, false, damage);
  needs_redraw_ = false;
  return damage;
}

}  // namespace kestrum
