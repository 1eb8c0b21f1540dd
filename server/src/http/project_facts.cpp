/*
 * Turns a stored project into the values and records that the feeds print. project_facts does the
 * reading: it sorts the team by role, sums the pax values and expands the two dates into a list of
 * days, all into one ProjectFacts. The other functions work from that struct or from plain
 * arguments and never go back to the store. record_days cuts the day list down for one request,
 * and the write functions put the fields into a record the caller has opened. `today` is passed
 * in, so all the steps of a request can share one date.
 */
#include "http/project_facts.h"

#include <algorithm>

namespace kestrum::server {
namespace {

std::string names_of(const std::vector<Member>& members, std::string_view separator) {
  std::string out;
  for (const auto& member : members) {
    if (!out.empty()) out += separator;
    out += member.name;
  }
  return out;
}

}  // namespace

// Trims spaces but no other white space, then takes at most one sign: " +12 " gives 12 and "-3"
// gives -3, while "1.5", "12a" and "--3" give 0.
int64_t whole_number(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Fifteen digits fit easily in an int64_t, so the loop below cannot overflow. Longer text counts
  // 0 even when the extra digits are leading zeros, and so does a lone sign.
  if (text.empty() || text.size() > 15) return 0;
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

// Each "," inside a piece becomes one space, so {"a,b", "c"} gives "a b,c". Empty pieces keep
// their place: {"5", "", "2"} gives "5,,2", which lets parallel lists be matched by position.
std::string list_field(const std::vector<std::string>& pieces) {
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i) out.push_back(',');
    for (const char c : pieces[i]) out.push_back(c == ',' ? ' ' : c);
  }
  return out;
}

std::string ProjectFacts::crew_names() const {
  std::vector<std::string> names;
  for (const auto& member : crew) names.push_back(member.name);
  return list_field(names);
}

std::string ProjectFacts::moderator_names() const {
  return names_of(moderators, " & ");
}

std::string ProjectFacts::day_keys() const {
  std::vector<std::string> keys;
  for (const auto& day : days) keys.push_back(day.key());
  return list_field(keys);
}

ProjectFacts project_facts(Store& store, const ProjectRecord& project, const CivilDate& today) {
  ProjectFacts facts;
  facts.project = project;
  for (auto& member : store.team(project.id).members) {
    if (member.role == 3) facts.crew.push_back(member);
    if (member.role == 1) facts.moderators.push_back(member);
  }
  // Sums the pax of the whole project, whatever day a value belongs to. Text that is no number
  // adds 0, so "12", "x" and "+3" give 15.
  for (const auto& value : store.day_values(project.id)) {
    if (value.kind == "pax") facts.actual += whole_number(value.value);
  }
  // The first ten characters are taken as the day key, which leaves out any time after them.
  // Unless both dates parse, `days` stays empty and `started` false.
  const auto first = CivilDate::parse_key(std::string_view(project.start_at).substr(0, 10));
  const auto last = CivilDate::parse_key(std::string_view(project.end_at).substr(0, 10));
  if (first && last) {
    // A project runs for days, not years: the cap keeps a typo from listing thousands.
    const int64_t count = std::min<int64_t>(last->serial() - first->serial() + 1, 366);
    for (int64_t i = 0; i < count; ++i) facts.days.push_back(first->plus_days(i));
    facts.started = first->serial() <= today.serial();
  }
  return facts;
}

std::vector<CivilDate> record_days(const ProjectFacts& facts, std::string_view requested,
                                   const CivilDate& today) {
  std::vector<CivilDate> out;
  for (const auto& day : facts.days) {
    // The days are in ascending order, so the first one after today ends the search.
    if (day.serial() > today.serial()) break;
    if (!requested.empty()) {
      const std::string key = day.key();
      bool listed = false;
      // Compares whole pieces without trimming them. For "a,b" the pieces start at 0 and 2; the
      // last one sets `start` to 4, past the size of 3, which ends the loop.
      for (size_t start = 0; start <= requested.size();) {
        size_t end = requested.find(',', start);
        if (end == std::string_view::npos) end = requested.size();
        listed = listed || requested.substr(start, end - start) == key;
        start = end + 1;
      }
      if (!listed) continue;
    }
    out.push_back(day);
  }
  return out;
}

void write_project_listing(FeedWriter::Record& record, const ProjectFacts& facts) {
  const ProjectRecord& p = facts.project;
  record.field("players_id", p.players_id)
      .field("projectid", std::to_string(p.id))
      .field("titlename", p.title)
      .field("date_time", display_stamp(p.start_at))
      .field("enddate", display_stamp(p.end_at))
      .field("actual", std::to_string(facts.actual))
      .field("kpi", std::to_string(p.kpi_target))
      .field("address", p.address)
      .field("google_map", p.map_link)
      .field("crew", facts.crew_names())
      .field("crewsID", p.crew_code)
      .field("days", facts.day_keys())
      .field("moderator", facts.moderator_names())
      .field("checkin", p.checkin_time)
      .field("checkin_mode", facts.started ? "1" : "0")
      .field("description", p.description);
}

void write_group_listing(FeedWriter::Record& record, int64_t id, const std::string& title,
                         const std::string& start_at, const std::string& end_at,
                         const std::string& players_id, const std::string& description) {
  record.field("players_id", players_id)
      .field("projectid", std::to_string(id))
      .field("titlename", title)
      .field("date_time", display_stamp(start_at))
      .field("enddate", display_stamp(end_at))
      .field("description", description);
}

}  // namespace kestrum::server
