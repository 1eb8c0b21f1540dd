#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/database.h"
#include "store/store.h"

namespace kestrum::server {

// The store in SQL, the same statements on SQLite (the embedded default: one file in WAL
// mode) and PostgreSQL (many instances on one database); where the dialects differ, the
// statement is picked by the database's dialect.
class SqlStore final : public Store {
 public:
  // Opens or creates the SQLite file at `path` and brings its schema up to date.
  static std::unique_ptr<SqlStore> open(const std::string& path, std::string* error);
  // The same on any database.
  static std::unique_ptr<SqlStore> open(std::shared_ptr<db::Database> database, std::string* error);

  std::optional<std::string> setting(const std::string& key) override;
  bool set_setting(const std::string& key, const std::string& value) override;
  bool empty() override;
  bool healthy() override;

  std::optional<int64_t> add_user(const NewUser& user) override;
  std::vector<UserRecord> users() override;
  std::optional<UserRecord> user(int64_t id) override;
  std::optional<UserRecord> user_by_email(const std::string& email) override;
  bool set_signed_out(int64_t user_id, bool signed_out) override;
  bool record_login(int64_t user_id, const std::string& push_id) override;

  std::optional<int64_t> add_master(const MasterRecord& master) override;
  std::optional<int64_t> add_day(const DayRecord& day) override;
  std::optional<int64_t> add_project(const ProjectRecord& project) override;
  bool assign(int64_t project_id, int64_t user_id) override;
  bool add_item(int64_t project_id, const ItemRecord& item) override;
  std::vector<MasterRecord> masters_of(int64_t user_id) override;
  std::vector<DayRecord> days_of(int64_t user_id, int64_t master_id, Period period,
                                 const std::string& today) override;
  std::vector<ProjectRecord> projects_of(int64_t user_id, int64_t master_id, int64_t day_id,
                                         Period period, const std::string& today) override;
  std::optional<ProjectRecord> project(int64_t project_id) override;
  ProjectTeam team(int64_t project_id) override;
  bool assigned(int64_t user_id, int64_t project_id) override;
  std::vector<ItemRecord> items(int64_t project_id) override;

  std::vector<DayValue> day_values(int64_t project_id) override;
  bool save_day_value(const DayValueUpdate& update) override;
  PhotoAdded add_photo(const PhotoRecord& photo) override;
  bool photo_key_taken(const PhotoRecord& photo) override;
  std::vector<PhotoRecord> photos(int64_t project_id, PhotoKind kind) override;
  bool photo_exists(const std::string& file) override;
  std::optional<std::vector<std::string>> photo_files() override;
  std::optional<int64_t> add_notification(int64_t user_id, const std::string& html,
                                          int64_t at_ms) override;
  std::vector<NotificationRecord> notifications(int64_t user_id) override;
  bool set_overview(int64_t master_id, const OverviewRecord& overview) override;
  std::optional<OverviewRecord> overview(int64_t master_id) override;

  bool change_login_failures(
      const std::vector<FailureKey>& keys,
      const std::function<void(std::vector<FailureCount>&)>& change) override;
  int login_failures(const FailureKey& key) override;
  std::optional<int64_t> login_failure_records() override;
  bool prune_login_failures(int64_t last_before_ms, size_t keep) override;

  std::optional<bool> count_request(RequestKind kind, const std::string& address, int64_t minute,
                                    int limit) override;
  std::optional<bool> count_user_id(const std::string& address, int64_t minute, int64_t user_id,
                                    int limit) override;
  bool prune_request_counts(int64_t minute) override;

  db::Database& database() { return *db_; }
  const std::shared_ptr<db::Database>& shared_database() const { return db_; }

 private:
  explicit SqlStore(std::shared_ptr<db::Database> database) : db_(std::move(database)) {}
  bool postgres() const { return db_->dialect() == db::Dialect::kPostgres; }

  // Runs a query on a pooled connection: `bind` sets its parameters and `read` turns each
  // row into a result. Nothing when the database cannot be reached.
  template <typename Bind, typename Read>
  auto rows(const char* sql, Bind bind, Read read) {
    std::vector<decltype(read(std::declval<const db::Statement&>()))> out;
    auto c = db_->acquire();
    if (!c) return out;
    db::Statement st(*c, sql);
    bind(st);
    while (st.next_row()) out.push_back(read(st));
    return out;
  }
  template <typename Bind, typename Read>
  auto first_row(const char* sql, Bind bind, Read read)
      -> std::optional<decltype(read(std::declval<const db::Statement&>()))> {
    auto all = rows(sql, bind, read);
    if (all.empty()) return std::nullopt;
    return std::move(all.front());
  }
  // Runs an INSERT ... RETURNING id: the new row's id.
  template <typename Bind>
  std::optional<int64_t> inserted_id(const char* sql, Bind bind) {
    return first_row(sql, bind, [](const db::Statement& st) { return st.integer(0); });
  }

  std::shared_ptr<db::Database> db_;
};

// E-mail addresses compare without regard to ASCII case.
std::string email_key(const std::string& email);

}  // namespace kestrum::server
