#include "demo/demo_events.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "demo/demo_pictures.h"
#include "util/civil_date.h"

namespace kestrum::server {
namespace {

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

struct Person {
  const char* name;
  const char* email;
  uint32_t shirt;
};

// The crew beyond the sign-in; they cannot sign in themselves (no password).
const Person kCrew[] = {
    {"Aiden Cole", "", 0x2EC4B6},
    {"Priya Nair", "PRIYA.NAIR@CREW.KESTRUM.DEMO", 0xFF6B6B},
    {"Marcus Lee", "MARCUS.LEE@CREW.KESTRUM.DEMO", 0x6A8EFF},
    {"Sofia Reyes", "SOFIA.REYES@CREW.KESTRUM.DEMO", 0xFFD166},
    {"Jonah Park", "JONAH.PARK@CREW.KESTRUM.DEMO", 0xB388EB},
    {"Lena Fischer", "LENA.FISCHER@CREW.KESTRUM.DEMO", 0x8AC926},
    {"Omar Haddad", "OMAR.HADDAD@CREW.KESTRUM.DEMO", 0xF4A259},
    {"Hana Sato", "HANA.SATO@CREW.KESTRUM.DEMO", 0x4CC9F0},
    {"Diego Alvarez", "DIEGO.ALVAREZ@CREW.KESTRUM.DEMO", 0xE76F51},
};

// A venue given at (0, 0) has no map pin: its map link stays empty.
constexpr double kNoPin = 0;

const char* const kAudience[] = {"Students", "Families", "Professionals", "Seniors"};
const int kAudienceMix[][4] = {
    {35, 30, 25, 10}, {20, 45, 25, 10}, {15, 25, 50, 10}, {30, 20, 20, 30}};
const char* const kPromotions[] = {
    "Rival brand handing out free samples at the east entrance",
    "Two-for-one offer on a competing drink in the supermarket next door",
    "None seen today",
};
const char* const kRemarks[] = {
    "Busy after lunch; shoppers liked the berry flavour best",
    "Ran low on cups by 3 pm, please send more tomorrow",
    "Quiet morning, strong evening crowd",
};

std::vector<DemoMaster> demo_masters() {
  return {
      {"Brightline Granola Roadshow",
       "BL-2041",
       0xE07A2E,
       {"Granola Bar", "Oat Crunch", "Berry Mix"},
       "200",
       "Five venues, one new range",
       "<p><b>Brightline Granola Roadshow</b> brings the new granola range to five busy venues "
       "across the city.</p><p><font color=\"#2EC4B6\">Goals</font></p>"
       "<li>Hand out samples and sign shoppers up for the loyalty app</li>"
       "<li>Record opening and closing stock every day</li>"
       "<li>Check in with a photo before the booth opens</li>"
       "<p>Questions go to your moderator, <i>Maya Santos</i>.</p>",
       false,
       {{-6,
         {{"Riverside Mall Atrium",
           0,
           0,
           10,
           20,
           300,
           "Riverside Mall, Level 1 Atrium, 12 Riverside Walk",
           52.3731,
           4.8922,
           "Sample the new granola range with shoppers and sign them up for the loyalty app",
           {345},
           {0, 1, 2, 3, 4},
           5},
          {"Northgate Plaza Kiosk",
           0,
           0,
           10,
           18,
           250,
           "Northgate Plaza, Kiosk 4, 200 North Avenue",
           52.3892,
           4.8835,
           "Run the kiosk at the plaza's main entrance and hand out sample packs",
           {120},
           {0, 5},
           2}}},
        {-1,
         {{"Central Station Concourse",
           0,
           2,
           7,
           19,
           600,
           "Central Station, Main Concourse, Station Square 1",
           52.3791,
           4.9003,
           "Catch the commuter rush with breakfast samples over three days.\n\n"
           "Set up by 06:30 at the foot of the main stairs, between the ticket hall and "
           "platform 2. Station staff open the service door behind the flower stall; the "
           "cart, the cooler and two boxes of cups are waiting there from the night before.\n\n"
           "From 07:00 to 09:30 the rush comes in waves with every arriving train. Keep the "
           "tray full and the pitch short: one sample, one line about the new range, and a "
           "loyalty card for anyone who stops. Count every sample handed out on the clicker.\n\n"
           "Between 10:00 and 16:00 it is quieter: restock, take photos of the stand and the "
           "crowd, and enter the morning's stock figures. The evening rush runs from 16:30; "
           "pack down by 19:00 and leave the concourse as you found it, with the closing "
           "stock entered before you go",
           {140, 52},
           {0, 1, 6},
           3},
          {"Harbourfront Market Stall",
           0,
           0,
           9,
           17,
           200,
           "Harbourfront Market, Stall 18, Quay Road",
           kNoPin,
           kNoPin,
           "Sell the spring range at the weekend market",
           {200},
           {0},
           2}}},
        {0,
         {{"Eastgate Shopping Centre",
           0,
           0,
           9,
           21,
           180,
           "Eastgate Shopping Centre, Ground Floor, 5 East Gate",
           52.3603,
           4.9355,
           "Open the booth by the food hall and log the day's stock",
           {},
           {0, 1, 2, 3, 4, 5, 6, 7, 8},
           0}}},
        {3,
         {{"Lakeside Expo Hall B",
           0,
           1,
           9,
           18,
           500,
           "Lakeside Expo Centre, Hall B, Lake Drive 40",
           52.3422,
           4.8890,
           "Trade stand at the regional food fair",
           {},
           {0, 1, 5},
           0}}}}},
      {"Citrus Fizz Sampling Week",
       "CF-118",
       0x43AA8B,
       {"Lemon Fizz", "Orange Zest", "Lime Spark", "Grapefruit Glow"},
       "150",
       "A week of cold samples",
       "<p><b>Citrus Fizz</b> launches four sparkling flavours this week.</p>"
       "<p>Serve samples <u>chilled</u>, never above 8 &#176;C, and note which flavour "
       "visitors prefer.</p><li>University quad: students first</li>"
       "<li>Gyms and libraries: healthy-choice message</li>",
       true,
       {{-3,
         {{"University Quad Sampling",
           0,
           1,
           11,
           16,
           400,
           "City University, Main Quad, 1 College Lane",
           52.3558,
           4.9551,
           "Two days of cold samples for students between lectures",
           {250, 222},
           {0, 2, 6},
           4}}},
        {0,
         {{"Metro Fitness Club",
           0,
           2,
           6,
           12,
           150,
           "Metro Fitness Club, Lobby, 77 Park Street",
           52.3667,
           4.8799,
           "Morning samples for members after their workout",
           {35},
           {0, 5},
           2},
          {"City Library Plaza",
           0,
           0,
           10,
           15,
           120,
           "City Library, Front Plaza, 3 Book Square",
           52.3761,
           4.9079,
           "Pop-up stand on the library plaza",
           {60},
           {0, 1, 3},
           1}}}}},
      {"Harbour Mall Grand Opening",
       "HM-007",
       0x3D5A80,
       {"Welcome Pack", "Gift Voucher"},
       "500",
       "Opening weekend",
       "<p>The <b>Harbour Mall</b> opened its doors with a three-day programme.</p>"
       "<p><font color=\"#FF6B6B\">Final figures are in</font>: thank you, crew!</p>",
       false,
       {{-40,
         {{"Harbour Mall Main Stage",
           0,
           2,
           10,
           22,
           1000,
           "Harbour Mall, Main Stage, 1 Harbour Boulevard",
           52.3702,
           4.8952,
           "Hand out welcome packs at the main stage during the opening shows",
           {300, 290, 280},
           {0, 1, 2, 3, 4, 6},
           5},
          {"Harbour Mall Food Court",
           0,
           0,
           11,
           21,
           300,
           "Harbour Mall, Food Court, 1 Harbour Boulevard",
           52.3704,
           4.8957,
           "Gift vouchers for diners on the opening day",
           {},
           {0, 5},
           1}}}}},
  };
}

// Today's day of the roadshow is the long one: more stands than fit on a screen, two of one
// title with different figures, and one title too long for a row's two lines.
void add_long_day(std::vector<DemoMaster>& masters) {
  struct Stand {
    const char* title;
    int kpi;
    int pax;
  };
  const Stand stands[] = {
      {"Pop-up Tasting Stand", 120, 30},
      {"Food Hall Entrance", 200, 150},
      {"Pop-up Tasting Stand", 80, 80},
      {"Cinema Foyer Corner", 90, 0},
      {"Grand Central Farmers' Market Weekend Tasting Pavilion and Family Fun Zone", 250, 95},
      {"Supermarket Aisle 7", 160, 172},
      {"Fitness Floor Smoothie Bar", 70, 21},
      {"Kids' Play Area", 60, 45},
      {"Rooftop Car Park Lift Lobby", 110, 12},
      {"Garden Centre Checkout", 140, 140},
  };
  DemoDay& today = masters[0].days[2];
  int i = 0;
  for (const Stand& stand : stands) {
    today.projects.push_back({stand.title,
                              0,
                              0,
                              9 + i % 3,
                              17 + i % 4,
                              stand.kpi,
                              "Eastgate Shopping Centre, 5 East Gate",
                              52.3603 + 0.0004 * i,
                              4.9355,
                              "Hand out granola samples at the stand and log the day's stock",
                              {stand.pax},
                              {0, 1 + i % 6},
                              0});
    ++i;
  }
}

std::string clock_text(int hour) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:00 %s", hour % 12 == 0 ? 12 : hour % 12,
                hour < 12 ? "AM" : "PM");
  return buffer;
}

