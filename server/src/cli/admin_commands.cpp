/*
 * Runs the admin subcommands against the store and the file system. Results go to io.out and
 * reasons for refusal to io.err, and the return value becomes the exit status. Status 2 means an
 * argument was refused before anything was changed, 1 that an id was not found or the work failed,
 * 0 success.
 */
#include "cli/admin_commands.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "auth/password.h"
#include "demo/demo_pictures.h"
#include "http/settings_keys.h"

namespace kestrum::server {

bool login_form_text(const std::string& text) {
  for (const char c : text) {
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '@' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return !text.empty();
}

// The cheap checks come first, so the costly hash is computed only for input that can be stored.
int admin_user_add(Store& store, const std::string& email, const std::string& name, int role,
                   const std::string& password, AdminIo io) {
  if (role < 1 || role > 3) {
    io.err << "role must be 1, 2 or 3\n";
    return 2;
  }
  if (email.empty() || name.empty()) {
    io.err << "e-mail and name must not be empty\n";
    return 2;
  }
  // The e-mail is matched in any case; the password must be typed exactly as stored.
  std::string upper_email;
  for (const char c : email) {
    // toupper is undefined for negative values, which a plain char holds for non-ASCII bytes where
    // char is signed.
    upper_email.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  if (!login_form_text(upper_email) || !login_form_text(password)) {
    io.err << "the app's login form accepts only capitals, digits, \"@\", \"_\" and \".\"\n";
    return 2;
  }
  const auto hash = PasswordHasher::hash(password);
  if (!hash) {
    io.err << "cannot hash the password\n";
    return 1;
  }
  // The e-mail is handed over as typed; the capitals served only the check above.
  const auto id = store.add_user({email, *hash, name, role});
  if (!id) {
    io.err << "cannot add " << email << ": the address is taken\n";
    return 1;
  }
  io.out << "user " << *id << " " << email << " role " << role << " " << name << "\n";
  return 0;
}

int admin_user_list(Store& store, AdminIo io) {
  for (const auto& user : store.users()) {
    io.out << user.id << "\t" << user.email << "\trole " << user.role << "\t" << user.name
           << (user.signed_out ? "\tsigned out" : "") << "\n";
  }
  return 0;
}

int admin_signout(Store& store, int64_t user_id, AdminIo io) {
  if (!store.set_signed_out(user_id, true)) {
    io.err << "no user " << user_id << "\n";
    return 1;
  }
  io.out << "user " << user_id << " signed out\n";
  return 0;
}

int admin_version(Store& store, const std::string& version, AdminIo io) {
  if (version.empty()) {
    io.err << "the version must not be empty\n";
    return 2;
  }
  if (!store.set_setting(kVersionSetting, version)) {
    io.err << "cannot store the version\n";
    return 1;
  }
  io.out << "current version " << version << "\n";
  return 0;
}

int admin_check_flag(Store& store, const std::string& flag, AdminIo io) {
  // Only these exact spellings are stored; "Yes" or "true" ends with status 2.
  if (flag != "yes" && flag != "no") {
    io.err << "the check flag is yes or no\n";
    return 2;
  }
  if (!store.set_setting(kCheckFlagSetting, flag)) {
    io.err << "cannot store the check flag\n";
    return 1;
  }
  io.out << "check flag " << flag << "\n";
  return 0;
}

int admin_notify(Store& store, const WallClock& clock, int64_t user_id, const std::string& html,
                 AdminIo io) {
  // Looked up first, so an unknown id gets its own message and is not reported as a storage
  // failure.
  if (!store.user(user_id)) {
    io.err << "no user " << user_id << "\n";
    return 1;
  }
  const auto id = store.add_notification(user_id, html, clock.now_ms());
  if (!id) {
    io.err << "cannot store the notification\n";
    return 1;
  }
  io.out << "notification " << *id << " for user " << user_id << "\n";
  return 0;
}

int admin_overview(Store& store, int64_t master_id, const std::string& title,
                   const std::string& html, AdminIo io) {
  if (!store.set_overview(master_id, {title, html})) {
    io.err << "no master event " << master_id << "\n";
    return 1;
  }
  io.out << "overview of master event " << master_id << " set\n";
  return 0;
}

int admin_sample_photos(const std::string& folder, AdminIo io) {
  namespace fs = std::filesystem;
  std::error_code error;
  // A folder that already exists is no error, so the command can be run again.
  fs::create_directories(folder, error);
  if (error) {
    io.err << "cannot make " << folder << ": " << error.message() << "\n";
    return 1;
  }
  for (const SamplePhoto& photo : sample_photos()) {
    const fs::path path = fs::path(folder) / photo.file;
    // A file of the same name is overwritten.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(photo.jpeg.data(), static_cast<std::streamsize>(photo.jpeg.size()));
    // The flush pushes buffered bytes out, so a full disk shows up here and not unseen in the
    // destructor. A failed open is caught here as well, since the stream stays in its failed
    // state. Files written before the failure remain.
    if (!file.flush()) {
      io.err << "cannot write " << path.string() << "\n";
      return 1;
    }
    io.out << path.string() << "\n";
  }
  return 0;
}

}  // namespace kestrum::server
