/*
 * Turns HTML into Pango markup and checks the result both against exact strings and with Pango's
 * own parser. A table covers single tags, entities and whole messages; further tests push nesting
 * depth and feed in random mutations, where no exact output is known and validity is the main
 * demand. The depth limiter that works on raw HTML text is also tested alone. Inputs are built
 * from fixed strings and a fixed seed, so a failure can be repeated.
 */
#include "platform/display/html_markup.h"

#include <gtest/gtest.h>

#include <pango/pango.h>
#include <ostream>

#include <random>
#include <string>

#include "platform/display/html_nesting.h"

namespace kestrum {
namespace {

// Only validity is asked for, so the output pointers are null. The length is passed explicitly,
// and the error Pango allocates on failure is freed here.
bool pango_accepts(const std::string& markup) {
  GError* error = nullptr;
  const gboolean ok = pango_parse_markup(markup.data(), static_cast<int>(markup.size()), 0, nullptr,
                                         nullptr, nullptr, &error);
  if (error) g_error_free(error);
  return ok;
}

// Gives the text left once Pango has read the tags. Pango allocates it, so it is copied and then
// released with g_free. Refused markup gives a marker that differs from the text the caller
// expects.
std::string plain_text_of(const std::string& markup) {
  char* text = nullptr;
  if (!pango_parse_markup(markup.data(), static_cast<int>(markup.size()), 0, nullptr, &text,
                          nullptr, nullptr))
    return "<invalid>";
  std::string out(text);
  g_free(text);
  return out;
}

struct Case {
  // Becomes part of the generated test name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  std::string html;
  std::string markup;
};

// A failing case prints its name.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class HtmlMarkupTest : public ::testing::TestWithParam<Case> {};

TEST_P(HtmlMarkupTest, GivesThisMarkup) {
  const std::string markup = html_to_markup(GetParam().html);
  EXPECT_EQ(markup, GetParam().markup);
  // Guards the table as well: an expected string with a slip in it could match the output and
  // still be refused by Pango.
  EXPECT_TRUE(pango_accepts(markup)) << markup;
}

// Pango counts font sizes in 1024ths of a point: 14 * 1024 = 14336. The clamped cases below work
// the same way, 64 * 1024 = 65536 at the top and 8 * 1024 = 8192 at the bottom.
const std::string kSize14 = "size=\"14336\"";

// Expected strings show the normalised form: strong becomes b, and em becomes i. Crossed tags are
// untangled by closing the inner one early and opening it again, so the i around "2" and "3" comes
// out as two elements. Paragraphs are parted by an empty line, divs by a single break.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlMarkupTest,
    ::testing::Values(
        Case{"Bold", "<b>bold</b> <strong>strong</strong>", "<b>bold</b> <b>strong</b>"},
        Case{"ItalicAndUnderline", "<i>a</i><em>b</em><u>c</u>", "<i>a</i><i>b</i><u>c</u>"},
        Case{"LineBreak", "one<br>two<br/><br>three", "one\ntwo\n\nthree"},
        Case{"Paragraphs", "<p>one</p><p>two</p>", "one\n\ntwo"},
        Case{"FontColourSizeFace", "<font color=\"#2EC4B6\" size=\"14\">x</font>",
             "<span foreground=\"#2EC4B6\" " + kSize14 + ">x</span>"},
        Case{"FontColourName", "<font color=\"red\">x</font>",
             "<span foreground=\"#FF0000\">x</span>"},
        Case{"BadColourAndSizeIgnored", "<font color=\"javascript:alert(1)\" size=\"+2\">x</font>",
             "x"},
        Case{"ShortHexColourIgnored", "<font color=\"#F00\">x</font>", "x"},
        Case{"HugeSizeClamped", "<font size=\"100000\">x</font>", "<span size=\"65536\">x</span>"},
        Case{"TinySizeClamped", "<font size=\"1\">x</font>", "<span size=\"8192\">x</span>"},
        Case{"LinkShownNeverFollowed", "<a href=\"http://evil.example/\">site</a>",
             "<span foreground=\"#2EC4B6\" underline=\"single\">site</span>"},
        Case{"ListItemsWithoutAList", "<li>one</li><li>two", "\u2022\u00A0one\n\u2022\u00A0two"},
        Case{"SpanStyle", "<span style=\"color: #FF6B6B; font-weight: bold\">x</span>",
             "<span foreground=\"#FF6B6B\" weight=\"bold\">x</span>"},
        // Found by fuzzing: a repeated declaration gave a repeated attribute Pango refuses.
        Case{"RepeatedStyleLastWins",
             "<span style=\"font-weight: bold; color: red; font-weight:700; color: #00FF00\">x"
             "</span>",
             "<span weight=\"bold\" foreground=\"#00FF00\">x</span>"},
        Case{"SpanWithoutStyleIsPlain", "<span class=\"x\">y</span>", "y"},
        Case{"ScriptDroppedWhole", "a<script>alert('<b>x</b>')</script>b", "ab"},
        Case{"StyleAndHeadDropped",
             "<html><head><title>T</title><style>p{}</style></head><body>x</body></html>", "x"},
        Case{"ImageLeavesNothing", "a<img src=\"http://127.0.0.1:1/x.jpg\" alt=\"pic\">b", "ab"},
        Case{"UnknownTagKeepsItsText", "<marquee onclick=\"x()\">moving</marquee>", "moving"},
        Case{"UnknownAttributesDropped", "<b onclick=\"steal()\" style=\"x\">a</b>", "<b>a</b>"},
        Case{"UnclosedTags", "<b><i>both", "<b><i>both</i></b>"},
        Case{"MisnestedTags", "<b>1<i>2</b>3</i>", "<b>1<i>2</i></b><i>3</i>"},
        Case{"Entities", "&amp; &lt;x&gt; &quot;q&quot; &#176;C &eacute;",
             "&amp; &lt;x&gt; &quot;q&quot; \u00B0C \u00E9"},
        Case{"LessThanInText", "1 < 2 and a<b", "1 &lt; 2 and a"},
        Case{"WhiteSpaceFolds", "  a \n\t b  ", "a b"},
        Case{"DivsAreLines", "<div>a</div><div>b</div>", "a\nb"},
        Case{"InvalidUtf8Replaced", std::string("a\xFF") + "b", "a\uFFFDb"},
        Case{"NulDropped", std::string("a\0b", 3), "ab"},
        Case{"ServerNotification",
             "<p><font color=\"#8A909C\" size=\"14\">12 Mar 2026 09:30</font><br>Stock for "
             "<b>Citrus Fizz</b> <u>arrives</u> at 10.</p>",
             "<span foreground=\"#8A909C\" " + kSize14 +
                 ">12 Mar 2026 09:30</span>\nStock for <b>Citrus Fizz</b> <u>arrives</u> at "
                 "10."},
        Case{"ServerOverview",
             "<p><b>Citrus Fizz</b> launches.</p><p>Serve <u>chilled</u>, never above 8 "
             "&#176;C.</p>",
             "<b>Citrus Fizz</b> launches.\n\nServe <u>chilled</u>, never above 8 \u00B0C."},
        Case{"Empty", "", ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(HtmlMarkupDepthTest, DeepNestingIsBoundedAndKeepsItsText) {
  std::string html;
  // A different attribute on each b matters: the HTML standard's parsing rules keep at most three
  // identical formatting elements to reopen, and identical tags would fall under that limit.
  for (int i = 0; i < 100000; ++i) html += "<div><b a=\"" + std::to_string(i) + "\">";
  html += "deep";
  const std::string markup = html_to_markup(html);
  EXPECT_TRUE(pango_accepts(markup));
  EXPECT_EQ(plain_text_of(markup), "deep");
}

// By the HTML parsing rules an unclosed b is opened again inside the next paragraph. Without a
// bound, paragraph k would carry about k of them, some 200 million elements over 20,000 rounds.
// Only validity is checked, not the text.
TEST(HtmlMarkupDepthTest, FormattingReopenedAfterParagraphsIsBounded) {
  std::string html;
  for (int i = 0; i < 20000; ++i) html += "<b id=\"" + std::to_string(i) + "\"><p>x";
  const std::string markup = html_to_markup(html);
  EXPECT_TRUE(pango_accepts(markup));
}

// The limiter edits text and does not balance it: at depth 2 the b start tag goes while its end
// tag stays. A new p or li ends the one before it, so three in a row count as depth one, not
// three.
TEST(HtmlNestingTest, DropsOnlyTheTagsBeyondTheDepth) {
  EXPECT_EQ(limit_html_nesting("<i><u><b>x</b></u></i>", 2), "<i><u>x</b></u></i>");
  EXPECT_EQ(limit_html_nesting("<p>a<p>b<p>c", 2), "<p>a<p>b<p>c");
  EXPECT_EQ(limit_html_nesting("<li>a<li>b<li>c", 1), "<li>a<li>b<li>c");
  // A '>' inside a quoted value does not end the tag; raw text is copied as it stands.
  EXPECT_EQ(limit_html_nesting("<a title=\"x>y\">t</a><script><b><b></script>", 5),
            "<a title=\"x>y\">t</a><script><b><b></script>");
  // A script beyond the depth goes together with its content and end tag; leaving the content
  // would turn it into visible text.
  EXPECT_EQ(limit_html_nesting("<div><script>x</script>", 1), "<div>");
}

// Mutations of real-looking inputs: whatever comes in, the markup is valid and no
// input costs more than its size.
TEST(HtmlMarkupMutationTest, EveryMutantGivesValidMarkup) {
  const std::vector<std::string> corpus = {
      "<p><font color=\"#8A909C\" size=\"14\">12 Mar</font><br>Hello <b>crew</b></p>",
      "<p><b>Citrus</b> <u>chilled</u> &#176;C <i>x</i></p><li>one<li>two",
      "<span style=\"color:red;font-size:20px\">s</span><a href=x>l</a><script>z</script>",
      "<table><tr><td>a<td>b</table><select><option>o</select><svg><text>t</text></svg>",
      "<!-- c --><!DOCTYPE html><title>t</title><textarea><b></textarea>&amp;&#x41;&bogus;"};
  // The fixed seed gives the same mutants on every run of a build, so the round number in a
  // failure message is enough to find the input again.
  std::mt19937 rng(20261225);
  // Gives 0 to n - 1. Raising n to at least 1 avoids a remainder by zero when the string has been
  // cut to nothing; index 0 is still a valid place to erase or insert there.
  const auto pick = [&](size_t n) { return static_cast<size_t>(rng() % std::max<size_t>(n, 1)); };
  for (int round = 0; round < 400; ++round) {
    std::string s = corpus[pick(corpus.size())];
    const int edits = 1 + static_cast<int>(pick(6));
    for (int e = 0; e < edits; ++e) {
      switch (pick(6)) {
        case 0:  // cut
          s.erase(pick(s.size()), pick(8));
          break;
        case 1:  // repeat a piece many times
          if (!s.empty()) {
            const size_t at = pick(s.size());
            // A piece has 1 to 12 bytes, fewer near the end of the string, and is repeated 1 to
            // 3000 times, so one edit adds up to 36,000 bytes.
            const std::string piece = s.substr(at, 1 + pick(12));
            std::string many;
            for (size_t k = 0, n = 1 + pick(3000); k < n; ++k) many += piece;
            s.insert(at, many);
          }
          break;
        case 2:  // splice in another input
          s.insert(pick(s.size()), corpus[pick(corpus.size())]);
          break;
        case 3:  // flip a byte
          // Any byte value may come out, so this also breaks UTF-8 sequences and can plant a NUL.
          if (!s.empty()) s[pick(s.size())] = static_cast<char>(rng());
          break;
        case 4:  // deep nesting
          // Inserted at the front, so the unclosed tags surround everything already in the string.
          for (size_t k = 0, n = pick(5000); k < n; ++k) s.insert(0, "<b><i><font size=9>");
          break;
        default:  // a large input
          // Adds 1 MiB of text and 512 KiB of '<', and only in rounds 0, 100, 200 and 300, which
          // keeps the run time down.
          if (round % 100 == 0) s = std::string(1 << 20, 'a') + s + std::string(1 << 19, '<');
      }
    }
    const std::string markup = html_to_markup(s);
    ASSERT_TRUE(pango_accepts(markup)) << "round " << round;
  }
}

}  // namespace
}  // namespace kestrum
