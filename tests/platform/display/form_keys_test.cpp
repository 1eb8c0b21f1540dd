#include <gtest/gtest.h>

#include <string>

#include "platform/display/display.h"

namespace kestrum {
namespace {

// Two forms, one on screen and one waiting off it to the right, and a field of no form.
class FormKeysTest : public ::testing::Test {
 protected:
  FormKeysTest() {
    form = stage.emplace_child<Form>("form");
    for (const char* name : {"first", "second", "third"}) {
      TextInput* field = form->emplace_child<TextInput>(name);
      field->set_position(0, 60.0 * static_cast<double>(fields.size()));
      fields.push_back(field);
    }
    send = form->emplace_child<Button>("send", "Send", 200, 44);
    send->set_position(0, 200);
    send->on_tap().add({this, nullptr}, [this](const PointerEvent&) { ++sent; });
    form->set_fields(fields);
    form->set_main_button(send);

    waiting = stage.emplace_child<Form>("waiting");
    waiting_field = waiting->emplace_child<TextInput>("waiting_field");
    waiting->set_fields({waiting_field});
    waiting->set_x(Stage::kWidth);

    loose = stage.emplace_child<TextInput>("loose");
    loose->set_position(0, 600);
  }

  std::string focused() const { return stage.focus() ? stage.focus()->name() : "none"; }

  Stage stage;
  Form* form;
  std::vector<TextInput*> fields;
  Button* send;
  int sent = 0;
  Form* waiting;
  TextInput* waiting_field;
  TextInput* loose;
};

TEST_F(FormKeysTest, TabWalksTheShownFieldsRoundBothWays) {
  fields[1]->set_visible(false);  // a hidden field is passed over
  std::string forward;
  for (int i = 0; i < 3; ++i) {
    stage.key_tab();
    forward += focused() + " ";
  }
  EXPECT_EQ(forward, "first third first ");
  stage.set_focus(nullptr);
  std::string backward;
  for (int i = 0; i < 3; ++i) {
    stage.key_tab(true);
    backward += focused() + " ";
  }
  EXPECT_EQ(backward, "third first third ");
}

TEST_F(FormKeysTest, TheFocusedFieldsFormWinsAndAFieldOfNoFormTabsNowhere) {
  stage.set_focus(waiting_field);  // off screen, but it holds the focus
  EXPECT_EQ(stage.shown_form(), waiting);
  stage.key_tab();
  EXPECT_EQ(focused(), "waiting_field");
  // A focused field of no form: Tab goes to the form on screen.
  stage.set_focus(loose);
  stage.key_tab();
  EXPECT_EQ(focused(), "first");
  // Once the on-screen form is hidden, and the other one slides in, Tab follows.
  form->set_visible(false);
  stage.set_focus(nullptr);
  EXPECT_EQ(stage.shown_form(), nullptr);
  waiting->set_x(0);
  stage.key_tab();
  EXPECT_EQ(focused(), "waiting_field");
}

TEST_F(FormKeysTest, ReturnPressesTheMainButtonAsATapWould) {
  stage.key_tab();
  int entered = 0;
  fields[0]->entered.add({this, nullptr}, [&](TextInput&) { ++entered; });
  stage.key_return();
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(entered, 0);
  EXPECT_EQ(stage.focus(), nullptr);  // as a press on the button takes the focus away
  EXPECT_FALSE(send->pressed());

  send->set_enabled(false);  // a disabled button does nothing, by key or by touch
  stage.key_return();
  EXPECT_EQ(sent, 1);
  send->set_enabled(true);

  fields[2]->set_multiline(true);  // a multi-line field takes Return as a line break
  stage.set_focus(fields[2]);
  stage.key_return();
  EXPECT_EQ(fields[2]->text(), "\n");
  EXPECT_EQ(sent, 1);

  // Without a shown form Return is the field's own Enter.
  form->set_visible(false);
  stage.set_focus(loose);
  int loose_entered = 0;
  loose->entered.add({this, nullptr}, [&](TextInput&) { ++loose_entered; });
  stage.key_return();
  EXPECT_EQ(loose_entered, 1);
  EXPECT_EQ(sent, 1);
}

TEST_F(FormKeysTest, FieldsAndButtonThatDieDropOut) {
  auto gone = form->remove_child(fields[0]);
  gone.reset();
  auto button = form->remove_child(send);
  button.reset();
  stage.key_tab();
  EXPECT_EQ(focused(), "second");
  int entered = 0;
  fields[1]->entered.add({this, nullptr}, [&](TextInput&) { ++entered; });
  stage.key_return();
  EXPECT_EQ(entered, 1);
}

// How much of the box's right half is drawn in the text colour.
int inked_right_half(const Picture& picture, const Rect& box) {
  int inked = 0;
  for (int y = static_cast<int>(box.y); y < static_cast<int>(box.bottom()); ++y)
    for (int x = static_cast<int>(box.x + box.width / 2); x < static_cast<int>(box.right()) - 4;
         ++x)
      if (picture.pixel(x, y).r > 128) ++inked;
  return inked;
}

TEST(ScrollingField, ALongLineScrollsToKeepTheCaretInView) {
  Stage stage;
  stage.set_background(0x000000);
  auto* field = stage.emplace_child<TextInput>("field", TextFormat{.size = 20, .color = 0xFFFFFF});
  field->set_box_size(160, 40);
  field->set_position(20, 20);
  stage.set_focus(field);

  stage.key_text("WW");
  const double short_caret = field->caret_x();
  EXPECT_GT(short_caret, 0);

  // Wide letters first, then dots: the box must end up showing the dots at the caret.
  stage.key_text(std::string(30, 'W') + std::string(30, '.'));
  const double caret = field->caret_x();
  EXPECT_GT(caret, field->box_width() / 2);
  EXPECT_LE(caret, field->box_width() - TextBox::kGutter);
  const Rect box = field->stage_bounds().intersected({20, 20, 160, 40});
  const int dotted = inked_right_half(render_stage(stage), box);

  // The caret back at the start shows the start: the wide letters fill the box.
  field->set_caret(0);
  EXPECT_LT(field->caret_x(), 10);
  const int lettered = inked_right_half(render_stage(stage), box);
  EXPECT_GT(lettered, 3 * dotted);

  // Backspacing the text short again brings it back to its place.
  field->set_caret(62);
  for (int i = 0; i < 60; ++i) stage.key_backspace();
  EXPECT_DOUBLE_EQ(field->caret_x(), short_caret);
}

TEST(ScrollingField, AnUnfocusedFieldShowsItsStart) {
  Stage stage;
  auto* field = stage.emplace_child<TextInput>("field");
  field->set_box_size(100, 40);
  stage.set_focus(field);
  stage.key_text(std::string(40, 'W'));
  EXPECT_LE(field->caret_x(), field->box_width());
  const double focused_caret = field->caret_x();
  stage.set_focus(nullptr);
  EXPECT_GT(field->caret_x(), focused_caret);  // unscrolled: the end lies beyond the box
  EXPECT_GT(field->caret_x(), field->box_width());
}

}  // namespace
}  // namespace kestrum
