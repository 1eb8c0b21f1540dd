#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>

#include "store/store.h"
#include "util/wall_clock.h"

namespace kestrum::server {

// The admin subcommands, run locally against the data folder. Each prints what it did
// (or why it refused) and returns the process exit status.
struct AdminIo {
  std::ostream& out;
  std::ostream& err;
};

int admin_user_add(Store& store, const std::string& email, const std::string& name, int role,
                   const std::string& password, AdminIo io);
int admin_user_list(Store& store, AdminIo io);
int admin_signout(Store& store, int64_t user_id, AdminIo io);
int admin_version(Store& store, const std::string& version, AdminIo io);
int admin_check_flag(Store& store, const std::string& flag, AdminIo io);
int admin_notify(Store& store, const WallClock& clock, int64_t user_id, const std::string& html,
                 AdminIo io);
int admin_overview(Store& store, int64_t master_id, const std::string& title,
                   const std::string& html, AdminIo io);

// Writes the sample photos into `folder` (made when missing), one line per file.
int admin_sample_photos(const std::string& folder, AdminIo io);

// True when every character can be typed into the app's login form.
bool login_form_text(const std::string& text);

}  // namespace kestrum::server
