#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrum::server {

// Dates and times are local wall times written "YYYY-MM-DDTHH:MM"; day keys "YYYY-MM-DD".
// Both sort as text, so "ends before today" is `end_at < today_key`.

struct UserRecord {
  int64_t id = 0;
  std::string email;
  std::string name;
  int role = 1;
  bool signed_out = false;
  std::string push_id;
  std::string password_hash;  // empty: the account cannot sign in
};

struct NewUser {
  std::string email;
  std::string password_hash;
  std::string name;
  int role = 1;
};

struct Member {
  int64_t id = 0;
  std::string name;
  int role = 3;
};

struct MasterRecord {
  int64_t id = 0;
  std::string title;
  std::string players_id;
  std::string start_at;
  std::string end_at;
  std::string description;
};

struct DayRecord {
  int64_t id = 0;
  int64_t master_id = 0;
  std::string title;
  std::string start_at;
  std::string end_at;
};

struct ProjectRecord {
  int64_t id = 0;
  int64_t day_id = 0;
  int64_t master_id = 0;
  std::string title;
  std::string players_id;
  std::string crew_code;
  std::string start_at;
  std::string end_at;
  std::string address;
  std::string map_link;
  std::string checkin_time;
  std::string description;
  int64_t kpi_target = 0;
  // Titles of the single rows of the daily record.
  std::string pax_name;
  std::string race_title;
  std::string reject_name;
  std::string promotion_name;
  std::string remarks_name;
};

// Whoever works on a project, in crew order: role 1 moderators, 2 clients, 3 crew.
struct ProjectTeam {
  std::vector<Member> members;
};

enum class ItemKind { kStock, kRace };

struct ItemRecord {
  ItemKind kind = ItemKind::kStock;
  std::string title;
  std::string max_quantity;
};

// One saved value of a daily record. `kind` is the row kind the app sends ("sales",
// "sku", "pax", "race", "reject", "promotion", "feedback"); `title` names the item for
// the list rows and is empty for the single rows.
struct DayValue {
  std::string day_key;
  std::string kind;
  std::string title;
  std::string value;
};

struct DayValueUpdate {
  int64_t project_id = 0;
  DayValue value;
  int64_t user_id = 0;
  std::string user_name;
  std::string crew_code;
  int64_t at_ms = 0;
};

enum class PhotoKind { kCheckin, kGallery };

struct PhotoRecord {
  std::string file;  // the server's own name, never the client's
  PhotoKind kind = PhotoKind::kGallery;
  int64_t project_id = 0;
  std::optional<int64_t> user_id;
  std::string day_key;
  std::string label;  // the client's name for it, kept as text only
  std::string crew_code;
  std::string players_id;
  int64_t created_ms = 0;
  // SHA-256 of the bytes in hex: with the kind, project, user and day it is the photo's key,
  // kept once. Empty for photos stored before it was taken; those are never matched.
  std::string digest;
};

// What recording a photo did.
enum class PhotoAdded { kAdded, kAlreadyStored, kFailed };

struct NotificationRecord {
  int64_t id = 0;
  std::string html;
  int64_t created_ms = 0;
};

struct OverviewRecord {
  std::string title;
  std::string html;
};

enum class Period { kLive, kPast };

// The requests an address has a per-minute budget of, beside the user ids it names.
enum class RequestKind { kLogin, kUpload };

// Login failures are counted per (address, e-mail) pair and per e-mail.
enum class FailureScope { kPair, kEmail };
struct FailureKey {
  FailureScope scope = FailureScope::kPair;
  std::string key;
};
struct FailureCount {
  int count = 0;
  int64_t last_ms = 0;
};

}  // namespace kestrum::server
