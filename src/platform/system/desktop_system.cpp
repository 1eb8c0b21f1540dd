/*
 * Describes the host through uname and hands addresses to xdg-open as a child process, with a
 * detached thread waiting for it so that the caller does not block.
 */
#include "platform/system/desktop_system.h"

#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "build_config.h"

extern char** environ;

namespace kestrum {

std::string DesktopSystem::os_description() const {
  if (description_) return *description_;
  utsname u{};
  if (::uname(&u) != 0) return {};
  return std::string(u.sysname) + " " + u.release;
}

std::string DesktopSystem::package_version() const {
  return build::kAppVersion;
}

bool DesktopSystem::launch_browser(const std::string& url) {
  std::string program = "xdg-open";
  std::string arg = url;
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns the error number itself. Success means that the helper started, not that
  // a page opened.
  if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    log().write("cannot start the browser");
    return false;
  }
  // Reap the helper when it ends so it leaves no zombie behind.
  std::thread([pid] {
    int status = 0;
    // Only an interrupted wait is repeated; any other error ends the thread.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace kestrum