std::string map_link(double lat, double lon) {
  if (lat == kNoPin && lon == kNoPin) return {};
  char buffer[160];
  std::snprintf(buffer, sizeof buffer,
                "https://www.openstreetmap.org/?mlat=%.4f&mlon=%.4f#map=18/%.4f/%.4f", lat, lon,
                lat, lon);
  return buffer;
}

class Seeder {
 public:
  Seeder(Store& store, const PhotoFiles& photos, const WallClock& clock,
         const std::vector<int64_t>& sign_ins, std::string* error)
      : store_(store),
        photos_(photos),
        now_(clock.now_ms()),
        today_(local_date(now_)),
        sign_ins_(sign_ins),
        error_(error) {}

  bool run() {
    if (sign_ins_.size() != 3 || !add_people()) return fail("cannot store the demo crew");
    int project_number = 0;
    std::vector<DemoMaster> masters = demo_masters();
    add_long_day(masters);
    for (const auto& master : masters) {
      if (!add_master(master, project_number)) return false;
    }
    return add_notifications();
  }

 private:
  bool fail(const std::string& why) {
    if (error_) *error_ = why;
    return false;
  }

  bool add_people() {
    crew_ids_.push_back(sign_ins_[2]);
    for (size_t i = 1; i < std::size(kCrew); ++i) {
      const auto id = store_.add_user({kCrew[i].email, "", kCrew[i].name, 3});
      if (!id) return false;
      crew_ids_.push_back(*id);
    }
    const auto ravi = store_.add_user({"RAVI.KUMAR@KESTRUM.DEMO", "", "Ravi Kumar", 1});
    if (!ravi) return false;
    second_moderator_ = *ravi;
    return true;
  }

