/*
 * Sets up a complete server for one test and feeds it requests without a network. The constructor
 * opens the storage, builds the login service and then the request service on top of it, and
 * finally seeds users, masters, days and projects placed around a fixed clock. Tests send requests
 * through call() or call_from(), which end in Service::handle(), and take the replies apart with
 * kv_fields(), feed_records() and column(). The JPEG helpers make small pictures to use as photo
 * data.
 */
#include "test_world.h"

#include <stdlib.h>
#include <turbojpeg.h>

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>
#include "auth/password.h"
#include "demo/demo_pictures.h"
#include "postgres_support.h"

#include <pugixml.hpp>

namespace kestrum::server::testing {

// The clock starts at a fixed noon, and the seeded dates are chosen around it; moving it changes
// which projects count as past, running or future.
TestWorld::TestWorld(Backend backend) : clock(local_wall_ms(CivilDate{2025, 3, 14}, 12, 0)) {
  PasswordHasher::init();
  std::string error;
  // kDefault follows the kind of test run, so the same tests cover both back ends. A test that
  // names kSqlite stays on SQLite even in a PostgreSQL run.
  const bool on_postgres =
      backend == Backend::kPostgres || (backend == Backend::kDefault && postgres_run());
  data = DataFolder::open(folder.str(), &error, on_postgres ? fresh_postgres_schema() : "", 8);
  if (!data) ADD_FAILURE() << error;
  login = std::make_unique<LoginService>(*store, clock, ThrottlePolicy{});
  service = std::make_unique<Service>(
      ServiceContext{*store, *photos, clock, *login, "http://photos.test", logged.sink()});
  seed();
}

// The empty client address keeps these requests out of the per-address budgets, so a test can send
// as many as it likes.
Reply TestWorld::call(const std::string& endpoint, const std::string& query,
                      const std::string& body) {
  return call_from("", endpoint, query, body);
}

Reply TestWorld::call_from(const std::string& client, const std::string& endpoint,
                           const std::string& query, const std::string& body) {
  // A query that does not parse becomes an empty form, so the endpoint still runs and sees no
  // fields.
  auto fields = FormFields::parse(query);
  Call c{fields ? *fields : FormFields{}, body, "", client};
  return service->handle(endpoint, c);
}

// On PostgreSQL the photos are counted through the store, and a failed listing counts as 0.
// Otherwise the directory itself is counted, including files that the store would not list.
size_t TestWorld::photo_folder_size() const {
  if (postgres()) return photos->entries().value_or(std::vector<PhotoStore::Entry>{}).size();
  const std::filesystem::directory_iterator files(folder.str() + "/photos");
  return static_cast<size_t>(std::distance(begin(files), end(files)));
}

// Goes from users to masters, days and projects, because each later record needs the ids of
// earlier ones.
void TestWorld::seed() {
  const std::string hash = PasswordHasher::hash(kCrewPassword).value_or("");
  ids.moderator = *store->add_user({"MOD@TEST.KESTRUM", hash, "Maya Moderator", 1});
  ids.client = *store->add_user({"CLIENT@TEST.KESTRUM", hash, "Carl Client", 2});
  ids.crew = *store->add_user({"Crew@Test.Kestrum", hash, "Ann Crew", 3});
  // An empty hash means no password is set, so this user cannot log in.
  ids.crew2 = *store->add_user({"CREW2@TEST.KESTRUM", "", "Ben Crew", 3});
  // Left out of every team below, for tests of what a non-member may see.
  ids.outsider = *store->add_user({"OUT@TEST.KESTRUM", hash, "Olga Outsider", 3});

  ids.master = *store->add_master(
      {0, "Spring Fair", "SF-1", "2025-03-10T09:00", "2025-03-20T18:00", "The spring fair"});
  ids.other_master =
      *store->add_master({0, "Winter Expo", "WE-2", "2025-01-08T09:00", "2025-01-08T18:00", ""});
  ids.past_day = *store->add_day({0, ids.master, "Day 1", "2025-03-10T09:00", "2025-03-11T18:00"});
  // Spans the clock's day with one day on either side, so it can hold an ended project and a
  // running one together.
  ids.mixed_day = *store->add_day({0, ids.master, "Day 2", "2025-03-13T08:00", "2025-03-15T18:00"});
  ids.future_day =
      *store->add_day({0, ids.master, "Day 3", "2025-03-20T09:00", "2025-03-20T18:00"});
  ids.winter_day =
      *store->add_day({0, ids.other_master, "Only day", "2025-01-08T09:00", "2025-01-08T18:00"});

  // Projects differ just in day, title and times; with the same team and items in each, a
  // difference between their replies comes from those.
  const auto project = [&](int64_t day, const char* title, const char* start, const char* end) {
    ProjectRecord p;
    p.day_id = day;
    p.title = title;
    p.players_id = "P-7";
    p.crew_code = "12";
    p.start_at = start;
    p.end_at = end;
    p.address = "1 Fair Street";
    p.map_link = "https://maps.example/1";
    p.checkin_time = "08:30 AM";
    p.description = "Hand out samples";
    p.kpi_target = 40;
    p.pax_name = "Pax";
    p.race_title = "Audience";
    p.reject_name = "Rejects";
    p.promotion_name = "Promotions";
    p.remarks_name = "Remarks";
    const int64_t id = *store->add_project(p);
    for (const int64_t user : {ids.moderator, ids.client, ids.crew, ids.crew2}) {
      store->assign(id, user);
    }
    store->add_item(id, {ItemKind::kStock, "Cola", "100"});
    store->add_item(id, {ItemKind::kStock, "Lime", "50"});
    store->add_item(id, {ItemKind::kRace, "Students", ""});
    store->add_item(id, {ItemKind::kRace, "Families", ""});
    return id;
  };
  ids.past_project = project(ids.past_day, "Past Booth", "2025-03-10T09:00", "2025-03-11T18:00");
  // Ended the evening before the clock's noon while its day still runs, so a project's state
  // cannot be taken from its day.
  ids.ended_project = project(ids.mixed_day, "Ended Booth", "2025-03-13T08:00", "2025-03-13T18:00");
  ids.running_project =
      project(ids.mixed_day, "Running Booth", "2025-03-13T09:00", "2025-03-15T18:00");
  ids.future_project =
      project(ids.future_day, "Future Booth", "2025-03-20T09:00", "2025-03-20T18:00");
  ids.winter_project =
      project(ids.winter_day, "Winter Booth", "2025-01-08T09:00", "2025-01-08T18:00");
}

// emplace() keeps the first value of a repeated name. A body that does not parse gives an empty
// map.
std::map<std::string, std::string> kv_fields(const std::string& body) {
  std::map<std::string, std::string> out;
  if (auto fields = FormFields::parse(body)) {
    for (const auto& [name, value] : fields->all()) out.emplace(name, value);
  }
  return out;
}

// Each child of the root element is one record. XML that does not load gives the same empty list
// as a feed without records, and a repeated field keeps its last value.
std::vector<FeedRecord> feed_records(const std::string& body) {
  std::vector<FeedRecord> out;
  pugi::xml_document doc;
  if (!doc.load_string(body.c_str())) return out;
  for (auto record : doc.document_element().children()) {
    FeedRecord fields;
    for (auto field : record.children()) fields[field.name()] = field.text().get();
    out.push_back(std::move(fields));
  }
  return out;
}

// Gives one entry per record, in order, and marks an absent field so that it differs from an empty
// one.
std::vector<std::string> column(const std::vector<FeedRecord>& records, const std::string& field) {
  std::vector<std::string> out;
  for (const auto& record : records) {
    const auto it = record.find(field);
    out.push_back(it == record.end() ? "<missing>" : it->second);
  }
  return out;
}

// Four bytes per pixel, all equal to `shade`, so different shades give tests different pictures.
std::string tiny_jpeg(unsigned char shade) {
  std::vector<unsigned char> pixels(size_t{16} * 16 * 4, shade);
  return encode_jpeg(pixels.data(), 16, 16, 16 * 4, 80);
}

std::string progressive_jpeg(int side, bool colour) {
  const size_t channels = colour ? 3 : 1;
  std::vector<unsigned char> pixels(
      static_cast<size_t>(side) * static_cast<size_t>(side) * channels, 128);
  // Colour varies, so that every scan carries data.
  if (colour) {
    // The cast wraps at 256: i = 37 gives 259, stored as 3.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7);
  }
  tjhandle handle = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // A pitch of 0 means rows without padding, as in `pixels`. With `out` null, TurboJPEG allocates
  // the output itself, so tjFree() has to release it.
  const int rc =
      tjCompress2(handle, pixels.data(), side, 0, side, colour ? TJPF_RGB : TJPF_GRAY, &out, &size,
                  colour ? TJSAMP_420 : TJSAMP_GRAY, 50, TJFLAG_PROGRESSIVE);
  // Copied before the buffer is freed; a failed compression returns an empty string.
  std::string bytes = rc == 0 ? std::string(reinterpret_cast<char*>(out), size) : std::string();
  tjFree(out);
  tjDestroy(handle);
  return bytes;
}

}  // namespace kestrum::server::testing
