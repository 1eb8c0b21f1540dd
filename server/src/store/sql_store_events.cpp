/*
 * Stores and reads the tree of masters, days and projects, with the users assigned to projects and
 * the items each project has. Inserts return the new row's id, which the next level down needs as
 * its parent, so a master is added before its days and a day before its projects. Reading narrows
 * the same way, from a user's masters to the days of one master to the projects of one day, and
 * each step admits only what the user reaches through an assignment. Rows become records through
 * small readers that depend on the column order of the SELECT.
 */
#include "store/sql_store.h"

namespace kestrum::server {
namespace {

// Ends after the join with a trailing space, so that callers can append further joins or a WHERE
// clause. The join supplies `master_id`, which the projects table does not hold itself. The column
// order is the contract with `read_project`.
constexpr const char* kProjectColumns =
    "SELECT p.id, p.day_id, d.master_id, p.title, p.players_id, p.crew_code, p.start_at, "
    "p.end_at, p.address, p.map_link, p.checkin_time, p.description, p.kpi_target, "
    "p.pax_name, p.race_title, p.reject_name, p.promotion_name, p.remarks_name "
    "FROM projects p JOIN days d ON d.id = p.day_id ";

// Reads by position: a column added or moved in `kProjectColumns` shifts every index after it, so
// the two must change together.
ProjectRecord read_project(const db::Statement& st) {
  ProjectRecord p;
  p.id = st.integer(0);
  p.day_id = st.integer(1);
  p.master_id = st.integer(2);
  p.title = st.text(3);
  p.players_id = st.text(4);
  p.crew_code = st.text(5);
  p.start_at = st.text(6);
  p.end_at = st.text(7);
  p.address = st.text(8);
  p.map_link = st.text(9);
  p.checkin_time = st.text(10);
  p.description = st.text(11);
  p.kpi_target = st.integer(12);
  p.pax_name = st.text(13);
  p.race_title = st.text(14);
  p.reject_name = st.text(15);
  p.promotion_name = st.text(16);
  p.remarks_name = st.text(17);
  return p;
}

// Expects id, master_id, title, start_at and end_at in that order, as both queries in `days_of`
// select them.
DayRecord read_day(const db::Statement& st) {
  return {st.integer(0), st.integer(1), st.text(2), st.text(3), st.text(4)};
}

}  // namespace

// The caller's `m.id` is not used; the database numbers the row, and nothing is returned when the
// insert fails.
std::optional<int64_t> SqlStore::add_master(const MasterRecord& m) {
  return inserted_id(
      "INSERT INTO masters (title, players_id, start_at, end_at, description) "
      "VALUES (?, ?, ?, ?, ?) RETURNING id",
      [&](db::Statement& st) {
        st.bind(1, m.title).bind(2, m.players_id).bind(3, m.start_at).bind(4, m.end_at);
        st.bind(5, m.description);
      });
}

std::optional<int64_t> SqlStore::add_day(const DayRecord& d) {
  return inserted_id(
      "INSERT INTO days (master_id, title, start_at, end_at) VALUES (?, ?, ?, ?) RETURNING id",
      [&](db::Statement& st) {
        st.bind(1, d.master_id).bind(2, d.title).bind(3, d.start_at).bind(4, d.end_at);
      });
}

// `p.master_id` is not stored: a project belongs to a master only through its day. The bind
// numbers follow the column list, so a new column needs its place in the list, a placeholder and a
// bind.
std::optional<int64_t> SqlStore::add_project(const ProjectRecord& p) {
  return inserted_id(
      "INSERT INTO projects (day_id, title, players_id, crew_code, start_at, "
      "end_at, address, map_link, checkin_time, description, kpi_target, "
      "pax_name, race_title, reject_name, promotion_name, remarks_name) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
      [&](db::Statement& st) {
        st.bind(1, p.day_id).bind(2, p.title).bind(3, p.players_id).bind(4, p.crew_code);
        st.bind(5, p.start_at).bind(6, p.end_at).bind(7, p.address).bind(8, p.map_link);
        st.bind(9, p.checkin_time).bind(10, p.description).bind(11, p.kpi_target);
        st.bind(12, p.pax_name).bind(13, p.race_title).bind(14, p.reject_name);
        st.bind(15, p.promotion_name).bind(16, p.remarks_name);
      });
}

// Puts the user at the end of the project's team. Assigning someone a second time leaves the row
// and its position as they were.
bool SqlStore::assign(int64_t project_id, int64_t user_id) {
  return db_->transact([&](db::Connection& c) {
    int64_t position = 1;
    {
      // For a project with nobody assigned, MAX is NULL and the position becomes 0 + 1 = 1; with
      // positions 1 and 2 taken it becomes 3.
      db::Statement st(c,
                       "SELECT COALESCE(MAX(position), 0) + 1 FROM assignments WHERE "
                       "project_id = ?");
      st.bind(1, project_id);
      // An aggregate without GROUP BY yields a row even for no matches, so a missing row is a
      // failed query and ends the transaction.
      if (!st.next_row()) return false;
      position = st.integer(0);
    }
    db::Statement st(c,
                     "INSERT INTO assignments (project_id, user_id, position) VALUES (?, ?, ?) "
                     "ON CONFLICT (project_id, user_id) DO NOTHING");
    return st.bind(1, project_id).bind(2, user_id).bind(3, position).run();
  });
}

bool SqlStore::add_item(int64_t project_id, const ItemRecord& item) {
  auto c = db_->acquire();
  if (!c) return false;
  db::Statement st(*c,
                   "INSERT INTO items (project_id, kind, title, max_quantity) VALUES (?, ?, ?, ?)");
  // The two texts are the ones the table's CHECK on `kind` accepts, and `items` maps them back.
  st.bind(1, project_id).bind(2, item.kind == ItemKind::kStock ? "stock" : "race");
  return st.bind(3, item.title).bind(4, item.max_quantity).run();
}

// EXISTS lists a master once however many of its projects the user is on, where a plain join would
// repeat it. The id settles the order of masters with the same start.
std::vector<MasterRecord> SqlStore::masters_of(int64_t user_id) {
  return rows(
      "SELECT m.id, m.title, m.players_id, m.start_at, m.end_at, m.description "
      "FROM masters m WHERE EXISTS (SELECT 1 FROM days d "
      "JOIN projects p ON p.day_id = d.id "
      "JOIN assignments a ON a.project_id = p.id "
      "WHERE d.master_id = m.id AND a.user_id = ?) "
      "ORDER BY m.start_at DESC, m.id DESC",
      [&](db::Statement& st) { st.bind(1, user_id); },
      [](const db::Statement& st) {
        return MasterRecord{st.integer(0), st.text(1), st.text(2),
                            st.text(3),    st.text(4), st.text(5)};
      });
}

// `end_at` and `today` are compared as text, so both need one format that sorts by time. With
// today "2024-05-10", a project ending "2024-05-10" is live and one ending "2024-05-09" is past.
std::vector<DayRecord> SqlStore::days_of(int64_t user_id, int64_t master_id, Period period,
                                         const std::string& today) {
  // A day is listed under a tab when one of the user's projects that day is live (or
  // past), so a day whose projects end on different days is reachable from both tabs.
  // Live days soonest first; past days most recent first.
  static const char* const kLive =
      "SELECT d.id, d.master_id, d.title, d.start_at, d.end_at FROM days d "
      "WHERE d.master_id = ? AND EXISTS (SELECT 1 FROM projects p "
      "JOIN assignments a ON a.project_id = p.id WHERE p.day_id = d.id AND a.user_id = ? "
      "AND p.end_at >= ?) ORDER BY d.start_at, d.id";
  static const char* const kPast =
      "SELECT d.id, d.master_id, d.title, d.start_at, d.end_at FROM days d "
      "WHERE d.master_id = ? AND EXISTS (SELECT 1 FROM projects p "
      "JOIN assignments a ON a.project_id = p.id WHERE p.day_id = d.id AND a.user_id = ? "
      "AND p.end_at < ?) ORDER BY d.start_at DESC, d.id DESC";
  // Both queries take their parameters in the same order, so one bind serves either.
  return rows(
      period == Period::kLive ? kLive : kPast,
      [&](db::Statement& st) { st.bind(1, master_id).bind(2, user_id).bind(3, today); }, read_day);
}

// Tests each project's own end, so the projects of one day can be split between the two periods.
// The master is checked along with the day: a day id from another master gives an empty list.
std::vector<ProjectRecord> SqlStore::projects_of(int64_t user_id, int64_t master_id, int64_t day_id,
                                                 Period period, const std::string& today) {
  // Static, so the texts are joined once and the pointer passed to `rows` stays valid. The user
  // comes first here, unlike in `days_of`.
  static const std::string kWhere =
      "JOIN assignments a ON a.project_id = p.id "
      "WHERE a.user_id = ? AND d.master_id = ? AND p.day_id = ? ";
  static const std::string kLive =
      std::string(kProjectColumns) + kWhere + "AND p.end_at >= ? ORDER BY p.start_at, p.id";
  static const std::string kPast = std::string(kProjectColumns) + kWhere +
                                   "AND p.end_at < ? ORDER BY p.start_at DESC, p.id DESC";
  return rows((period == Period::kLive ? kLive : kPast).c_str(),
              [&](db::Statement& st) {
                st.bind(1, user_id).bind(2, master_id).bind(3, day_id).bind(4, today);
              },
              read_project);
}

// Looks up by id alone, without regard to who is assigned; `assigned` answers that question.
std::optional<ProjectRecord> SqlStore::project(int64_t project_id) {
  static const std::string kSql = std::string(kProjectColumns) + "WHERE p.id = ?";
  return first_row(
      kSql.c_str(), [&](db::Statement& st) { st.bind(1, project_id); }, read_project);
}

// Members come in the order they were assigned, with the user id deciding between equal positions.
ProjectTeam SqlStore::team(int64_t project_id) {
  return {rows(
      "SELECT u.id, u.name, u.role FROM assignments a "
      "JOIN users u ON u.id = a.user_id WHERE a.project_id = ? ORDER BY a.position, u.id",
      [&](db::Statement& st) { st.bind(1, project_id); },
      [](const db::Statement& st) {
        return Member{st.integer(0), st.text(1), static_cast<int>(st.integer(2))};
      })};
}

// The pair is the table's primary key, so there is at most one row. A failed read also counts as
// not assigned.
bool SqlStore::assigned(int64_t user_id, int64_t project_id) {
  auto c = db_->acquire();
  if (!c) return false;
  db::Statement st(*c, "SELECT 1 FROM assignments WHERE user_id = ? AND project_id = ?");
  st.bind(1, user_id).bind(2, project_id);
  return st.next_row();
}

std::vector<ItemRecord> SqlStore::items(int64_t project_id) {
  return rows(
      "SELECT kind, title, max_quantity FROM items WHERE project_id = ? ORDER BY id",
      [&](db::Statement& st) { st.bind(1, project_id); },
      [](const db::Statement& st) {
        // Any text other than "race" reads as stock; the table's CHECK leaves "stock" as the only
        // other value.
        return ItemRecord{st.text(0) == "race" ? ItemKind::kRace : ItemKind::kStock, st.text(1),
                          st.text(2)};
      });
}

}  // namespace kestrum::server
