// The kestrum-server binary: start-up lines, the demo, admin commands, a restart.
#include <gtest/gtest.h>
#include <httplib.h>
#include <turbojpeg.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "demo/demo_pictures.h"

#include "server_process.h"
#include "test_world.h"

namespace kestrum::server::testing {
namespace {

// One sign-in, read from a demo account line or written out by a test. login() sends just email
// and password, so hand-made ones can leave id at 0.
struct Account {
  int role = 0;
  std::string email, password;
  int64_t id = 0;
};

// Each test gets its own data folder, which stays the same across start() calls. That is what lets
// a test stop or kill the server and start it again on the same data.
class ProcessTest : public ::testing::Test {
 protected:
  // Starts the server on a free port; the address is the first line it prints.
  bool start(bool demo = true) {
    std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--data", folder.str(), "--quiet"};
    if (demo) args.push_back("--demo");
    if (!server.start(args)) return false;
    const auto first = server.read_line(30000);
    if (!first) return false;
    std::smatch m;
    static const std::regex kAddress(R"(^http://127\.0\.0\.1:([0-9]+)$)");
    // The whole line has to match, so extra text around the address fails the start. The captured
    // digits are the port the system chose for the 0 in --listen.
    if (!std::regex_match(*first, m, kAddress)) {
      ADD_FAILURE() << "first line: " << *first;
      return false;
    }
    base = *first;
    port = std::stoi(m[1].str());
    // A second start() in one test would otherwise add to the accounts of the first run, and the
    // loop below would end without reading a line.
    accounts.clear();
    // The accounts follow the address at once, in the form the end-to-end tests read.
    static const std::regex kAccount(
        R"(demo account: role ([0-9]+)\s+(\S+)\s+password\s+(\S+)\s+\(.*, id ([0-9]+)\))");
    // Ends after three accounts or at the first line that is missing or of another form. That is
    // not a failed start: a demo that offers no accounts leaves the list empty, and tests that
    // need them check its size.
    while (demo && accounts.size() < 3) {
      const auto line = server.read_line(5000);
      if (!line || !std::regex_search(*line, m, kAccount)) break;
      // For example "demo account: role 3 A@B password C (x, id 7)" becomes {3, "A@B", "C", 7}.
      accounts.push_back({std::stoi(m[1].str()), m[2].str(), m[3].str(), std::stoll(m[4].str())});
    }
    return true;
  }
  // Runs the binary as a second process on the same data folder, also while the server is running,
  // and gives back its exit status. The input is handed to the command, which is how "user add"
  // gets its password.
  int admin(const std::vector<std::string>& args, const std::string& input = "") {
    std::vector<std::string> all = {"--data", folder.str()};
    all.insert(all.end(), args.begin(), args.end());
    return run_server_command(all, input).status;
  }
  // Made anew for each call, so it follows the port of the latest start().
  httplib::Client client() const { return httplib::Client("127.0.0.1", port); }
  // Without a response the map is empty, and the at() calls in the tests then throw, which gtest
  // reports as a failure. The HTTP status is not looked at.
  std::map<std::string, std::string> kv(const std::string& target) {
    auto res = client().Post(target.c_str(), {{"Content-type", "application/octet-stream"}}, "wut",
                             "application/octet-stream");
    return res ? kv_fields(res->body) : std::map<std::string, std::string>{};
  }
  // No response and an empty feed look the same here, so a test that loops over the records also
  // needs a check on how many there were.
  std::vector<FeedRecord> feed(const std::string& target) {
    auto res = client().Get(target.c_str());
    return res ? feed_records(res->body) : std::vector<FeedRecord>{};
  }
  // The email and password go into the query as they are, so they must not contain characters such
  // as & that have a meaning there.
  std::map<std::string, std::string> login(const Account& a) {
    return kv("/kestrum/access.php?onesignal=null&barName=" + a.email +
              "&barPassword=" + a.password);
  }
  // Every project of a user, over both tabs.
  std::vector<FeedRecord> projects_of(int64_t user) {
    // Goes down from master projects to days to projects. Each level's "projectid" is the id that
    // the next request needs, as idMaster and then as idDate.
    std::vector<FeedRecord> out;
    std::set<std::string> seen;
    const std::string u = std::to_string(user);
    for (const auto& master : feed("/kestrum/master_list.php?idNum=" + u + "&barName=past&1")) {
      for (const char* tab : {"live", "past"}) {
        for (const auto& day : feed("/kestrum/list_date.php?idNum=" + u + "&barName=" + tab +
                                    "&idMaster=" + master.at("projectid") + "&1")) {
          // The tab is varied here independently of the one that listed the day, so a day found
          // under "live" is also asked for its "past" projects.
          for (const char* t : {"live", "past"}) {
            for (auto& p : feed("/kestrum/list.php?idNum=" + u + "&barName=" + t +
                                "&idDate=" + day.at("projectid") +
                                "&idMaster=" + master.at("projectid") + "&1")) {
              // The same project can come back under several days and tabs; insert() reports true
              // just for the first sighting, so each id is kept once.
              if (seen.insert(p.at("projectid")).second) out.push_back(p);
            }
          }
        }
      }
    }
    return out;
  }
  std::string fetch(const std::string& url) {
    auto res = client().Get(url.substr(base.size()).c_str());
    return res && res->status == 200 ? res->body : std::string();
  }

