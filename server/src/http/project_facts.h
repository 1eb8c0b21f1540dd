#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "http/feed_writer.h"
#include "store/store.h"
#include "util/civil_date.h"

namespace kestrum::server {

// What the feeds derive from a stored project: its crew and moderators, the KPI figure
// reached (the pax counted on its days) and its days.
struct ProjectFacts {
  ProjectRecord project;
  std::vector<Member> crew;        // role 3, in crew order
  std::vector<Member> moderators;  // role 1
  int64_t actual = 0;
  std::vector<CivilDate> days;  // every day from start to end
  bool started = false;         // check-in and entries open once the first day has come

  std::string crew_names() const;
  std::string moderator_names() const;
  std::string day_keys() const;
};

ProjectFacts project_facts(Store& store, const ProjectRecord& project, const CivilDate& today);

// The days a record feed lists: the project's days up to today, in order, narrowed to
// the day keys the app sent back (the listing's `days`) when it sent any.
std::vector<CivilDate> record_days(const ProjectFacts& facts, std::string_view requested,
                                   const CivilDate& today);

// The listing record of a project, and of a master event or a day (title and dates).
void write_project_listing(FeedWriter::Record& record, const ProjectFacts& facts);
void write_group_listing(FeedWriter::Record& record, int64_t id, const std::string& title,
                         const std::string& start_at, const std::string& end_at,
                         const std::string& players_id, const std::string& description);

// A count typed into the app: optional sign and digits, anything else counts 0.
int64_t whole_number(std::string_view text);
// Joins texts with "," after taking out any "," inside them, so a list field stays a
// list of exactly these pieces.
std::string list_field(const std::vector<std::string>& pieces);

}  // namespace kestrum::server