  bool add_master(const DemoMaster& m, int& project_number) {
    // An event, and each of its days, runs from its first project's start to its last
    // project's end.
    const auto span = [&](const DemoDay& day, std::string& from, std::string& to) {
      const CivilDate listed = today_.plus_days(day.offset);
      for (const auto& p : day.projects) {
        const std::string start = stamp(listed.plus_days(p.first_day), p.start_hour, 0);
        const std::string end = stamp(listed.plus_days(p.last_day), p.end_hour, 0);
        if (from.empty() || start < from) from = start;
        if (end > to) to = end;
      }
    };
    std::string start_at, end_at;
    for (const auto& day : m.days) span(day, start_at, end_at);
    const auto master_id = store_.add_master({0, m.title, m.players_id, start_at, end_at, ""});
    if (!master_id) return fail("cannot store a demo master event");
    int day_number = 0;
    for (const auto& day : m.days) {
      const CivilDate date = today_.plus_days(day.offset);
      const std::string title = "Day " + std::to_string(++day_number) + " - " + weekday_name(date) +
                                " " + std::to_string(date.day) + " " + month_name(date);
      std::string day_start, day_end;
      span(day, day_start, day_end);
      const auto day_id = store_.add_day({0, *master_id, title, day_start, day_end});
      if (!day_id) return fail("cannot store a demo day");
      for (const auto& project : day.projects) {
        if (!add_project(m, project, *day_id, date, ++project_number)) return false;
      }
    }
    return store_.set_overview(*master_id, {m.overview_title, m.overview_html}) ||
           fail("cannot store a demo overview");
  }

