// Reading the stage: find, tree, screenshot, and the root's screen.
#include "app/driver/driver_session.h"
#include "app/driver/node_report.h"
#include "platform/display/renderer.h"
#include "platform/display/stage.h"

namespace kestrum {

DriverAnswer DriverSession::screen(DriverArgs&) {
  return DriverAnswer::success(
      {{"screen", target_.screen()},
       {"scale_mode", target_.scale_mode() == ScaleMode::kShowAll ? "show_all" : "fill"}});
}

DriverAnswer DriverSession::find(DriverArgs& args) {
  const auto name = args.text("name");
  const auto under = args.text("under", DriverArgs::Need::kOptional);
  if (!args.ok()) return {};
  Json nodes = Json::array();
  for (const Node* n : find_named(target_.stage, *name, under.value_or("")))
    nodes.push_back(describe_node(*n));
  return DriverAnswer::success({{"nodes", std::move(nodes)}});
}

DriverAnswer DriverSession::tree(DriverArgs& args) {
  const auto under = args.text("under", DriverArgs::Need::kOptional);
  if (!args.ok()) return {};
  const Node* top = &target_.stage;
  if (under) {
    const auto found = find_named(target_.stage, *under);
    if (found.empty()) return DriverAnswer::failure("no node named \"" + *under + "\"");
    top = found.front();
  }
  return DriverAnswer::success({{"tree", describe_tree(*top)}});
}

DriverAnswer DriverSession::screenshot(DriverArgs& args) {
  const auto path = args.text("path");
  if (!path) return {};
  const auto scale = args.number("scale", DriverArgs::Need::kOptional);
  if (!args.ok()) return {};
  if (path->empty()) return DriverAnswer::failure("argument \"path\" must not be empty");
  if (scale && *scale != 1 && *scale != 2)
    return DriverAnswer::failure("argument \"scale\" must be 1 or 2");
  const Picture picture = render_stage(target_.stage, scale.value_or(1));
  if (!picture.write_png(*path)) return DriverAnswer::failure("cannot write \"" + *path + "\"");
  return DriverAnswer::success(
      {{"path", *path}, {"width", picture.width()}, {"height", picture.height()}});
}

}  // namespace kestrum
