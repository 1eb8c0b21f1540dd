#include "login_fixture.h"

namespace kestrum::test {
namespace {

class LoginFieldsTest : public LoginTest {
 protected:
  LoginFieldsTest() { open_form(); }
};

TEST_F(LoginFieldsTest, UntouchedFieldsSendTheirPlaceholders) {
  EXPECT_EQ(form().email_field().text(), "Email");
  EXPECT_EQ(form().password_field().text(), "Password");
  tap(form().login_button());
  ASSERT_EQ(access_requests().size(), 1u);
  EXPECT_EQ(http.last().url,
            std::string(kAccess) + "?onesignal=null&barName=Email&barPassword=Password");
}

TEST_F(LoginFieldsTest, SendsThePushIdOnceTheClientReportedIt) {
  shell.push_registration().callback("c0ffee-42", "reg-1");
  tap(form().login_button());
  EXPECT_EQ(http.last().url,
            std::string(kAccess) + "?onesignal=c0ffee-42&barName=Email&barPassword=Password");
}

struct TypingCase {
  const char* name;
  const char* typed;
  const char* held;
};

// A failing case prints its name.
void PrintTo(const TypingCase& c, std::ostream* os) {
  *os << c.name;
}

class LoginTypingTest : public LoginFieldsTest, public ::testing::WithParamInterface<TypingCase> {};

// Both fields take capitals, digits, "@", "_" and "."; lower case enters as its capital and
// everything else is refused.
TEST_P(LoginTypingTest, FieldsHoldOnlyTheirCharacterSet) {
  for (TextInput* field : {&form().email_field(), &form().password_field()}) {
    type_into(*field, GetParam().typed);
    EXPECT_EQ(field->text(), GetParam().held) << field->name();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoginTypingTest,
    ::testing::Values(
        TypingCase{"capitals_digits_and_signs", "ANNA.LEE@VENUE_9.COM", "ANNA.LEE@VENUE_9.COM"},
        TypingCase{"lower_case_enters_as_capitals", "anna.lee@venue.com", "ANNA.LEE@VENUE.COM"},
        TypingCase{"spaces_and_dashes_refused", "a b-c+d", "ABCD"},
        TypingCase{"symbols_refused", "#$%&*()!", ""},
        TypingCase{"accents_refused", "\xC3\xA9t\xC3\xA9", "T"}),
    [](const ::testing::TestParamInfo<TypingCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST_F(LoginFieldsTest, TheServerSeesWhatTheFieldsHold) {
  type_into(form().email_field(), "anna@venue.com");
  type_into(form().password_field(), "s3cret");
  tap(form().login_button());
  EXPECT_EQ(http.last().url,
            std::string(kAccess) + "?onesignal=null&barName=ANNA%40VENUE.COM&barPassword=S3CRET");
}

TEST_F(LoginFieldsTest, FocusEmptiesOnlyAPlaceholderAndLeavingRestoresIt) {
  TextInput& email = form().email_field();
  TextInput& password = form().password_field();

  tap(email);
  EXPECT_EQ(email.text(), "");
  stage.key_text("ANNA");
  blur();
  tap(email);
  EXPECT_EQ(email.text(), "ANNA");  // typed text is kept

  // Leaving an emptied field brings the placeholder back; the password one stays masked.
  tap(password);
  EXPECT_EQ(password.text(), "");
  EXPECT_EQ(email.text(), "ANNA");
  blur();
  EXPECT_EQ(password.text(), "Password");
  EXPECT_TRUE(password.password());
  EXPECT_FALSE(email.password());
}

TEST_F(LoginFieldsTest, ATouchAnywhereOnTheFrameFocusesTheField) {
  // The icon at the frame's left edge, well outside the line of text.
  const Rect row = form().email_field().parent()->stage_bounds();
  stage.press(row.x + 20, row.y + row.height / 2);
  stage.release(row.x + 20, row.y + row.height / 2);
  EXPECT_EQ(stage.focus(), &form().email_field());
  EXPECT_EQ(form().email_field().text(), "");
}

TEST_F(LoginFieldsTest, LeavingEitherFieldRestoresEveryEmptyOne) {
  TextInput& email = form().email_field();
  TextInput& password = form().password_field();
  tap(email);
  tap(password);  // email left empty: its placeholder is back
  EXPECT_EQ(email.text(), "Email");
  EXPECT_EQ(password.text(), "");
  stage.key_backspace();
  blur();
  EXPECT_EQ(password.text(), "Password");
}

// The desktop keys: Tab and Shift+Tab walk the two fields, Return sends what they hold.
TEST_F(LoginFieldsTest, TabMovesBetweenTheFieldsAndReturnSignsIn) {
  stage.key_tab();
  EXPECT_EQ(stage.focus(), &form().email_field());
  EXPECT_EQ(form().email_field().text(), "");  // entered by key as by touch
  type("anna@venue.com");
  stage.key_tab();
  EXPECT_EQ(stage.focus(), &form().password_field());
  type("s3cret");
  stage.key_tab(true);
  EXPECT_EQ(stage.focus(), &form().email_field());
  stage.key_tab(true);
  EXPECT_EQ(stage.focus(), &form().password_field());
  stage.key_return();
  ASSERT_EQ(access_requests().size(), 1u);
  EXPECT_EQ(http.last().url,
            std::string(kAccess) + "?onesignal=null&barName=ANNA%40VENUE.COM&barPassword=S3CRET");
  // While the request is out the button is detached: Return sends nothing more.
  stage.key_return();
  EXPECT_EQ(access_requests().size(), 1u);
}

TEST_F(LoginTest, TabFindsNoFieldBeforeTheFormSlidesIn) {
  stage.key_tab();
  EXPECT_EQ(stage.focus(), nullptr);
  stage.key_return();
  EXPECT_TRUE(access_requests().empty());
}

}  // namespace
}  // namespace kestrum::test