  bool add_project(const DemoMaster& m, const DemoProject& p, int64_t day_id,
                   const CivilDate& listed, int number) {
    const CivilDate first = listed.plus_days(p.first_day);
    const CivilDate last = listed.plus_days(p.last_day);
    ProjectRecord record;
    record.day_id = day_id;
    record.title = p.title;
    record.players_id = m.players_id;
    record.crew_code = std::to_string(10 + number);
    record.start_at = stamp(first, p.start_hour, 0);
    record.end_at = stamp(last, p.end_hour, 0);
    record.address = p.address;
    record.map_link = map_link(p.lat, p.lon);
    record.checkin_time = clock_text(p.start_hour > 0 ? p.start_hour - 1 : 0);
    record.description = p.description;
    record.kpi_target = p.kpi;
    record.pax_name = "Pax engaged";
    record.race_title = "Audience mix (%)";
    record.reject_name = "Samples declined";
    record.promotion_name = "Competitor promotions seen";
    record.remarks_name = "Remarks and feedback";
    const auto id = store_.add_project(record);
    if (!id) return fail("cannot store a demo project");
    std::vector<int64_t> team = {sign_ins_[0], sign_ins_[1]};
    for (const int c : p.crew) team.push_back(crew_ids_[static_cast<size_t>(c)]);
    if (m.second_moderator) team.push_back(second_moderator_);
    for (const int64_t user : team) {
      if (!store_.assign(*id, user)) return fail("cannot assign the demo crew");
    }
    for (const char* product : m.products) {
      if (!store_.add_item(*id, {ItemKind::kStock, product, m.max_quantity})) {
        return fail("cannot store a demo item");
      }
    }
    for (const char* group : kAudience) {
      if (!store_.add_item(*id, {ItemKind::kRace, group, ""})) return fail("cannot store an item");
    }
    const int days = static_cast<int>(last.serial() - first.serial()) + 1;
    int worked = 0;
    for (int d = 0; d < days; ++d) {
      const CivilDate date = first.plus_days(d);
      if (date.serial() > today_.serial()) break;
      if (!add_day_records(m, p, *id, record.crew_code, date, d, number)) return false;
      if (!add_checkins(p, *id, date, d)) return false;
      ++worked;
    }
    return add_gallery(m, p, *id, first, worked);
  }

