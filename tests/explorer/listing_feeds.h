/*
 * Builds the XML text of a listing answer from a list of records, in their order. Only the title
 * is escaped, so the other fields must come without markup characters.
 */
#pragma once
#include <string>
#include <vector>

// Listing feeds as the server writes them, for the tests.
namespace kestrum::testing {

struct FeedRecord {
  std::string projectid;
  std::string titlename;
  std::string actual = "";
  std::string kpi = "";
  std::string date_time = "Mon 10:00";
};

inline std::string escape_xml(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<') {
      out += "&lt;";
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

inline std::string listing_feed(const std::vector<FeedRecord>& records) {
  std::string out = "<records>";
  for (const FeedRecord& r : records) {
    out += "<record><projectid>" + r.projectid + "</projectid><titlename>" +
           escape_xml(r.titlename) + "</titlename><date_time>" + r.date_time + "</date_time>";
    // An empty figure leaves its element out altogether, which is how a test sends a record that
    // has no actual or no kpi.
    if (!r.actual.empty()) out += "<actual>" + r.actual + "</actual>";
    if (!r.kpi.empty()) out += "<kpi>" + r.kpi + "</kpi>";
    out += "</record>";
  }
  return out + "</records>";
}

}  // namespace kestrum::testing
