/*
 * Fills the store with a demo that looks in use on whatever day it is seeded: catalogue dates are
 * offsets from today. Seeder::run() stores the people first, because assignments, records and
 * check-ins need their ids, then walks master events, days and projects, giving each project its
 * items, daily records, check-in photos and gallery, and ends with the notifications. Figures come
 * from small formulas over project, day and product numbers, not from random ones. The first
 * failure stops the run and leaves its reason in the caller's error string.
 */
#include "demo/demo_events.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "demo/demo_catalogue.h"
#include "demo/demo_pictures.h"
#include "util/civil_date.h"

namespace kestrum::server {
namespace {

// The position in kCrew is the number used by the catalogue's crew lists and the index into
// crew_ids_, so the three must stay in step. Entry 0 has no email because that account already
// exists and its id comes from sign_ins.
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

// The columns of kAudienceMix follow this order. Each of its rows adds up to 100, as 35 + 30 + 25
// + 10 does, because the values stand for percentages.
const char* const kAudience[] = {"Students", "Families", "Professionals", "Seniors"};
const int kAudienceMix[][4] = {
    {35, 30, 25, 10}, {20, 45, 25, 10}, {15, 25, 50, 10}, {30, 20, 20, 30}};
// Picked with the same index as kRemarks, modulo 3 in add_day_records(); a change in the length of
// either list has to be matched there.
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

std::string clock_text(int hour) {
  char buffer[16];
  // Takes an hour from 0 to 23: 0 gives "12:00 AM", 12 gives "12:00 PM" and 13 gives "01:00 PM".
  std::snprintf(buffer, sizeof buffer, "%02d:00 %s", hour % 12 == 0 ? 12 : hour % 12,
                hour < 12 ? "AM" : "PM");
  return buffer;
}

std::string map_link(double lat, double lon) {
  // Both must be zero, so a place on the equator or the zero meridian keeps its link.
  if (lat == kNoPin && lon == kNoPin) return {};
  char buffer[160];
  // The pair goes in twice, first for the marker and then for the centre of the map.
  std::snprintf(buffer, sizeof buffer,
                "https://www.openstreetmap.org/?mlat=%.4f&mlon=%.4f#map=18/%.4f/%.4f", lat, lon,
                lat, lon);
  return buffer;
}

class Seeder {
 public:
  // The clock is read once, so a run that crosses midnight keeps a single today. today_ is
  // computed from now_, which must therefore stay declared before it.
  Seeder(Store& store, const PhotoStore& photos, const WallClock& clock,
         const std::vector<int64_t>& sign_ins, std::string* error)
      : store_(store),
        photos_(photos),
        now_(clock.now_ms()),
        today_(local_date(now_)),
        sign_ins_(sign_ins),
        error_(error) {}

