#include "app/driver/driver_session.h"

namespace kestrum {

const std::map<std::string, DriverSession::Handler, std::less<>>& DriverSession::commands() {
  static const std::map<std::string, Handler, std::less<>> table = {
      {"advance", &DriverSession::advance},
      {"settle", &DriverSession::settle},
      {"screen", &DriverSession::screen},
      {"find", &DriverSession::find},
      {"tree", &DriverSession::tree},
      {"press", &DriverSession::press},
      {"move", &DriverSession::move},
      {"release", &DriverSession::release},
      {"tap", &DriverSession::tap},
      {"focus", &DriverSession::focus},
      {"type", &DriverSession::type},
      {"key", &DriverSession::key},
      {"blur", &DriverSession::blur},
      {"gesture", &DriverSession::gesture},
      {"push", &DriverSession::push},
      {"push_ids", &DriverSession::push_ids},
      {"camera", &DriverSession::camera},
      {"library", &DriverSession::library},
      {"permission", &DriverSession::permission},
      {"log", &DriverSession::log},
      {"store_get", &DriverSession::store_get},
      {"store_set", &DriverSession::store_set},
      {"opened", &DriverSession::opened},
      {"screenshot", &DriverSession::screenshot},
      {"quit", &DriverSession::quit},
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
  DriverAnswer answer = (this->*(it->second))(args);
  // A handler that read a bad argument reports that rather than what it did with it.
  if (!args.ok()) return DriverAnswer::failure(args.error());
  return answer;
}

DriverAnswer DriverSession::quit(DriverArgs&) {
  quit_ = true;
  return DriverAnswer::success();
}

}  // namespace kestrum
