// The listing feeds: what each user sees, live versus past, the order, the record fields.
#include <gtest/gtest.h>

#include "test_world.h"

namespace kestrum::server::testing {
namespace {

struct ListingTest : ::testing::Test {
  TestWorld world;
  std::string id(int64_t v) const { return std::to_string(v); }

  std::vector<FeedRecord> masters(int64_t user, const std::string& tab = "past") {
    return feed_records(
        world.call("master_list.php", "idNum=" + id(user) + "&barName=" + tab + "&1741953600000")
            .body);
  }
  std::vector<FeedRecord> days(int64_t user, const std::string& tab, int64_t master) {
    return feed_records(world
                            .call("list_date.php", "idNum=" + id(user) + "&barName=" + tab +
                                                       "&idMaster=" + id(master) + "&17")
                            .body);
  }
  std::vector<FeedRecord> projects(int64_t user, const std::string& tab, int64_t day,
                                   int64_t master) {
    return feed_records(world
                            .call("list.php", "idNum=" + id(user) + "&barName=" + tab + "&idDate=" +
                                                  id(day) + "&idMaster=" + id(master) + "&17")
                            .body);
  }
};

TEST_F(ListingTest, MasterListHoldsEveryAssignedEventNewestFirstWhateverTheTab) {
  for (const char* tab : {"past", "live", "anything"}) {
    EXPECT_EQ(column(masters(world.ids.crew, tab), "titlename"),
              (std::vector<std::string>{"Spring Fair", "Winter Expo"}))
        << tab;
  }
  EXPECT_EQ(column(masters(world.ids.crew), "projectid"),
            (std::vector<std::string>{id(world.ids.master), id(world.ids.other_master)}));
  EXPECT_TRUE(masters(world.ids.outsider).empty());
}

TEST_F(ListingTest, DaysFollowTheTabLiveSoonestFirstPastLatestFirst) {
  EXPECT_EQ(column(days(world.ids.crew, "live", world.ids.master), "titlename"),
            (std::vector<std::string>{"Day 2", "Day 3"}));
  // Day 2 holds a project that ended yesterday, so it is under both tabs.
  EXPECT_EQ(column(days(world.ids.crew, "past", world.ids.master), "titlename"),
            (std::vector<std::string>{"Day 2", "Day 1"}));
  EXPECT_TRUE(days(world.ids.crew, "live", world.ids.other_master).empty());
  EXPECT_EQ(column(days(world.ids.crew, "past", world.ids.other_master), "titlename"),
            (std::vector<std::string>{"Only day"}));
}

TEST_F(ListingTest, ProjectsOfADaySplitIntoLiveAndPastByTheirEnd) {
  EXPECT_EQ(
      column(projects(world.ids.crew, "live", world.ids.mixed_day, world.ids.master), "titlename"),
      (std::vector<std::string>{"Running Booth"}));
  EXPECT_EQ(
      column(projects(world.ids.crew, "past", world.ids.mixed_day, world.ids.master), "titlename"),
      (std::vector<std::string>{"Ended Booth"}));
  // A day asked for under another master lists nothing.
  EXPECT_TRUE(
      projects(world.ids.crew, "live", world.ids.mixed_day, world.ids.other_master).empty());
  EXPECT_TRUE(projects(world.ids.outsider, "live", world.ids.mixed_day, world.ids.master).empty());
}

TEST_F(ListingTest, AProjectRecordCarriesEveryListingField) {
  world.store->save_day_value(
      {world.ids.running_project, {"2025-03-13", "pax", "", "9"}, world.ids.crew, "", "", 0});
  world.store->save_day_value(
      {world.ids.running_project, {"2025-03-14", "pax", "", "3"}, world.ids.crew, "", "", 0});
  const auto records = projects(world.ids.crew, "live", world.ids.mixed_day, world.ids.master);
  ASSERT_EQ(records.size(), 1u);
  const FeedRecord expected = {
      {"players_id", "P-7"},
      {"projectid", id(world.ids.running_project)},
      {"titlename", "Running Booth"},
      {"date_time", "13 Mar 2025 09:00"},
      {"enddate", "15 Mar 2025 18:00"},
      {"actual", "12"},
      {"kpi", "40"},
      {"address", "1 Fair Street"},
      {"google_map", "https://maps.example/1"},
      {"crew", "Ann Crew,Ben Crew"},
      {"crewsID", "12"},
      {"days", "2025-03-13,2025-03-14,2025-03-15"},
      {"moderator", "Maya Moderator"},
      {"checkin", "08:30 AM"},
      {"checkin_mode", "1"},
      {"description", "Hand out samples"},
  };
  EXPECT_EQ(records[0], expected);
}

TEST_F(ListingTest, AProjectThatHasNotStartedHasItsActionsClosed) {
  const auto records = projects(world.ids.crew, "live", world.ids.future_day, world.ids.master);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].at("checkin_mode"), "0");
  EXPECT_EQ(records[0].at("actual"), "0");
}

TEST_F(ListingTest, AMissingOrUnreadableKeyGivesAnEmptyFeed) {
  const std::string m = id(world.ids.master), d = id(world.ids.mixed_day), u = id(world.ids.crew);
  const struct {
    const char* endpoint;
    std::string query;
  } cases[] = {
      {"master_list.php", "barName=past"},
      {"master_list.php", "idNum=abc&barName=past"},
      {"list_date.php", "idNum=" + u + "&idMaster=" + m},
      {"list_date.php", "idNum=" + u + "&barName=live"},
      {"list_date.php", "idNum=" + u + "&barName=soon&idMaster=" + m},
      {"list.php", "idNum=" + u + "&barName=live&idMaster=" + m},
      {"list.php", "idNum=" + u + "&barName=live&idDate=" + d},
      {"list.php", "barName=live&idDate=" + d + "&idMaster=" + m},
  };
  for (const auto& c : cases) {
    const Reply reply = world.call(c.endpoint, c.query);
    EXPECT_EQ(reply.status, 200) << c.endpoint << "?" << c.query;
    EXPECT_TRUE(feed_records(reply.body).empty()) << c.endpoint << "?" << c.query;
    EXPECT_NE(reply.body.find("<records"), std::string::npos);
  }
}

}  // namespace
}  // namespace kestrum::server::testing
