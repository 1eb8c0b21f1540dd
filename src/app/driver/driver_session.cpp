#include "app/driver/driver_session.h"

namespace kestrum {

const std::map<std::string, DriverSession::Command, std::less<>>& DriverSession::commands() {
  static const std::map<std::string, Command, std::less<>> table = {
      {"advance", {&DriverSession::advance, "ms", "moves virtual time; timers and frames run"}},
      {"settle",
       {&DriverSession::settle, "timeout_ms",
        "waits in real time for outstanding requests; pending (0 when settled)"}},
      {"screen", {&DriverSession::screen, "", "screen, scale_mode"}},
      {"find", {&DriverSession::find, "name, under?", "nodes: each with path, kind, bounds ..."}},
      {"tree", {&DriverSession::tree, "under?", "tree: the subtree's nodes, nested"}},
      {"press", {&DriverSession::press, "x, y", "a finger down at the stage point"}},
      {"move", {&DriverSession::move, "x, y", "the finger moved"}},
      {"release", {&DriverSession::release, "x, y", "the finger lifted"}},
      {"tap", {&DriverSession::tap, "x, y | name, under?", "press and release; by name in view"}},
      {"focus", {&DriverSession::focus, "name", "focuses the text field"}},
      {"type", {&DriverSession::type, "text", "types into the focused field"}},
      {"key",
       {&DriverSession::key, "key (backspace, enter, escape)",
        "one key to the focused field; escape closes an open sheet"}},
      {"blur", {&DriverSession::blur, "", "the focused field loses its focus"}},
      {"gesture",
       {&DriverSession::gesture, "phase, dx, dy, scale, rotation, x, y",
        "one report to the attached transform recognizer"}},
      {"push", {&DriverSession::push, "data (object)", "one notification with that custom data"}},
      {"push_ids", {&DriverSession::push_ids, "user_id, registration_id", "the push ids arrive"}},
      {"push_status",
       {&DriverSession::push_status, "",
        "kind, init, user_id, registration_id, poll_waiting, received"}},
      {"camera", {&DriverSession::camera, "result, file?, error?", "the next capture's answer"}},
      {"library", {&DriverSession::library, "result, file?, error?", "the next pick's answer"}},
      {"permission", {&DriverSession::permission, "camera?, library?", "permission answers"}},
      {"log", {&DriverSession::log, "", "lines: debug lines since the previous log"}},
      {"store_get", {&DriverSession::store_get, "key", "value (\"none\" when missing)"}},
      {"store_set", {&DriverSession::store_set, "key, value", "writes the secure store"}},
      {"opened", {&DriverSession::opened, "", "urls: addresses opened in the browser"}},
      {"screenshot",
       {&DriverSession::screenshot, "path, scale? (1 or 2)", "path, width, height of the PNG"}},
      {"help", {&DriverSession::help, "", "commands: this table"}},
      {"quit", {&DriverSession::quit, "", "ends the program"}},
  };
  return table;
}

DriverSession::DriverSession(DriverTarget target) : target_(std::move(target)) {}

std::string DriverSession::handle_line(std::string_view line) {
  ParsedLine parsed = parse_request_line(line);
  if (!parsed.request) return format_answer(parsed.id, DriverAnswer::failure(parsed.error));
  return format_answer(parsed.id, handle(*parsed.request));
}

DriverAnswer DriverSession::handle(const DriverRequest& request) {
  const auto& table = commands();
  auto it = table.find(request.cmd);
  if (it == table.end()) return DriverAnswer::failure("unknown command \"" + request.cmd + "\"");
  DriverArgs args(request.body);
  DriverAnswer answer = (this->*(it->second.handler))(args);
  // A handler that read a bad argument reports that rather than what it did with it.
  if (!args.ok()) return DriverAnswer::failure(args.error());
  return answer;
}

DriverAnswer DriverSession::help(DriverArgs&) {
  Json list = Json::array();
  for (const auto& [name, command] : commands())
    list.push_back({{"name", name}, {"arguments", command.arguments}, {"answer", command.answer}});
  return DriverAnswer::success({{"commands", std::move(list)}});
}

DriverAnswer DriverSession::quit(DriverArgs&) {
  quit_ = true;
  return DriverAnswer::success();
}

}  // namespace kestrum