  bool run() {
    // The size is checked first because add_people() reads sign_ins_[2].
    if (sign_ins_.size() != 3 || !add_people()) return fail("cannot store the demo crew");
    // Passed by reference through all masters, so the numbers run on across the whole catalogue
    // and no two projects share a crew code.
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
    // The existing sign-in takes index 0 and the loop starts at 1, which keeps crew_ids_[i] the id
    // of kCrew[i].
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
        // Stamps are compared as text, which relies on stamp() giving strings that sort in time
        // order. An empty from means no project seen yet; an empty to needs no such test, as any
        // stamp is greater.
        if (from.empty() || start < from) from = start;
        if (end > to) to = end;
      }
    };
    std::string start_at, end_at;
    // The same two strings go through every day, so they widen to the whole event; the loop below
    // starts each day with fresh ones.
    for (const auto& day : m.days) span(day, start_at, end_at);
    const auto master_id = store_.add_master({0, m.title, m.players_id, start_at, end_at, ""});
    if (!master_id) return fail("cannot store a demo master event");
    int day_number = 0;
    for (const auto& day : m.days) {
      const CivilDate date = today_.plus_days(day.offset);
      // The number counts entries, not calendar days: days at offsets -3 and 0 are titled Day 1
      // and Day 2.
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
    // The first project has number 1 and so gets "11". The code is also stamped on its daily
    // records.
    record.crew_code = std::to_string(10 + number);
    record.start_at = stamp(first, p.start_hour, 0);
    record.end_at = stamp(last, p.end_hour, 0);
    record.address = p.address;
    record.map_link = map_link(p.lat, p.lon);
    // Check-in opens an hour before the start, so 10 gives "09:00 AM"; a start at midnight stays
    // at 0 instead of going to -1.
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
    // The first two sign-ins join every project; the catalogue's crew, and on some masters the
    // second moderator, come on top.
    std::vector<int64_t> team = {sign_ins_[0], sign_ins_[1]};
    for (const int c : p.crew) team.push_back(crew_ids_[static_cast<size_t>(c)]);
    if (m.second_moderator) team.push_back(second_moderator_);
    for (const int64_t user : team) {
      if (!store_.assign(*id, user)) return fail("cannot assign the demo crew");
    }
    for (const char* product : m.products) {
      // Item titles have to equal the titles under which add_day_records() saves its values:
      // products for sales and sku, audience groups for race.
      if (!store_.add_item(*id, {ItemKind::kStock, product, m.max_quantity})) {
        return fail("cannot store a demo item");
      }
    }
    for (const char* group : kAudience) {
      if (!store_.add_item(*id, {ItemKind::kRace, group, ""})) return fail("cannot store an item");
    }
    // Both ends count, so a project that starts and ends on one day has 1.
    const int days = static_cast<int>(last.serial() - first.serial()) + 1;
    int worked = 0;
    for (int d = 0; d < days; ++d) {
      const CivilDate date = first.plus_days(d);
      // Days still to come get no records. A project from two days ago until tomorrow has 4 days
      // and ends with worked at 3; one that starts tomorrow ends at 0 and gets no gallery.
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
    // The last crew member listed signs all records of the day, so the list must not be empty.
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
    // A past day without a pax count still gets its other records. With two counts and today as
    // the third day (d = 2), nothing is saved at all.
    if (day_index >= p.pax.size() && today) return true;  // nothing entered yet today
    for (size_t i = 0; i < m.products.size(); ++i) {
      // Gives 60 to 149. For the second product (i = 1) of project 2 on its first day, 37 + 22 + 0
      // = 59, so the opening stock is 119.
      const int opening =
          60 + static_cast<int>((i * 37 + static_cast<size_t>(number) * 11 + day_index * 7) % 90);
      // Sells 30 to 79 percent, so the closing stock stays above zero. In the same example 30 + 13
      // = 43 percent of 119 is 51 after rounding down, which leaves 68.
      const int sold = opening * static_cast<int>(30 + (i * 13 + day_index * 17) % 50) / 100;
      if (!save("sales", m.products[i], std::to_string(opening))) return fail("record");
      if (!today && !save("sku", m.products[i], std::to_string(opening - sold))) {
        return fail("cannot store a demo record");
      }
    }
    // Moves one row further each day and starts at a different row for neighbouring projects:
    // project 1 opens with 20, 45, 25, 10.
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
    // k is the place in this project's list and sets the timing; c is the roster index and selects
    // the person.
    for (size_t k = 0; k < p.crew.size(); ++k) {
      const size_t c = static_cast<size_t>(p.crew[k]);
      if (date == today_ && c == 0) continue;
      // Leaves a gap that moves through the crew: the fifth member is missing on the first day,
      // the fourth on the second.
      if ((k + static_cast<size_t>(d)) % 5 == 4) continue;
      const int start = p.start_hour > 0 ? p.start_hour - 1 : 0;
      // Minutes fall between 40 and 58 of the hour before the start. For a 10:00 start, k = 3
      // gives 21 % 19 = 2, so 09:42.
      int64_t at = local_wall_ms(date, start, 40 + static_cast<int>((k * 7) % 19));
      // When seeding happens early in the day the planned time may lie ahead, so it is pulled back
      // to at least k + 1 minutes ago. This comes before the picture is drawn, because the picture
      // shows the time.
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
    // The test on worked also guards the modulo below against division by zero.
    for (int i = 0; i < p.gallery && worked > 0; ++i) {
      // Spreads the photos over the days worked: five photos over three days land on days 0, 1, 2,
      // 0 and 1.
      const CivilDate date = first.plus_days(i % worked);
      // One photo an hour, each a quarter later, from an hour after the start: 11:00, 12:15, 13:30
      // for a start at 10.
      int64_t at = local_wall_ms(date, p.start_hour + 1 + i, 15 * (i % 4));
      // Caps times that lie ahead and keeps their order: three capped photos end up 15, 10 and 5
      // minutes ago.
      at = std::min(at, now_ - static_cast<int64_t>(p.gallery - i) * 300000);
      const auto picture =
          activity_picture(m.products[static_cast<size_t>(i) % m.products.size()], m.colour, i);
      // Gallery photos belong to the project alone, so they carry no user.
      if (!store_photo(picture, PhotoKind::kGallery, project_id, std::nullopt, date, at)) {
        return false;
      }
    }
    return true;
  }

  bool store_photo(const std::string& jpeg, PhotoKind kind, int64_t project_id,
                   std::optional<int64_t> user, const CivilDate& date, int64_t at) {
    if (jpeg.empty()) return fail("cannot draw a demo photo");
    // The file is written before its record because the record needs the name that save() returns.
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
    // Notes hold an age, not a date, so they stay recent whenever the demo is seeded. Both lists
    // run from oldest to newest, which makes the order of insertion the order in time.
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
    // Takes a span because the two lists differ in length.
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
  const PhotoStore& photos_;
  int64_t now_;
  CivilDate today_;
  std::vector<int64_t> sign_ins_;
  // Filled by add_people() and read by position afterwards, so nothing that looks up crew may run
  // before it.
  std::vector<int64_t> crew_ids_;
  int64_t second_moderator_ = 0;
  std::string* error_;
};

}  // namespace

// sign_ins must hold three ids in this order: the moderator, the client and the crew sign-in. The
// Seeder lives only for this call, so the references it keeps stay valid.
bool seed_demo_events(Store& store, const PhotoStore& photos, const WallClock& clock,
                      const std::vector<int64_t>& sign_ins, std::string* error) {
  return Seeder(store, photos, clock, sign_ins, error).run();
}

}  // namespace kestrum::server