  // Declared before server so that it is destroyed after it: members go in reverse order, and the
  // server works in this folder.
  TempFolder folder;
  ServerProcess server;
  std::string base;
  int port = 0;
  std::vector<Account> accounts;
};

// Reads the JPEG header and asks for a width and height above zero; the pixel data is not decoded.
bool decodes_as_jpeg(const std::string& bytes) {
  tjhandle h = tjInitDecompress();
  int w = 0, ht = 0, sub = 0, cs = 0;
  const bool ok = tjDecompressHeader3(h, reinterpret_cast<const unsigned char*>(bytes.data()),
                                      bytes.size(), &w, &ht, &sub, &cs) == 0 &&
                  w > 0 && ht > 0;
  tjDestroy(h);
  return ok;
}

TEST_F(ProcessTest, DemoOnADatabaseOfItsOwnOffersNoAccountsThatAreNotThere) {
  // Adding a user before the first start gives the folder a database with an account of its own,
  // so the demo does not meet an empty one.
  ASSERT_EQ(admin({"user", "add", "OWN@KESTRUM.TEST", "Olu Own", "3"}, "OWN.PASS\n"), 0);
  ASSERT_TRUE(start());
  // The message is evaluated just when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(accounts.empty()) << accounts.front().email;
  EXPECT_EQ(login({3, "CREW@KESTRUM.DEMO", "CREW.3", 0}).at("filename"), "no");
}

TEST_F(ProcessTest, TheDemoPrintsItsAddressAndOneSignInPerRoleThatWorks) {
  ASSERT_TRUE(start());
  ASSERT_EQ(accounts.size(), 3u);
  std::set<int> roles;
  for (const auto& a : accounts) {
    // These characters go into the query of login() unescaped.
    EXPECT_TRUE(std::regex_match(a.email, std::regex("[A-Z0-9@_.]+"))) << a.email;
    EXPECT_TRUE(std::regex_match(a.password, std::regex("[A-Z0-9@_.]+"))) << a.password;
    const auto answer = login(a);
    EXPECT_EQ(answer.at("filename"), "yes") << a.email;
    EXPECT_EQ(answer.at("role"), std::to_string(a.role));
    EXPECT_EQ(answer.at("idnum"), std::to_string(a.id));
    roles.insert(a.role);
  }
  // With three accounts, this set also shows that no role is offered twice.
  EXPECT_EQ(roles, (std::set<int>{1, 2, 3}));
  const auto check = kv("/kestrum/checker.php");
  EXPECT_EQ(check.at("kestrum"), "1.0.0");
  EXPECT_NE(check.at("filename"), "no");
}

TEST_F(ProcessTest, TheDemoHasLiveAndPastWorkKpisFromNothingToOverTheTargetAndRealPhotos) {
  ASSERT_TRUE(start());
  const Account& crew = accounts[2];
  const std::string u = std::to_string(crew.id);
  const auto masters = feed("/kestrum/master_list.php?idNum=" + u + "&barName=past&1");
  EXPECT_GE(masters.size(), 2u);
  const auto projects = projects_of(crew.id);
  ASSERT_GE(projects.size(), 6u);
  // Starting values that the first project replaces: the percentages are actual * 100 / kpi, so 45
  // of 30 is 150.
  double lowest = 1e9, highest = 0;
  size_t photos = 0;
  // The project page's cases: a venue without a map pin, a crew of one and one of nine,
  // and a description long enough to scroll the page far.
  int without_map = 0, crews_of_one = 0;
  long largest_crew = 0;
  size_t longest_description = 0;
  for (const auto& p : projects) {
    const double percent = std::stod(p.at("actual")) * 100 / std::stod(p.at("kpi"));
    lowest = std::min(lowest, percent);
    highest = std::max(highest, percent);
    if (p.at("google_map").empty()) ++without_map;
    // The crew is a comma-separated list, so "4,7,9" has two commas and three members.
    const auto members = std::count(p.at("crew").begin(), p.at("crew").end(), ',') + 1;
    largest_crew = std::max<long>(largest_crew, members);
    if (members == 1) ++crews_of_one;
    longest_description = std::max(longest_description, p.at("description").size());
    const std::string query = "&days=" + p.at("days") + "&projectid=" + p.at("projectid") + "&1";
    for (const auto& day : feed("/kestrum/checkinrecord.php?roles=1&crewnames=" + p.at("crew") +
                                "&idName=" + u + query)) {
      // The added comma ends the last address like the others: "a,null" becomes "a,null," and
      // gives "a", then "null". The erase stands in the loop header so that it also runs after the
      // continue; otherwise a "null" would be read forever.
      std::string urls = day.at("picURL") + ",";
      for (size_t at; (at = urls.find(',')) != std::string::npos; urls.erase(0, at + 1)) {
        const std::string url = urls.substr(0, at);
        if (url == "null") continue;
        // The photo has to be served with a query behind its address too.
        EXPECT_TRUE(decodes_as_jpeg(fetch(url + "?name=123"))) << url;
        ++photos;
      }
    }
    for (const auto& g : feed("/kestrum/galleryrecord.php?projectid=" + p.at("projectid") + "&1")) {
      EXPECT_TRUE(decodes_as_jpeg(fetch(g.at("picURL")))) << g.at("picURL");
      ++photos;
    }
  }
  // Exactly zero: at least one project has no result yet, and none is negative.
  EXPECT_EQ(lowest, 0);
  EXPECT_GT(highest, 100);
  // One live day lists more projects than a screen shows, two of them under one title with
  // different figures, and one title too long for two lines of a row.
  size_t longest_day = 0;
  // Both stay true once found. The longest day, the twins and the long title may each come from a
  // different day, but two twins have to stand in the same list.
  bool twins = false, long_title = false;
  for (const auto& master : masters) {
    for (const auto& day : feed("/kestrum/list_date.php?idNum=" + u +
                                "&barName=live&idMaster=" + master.at("projectid") + "&1")) {
      const auto stands =
          feed("/kestrum/list.php?idNum=" + u + "&barName=live&idDate=" + day.at("projectid") +
               "&idMaster=" + master.at("projectid") + "&1");
      longest_day = std::max(longest_day, stands.size());
      for (size_t a = 0; a < stands.size(); ++a) {
        long_title = long_title || stands[a].at("titlename").size() > 60;
        // Starting at a + 1 compares each pair once and no project with itself.
        for (size_t b = a + 1; b < stands.size(); ++b)
          twins = twins || (stands[a].at("titlename") == stands[b].at("titlename") &&
                            stands[a].at("actual") != stands[b].at("actual"));
      }
    }
  }
  EXPECT_GE(longest_day, 10u);
  EXPECT_TRUE(twins);
  EXPECT_TRUE(long_title);
  EXPECT_GT(photos, 20u);
  // These are exact counts over the demo's projects, so another project without a map or with a
  // single member in the demo data needs a change here.
  EXPECT_EQ(without_map, 1);
  EXPECT_EQ(crews_of_one, 1);
  EXPECT_EQ(largest_crew, 9);
  EXPECT_GT(longest_description, 800u);
  auto notes = kv("/kestrum/notification.php?barName=" + u + "&1");
  EXPECT_EQ(notes.at("status"), "yes");
  EXPECT_NE(notes.at("name").find("<b>"), std::string::npos);
  EXPECT_EQ(kv("/kestrum/overview.php?masterid=" + masters[0].at("projectid") + "&1").at("status"),
            "yes");
}

TEST_F(ProcessTest, AdminCommandsChangeWhatTheRunningServerAnswers) {
  ASSERT_TRUE(start());
  const Account& crew = accounts[2];
  const std::string u = std::to_string(crew.id);
  EXPECT_EQ(kv("/kestrum/force_logout.php?contact=" + u).at("filename"), "yes");
  // The command writes from another process, and the running server has to answer differently
  // without a restart. The login below turns the answer back to "yes".
  ASSERT_EQ(admin({"signout", u}), 0);
  EXPECT_EQ(kv("/kestrum/force_logout.php?contact=" + u).at("filename"), "no");
  EXPECT_EQ(login(crew).at("filename"), "yes");
  EXPECT_EQ(kv("/kestrum/force_logout.php?contact=" + u).at("filename"), "yes");

  ASSERT_EQ(admin({"required-version", "1.0.1"}), 0);
  ASSERT_EQ(admin({"check-flag", "no"}), 0);
  // Comparing the whole map also fails on a field too many.
  EXPECT_EQ(kv("/kestrum/checker.php"),
            (std::map<std::string, std::string>{{"filename", "no"}, {"kestrum", "1.0.1"}}));
  EXPECT_NE(admin({"check-flag", "maybe"}), 0);

  // The demo already has notifications, so the test compares with the count before instead of a
  // fixed number.
  const auto before = kv("/kestrum/notification.php?barName=" + u + "&1").at("numbers");
  ASSERT_EQ(admin({"notify", u, "<b>Shift moved</b> to 10:00"}), 0);
  const auto notes = kv("/kestrum/notification.php?barName=" + u + "&1");
  EXPECT_EQ(std::stoi(notes.at("numbers")), std::stoi(before) + 1);
  // The new text begins at the first <b> of the whole answer, so it comes ahead of the older
  // notifications that have one.
  EXPECT_EQ(notes.at("name").find("<b>Shift moved</b> to 10:00"), notes.at("name").find("<b>"));

  ASSERT_EQ(admin({"overview", "1", "New title", "<p>New text</p>"}), 0);
  const auto overview = kv("/kestrum/overview.php?masterid=1&1");
  EXPECT_EQ(overview.at("title"), "New title");
  EXPECT_EQ(overview.at("name"), "<p>New text</p>");

  ASSERT_EQ(admin({"user", "add", "NEW@KESTRUM.TEST", "Nia New", "2"}, "NEW.PASS\n"), 0);
  EXPECT_EQ(login({2, "NEW@KESTRUM.TEST", "NEW.PASS", 0}).at("username"), "Nia New");
  // Called directly because admin() passes on the status but not the output.
  const auto listed = run_server_command({"--data", folder.str(), "user", "list"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_NE(listed.out.find("NEW@KESTRUM.TEST"), std::string::npos);
}

TEST_F(ProcessTest, ARestartKeepsEverythingAndDoesNotSeedTwice) {
  ASSERT_TRUE(start());
  // A copy, not a reference: the second start() clears accounts, and the values are still needed
  // after it.
  const Account crew = accounts[2];
  const std::string u = std::to_string(crew.id);
  const auto projects = projects_of(crew.id);
  const FeedRecord* open = nullptr;
  for (const auto& p : projects) {
    // Among the projects with check-in mode 1, takes the one with the longest list of days. The
    // pointer stays good because projects is not changed afterwards.
    if (p.at("checkin_mode") == "1" && (!open || p.at("days").size() > open->at("days").size())) {
      open = &p;
    }
  }
  ASSERT_NE(open, nullptr);
  const std::string project = open->at("projectid");
  // Ten characters are the width of one date such as 2024-01-31, so this is the first day of the
  // list.
  const std::string day = open->at("days").substr(0, 10);
  auto c = client();
  auto saved =
      c.Post(("/kestrum/update_quantity.php?status=feedback&quantity=Kept%20across&idName=" + u +
              "&days=" + day + "&projectid=" + project)
                 .c_str(),
             "cd=1&un=x&pn=y&pd=z", "application/x-www-form-urlencoded");
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->status, 200);
  const std::string jpeg = tiny_jpeg(33);
  auto up =
      c.Post(("/kestrum/upload-multipart-v2.php?cd=123&pd=1&user_id=photos&project_id=" + project +
              "&barName=a.jpg")
                 .c_str(),
             {{"Content-type", "application/octet-stream"}}, jpeg, "application/octet-stream");
  ASSERT_TRUE(up);
  ASSERT_EQ(up->status, 200);
  const auto masters_before = feed("/kestrum/master_list.php?idNum=" + u + "&barName=past&1");
  // An orderly stop that must exit with 0, unlike the kill in the upload test below.
  EXPECT_EQ(server.stop(), 0);

  // Again with --demo, so this start could seed a second time; the equal number of master projects
  // below shows that it did not. The client c may hold an outdated port from here on, so the later
  // requests go through feed() and fetch().
  ASSERT_TRUE(start());
  ASSERT_EQ(accounts.size(), 3u);
  EXPECT_EQ(accounts[2].id, crew.id);
  EXPECT_EQ(login(crew).at("filename"), "yes");
  EXPECT_EQ(feed("/kestrum/master_list.php?idNum=" + u + "&barName=past&1").size(),
            masters_before.size());
  const auto records =
      feed("/kestrum/sales_sku_record.php?idName=" + u + "&days=" + day + "&projectid=" + project);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].at("remarks"), "Kept across");
  const auto gallery = feed("/kestrum/galleryrecord.php?projectid=" + project + "&1");
  ASSERT_FALSE(gallery.empty());
  // The upload is expected first in the gallery, ahead of the demo's photos, and byte for byte as
  // it was sent.
  EXPECT_EQ(fetch(gallery[0].at("picURL")), jpeg);
}

// A picture of its own for each number, so that no two uploads are the same bytes.
std::string numbered_jpeg(int number) {
  // A light 64 by 64 picture with 4 bytes a pixel. Each of the low 24 bits that is set darkens two
  // rows of its own: 5 has bits 0 and 2, so rows 0, 1, 4 and 5 go dark. The 24 bits need 48 of the
  // 64 rows, so the fill stays inside the buffer.
  std::vector<unsigned char> pixels(size_t{64} * 64 * 4, 200);
  for (int bit = 0; bit < 24; ++bit) {
    if ((number >> bit) & 1) std::fill_n(pixels.begin() + bit * 64 * 4 * 2, 64 * 4 * 2, 20);
  }
  return encode_jpeg(pixels.data(), 64, 64, 64 * 4, 80);
}

TEST_F(ProcessTest, KilledDuringABurstOfUploadsItRestartsWithEveryFileOfItsRecordsAndNoOther) {
  ASSERT_TRUE(start());
  const std::string target =
      "/kestrum/upload-multipart-v2.php?cd=123&pd=1&user_id=photos&project_id=1&barName=b.jpg";
  const size_t gallery_before = feed("/kestrum/galleryrecord.php?projectid=1&1").size();
  // Shared by the sender threads, hence atomic: next hands every upload a different number, and
  // acknowledged counts just those answered with 200.
  std::atomic<int> next{0}, acknowledged{0};
  std::atomic<bool> over{false};
  std::vector<std::thread> senders;
  for (int t = 0; t < 6; ++t) {
    // Captures the locals by reference, which holds because the threads are joined before the test
    // can return.
    senders.emplace_back([&] {
      auto c = client();
      while (!over) {
        auto res = c.Post(target.c_str(), {{"Content-type", "application/octet-stream"}},
                          numbered_jpeg(next++), "application/octet-stream");
        if (!res) return;  // the server is gone
        if (res->status == 200) ++acknowledged;
      }
    });
  }
  // Waits for 60 acknowledged uploads, but for about 3 seconds at most (300 rounds of 10 ms).
  for (int i = 0; i < 300 && acknowledged < 60; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The kill comes before the flag so that the senders are still posting when it strikes. Setting
  // over first would let the uploads run out and leave nothing half done.
  server.kill_now();
  over = true;
  // Has to come before the ASSERT below: that returns on failure, and destroying a thread that is
  // not joined ends the whole test program.
  for (auto& s : senders) s.join();
  ASSERT_GT(acknowledged, 0);
  // What a kill in the middle of writing leaves, whether or not this one did.
  const std::string photos = folder.str() + "/photos/";
  std::ofstream(photos + "0123456789abcdef0123456789abcdef.jpg.part") << "half";
  // A complete picture without a record; -1 sets all 24 bits, a pattern the counter does not reach
  // here. Both streams are temporaries, so the files are closed before the server starts.
  std::ofstream(photos + "fedcba9876543210fedcba9876543210.jpg") << numbered_jpeg(-1);

  ASSERT_TRUE(start());
  // At least, not exactly: an upload can be recorded and the server killed before its answer gets
  // out.
  EXPECT_GE(feed("/kestrum/galleryrecord.php?projectid=1&1").size(),
            gallery_before + static_cast<size_t>(acknowledged.load()));
  EXPECT_EQ(server.stop(), 0);
  std::string error;
  const auto store = SqlStore::open(folder.str() + "/kestrum.db", &error);
  ASSERT_TRUE(store) << error;
  const auto files = store->photo_files();
  ASSERT_TRUE(files);
  std::set<std::string> on_disk;
  for (const auto& entry : std::filesystem::directory_iterator(photos)) {
    on_disk.insert(entry.path().filename().string());
  }
  // Equality checks both directions: a record whose file is missing fails, and so does a file
  // without a record, such as the two planted above.
  EXPECT_EQ(on_disk, std::set<std::string>(files->begin(), files->end()));
}

TEST_F(ProcessTest, ThePublicUrlIsTheBaseOfEveryPhotoAddress) {
  // Starts the server directly, since start() has no way to pass the public address. base
  // therefore stays empty, and the test compares the photo addresses without fetching them.
  ASSERT_TRUE(server.start({"--listen", "127.0.0.1:0", "--data", folder.str(), "--quiet", "--demo",
                            "--public-url", "https://photos.example:9443/"}));
  const auto first = server.read_line(30000);
  ASSERT_TRUE(first);
  port = std::stoi(first->substr(first->rfind(':') + 1));
  const auto gallery = feed("/kestrum/galleryrecord.php?projectid=1&1");
  ASSERT_FALSE(gallery.empty());
  for (const auto& g : gallery) {
    // rfind() with position 0 looks at the beginning alone, so this is a starts-with check. The
    // option ends in a slash, yet just one may stand before "kestrum".
    EXPECT_EQ(g.at("picURL").rfind("https://photos.example:9443/kestrum/photos/", 0), 0u)
        << g.at("picURL");
  }
}

TEST_F(ProcessTest, BadOptionsAreRefusedAndHelpIsThere) {
  EXPECT_EQ(run_server_command({"--help"}).status, 0);
  EXPECT_NE(run_server_command({"--listen", "no-port", "--data", folder.str()}).status, 0);
  EXPECT_NE(run_server_command({"--data", folder.str(), "signout", "abc"}).status, 0);
  // Unlike "abc", 42 is a well-formed id, so here the refusal has to come from there being no such
  // user.
  EXPECT_NE(run_server_command({"--data", folder.str(), "signout", "42"}).status, 0);
}

// What the operator scrapes: health from the database, counters that move with requests.
TEST_F(ProcessTest, HealthFollowsTheDatabaseAndMetricsCountWhatHappened) {
  ASSERT_TRUE(start());
  auto health = client().Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(health->body.substr(0, 3), "ok\n");

  const Account& crew = accounts.at(2);
  // The order and number of requests up to the first /metrics call matter, since the checks below
  // expect exact counts.
  EXPECT_EQ(login({crew.role, crew.email, "WRONG", 0}).at("filename"), "no");
  EXPECT_EQ(login(crew).at("filename"), "yes");
  auto metrics = client().Get("/metrics");
  ASSERT_TRUE(metrics);
  EXPECT_EQ(metrics->status, 200);
  EXPECT_NE(metrics->get_header_value("Content-Type").find("text/plain; version=0.0.4"),
            std::string::npos);
  const std::string& text = metrics->body;
  // The refused and the accepted login both count here, because a wrong password is also answered
  // with status 200.
  EXPECT_NE(text.find("kestrum_http_requests_total{endpoint=\"access.php\",status=\"200\"} 2\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("kestrum_http_requests_total{endpoint=\"healthz\",status=\"200\"} 1\n"),
            std::string::npos);
  EXPECT_NE(text.find("kestrum_logins_total 1\n"), std::string::npos);
  EXPECT_NE(text.find("kestrum_login_failures_total 1\n"), std::string::npos);
  EXPECT_NE(text.find("kestrum_login_lockouts_total 0\n"), std::string::npos);
  // One health check and two logins make 3; the /metrics request being answered is not among them.
  EXPECT_NE(text.find("kestrum_http_request_duration_seconds_count 3\n"), std::string::npos);
  EXPECT_NE(text.find("kestrum_database_up 1\n"), std::string::npos);
  EXPECT_EQ(text.find("kestrum_photos_on_disk 0\n"), std::string::npos) << "the demo has photos";
  // A path nobody serves is counted, but under one label, never its own.
  ASSERT_TRUE(client().Get("/kestrum/made-up-1.php"));
  ASSERT_TRUE(client().Get("/kestrum/made-up-2.php"));
  const std::string after = client().Get("/metrics")->body;
  // Both unknown paths add up under "other", so made-up addresses cannot grow the number of
  // labels.
  EXPECT_NE(after.find("{endpoint=\"other\",status=\"404\"} 2\n"), std::string::npos) << after;
  EXPECT_EQ(after.find("made-up"), std::string::npos);

  // The database taken away under the running server (its connections still hold it).
  for (const char* file : {"kestrum.db", "kestrum.db-wal", "kestrum.db-shm"}) {
    // With an error_code, rename() does not throw when one of the files, such as the -wal, does
    // not exist.
    std::error_code ec;
    std::filesystem::rename(folder.path() / file, folder.path() / (std::string(file) + ".away"),
                            ec);
  }
  auto sick = client().Get("/healthz");
  ASSERT_TRUE(sick);
  // Open connections alone must not count as healthy once the database file is gone from its
  // place.
  EXPECT_EQ(sick->status, 503);
}

}  // namespace
}  // namespace kestrum::server::testing
