/*
 * Drives the explorer header through all sixteen pairs of modes 1 to 4 and reads back which of its
 * parts are shown. HeaderModes adds small readers to the signed-in fixture, and the parameterised
 * test compares the state before and after the second set_mode call. A separate test checks the
 * header as the fixture leaves it.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "explorer_fixture.h"

namespace kestrum::testing {
namespace {

struct ModeChange {
  int from, to;
};

// gtest picks this up by argument lookup; without it a failing pair would be printed as raw bytes.
void PrintTo(const ModeChange& c, std::ostream* os) {
  *os << "mode " << c.from << " to " << c.to;
}

class HeaderModes : public ExplorerTest, public ::testing::WithParamInterface<ModeChange> {
 protected:
  bool tabs() { return header().live_btn().visible(); }
  bool back() { return header().back_button().visible(); }
  bool panel() { return header().option_bg().visible(); }
  // The tab drawn as marked, 0 when none is.
  int marked() {
    // Indexed by mode - 1, so mode 4 reads slot 3. The null slot belongs to mode 3, which the loop
    // must skip.
    const Button* tabs[] = {&header().live_btn(), &header().past_btn(), nullptr,
                            &header().overview_btn()};
    for (int mode : {1, 2, 4})
      if (tabs[mode - 1]->style().fill_alpha > 0) return mode;
    return 0;
  }
};

TEST_P(HeaderModes, EachChangeDoesWhatItsModeAsks) {
  const auto [from, to] = GetParam();
  header().set_mode(from);
  // Forced on so that hiding it can be seen: a change from another mode to 1 takes it away, while
  // 1 to 1 leaves it.
  header().option_bg().set_visible(true);
  const bool tabs_before = tabs(), back_before = back();
  ASSERT_EQ(tabs_before, from != 3);
  ASSERT_EQ(back_before, from == 3);

  header().set_mode(to);
  EXPECT_EQ(header().mode(), to);
  const bool same = from == to;
  // Modes 2 and 4 keep what was there: 3 to 4 leaves the tabs hidden, 1 to 4 leaves them shown.
  EXPECT_EQ(tabs(), same ? tabs_before : to == 1 ? true : to == 3 ? false : tabs_before);
  EXPECT_EQ(back(), same ? back_before : to == 1 ? false : to == 3 ? true : back_before);
  EXPECT_EQ(panel(), same || to != 1);
  // Mode 3 marks no tab (the tabs are away); the others mark their own.
  EXPECT_EQ(marked(), to == 3 ? (same ? 0 : 0) : to);
  EXPECT_EQ(header().past_btn().visible(), tabs());
  EXPECT_EQ(header().overview_btn().visible(), tabs());
}

INSTANTIATE_TEST_SUITE_P(AllPairs, HeaderModes, ::testing::ValuesIn([] {
                           std::vector<ModeChange> all;
                           for (int from = 1; from <= 4; ++from)
                             for (int to = 1; to <= 4; ++to) all.push_back({from, to});
                           return all;
                         }()),
                         [](const auto& param_info) {
                           return "From" + std::to_string(param_info.param.from) + "To" +
                                  std::to_string(param_info.param.to);
                         });

TEST_F(ExplorerTest, TheHeaderStartsInMode1WithTitleAndLabel) {
  EXPECT_EQ(header().mode(), 1);
  EXPECT_TRUE(shown("header_text"));
  EXPECT_TRUE(shown("master_list"));
  EXPECT_TRUE(shown("live_btn"));
  EXPECT_FALSE(shown("back_button"));
  EXPECT_FALSE(shown("option_bg"));
  EXPECT_EQ(find("badge")->alpha(), 0);
  EXPECT_EQ(text_of("header_text"), "My events");
  // Drawn above the content, and opaque: a touch on it never reaches what scrolls below.
  const Point p{240, 130};
  EXPECT_TRUE(header().node().is_ancestor_of(stage.hit_test(p)));
}

}  // namespace
}  // namespace kestrum::testing