  // Past days are complete; today's record is still open: no closing stock, no messages.
  bool add_day_records(const DemoMaster& m, const DemoProject& p, int64_t project_id,
                       const std::string& crew_code, const CivilDate& date, int d, int number) {
    const bool today = date == today_;
    const std::string key = date.key();
    const int64_t by = crew_ids_[static_cast<size_t>(p.crew.back())];
    const auto save = [&](const std::string& kind, const std::string& title,
                          const std::string& value) {
      return store_.save_day_value({project_id,
                                    {key, kind, title, value},
                                    by,
                                    kCrew[static_cast<size_t>(p.crew.back())].name,
                                    crew_code,
                                    now_});
    };
    const size_t day_index = static_cast<size_t>(d);
    if (day_index < p.pax.size() && !save("pax", "", std::to_string(p.pax[day_index]))) {
      return fail("cannot store a demo record");
    }
    if (day_index >= p.pax.size() && today) return true;  // nothing entered yet today
    for (size_t i = 0; i < m.products.size(); ++i) {
      const int opening =
          60 + static_cast<int>((i * 37 + static_cast<size_t>(number) * 11 + day_index * 7) % 90);
      const int sold = opening * static_cast<int>(30 + (i * 13 + day_index * 17) % 50) / 100;
      if (!save("sales", m.products[i], std::to_string(opening))) return fail("record");
      if (!today && !save("sku", m.products[i], std::to_string(opening - sold))) {
        return fail("cannot store a demo record");
      }
    }
    const auto& mix = kAudienceMix[(day_index + static_cast<size_t>(number)) % 4];
    for (size_t g = 0; g < std::size(kAudience); ++g) {
      if (!save("race", kAudience[g], std::to_string(mix[g]))) return fail("record");
    }
    const size_t pick = (day_index + static_cast<size_t>(number)) % 3;
    if (!save("reject", "", std::to_string(3 + (number + d) % 9))) return fail("record");
    if (today) return true;
    return (save("promotion", "", kPromotions[pick]) && save("feedback", "", kRemarks[pick])) ||
           fail("cannot store a demo record");
  }

  // Most of the crew check in before opening; the crew sign-in has not checked in today,
  // so the demo can do it.
  bool add_checkins(const DemoProject& p, int64_t project_id, const CivilDate& date, int d) {
    for (size_t k = 0; k < p.crew.size(); ++k) {
      const size_t c = static_cast<size_t>(p.crew[k]);
      if (date == today_ && c == 0) continue;
      if ((k + static_cast<size_t>(d)) % 5 == 4) continue;
      const int start = p.start_hour > 0 ? p.start_hour - 1 : 0;
      int64_t at = local_wall_ms(date, start, 40 + static_cast<int>((k * 7) % 19));
      at = std::min(at, now_ - static_cast<int64_t>(k + 1) * 60000);
      const auto picture = checkin_picture(kCrew[c].name, local_clock_text(at), kCrew[c].shirt);
      if (!store_photo(picture, PhotoKind::kCheckin, project_id, crew_ids_[c], date, at)) {
        return false;
      }
    }
    return true;
  }

  bool add_gallery(const DemoMaster& m, const DemoProject& p, int64_t project_id,
                   const CivilDate& first, int worked) {
    for (int i = 0; i < p.gallery && worked > 0; ++i) {
      const CivilDate date = first.plus_days(i % worked);
      int64_t at = local_wall_ms(date, p.start_hour + 1 + i, 15 * (i % 4));
      at = std::min(at, now_ - static_cast<int64_t>(p.gallery - i) * 300000);
      const auto picture =
          activity_picture(m.products[static_cast<size_t>(i) % m.products.size()], m.colour, i);
      if (!store_photo(picture, PhotoKind::kGallery, project_id, std::nullopt, date, at)) {
        return false;
      }
    }
    return true;
  }

  bool store_photo(const std::string& jpeg, PhotoKind kind, int64_t project_id,
                   std::optional<int64_t> user, const CivilDate& date, int64_t at) {
    if (jpeg.empty()) return fail("cannot draw a demo photo");
    const auto file = photos_.save(jpeg);
    if (!file) return fail("cannot write a demo photo");
    PhotoRecord record;
    record.file = *file;
    record.kind = kind;
    record.project_id = project_id;
    record.user_id = user;
    record.day_key = date.key();
    record.label = "demo";
    record.created_ms = at;
    return store_.add_photo(record) == PhotoAdded::kAdded || fail("cannot record a demo photo");
  }

