#pragma once
#include <cstdint>
#include <vector>

namespace kestrum::server {

// What the demo holds, as data: its master events, their days and projects, relative to
// today. Seeding turns it into records.
struct DemoProject {
  const char* title;
  int first_day;  // days after the listing day
  int last_day;
  int start_hour, end_hour;
  int kpi;
  const char* address;
  double lat, lon;
  const char* description;
  std::vector<int> pax;   // one count per day already worked
  std::vector<int> crew;  // indices into the crew roster; 0 is the crew sign-in
  int gallery;
};

struct DemoDay {
  int offset;  // days from today
  std::vector<DemoProject> projects;
};

struct DemoMaster {
  const char* title;
  const char* players_id;
  uint32_t colour;
  std::vector<const char*> products;
  const char* max_quantity;
  const char* overview_title;
  const char* overview_html;
  bool second_moderator;
  std::vector<DemoDay> days;
};

// A venue given at (0, 0) has no map pin: its map link stays empty.
constexpr double kNoPin = 0;

// The master events, days and projects of the demo.
std::vector<DemoMaster> demo_masters();
// Today's day of the roadshow is the long one: more stands than fit on a screen, two of one
// title with different figures, and one title too long for a row's two lines.
void add_long_day(std::vector<DemoMaster>& masters);

}  // namespace kestrum::server
