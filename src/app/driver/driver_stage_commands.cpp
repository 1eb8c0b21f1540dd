// Pointer and keyboard input through the stage, as a finger and a keyboard make it.
#include "app/driver/driver_session.h"
#include "app/driver/node_report.h"
#include "platform/display/stage.h"
#include "platform/display/text_input.h"
#include "platform/display/touchable_point.h"

namespace kestrum {

namespace {

struct StagePoint {
  double x = 0;
  double y = 0;
};

std::optional<StagePoint> read_point(DriverArgs& args) {
  const auto x = args.number("x");
  const auto y = args.number("y");
  if (!x || !y) return std::nullopt;
  return StagePoint{*x, *y};
}

std::string described_name(const std::string& name, const std::optional<std::string>& under) {
  return "\"" + name + "\"" + (under ? " under \"" + *under + "\"" : "");
}

// What the driver reports of a field after an event ran its listeners: null once gone.
Json text_if_alive(const WeakPtr<TextInput>& input) {
  return input ? Json(reported_text(*input)) : Json(nullptr);
}

Json where(Stage& stage, StagePoint p) {
  return Json{{"x", p.x}, {"y", p.y}, {"hit", node_path(*stage.hit_test({p.x, p.y}))}};
}

// One pointer event at the point the arguments give.
DriverAnswer pointer_at(DriverArgs& args, Stage& stage, void (Stage::*event)(double, double)) {
  const auto p = read_point(args);
  if (!p) return {};
  (stage.*event)(p->x, p->y);
  return DriverAnswer::success();
}

}  // namespace

DriverAnswer DriverSession::press(DriverArgs& args) {
  return pointer_at(args, target_.stage, &Stage::press);
}

DriverAnswer DriverSession::move(DriverArgs& args) {
  return pointer_at(args, target_.stage, &Stage::move);
}

DriverAnswer DriverSession::release(DriverArgs& args) {
  return pointer_at(args, target_.stage, &Stage::release);
}

DriverAnswer DriverSession::tap(DriverArgs& args) {
  const auto name = args.text("name", DriverArgs::Need::kOptional);
  const auto under = args.text("under", DriverArgs::Need::kOptional);
  if (!args.ok()) return {};
  StagePoint point;
  if (name) {
    const Node* chosen = nullptr;
    for (const Node* n : find_named(target_.stage, *name, under.value_or(""))) {
      if (n->shown()) {
        chosen = n;
        break;
      }
    }
    if (chosen == nullptr)
      return DriverAnswer::failure("no shown node named " + described_name(*name, under));
    // Only where a finger could reach it: not scrolled away, not under something else.
    const auto at = touchable_point(target_.stage, *chosen);
    if (!at) return DriverAnswer::failure("not in view");
    point = {at->x, at->y};
  } else {
    if (!args.has("x") && !args.has("y")) {
      args.fail("tap needs \"x\" and \"y\", or \"name\"");
      return {};
    }
    const auto p = read_point(args);
    if (!p) return {};
    point = *p;
  }
  // What the finger lands on, before the press changes anything.
  Json answer = where(target_.stage, point);
  target_.stage.press(point.x, point.y);
  target_.stage.release(point.x, point.y);
  return DriverAnswer::success(std::move(answer));
}

DriverAnswer DriverSession::focus(DriverArgs& args) {
  const auto name = args.text("name");
  if (!name) return {};
  for (Node* n : find_named(target_.stage, *name)) {
    auto* input = dynamic_cast<TextInput*>(n);
    if (input != nullptr && input->shown()) {
      // A focus-in listener may drop the field it focused.
      const auto weak = weak_static_cast<TextInput>(input->weak_ptr());
      target_.stage.set_focus(input);
      return DriverAnswer::success({{"text", text_if_alive(weak)}});
    }
  }
  return DriverAnswer::failure("no shown text input named \"" + *name + "\"");
}

DriverAnswer DriverSession::type(DriverArgs& args) {
  const auto text = args.text("text");
  if (!text) return {};
  TextInput* input = target_.stage.focus();
  if (input == nullptr) return DriverAnswer::failure("no text input has the focus");
  // A change listener may drop the field that was typed into.
  const auto weak = weak_static_cast<TextInput>(input->weak_ptr());
  target_.stage.key_text(*text);
  return DriverAnswer::success({{"text", text_if_alive(weak)}});
}

DriverAnswer DriverSession::key(DriverArgs& args) {
  const auto key = args.text("key");
  if (!key) return {};
  if (*key == "escape") {
    // Needs no field: it closes an open sheet.
    target_.stage.key_escape();
    return DriverAnswer::success();
  }
  if (*key != "backspace" && *key != "enter")
    return DriverAnswer::failure("key must be \"backspace\", \"enter\" or \"escape\"");
  TextInput* input = target_.stage.focus();
  if (input == nullptr) return DriverAnswer::failure("no text input has the focus");
  // Enter may blur or even drop the field, so read its text only when it is still focused.
  if (*key == "backspace") {
    target_.stage.key_backspace();
  } else {
    target_.stage.key_enter();
  }
  TextInput* still = target_.stage.focus();
  return DriverAnswer::success(
      {{"text", still != nullptr ? Json(reported_text(*still)) : Json(nullptr)}});
}

DriverAnswer DriverSession::blur(DriverArgs&) {
  target_.stage.set_focus(nullptr);
  return DriverAnswer::success();
}

}  // namespace kestrum