  // The crew gets three, the moderator enough to scroll through, the client none (the
  // app's empty notice).
  bool add_notifications() {
    struct Note {
      int64_t ago_ms;
      const char* html;
    };
    constexpr int64_t kHour = 3600000LL;
    constexpr int64_t kDay = 24 * kHour;
    const Note crew_notes[] = {
        {3 * kDay,
         "<b>Welcome aboard!</b> Your schedule for the Brightline Granola Roadshow is in the "
         "app."},
        {kDay,
         "<b>Reminder:</b> check in with a photo <u>before</u> the booth opens. "
         "<font color=\"#2EC4B6\">Late check-ins are flagged.</font>"},
        {2 * kHour,
         "<b>Stock top-up</b> for Eastgate Shopping Centre arrives at 11:00. Please log the "
         "opening stock again after it is shelved."},
    };
    const Note moderator_notes[] = {
        {14 * kDay,
         "<b>Welcome, moderator.</b> The roadshow's stands and crews are yours to "
         "follow in the app."},
        {12 * kDay,
         "<b>Training</b> for new crew members is on Monday at 09:00 in the "
         "<u>Harbour Hall</u> meeting room."},
        {11 * kDay,
         "<b>Uniforms</b> are ready for pick-up. <font color=\"#8A909C\">Sizes "
         "S to XL; ask the front desk.</font>"},
        {10 * kDay,
         "<b>New KPI targets</b> for the Campus Tour: <font color=\"#2EC4B6\">"
         "120 samples a day</font> per stand."},
        {9 * kDay,
         "<b>Photo check:</b> activity photos must show the whole booth, the banner "
         "included."},
        {8 * kDay,
         "<b>Reminder:</b> daily reports close at <u>22:00</u>. Late reports are "
         "not counted."},
        {7 * kDay,
         "<b>Stock count</b> at Riverside Mall was 12 packs short. "
         "<font color=\"#FF6B6B\">Please recount before noon.</font>"},
        {6 * kDay,
         "<b>Great week!</b> The roadshow passed <font color=\"#2EC4B6\">"
         "110%</font> of its target."},
        {5 * kDay,
         "<b>Parking</b> at Eastgate is in level B2 from now on; bring your crew "
         "badge."},
        {4 * kDay, "<b>Weather warning:</b> outdoor stands close at 16:00 on Thursday."},
        {3 * kDay,
         "<b>New crew member:</b> please welcome <b>Ravi Menon</b> to the Eastgate "
         "team."},
        {2 * kDay, "<b>Check-in times</b> have moved to 09:30 for the mall stands."},
        {kDay,
         "<b>Survey:</b> tell us how the sampling script works at your stand. "
         "<u>Five questions</u>, two minutes."},
        {5 * kHour,
         "<b>Stock top-up</b> for Eastgate Shopping Centre arrives at 11:00. "
         "<font color=\"#8A909C\">Log the opening stock again after it is "
         "shelved.</font>"},
        {kHour,
         "<b>Today:</b> the regional manager visits the Riverside stand at "
         "<font color=\"#2EC4B6\">14:00</font>."},
    };
    auto add = [&](int64_t user, std::span<const Note> notes) {
      for (const auto& note : notes) {
        if (!store_.add_notification(user, note.html, now_ - note.ago_ms)) {
          return fail("cannot store a demo notification");
        }
      }
      return true;
    };
    return add(sign_ins_[0], moderator_notes) && add(sign_ins_[2], crew_notes);
  }

  Store& store_;
  const PhotoFiles& photos_;
  int64_t now_;
  CivilDate today_;
  std::vector<int64_t> sign_ins_;
  std::vector<int64_t> crew_ids_;
  int64_t second_moderator_ = 0;
  std::string* error_;
};

}  // namespace

bool seed_demo_events(Store& store, const PhotoFiles& photos, const WallClock& clock,
                      const std::vector<int64_t>& sign_ins, std::string* error) {
  return Seeder(store, photos, clock, sign_ins, error).run();
}

}  // namespace kestrum::server
