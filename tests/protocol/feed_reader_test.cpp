/*
 * Feeds XML text to the readers for listings, check-in days, galleries, day reports and charts and
 * checks what comes back. The list readers make one record from each element under the root and
 * fill its fields from child elements by name, while the chart reader takes its numbers and names
 * from attributes. An empty body is a valid result with nothing in it, but text that is not
 * well-formed XML gives no result, so the tests assert that there is a value before they look
 * inside.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "protocol/chart_document.h"
#include "protocol/checkin_day_record.h"
#include "protocol/day_report_record.h"
#include "protocol/gallery_record.h"
#include "protocol/listing_record.h"

namespace kestrum::protocol {
namespace {

// The two rows have different tags, project and row, and both are read, so the place under the
// root makes a record and not the tag. Blanks at the ends are trimmed, inside CDATA as well, while
// markup in CDATA stays as text.
TEST(ListingFeed, ReadsFieldsByNameWithEntitiesCdataAndTrimming) {
  const auto records = read_listing_records(R"(<?xml version="1.0" encoding="utf-8"?>
<data>
  <project>
    <unknown>ignored</unknown>
    <projectid> 42 </projectid>
    <titlename>Mall &amp; Co &lt;East&gt; caf&#233;</titlename>
    <description><![CDATA[ <b>bold</b> & raw ]]></description>
    <crew>Ann, Bo,</crew>
    <actual>12.5</actual>
    <kpi>0x10</kpi>
    <checkin_mode>1</checkin_mode>
  </project>
  <row><projectid>43</projectid><actual>n/a</actual></row>
</data>)");
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 2u);
  const ListingRecord& first = (*records)[0];
  EXPECT_EQ(first.projectid, "42");
  // The reference &#233; comes out as two UTF-8 bytes, C3 A9.
  EXPECT_EQ(first.titlename, "Mall & Co <East> caf\xC3\xA9");
  EXPECT_EQ(first.description, "<b>bold</b> & raw");
  EXPECT_EQ(first.crew, "Ann, Bo,");
  // Splitting does not trim: the blank before Bo stays, and the comma at the end adds an empty
  // third entry.
  EXPECT_EQ(first.crew_list(), (std::vector<std::string>{"Ann", " Bo", ""}));
  EXPECT_EQ(first.actual, 12.5);
  // Hexadecimal text is accepted as a number, so 0x10 is 16.
  EXPECT_EQ(first.kpi, 16);
  EXPECT_EQ(first.checkin_mode, "1");
  EXPECT_EQ(first.google_map, "");  // missing reads as empty

  const ListingRecord& second = (*records)[1];
  EXPECT_EQ(second.projectid, "43");
  // Text that is no number gives NaN, unlike a missing field. NaN never equals itself, hence
  // isnan.
  EXPECT_TRUE(std::isnan(second.actual));
  EXPECT_EQ(second.kpi, 0);  // missing decimal is empty text, so 0
}

TEST(ListingFeed, TextSplitAcrossNodesIsJoinedAndTheFirstElementOfANameCounts) {
  // The pieces " a", "&b", "c", the nested "d" and the last blank are joined in document order,
  // and only the whole is trimmed. Trimming each piece would lose blanks inside the text.
  const auto records = read_listing_records(
      "<r><i><titlename> a<![CDATA[&b]]>c<x>d</x> </titlename><titlename>second</titlename>"
      "</i></r>");
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 1u);
  EXPECT_EQ((*records)[0].titlename, "a&bcd");
}

// Nesting inside a field is read without recursion: a hostile or broken feed that is deep
// but within the body cap must not exhaust the stack.
TEST(ListingFeed, DeeplyNestedFieldIsReadWithoutExhaustingTheStack) {
  constexpr int kDepth = 400000;
  std::string body = "<data><project><titlename>";
  // Each level adds an opening tag of 3 bytes and a closing tag of 4, so 7 per level and about 2.8
  // million bytes in all.
  body.reserve(body.size() + kDepth * 7 + 64);
  for (int i = 0; i < kDepth; ++i) body += "<a>";
  body += "deep";
  for (int i = 0; i < kDepth; ++i) body += "</a>";
  body += " end</titlename></project></data>";
  const auto records = read_listing_records(body);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 1u);
  EXPECT_EQ((*records)[0].titlename, "deep end");
}

TEST(ListingFeed, DocumentEntitiesAreNeverExpanded) {
  const auto records = read_listing_records(
      "<!DOCTYPE r [<!ENTITY boom \"expanded\">]><r><i><titlename>&boom;</titlename></i></r>");
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 1u);
  // Only the absence of the replacement text is checked; what the field holds instead is left
  // open.
  EXPECT_EQ((*records)[0].titlename.find("expanded"), std::string::npos);
}

TEST(ListingFeed, EmptyBodiesAndEmptyRootsGiveNoRecords) {
  // A blank body counts as an empty feed and not as a broken one. Whitespace and comments under
  // the root do not make records.
  for (std::string_view body :
       {"", " \n\t", "<data/>", "<data>\n  \n</data>", "<d><!-- x --></d>"}) {
    const auto records = read_listing_records(body);
    ASSERT_TRUE(records) << body;
    EXPECT_TRUE(records->empty()) << body;
  }
}

// Every reader reports a body that is not well-formed XML, so the caller can offer a retry.
TEST(Feeds, MalformedBodiesAreReportedByEveryReader) {
  // The bodies fail in different ways: tags left open or crossed, text or a second element beside
  // the root, and documents without a root, such as a lone declaration or comment.
  for (std::string_view body : {"<data><p>", "not xml at all", "<a></b>", "<?xml version=\"1.0\"?>",
                                "<a/><b/>", "<a/>trailing", "Warning: mysql error <br/>",
                                "<br />\n<b>Warning</b>: query failed", "<!-- only -->"}) {
    EXPECT_FALSE(read_listing_records(body)) << body;
    EXPECT_FALSE(read_checkin_day_records(body)) << body;
    EXPECT_FALSE(read_gallery_records(body)) << body;
    EXPECT_FALSE(read_day_report_records(body)) << body;
    EXPECT_FALSE(read_chart_document(body)) << body;
  }
}

TEST(CheckinFeed, KeepsListFieldsWholeForThePage) {
  const auto records = read_checkin_day_records(
      "<r><d><picURL>http://p/1.jpg,null</picURL><date_time>09:00,</date_time>"
      "<days>Day 1</days><dates>1 May</dates></d><d><picURL>null</picURL></d></r>");
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 2u);
  // The word null and the comma at the end of date_time are plain text to this reader, so whoever
  // uses the record has to split and filter.
  EXPECT_EQ((*records)[0].picURL, "http://p/1.jpg,null");
  EXPECT_EQ((*records)[0].date_time, "09:00,");
  EXPECT_EQ((*records)[0].days, "Day 1");
  EXPECT_EQ((*records)[0].dates, "1 May");
  EXPECT_EQ((*records)[1].picURL, "null");
  EXPECT_EQ((*records)[1].date_time, "");
}

TEST(GalleryFeed, OneRecordPerPhotoInOrder) {
  const auto records = read_gallery_records(
      "<g><p><picURL>http://p/a.jpg?x=1&amp;y=2</picURL></p><p><picURL>b</picURL></p></g>");
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 2u);
  // The &amp; of the feed is decoded to a single &, which makes the address usable as it is.
  EXPECT_EQ((*records)[0].picURL, "http://p/a.jpg?x=1&y=2");
  EXPECT_EQ((*records)[1].picURL, "b");
}

// Names and quantities are separate lists, and sales(), sku() and race() pair them by index. The
// names decide how many rows there are.
TEST(DayReportFeed, SplitsListsPairsByPositionAndReadsPaxAsWhole) {
  const auto records = read_day_report_records(R"(<report><day>
      <days>Day 2</days><dates>2 May</dates><date_>2024-05-02</date_>
      <sales_name></sales_name><sales_quantity>5,6</sales_quantity>
      <sku_name>A,B,C</sku_name><sku_quantity>1</sku_quantity><sku_max_quantity>9,9,9</sku_max_quantity>
      <pax_name>Pax</pax_name><pax_quantity>7.9</pax_quantity>
      <race_title>Race</race_title><race_name>X,Y</race_name><race_quantity>10,20,30</race_quantity>
      <reject_name>Reject</reject_name><reject_quantity> 3 </reject_quantity>
      <competitor_promotion_name>Promo</competitor_promotion_name>
      <remarks_name>Remarks</remarks_name><remarks>All good</remarks>
    </day><day><pax_quantity></pax_quantity></day></report>)");
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 2u);
  const DayReportRecord& r = (*records)[0];
  EXPECT_EQ(r.date_, "2024-05-02");
  EXPECT_EQ(r.sales(), (std::vector<ListPair>{{"", "5"}}));  // empty field: one empty row
  // Three names meet one quantity, so B and C get empty text.
  EXPECT_EQ(r.sku(), (std::vector<ListPair>{{"A", "1"}, {"B", ""}, {"C", ""}}));
  EXPECT_EQ(r.sku_max_quantity.size(), 3u);
  // Two names meet three quantities, and the 30 is dropped.
  EXPECT_EQ(r.race(), (std::vector<ListPair>{{"X", "10"}, {"Y", "20"}}));
  // The fraction is cut, not rounded: 7.9 gives 7.
  EXPECT_EQ(r.pax_quantity, 7);
  // This quantity stays text, with its blanks trimmed, whereas pax_quantity is a number.
  EXPECT_EQ(r.reject_quantity, "3");
  EXPECT_EQ(r.competitor_promotion, "");
  EXPECT_EQ(r.remarks, "All good");
  EXPECT_EQ((*records)[1].pax_quantity, 0);
}

// Only what is inside series counts: the width of 99 and the bar in the other element leave no
// trace in the result.
TEST(ChartFeed, ReadsSeriesWidthAndBars) {
  const auto chart = read_chart_document(R"(<chart>
    <series width="40">
      <bar value="12.50" color="0xFF0000" name="Cola"/>
      <bar value="3" color="#00FF00" name="Tea &amp; more"/>
      <bar color="255"/>
    </series>
    <ignored width="99"><bar value="1"/></ignored>
  </chart>)");
  ASSERT_TRUE(chart);
  EXPECT_EQ(chart->width, 40);
  ASSERT_EQ(chart->bars.size(), 3u);
  EXPECT_EQ(chart->bars[0].value, 12.5);
  // The spelling of the feed is kept beside the number, since 12.5 alone cannot tell that the text
  // ended in a zero.
  EXPECT_EQ(chart->bars[0].value_text, "12.50");
  EXPECT_EQ(chart->bars[0].color, 0xFF0000);
  EXPECT_EQ(chart->bars[0].name, "Cola");
  // A leading # is not part of any accepted number form, so this colour is NaN, while 0xFF0000 and
  // 255 are read.
  EXPECT_TRUE(std::isnan(chart->bars[1].color));
  EXPECT_EQ(chart->bars[1].name, "Tea & more");
  // A bar without a value attribute is kept and reads as 0.
  EXPECT_EQ(chart->bars[2].value, 0);
  EXPECT_EQ(chart->bars[2].color, 255);
}

TEST(ChartFeed, RootWithoutSeriesOrEmptyBodyDrawsNoBars) {
  for (std::string_view body : {"", "<chart/>", "<chart>  </chart>"}) {
    const auto chart = read_chart_document(body);
    ASSERT_TRUE(chart) << body;
    EXPECT_TRUE(chart->bars.empty()) << body;
    EXPECT_EQ(chart->width, 0) << body;
  }
}

}  // namespace
}  // namespace kestrum::protocol
