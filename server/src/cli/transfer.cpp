/*
 * Dumps the database and its photos as JSON lines, and loads such a dump into an empty database.
 * Export and import share one table list and one way of writing a row as text, so the row counts
 * and digests kept per table can be compared on either side. A dump runs in a fixed order: a
 * header, the rows, the photos, then a summary that import takes as the end. Import checks its
 * input against that summary, then reads the database back and compares again, all in one
 * transaction that commits last.
 */
#include "cli/transfer.h"

#include <sodium.h>

#include <istream>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <vector>

#include "store/schema.h"

namespace kestrum::server {
namespace {

using Json = nlohmann::json;

constexpr const char* kFormat = "kestrum-export";
// Import wants exactly this number, so raising it makes dumps written before the change
// unreadable.
constexpr int kFormatVersion = 1;

// Every table a deployment consists of, parents before children, with its columns and
// the key it is read in. Integer columns are marked so that both dialects get numbers.
struct Table {
  // Goes unquoted into the SQL and the JSON, and is also the key of the table's tally in the
  // summary.
  const char* name;
  // The order here is the order of values in a row's JSON array: import binds by position, and the
  // photo code takes the file name from row[1]. Reordering changes the digests.
  std::vector<const char*> columns;
  std::vector<const char*> integers;
  // The digest depends on row order, so this has to name columns that leave no ties between rows.
  const char* order;
  const char* identity = nullptr;  // the id column PostgreSQL numbers itself
};

// Export writes tables in this order and import inserts lines as they come, so a row's parents are
// in place before it. The list is built once and stays put, which lets import keep pointers into
// it.
const std::vector<Table>& tables() {
  static const std::vector<Table> all = {
      {"settings", {"key", "value"}, {}, "key"},
      {"users",
       {"id", "email", "email_key", "password_hash", "name", "role", "signed_out", "push_id"},
       {"id", "role", "signed_out"},
       "id",
       "id"},
      {"login_throttle", {"scope", "key", "count", "last_ms"}, {"count", "last_ms"}, "scope, key"},
      {"masters",
       {"id", "title", "players_id", "start_at", "end_at", "description"},
       {"id"},
       "id",
       "id"},
      {"overviews", {"master_id", "title", "html"}, {"master_id"}, "master_id"},
      {"days", {"id", "master_id", "title", "start_at", "end_at"}, {"id", "master_id"}, "id", "id"},
      {"projects",
       {"id", "day_id", "title", "players_id", "crew_code", "start_at", "end_at", "address",
        "map_link", "checkin_time", "description", "kpi_target", "pax_name", "race_title",
        "reject_name", "promotion_name", "remarks_name"},
       {"id", "day_id", "kpi_target"},
       "id",
       "id"},
      {"assignments",
       {"project_id", "user_id", "position"},
       {"project_id", "user_id", "position"},
       "project_id, user_id"},
      {"items",
       {"id", "project_id", "kind", "title", "max_quantity"},
       {"id", "project_id"},
       "id",
       "id"},
      {"day_values",
       {"project_id", "day_key", "kind", "title", "value", "user_id", "user_name", "crew_code",
        "updated_ms"},
       {"project_id", "user_id", "updated_ms"},
       "project_id, day_key, kind, title"},
      {"photos",
       {"id", "file", "kind", "project_id", "user_id", "day_key", "label", "crew_code",
        "players_id", "created_ms", "digest"},
       {"id", "project_id", "user_id", "created_ms"},
       "id",
       "id"},
      {"notifications",
       {"id", "user_id", "html", "created_ms"},
       {"id", "user_id", "created_ms"},
       "id",
       "id"},
      {"push_devices",
       {"id", "push_user_id", "registration_id", "secret_hash", "created_ms", "last_seen_ms",
        "waiting"},
       {"id", "created_ms", "last_seen_ms", "waiting"},
       "id",
       "id"},
      {"push_tags", {"device_id", "name", "value"}, {"device_id"}, "device_id, name"},
      {"push_logins",
       {"seq", "user_id", "push_user_id", "at_ms"},
       {"seq", "user_id", "at_ms"},
       "seq",
       "seq"},
      {"push_outbox",
       {"id", "user_id", "message", "data", "created_ms", "expires_ms"},
       {"id", "user_id", "created_ms", "expires_ms"},
       "id",
       "id"},
      {"push_deliveries",
       {"id", "device_id", "outbox_id", "expires_ms"},
       {"id", "device_id", "outbox_id", "expires_ms"},
       "id",
       "id"},
  };
  return all;
}

// One line of JSON. Text that is not UTF-8 (which neither back end stores from the app)
// is written with replacement characters rather than stopping the export.
std::string text_of(const Json& value) {
  // The indent of -1 keeps the value on one line, and line breaks inside strings are escaped, so
  // reading by line is enough to split a dump. Text already repaired with replacement characters
  // comes out the same the next time, so its digest still matches after import.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A column missing from `integers` is exported as a JSON string instead of a number.
bool is_integer(const Table& table, const std::string& column) {
  for (const char* c : table.integers)
    if (column == c) return true;
  return false;
}

// For "overviews" this gives SELECT master_id, title, html FROM overviews ORDER BY master_id.
std::string select_sql(const Table& table) {
  std::string sql = "SELECT ";
  for (size_t i = 0; i < table.columns.size(); ++i) {
    if (i) sql += ", ";
    sql += table.columns[i];
  }
  return sql + " FROM " + table.name + " ORDER BY " + table.order;
}

// For "settings" this gives INSERT INTO settings (key, value) VALUES (?, ?). Id columns are
// written like the others, so references between tables keep their values.
std::string insert_sql(const Table& table) {
  std::string sql = std::string("INSERT INTO ") + table.name + " (";
  std::string values;
  for (size_t i = 0; i < table.columns.size(); ++i) {
    if (i) {
      sql += ", ";
      values += ", ";
    }
    sql += table.columns[i];
    values += "?";
  }
  return sql + ") VALUES (" + values + ")";
}

// A running SHA-256 over rows in their JSON form, which both dialects write the same.
class Digest {
 public:
  Digest() { crypto_hash_sha256_init(&state_); }
  void add(const std::string& line) {
    crypto_hash_sha256_update(&state_, reinterpret_cast<const unsigned char*>(line.data()),
                              line.size());
    // The line break marks where a row ends; without it the lines "ab", "c" and "a", "bc" would
    // hash alike.
    const unsigned char newline = '\n';
    crypto_hash_sha256_update(&state_, &newline, 1);
  }
  // Finishes the hash state, so call it once, after the last add().
  std::string hex() {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state_, digest);
    // Two hex digits for each of the 32 bytes plus the closing NUL, 65 characters.
    char text[sizeof digest * 2 + 1];
    sodium_bin2hex(text, sizeof text, digest, sizeof digest);
    return text;
  }

 private:
  crypto_hash_sha256_state state_{};
};

// A fresh tally is valid as it stands: a table without rows is summed up as 0 rows and the hash of
// no input.
struct Tally {
  int64_t rows = 0;
  Digest digest;
};

// Reads one table, handing each row in its JSON form to `row`; false when it cannot.
bool read_table(db::Connection& c, const Table& table,
                const std::function<void(const Json&)>& row) {
  const std::string sql = select_sql(table);
  db::Statement st(c, sql.c_str());
  while (st.next_row()) {
    Json values = Json::array();
    for (int i = 0; i < static_cast<int>(table.columns.size()); ++i) {
      // Null is tested first and kept as JSON null, so that import can tell it from an empty
      // string or a 0.
      if (st.is_null(i)) {
        values.push_back(nullptr);
      } else if (is_integer(table, table.columns[static_cast<size_t>(i)])) {
        values.push_back(st.integer(i));
      } else {
        values.push_back(st.text(i));
      }
    }
    row(values);
  }
  // next_row() also returns false on an error, so without this test a read that broke off would
  // pass for a shorter table.
  return st.exhausted();
}

std::string base64(const std::string& bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  // The encoded length counts a closing NUL: 3 bytes need 5 places, 4 of them text. Empty input
  // needs 1 and ends as an empty string.
  out.pop_back();
  return out;
}

std::optional<std::string> unbase64(const std::string& text) {
  // Room for 3 bytes per 4 characters, with 3 to spare for a remainder; the true size is set after
  // decoding.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t size = 0;
  // With no end pointer given, the whole text has to decode, and with no characters to ignore, a
  // space or line break in it is an error.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &size, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

// Takes the tallies by non-const reference because hex() uses up each digest; a set of tallies can
// be summed up once.
Json summary_of(std::map<std::string, Tally>& tallies) {
  Json summary = Json::object();
  for (auto& [name, tally] : tallies) {
    summary[name] = Json{{"rows", tally.rows}, {"sha256", tally.digest.hex()}};
  }
  return summary;
}

// Counts and digests of what the database holds now, as export writes them.
std::optional<Json> database_summary(db::Connection& c, const PhotoStore& photos) {
  std::map<std::string, Tally> tallies;
  for (const Table& table : tables()) {
    Tally& tally = tallies[table.name];
    if (!read_table(c, table, [&](const Json& row) {
          ++tally.rows;
          tally.digest.add(text_of(row));
        })) {
      return std::nullopt;
    }
  }
  // "photo_bytes" is no table but an extra tally over the photo files, next to the one for the
  // rows of "photos".
  Tally& files = tallies["photo_bytes"];
  for (const Table& table : tables()) {
    if (std::string(table.name) != "photos") continue;
    // The row callback cannot stop the read, so a missing photo is remembered here and the rest of
    // the result is thrown away.
    bool ok = true;
    read_table(c, table, [&](const Json& row) {
      const std::string name = row[1].get<std::string>();
      const auto bytes = photos.read_in(c, name);
      if (!bytes) {
        ok = false;
        return;
      }
      ++files.rows;
      // Has to be the same text export_data() writes for a photo, in the same order, or the
      // digests differ.
      files.digest.add(text_of(Json::array({name, base64(*bytes)})));
    });
    if (!ok) return std::nullopt;
  }
  return summary_of(tallies);
}

}  // namespace

bool export_data(DataFolder& data, std::ostream& out, std::ostream& err) {
  auto c = data.database->acquire();
  if (!c) {
    err << "cannot reach the database\n";
    return false;
  }
  // One transaction, so the dump is one moment of the database.
  const char* begin = c->dialect() == db::Dialect::kPostgres
                          ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"
                          : "BEGIN";
  // PostgreSQL's default level gives each SELECT its own snapshot, so a child row could turn up
  // whose parent was not there when the parent table was read. Connection::begin() is not used
  // here because it starts a write transaction.
  if (!c->exec(begin)) {
    err << "cannot read the database: " << c->last_error() << "\n";
    return false;
  }
  const auto version = schema_version(*c);
  out << Json{{"format", kFormat}, {"version", kFormatVersion}, {"schema", version.value_or(0)}}
             .dump(-1, ' ', false, Json::error_handler_t::replace)
      << "\n";
  std::map<std::string, Tally> tallies;
  for (const Table& table : tables()) {
    Tally& tally = tallies[table.name];
    const bool read = read_table(*c, table, [&](const Json& row) {
      const std::string line = text_of(row);
      ++tally.rows;
      tally.digest.add(line);
      // The object is put together by hand so that the text written for the row is the very text
      // that was hashed.
      out << "{\"table\":\"" << table.name << "\",\"row\":" << line << "}\n";
    });
    if (!read) {
      err << "cannot read " << table.name << ": " << c->last_error() << "\n";
      c->exec("ROLLBACK");
      return false;
    }
  }
  Tally& files = tallies["photo_bytes"];
  std::vector<std::string> names;
  for (const Table& table : tables()) {
    if (std::string(table.name) == "photos") {
      read_table(*c, table, [&](const Json& row) { names.push_back(row[1].get<std::string>()); });
    }
  }
  // Nothing was written, so this just ends the snapshot. The photo bytes are read after it, and a
  // file that can no longer be read fails the export.
  c->exec("ROLLBACK");
  for (const auto& name : names) {
    const auto bytes = data.photos->read(name);
    if (!bytes) {
      err << "cannot read photo " << name << "\n";
      return false;
    }
    const std::string line = text_of(Json::array({name, base64(*bytes)}));
    ++files.rows;
    files.digest.add(line);
    out << "{\"photo\":" << line << "}\n";
  }
  out << Json{{"summary", summary_of(tallies)}}.dump(-1, ' ', false, Json::error_handler_t::replace)
      << "\n";
  out.flush();
  // A failed write leaves the stream in its failed state, so one test after the flush covers the
  // lines before it too.
  if (!out) {
    err << "cannot write the export\n";
    return false;
  }
  // The report goes to `err` to keep it out of the dump on `out`.
  err << "exported";
  for (const auto& [name, tally] : tallies) err << " " << name << " " << tally.rows;
  err << "\n";
  return true;
}

bool import_data(DataFolder& data, std::istream& in, std::ostream& out, std::ostream& err) {
  // Rows keep the ids they had, which could clash with existing ones, and the final read-back
  // counts everything in the database, so earlier rows would make it fail.
  if (!data.store->empty()) {
    err << "the target database is not empty; import only into a new one\n";
    return false;
  }
  std::map<std::string, const Table*> by_name;
  for (const Table& table : tables()) by_name[table.name] = &table;

  std::string line;
  if (!std::getline(in, line)) {
    err << "the export is empty\n";
    return false;
  }
  // With exceptions turned off, a line that does not parse gives a discarded value, which is no
  // object and so falls to the next test.
  const Json header = Json::parse(line, nullptr, false);
  if (!header.is_object() || header.value("format", "") != kFormat ||
      header.value("version", 0) != kFormatVersion) {
    err << "not a kestrum-server export\n";
    return false;
  }
  // An equal or older schema passes; whether its rows fit is found out line by line from the
  // column count.
  if (header.value("schema", 0) > kSchemaVersion) {
    err << "the export comes from a newer schema (" << header.value("schema", 0)
        << ") than this server's (" << kSchemaVersion << ")\n";
    return false;
  }

  // Photos are written first and dropped again if anything fails, so that the rows
  // committed at the end never name a photo that is missing.
  std::vector<std::string> saved;
  const auto drop_photos = [&] {
    for (const auto& name : saved) data.photos->remove(name);
  };
  Json summary;
  std::string why;
  // Not run again on a conflict as the store's transactions are: the input is read once.
  const auto body = [&](db::Connection& c) {
    std::map<std::string, Tally> tallies;
    std::map<std::string, std::string> sql;
    for (const Table& table : tables()) {
      // Just naming the key creates an empty tally. Without it a table with no rows would be
      // absent here but present in the export's summary, and the comparison would fail.
      tallies[table.name];
      sql[table.name] = insert_sql(table);
    }
    tallies["photo_bytes"];
    bool ended = false;
    while (std::getline(in, line)) {
      const Json item = Json::parse(line, nullptr, false);
      if (!item.is_object()) {
        why = "a line of the export is not JSON";
        return false;
      }
      if (item.contains("summary")) {
        summary = item["summary"];
        ended = true;
        break;
      }
      if (item.contains("photo")) {
        const Json& photo = item["photo"];
        // The name comes from the input, so it is checked before it is used to store anything.
        if (!photo.is_array() || photo.size() != 2 || !photo[0].is_string() ||
            !photo[1].is_string() || !PhotoStore::valid_name(photo[0].get<std::string>())) {
          why = "a malformed photo in the export";
          return false;
        }
        const auto bytes = unbase64(photo[1].get<std::string>());
        if (!bytes) {
          why = "a photo's bytes are not base64";
          return false;
        }
        const std::string name = photo[0].get<std::string>();
        if (!data.photos->store_as(c, name, *bytes)) {
          why = "cannot store photo " + name;
          return false;
        }
        // Noted only once stored, so drop_photos() removes nothing but what this import wrote.
        saved.push_back(name);
        ++tallies["photo_bytes"].rows;
        tallies["photo_bytes"].digest.add(text_of(photo));
        continue;
      }
      const auto table_it = by_name.find(item.value("table", ""));
      if (table_it == by_name.end() || !item.contains("row") || !item["row"].is_array() ||
          item["row"].size() != table_it->second->columns.size()) {
        why = "a row of the export names no table of this server, or has the wrong columns";
        return false;
      }
      const Table& table = *table_it->second;
      const Json& row = item["row"];
      // The connection caches the statement by its SQL, and leaving the loop body resets it, so no
      // binding carries over to the next line.
      db::Statement st(c, sql[table.name].c_str());
      for (size_t i = 0; i < row.size(); ++i) {
        // JSON arrays count from 0, statement parameters from 1.
        const int index = static_cast<int>(i) + 1;
        if (row[i].is_null()) {
          st.bind_null(index);
        } else if (row[i].is_number_integer()) {
          st.bind(index, row[i].get<int64_t>());
        } else if (row[i].is_string()) {
          st.bind(index, row[i].get_ref<const std::string&>());
        } else {
          why = std::string("a value of ") + table.name + " is neither text nor a number";
          return false;
        }
      }
      if (!st.run()) {
        why = std::string("cannot insert into ") + table.name + ": " + c.last_error();
        return false;
      }
      ++tallies[table.name].rows;
      tallies[table.name].digest.add(text_of(row));
    }
    if (!ended) {
      why = "the export ends before its summary: it is cut short";
      return false;
    }
    // Compares the whole object, so a table that is missing or extra on one side fails as well as
    // a wrong count or digest.
    if (summary_of(tallies) != summary) {
      why = "the rows read do not match the export's counts and digests";
      return false;
    }
    // PostgreSQL's identity columns go on after the ids just written.
    if (c.dialect() == db::Dialect::kPostgres) {
      for (const Table& table : tables()) {
        if (!table.identity) continue;
        // Inserting explicit ids does not advance the sequence. The `false` makes the given value
        // the next one handed out: after a highest id of 41 that is 42, and in an empty table 1.
        const std::string reset = std::string("SELECT setval(pg_get_serial_sequence('") +
                                  table.name + "', '" + table.identity + "'), COALESCE(MAX(" +
                                  table.identity + "), 0) + 1, false) FROM " + table.name;
        if (!c.exec(reset.c_str())) {
          why = "cannot move the ids on: " + c.last_error();
          return false;
        }
      }
    }
    // What the database holds now, read back inside the transaction, must be the export.
    const auto written = database_summary(c, *data.photos);
    // The first comparison covered the input; this one catches values that changed on their way
    // through the database.
    if (!written || *written != summary) {
      why = "what was written does not read back as the export";
      return false;
    }
    return true;
  };
  auto c = data.database->acquire();
  bool done = c && c->begin();
  if (done) {
    done = body(*c) && c->exec("COMMIT");
    if (!done) {
      // Taken before the ROLLBACK, which may replace the connection's last error.
      if (why.empty()) why = c->last_error();
      c->exec("ROLLBACK");
    }
  }
  if (!done) {
    drop_photos();
    err << "import failed, nothing changed: " << (why.empty() ? "a database error" : why) << "\n";
    return false;
  }
  out << "imported";
  for (const auto& [name, tally] : summary.items()) out << " " << name << " " << tally["rows"];
  out << "\n";
  return true;
}

// Reports the version and runs no schema steps itself; the exit status is 1 when there is no
// connection or no version to read.
int admin_migrate(DataFolder& data, AdminIo io) {
  auto c = data.database->acquire();
  const auto version = c ? schema_version(*c) : std::nullopt;
  if (!version) {
    io.err << "cannot read the schema version\n";
    return 1;
  }
  io.out << "schema version " << *version << " in " << data.database->description() << "\n";
  return 0;
}

}  // namespace kestrum::server
