#include <benchmark/benchmark.h>

#include <pugixml.hpp>
#include <string>

#include "protocol/feeds.h"
#include "protocol/listing_record.h"

namespace {

// About 1 MB of project rows shaped like the server's, entities and CDATA included.
const std::string& listing_feed() {
  static const std::string feed = [] {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<data>\n";
    for (int i = 0; xml.size() < (1 << 20); ++i) {
      const std::string n = std::to_string(i);
      xml.append("  <project>\n    <players_id>p").append(n).append("</players_id>\n");
      xml.append("    <projectid>").append(n).append("</projectid>\n");
      xml.append("    <titlename>Mall &amp; Co roadshow ").append(n).append("</titlename>\n");
      xml.append("    <date_time>2024-05-01 09:00</date_time>\n");
      xml.append("    <enddate>2024-05-03 18:00</enddate>\n");
      xml.append("    <actual>").append(std::to_string(i % 97)).append("</actual>\n");
      xml.append("    <kpi>120</kpi>\n    <address>12 Harbour Road, Level 3</address>\n");
      xml.append("    <google_map>https://maps.example/?q=1.29,103.85</google_map>\n");
      xml.append("    <crew>Ann Lee,Bo Tan,Chen Wei</crew>\n");
      xml.append("    <crewsID>c").append(n).append("</crewsID>\n");
      xml.append("    <days>Day 1</days>\n    <moderator>Dana Koh</moderator>\n");
      xml.append("    <checkin>09:00</checkin>\n    <checkin_mode>1</checkin_mode>\n");
      xml.append("    <description><![CDATA[<b>Sampling</b> at the main atrium & entrance]]>");
      xml.append("</description>\n  </project>\n");
    }
    return xml + "</data>\n";
  }();
  return feed;
}

void BM_ReadListingFeed(benchmark::State& state) {
  const std::string& feed = listing_feed();
  for (auto _ : state) {
    auto records = kestrum::protocol::read_listing_records(feed);
    benchmark::DoNotOptimize(records);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(feed.size()));
}
BENCHMARK(BM_ReadListingFeed)->Unit(benchmark::kMillisecond);

void BM_PugixmlBareParse(benchmark::State& state) {
  const std::string& feed = listing_feed();
  for (auto _ : state) {
    pugi::xml_document doc;
    auto result = doc.load_buffer(feed.data(), feed.size());
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(feed.size()));
}
BENCHMARK(BM_PugixmlBareParse)->Unit(benchmark::kMillisecond);

void BM_Form10000RequestUrls(benchmark::State& state) {
  using namespace kestrum::protocol;
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      const std::string id = std::to_string(i);
      auto request = checkinrecord_request("https://srv.example",
                                           {.roles = "2",
                                            .crewnames = "Ann Lee,Bo Tan,Chen Wei",
                                            .idName = id,
                                            .days = "Day 1",
                                            .projectid = id},
                                           1700000000000 + i);
      benchmark::DoNotOptimize(request);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}
BENCHMARK(BM_Form10000RequestUrls)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
