/*
 * Drives text fields through a stage with presses, moves and keys, and checks focus, text and the
 * order of signals. The fixture puts two fields and a background on the stage and lets their
 * callbacks write to one shared log, so the order between field and stage signals can be compared.
 * Touches decide the focus, and typed keys then go to the focused field, through its character set
 * if it has one. The character set is also tested alone.
 */
#include <gtest/gtest.h>

#include "platform/display/display.h"

namespace kestrum {
namespace {

// An empty pattern allows everything, and a leading ^ takes characters away from everything. In
// "a-z^x" the range lets a to z in and ^x takes x out again, so "aby" passes while x, and the
// capital A that was never let in, are refused. A backslash makes the next character literal.
TEST(CharSet, RangesAndSingleCharacters) {
  struct Case {
    const char* pattern;
    const char* allowed;
    const char* refused;
  } cases[] = {
      {"A-Z@_.0-9", "AMZ@_.059", " -+a~"},
      {"", " -+aZ\xC3\xA9", ""},
      {"^ ", "aZ-+", " "},
      {"a-z^x", "aby", "xA"},
      {"\\-\\^\\\\", "-^\\", "a"},
  };
  for (const Case& c : cases) {
    const CharSet set = CharSet::parse(c.pattern);
    for (const char* p = c.allowed; *p; ++p) {
      // Bytes from 0x80 up are parts of a UTF-8 sequence, not characters. The accented letter is
      // checked as one code point after the loop.
      if (static_cast<unsigned char>(*p) >= 0x80) continue;
      EXPECT_TRUE(set.allows(static_cast<char32_t>(*p))) << c.pattern << " " << *p;
    }
    for (const char* p = c.refused; *p; ++p)
      EXPECT_FALSE(set.allows(static_cast<char32_t>(*p))) << c.pattern << " " << *p;
  }
  EXPECT_TRUE(CharSet::parse("").allows(U'\u00E9'));
}

class InputTest : public ::testing::Test {
 protected:
  InputTest() {
    email = stage.emplace_child<TextInput>("email_field");
    email->set_box_size(300, 40);
    email->set_restrict("A-Z@_.0-9");
    password = stage.emplace_child<TextInput>("password_field");
    password->set_box_size(300, 40);
    password->set_position(0, 100);
    password->set_password(true);
    // Lies below both fields, from y 400 to 600, so that a press at (10, 500) lands on a node that
    // is not a text field.
    auto* bg = stage.emplace_child<Shape>("bg");
    bg->fill_rect(0, 0, 480, 200, 0);
    bg->set_y(400);
    for (TextInput* f : {email, password}) {
      f->focus_in.add({this, f}, [this](TextInput& t) { log.push_back("in:" + t.name()); });
      f->focus_out.add({this, f}, [this](TextInput& t) { log.push_back("out:" + t.name()); });
      f->changed.add({this, f}, [this](TextInput& t) { log.push_back("changed:" + t.text()); });
    }
    // Called with null when the focus goes away without a new owner, hence the test before the
    // name is read.
    stage.focus_changed.add({this, nullptr}, [this](TextInput* t) {
      log.push_back("focus:" + (t ? t->name() : std::string("none")));
    });
  }
  void tap(double x, double y) {
    stage.press(x, y);
    stage.release(x, y);
  }

