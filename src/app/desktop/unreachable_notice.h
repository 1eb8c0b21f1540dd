#pragma once
#include <string>

namespace kestrum {

class DebugLog;

// The window shows only the retry panel when the server cannot be reached; the person who
// started the program from a terminal is told once which address the app tried, so a
// server that is not running or a mistyped --base-url is plain at once.
class UnreachableNotice {
 public:
  explicit UnreachableNotice(DebugLog& log) : log_(log) {}
  // A request that could not reach `origin` ("http://127.0.0.1:8080"); only the first says so.
  void server_not_reached(const std::string& origin);

 private:
  DebugLog& log_;
  bool told_ = false;
};

}  // namespace kestrum
