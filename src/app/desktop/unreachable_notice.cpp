/*
 * Logs a notice for the first unreachable server and ignores later reports, whatever their origin.
 */
#include "app/desktop/unreachable_notice.h"

#include "platform/debug_log.h"

namespace kestrum {

void UnreachableNotice::server_not_reached(const std::string& origin) {
  if (told_) return;
  told_ = true;
  log_.notice("cannot reach the server at " + origin);
}

}  // namespace kestrum