  Stage stage;
  TextInput* email;
  TextInput* password;
  std::vector<std::string> log;
};

TEST_F(InputTest, TapFocusesMovesAndBlurs) {
  tap(10, 10);
  EXPECT_EQ(stage.focus(), email);
  tap(10, 110);
  EXPECT_EQ(stage.focus(), password);
  tap(10, 500);  // on the background
  EXPECT_EQ(stage.focus(), nullptr);
  // Moving the focus reports the old field's out, the new field's in, then one focus signal for
  // the stage. No "focus:none" appears in between.
  EXPECT_EQ(log, (std::vector<std::string>{"in:email_field", "focus:email_field", "out:email_field",
                                           "in:password_field", "focus:password_field",
                                           "out:password_field", "focus:none"}));
  tap(10, 10);
  log.clear();
  tap(10, 10);  // pressing the focused field again changes nothing
  EXPECT_TRUE(log.empty());
}

// Only a tap focuses a field: a drag that starts on one (a scroll) leaves it as it was,
// and a press elsewhere still blurs. The email field spans y 0..40, the password 100..140.
TEST_F(InputTest, ATapFocusesAFieldAndADragStartingOnItDoesNot) {
  struct Step {
    double x, y;
  };
  // The rows fix the limit by vertical travel: from y 20 to 25 is a tap, to 26 a drag, while 190
  // px sideways still taps. Travel is not forgotten, so going 15 px down and back stays a drag.
  // The release point counts too: 5 to 35 without a move is a drag. A null field means no focus.
  struct Case {
    const char* what;
    TextInput* focused_before;
    Step press;
    std::vector<Step> moves;
    Step release;
    TextInput* focused_after;
    std::vector<std::string> log;
  } cases[] = {
      {"still", nullptr, {10, 20}, {}, {10, 20}, email, {"in:email_field", "focus:email_field"}},
      {"5 px is still a tap",
       nullptr,
       {10, 20},
       {{10, 25}},
       {10, 25},
       email,
       {"in:email_field", "focus:email_field"}},
      {"sideways does not count",
       nullptr,
       {10, 20},
       {{200, 20}},
       {200, 20},
       email,
       {"in:email_field", "focus:email_field"}},
      {"6 px is a drag", nullptr, {10, 20}, {{10, 26}}, {10, 26}, nullptr, {}},
      {"a drag back to the start", nullptr, {10, 20}, {{10, 35}, {10, 20}}, {10, 20}, nullptr, {}},
      {"a release far off without moves", nullptr, {10, 5}, {}, {10, 35}, nullptr, {}},
      {"a drag onto the other field",
       nullptr,
       {10, 30},
       {{10, 70}, {10, 110}},
       {10, 110},
       nullptr,
       {}},
      {"the focused field keeps it through a drag",
       email,
       {10, 20},
       {{10, 120}},
       {10, 120},
       email,
       {}},
      {"a tap moves it in one step",
       email,
       {10, 120},
       {},
       {10, 120},
       password,
       {"out:email_field", "in:password_field", "focus:password_field"}},
      {"a drag on another field only blurs",
       email,
       {10, 120},
       {{10, 60}},
       {10, 60},
       nullptr,
       {"out:email_field", "focus:none"}},
      {"a press elsewhere blurs at once",
       email,
       {10, 500},
       {},
       {10, 500},
       nullptr,
       {"out:email_field", "focus:none"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one stage, so each sets its own starting focus. The log is cleared after
    // that, or the signals of the setup would be compared too.
    stage.set_focus(c.focused_before);
    log.clear();
    stage.press(c.press.x, c.press.y);
    for (const Step& m : c.moves) stage.move(m.x, m.y);
    stage.release(c.release.x, c.release.y);
    EXPECT_EQ(stage.focus(), c.focused_after);
    EXPECT_EQ(log, c.log);
  }
  // The blur comes with the press, before the finger lifts.
  stage.set_focus(email);
  stage.press(10, 500);
  EXPECT_EQ(stage.focus(), nullptr);
  stage.release(10, 500);
}

TEST_F(InputTest, TypingGoesThroughTheSetToTheFocusedField) {
  stage.key_text("X");  // nothing focused: dropped
  EXPECT_EQ(email->text(), "");
  tap(10, 10);
  // The set has no small letters, but their capitals are in it, so "crew" enters as "CREW". The
  // space, minus and plus have no allowed form and are dropped one by one, without refusing the
  // rest.
  stage.key_text("crew 01-+@x.io");
  EXPECT_EQ(email->text(), "CREW01@X.IO");  // small letters entered as capitals, others refused
  stage.key_backspace();
  stage.key_backspace();
  EXPECT_EQ(email->text(), "CREW01@X.");
  EXPECT_EQ(log.back(), "changed:CREW01@X.");
  log.clear();
  stage.key_text(" ");  // nothing enters: no change signal
  EXPECT_TRUE(log.empty());
}

TEST_F(InputTest, PasswordMasksEverythingItShowsAndKeepsTheText) {
  // Both texts compared here have eight letters, so a difference in length cannot make the
  // pictures differ.
  password->set_text("Password");
  EXPECT_EQ(password->text(), "Password");
  const Picture shown = render_stage(stage);
  // The mask draws the same dots whatever the letters: compare against another text.
  password->set_text("xxxxxxxx");
  const Picture other = render_stage(stage);
  EXPECT_EQ(shown.to_rgba(), other.to_rgba());
  password->set_password(false);
  // Shows that the field's text does reach the picture; without this, two pictures with no text at
  // all would have passed the comparison above.
  EXPECT_NE(render_stage(stage).to_rgba(), other.to_rgba());
}

TEST_F(InputTest, CaretEditsInTheMiddleAndEnterDependsOnLines) {
  tap(10, 10);
  stage.key_text("AC");
  // Puts the caret between A and C. The typed B goes in there and the caret moves past it, to 2.
  email->set_caret(1);
  stage.key_text("B");
  EXPECT_EQ(email->text(), "ABC");
  EXPECT_EQ(email->caret(), 2u);
  int entered = 0;
  email->entered.add({this, nullptr}, [&](TextInput&) { ++entered; });
  stage.key_enter();
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(email->text(), "ABC");

  // From here Enter adds a line break to the text, where the single-line field only sent its
  // signal and kept "ABC".
  email->set_multiline(true);
  email->set_caret(3);
  stage.key_enter();
  EXPECT_EQ(email->text(), "ABC\n");
  email->set_text("");
  EXPECT_FALSE(email->backspace());
}

TEST_F(InputTest, RemovingTheFocusedFieldBlursIt) {
  tap(10, 10);
  // The returned owner must be kept: it holds the field alive after it leaves the stage, and the
  // last line still reads its text.
  auto owned = stage.remove_child(email);
  EXPECT_EQ(stage.focus(), nullptr);
  EXPECT_EQ(log.back(), "focus:none");
  stage.key_text("A");
  EXPECT_EQ(email->text(), "");
}

}  // namespace
}  // namespace kestrum
