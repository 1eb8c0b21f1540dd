#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/store_types.h"

namespace kestrum::server {

// Everything the server keeps. SQLite is the embedded default; the statements behind
// this interface are plain SQL so that another back end can implement it. Every method
// is safe to call from several request threads at once. Failures come back as empty
// results or false, never as exceptions.
class Store {
 public:
  virtual ~Store() = default;

  // Settings: the check endpoint's version and flag, seeding marks.
  virtual std::optional<std::string> setting(const std::string& key) = 0;
  virtual bool set_setting(const std::string& key, const std::string& value) = 0;
  // True while nothing but settings has been stored.
  virtual bool empty() = 0;
  // The database answers a query.
  virtual bool healthy() = 0;

  // Users. E-mail addresses are matched case-insensitively.
  virtual std::optional<int64_t> add_user(const NewUser& user) = 0;
  virtual std::vector<UserRecord> users() = 0;
  virtual std::optional<UserRecord> user(int64_t id) = 0;
  virtual std::optional<UserRecord> user_by_email(const std::string& email) = 0;
  virtual bool set_signed_out(int64_t user_id, bool signed_out) = 0;
  // A successful login: clears the signed-out flag and keeps the device's push id.
  virtual bool record_login(int64_t user_id, const std::string& push_id) = 0;

  // Events: master events, their days, the projects of a day.
  virtual std::optional<int64_t> add_master(const MasterRecord& master) = 0;
  virtual std::optional<int64_t> add_day(const DayRecord& day) = 0;
  virtual std::optional<int64_t> add_project(const ProjectRecord& project) = 0;
  virtual bool assign(int64_t project_id, int64_t user_id) = 0;
  virtual bool add_item(int64_t project_id, const ItemRecord& item) = 0;

  // Listings for one user: only what the user is assigned to. A project is past when it
  // ended before `today` ("YYYY-MM-DD"); a day is listed under each period one of the
  // user's projects of that day is in.
  virtual std::vector<MasterRecord> masters_of(int64_t user_id) = 0;
  virtual std::vector<DayRecord> days_of(int64_t user_id, int64_t master_id, Period period,
                                         const std::string& today) = 0;
  virtual std::vector<ProjectRecord> projects_of(int64_t user_id, int64_t master_id, int64_t day_id,
                                                 Period period, const std::string& today) = 0;
  virtual std::optional<ProjectRecord> project(int64_t project_id) = 0;
  virtual ProjectTeam team(int64_t project_id) = 0;
  virtual bool assigned(int64_t user_id, int64_t project_id) = 0;
  virtual std::vector<ItemRecord> items(int64_t project_id) = 0;

  // Daily records.
  virtual std::vector<DayValue> day_values(int64_t project_id) = 0;
  virtual bool save_day_value(const DayValueUpdate& update) = 0;

  // Photos. A photo with a digest is kept once per key: a check-in per project, user, day
  // and digest, a gallery photo per project and digest. Recording a photo whose key is
  // taken adds nothing and says so, also when two arrive at once.
  virtual PhotoAdded add_photo(const PhotoRecord& photo) = 0;
  // Whether a photo with the key of `photo` is recorded.
  virtual bool photo_key_taken(const PhotoRecord& photo) = 0;
  virtual std::vector<PhotoRecord> photos(int64_t project_id, PhotoKind kind) = 0;
  virtual bool photo_exists(const std::string& file) = 0;
  // The files of every recorded photo; nothing when they cannot be read.
  virtual std::optional<std::vector<std::string>> photo_files() = 0;

  // Texts: notifications per user, an overview per master event.
  virtual std::optional<int64_t> add_notification(int64_t user_id, const std::string& html,
                                                  int64_t at_ms) = 0;
  virtual std::vector<NotificationRecord> notifications(int64_t user_id) = 0;
  virtual bool set_overview(int64_t master_id, const OverviewRecord& overview) = 0;
  virtual std::optional<OverviewRecord> overview(int64_t master_id) = 0;

  // Login failures, counted where every instance sees them. `change` gets the rows of
  // `keys` (a count of 0 for a missing one) and may change them; a count set to 0 drops
  // the row. Read and written in one transaction, so concurrent attempts count one by one.
  virtual bool change_login_failures(
      const std::vector<FailureKey>& keys,
      const std::function<void(std::vector<FailureCount>&)>& change) = 0;
  virtual int login_failures(const FailureKey& key) = 0;
  virtual std::optional<int64_t> login_failure_records() = 0;
  // Drops rows whose last failure is before `last_before_ms`, then the oldest beyond `keep`.
  virtual bool prune_login_failures(int64_t last_before_ms, size_t keep) = 0;

  // Per-minute request budgets, counted where every instance sees them, each count in
  // one statement. Counts one request of `kind` from `address` in `minute` unless `limit` are
  // counted already: true when counted, false when the budget is spent, nothing when the
  // database cannot say.
  virtual std::optional<bool> count_request(RequestKind kind, const std::string& address,
                                            int64_t minute, int limit) = 0;
  // The same for the distinct user ids an address names: an id already counted in
  // `minute` is admitted without counting again (a read, nothing written).
  virtual std::optional<bool> count_user_id(const std::string& address, int64_t minute,
                                            int64_t user_id, int limit) = 0;
  // Drops the counts of minutes before `minute`.
  virtual bool prune_request_counts(int64_t minute) = 0;
};

}  // namespace kestrum::server
