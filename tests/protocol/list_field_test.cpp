/*
 * Checks split_list, which cuts text at commas, and pair_lists, which joins titles and quantities
 * by position.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "protocol/list_field.h"

namespace kestrum::protocol {
namespace {

using Pieces = std::vector<std::string>;

TEST(SplitList, SplitsAtEveryCommaWithoutTrimming) {
  // The pieces number one more than the commas, so empty text gives one empty piece and not an
  // empty list.
  EXPECT_EQ(split_list(""), Pieces{""});
  EXPECT_EQ(split_list("a"), Pieces{"a"});
  EXPECT_EQ(split_list("a, b,,c "), (Pieces{"a", " b", "", "c "}));
  EXPECT_EQ(split_list(","), (Pieces{"", ""}));
}

struct PairCase {
  const char* name;
  Pieces titles;
  Pieces quantities;
  std::vector<ListPair> pairs;
};

// A failing case prints its name.
void PrintTo(const PairCase& c, std::ostream* os) {
  *os << c.name;
}

class PairListsTest : public testing::TestWithParam<PairCase> {};

TEST_P(PairListsTest, TitlesDecideTheCount) {
  EXPECT_EQ(pair_lists(GetParam().titles, GetParam().quantities), GetParam().pairs);
}

// Missing quantities become empty text and surplus ones are dropped. Two empty fields still give
// one pair, because each splits into one empty piece.
INSTANTIATE_TEST_SUITE_P(
    Pairing, PairListsTest,
    testing::Values(
        PairCase{"equal", {"a", "b"}, {"1", "2"}, {{"a", "1"}, {"b", "2"}}},
        PairCase{"shorter_partner", {"a", "b", "c"}, {"1"}, {{"a", "1"}, {"b", ""}, {"c", ""}}},
        PairCase{"longer_partner", {"a"}, {"1", "2", "3"}, {{"a", "1"}}},
        PairCase{"empty_field", split_list(""), split_list(""), {{"", ""}}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace kestrum::protocol
