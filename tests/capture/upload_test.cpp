/*
 * Follows a framed photo from the tap on crop_send, through the HTTP request, to the state the
 * answer leaves the page in. A photo must be placed before send(), which returns the request's
 * index; the test then uses that index to read the url and body and to complete or fail the
 * request at a moment it chooses. Names are compared after percent_decoded() undoes the query
 * encoding, and bodies are decoded and compared as pixels with a render of the stage.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "camera_fixture.h"
#include "capture/upload_name.h"
#include "platform/display/renderer.h"
#include "platform/image/image_decoder.h"

namespace kestrum::testing {
namespace {

using namespace camera_look;

// time_part is year, month, weekday, hours, minutes and seconds joined without padding. The month
// counts from 0 and the weekday stands where a day of the month might be expected: Friday 15 March
// 2024 09:05:07 gives 2024, 2, 5, 9, 5, 7, hence IMG202425957.
struct NameCase {
  LocalTime now;
  std::string time_part;
};

TEST(UploadName, TimeIsWrittenAsTheRecordsExpectIt) {
  const NameCase cases[] = {
      // Friday 15 March 2024 09:05:07
      {{.year = 2024, .month = 2, .day = 15, .weekday = 5, .hours = 9, .minutes = 5, .seconds = 7},
       "IMG202425957"},
      // Sunday 10 November 2024 10:00:00
      {{.year = 2024,
        .month = 10,
        .day = 10,
        .weekday = 0,
        .hours = 10,
        .minutes = 0,
        .seconds = 0},
       "IMG20241001000"},
      // Saturday 31 December 1999 23:59:59
      {{.year = 1999,
        .month = 11,
        .day = 31,
        .weekday = 6,
        .hours = 23,
        .minutes = 59,
        .seconds = 59},
       "IMG1999116235959"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(upload_file_name("7", "Mall Roadshow", "12", "crew01", c.now),
              "7_Mall Roadshow_12_crew01_" + c.time_part + ".jpg");
  }
}

// Undoes the query encoding of one value.
std::string percent_decoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Two characters must follow the percent sign; a cut-off escape at the end, such as "%4", is
    // copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      out +=
          static_cast<char>(std::strtol(std::string(text.substr(i + 1, 2)).c_str(), nullptr, 16));
      // Skips the two digits; the loop's own step passes the percent sign.
      i += 2;
    } else if (text[i] == '+') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string query_value(const std::string& url, std::string_view key) {
  // The leading & keeps a key from matching the tail of a longer one, but it also means that the
  // first parameter, the one after the question mark, is not found. The value is returned still
  // encoded, and an unencoded & inside it would cut it short.
  const std::string marker = "&" + std::string(key) + "=";
  const size_t at = url.find(marker);
  if (at == std::string::npos) return "<none>";
  const size_t start = at + marker.size();
  const size_t end = url.find('&', start);
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

class UploadTest : public CameraTest {
 protected:
  // Taps crop_send and returns the upload request's index.
  size_t send() {
    // Checking for exactly one new request makes the last index belong to this tap, even when
    // earlier uploads are still unanswered.
    const size_t before = http.count();
    tap(cam_page().crop_send());
    EXPECT_EQ(http.count(), before + 1);
    return http.count() - 1;
  }
  // The average difference per channel between the body and the square of a 1x render.
  double body_versus_screen(const std::string& body) {
    DecodeResult decoded = decode_image(byte_span(body));
    EXPECT_TRUE(decoded.ok());
    // 255 is the largest possible average, so a body that can't be decoded also fails the callers'
    // limit of 4.0.
    if (!decoded.ok()) return 255;
    const Picture& got = decoded.image().picture;
    EXPECT_EQ(got.width(), kSquareSize);
    EXPECT_EQ(got.height(), kSquareSize);
    // Rendered at scale 1 whatever the window scale, and after the tap, so the photo has to stay
    // in place while it is being sent.
    const Picture screen = render_stage(stage, 1.0);
    double total = 0;
    for (int y = 0; y < kSquareSize; ++y) {
      for (int x = 0; x < kSquareSize; ++x) {
        const Rgba a = got.pixel(x, y);
        const Rgba b = screen.pixel(kSquareX + x, kSquareY + y);
        total += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
      }
    }
    // Averages over three channels and all pixels of the square: one channel off by 12 everywhere,
    // with the other two equal, gives 4.0 and just misses the limit. The slack is for JPEG loss.
    return total / (3.0 * kSquareSize * kSquareSize);
  }
};

TEST_F(UploadTest, CheckinUploadGoesToTheSetupAddressUnderItsName) {
  place_photo(true);
  const std::string server = component().serverURL();
  const LocalTime now = clock.local_time();
  const size_t i = send();
  const HttpRequest& r = http.request(i);
  const std::string name = upload_file_name("BL-1", title, "11", "MAYA.SANTOS@KESTRUM.DEMO", now);
  EXPECT_EQ(r.method, HttpMethod::kPost);
  ASSERT_TRUE(r.url.starts_with(server + "&barName="));
  // 9 is the length of "&barName=". Decoding everything after it must give exactly the name, so
  // barName has to be the last parameter.
  EXPECT_EQ(percent_decoded(r.url.substr(server.size() + 9)), name);
  EXPECT_NE(r.url.find("cd=11&"), std::string::npos);
  ASSERT_TRUE(r.header.has_value());
  EXPECT_EQ(r.header->name, "Content-type");
  EXPECT_EQ(r.header->value, "application/octet-stream");
  EXPECT_EQ(r.body, std::string(component().last_jpeg().begin(), component().last_jpeg().end()));
  EXPECT_LT(body_versus_screen(r.body), 4.0);

  CameraPage& p = cam_page();
  EXPECT_EQ(p.description().text(), kSendingText);
  EXPECT_TRUE(p.load_icon().shown());
  EXPECT_FALSE(p.crop_send().shown());
  EXPECT_FALSE(p.pinch_icon().shown());
  // With no recognizer attached, the framing can't be changed while the upload is under way.
  EXPECT_EQ(component().gesture(), nullptr);
}

TEST_F(UploadTest, ActivityModeSendsCrew123InTheAddressAndTheCrewIdsInTheName) {
  place_photo(false);
  const size_t i = send();
  const std::string& url = http.request(i).url;
  // The address carries 123 in this mode, while the name keeps the real id, 11.
  EXPECT_NE(url.find("?cd=123&"), std::string::npos);
  EXPECT_EQ(query_value(url, "user_id"), "photos");
  EXPECT_TRUE(percent_decoded(query_value(url, "barName")).starts_with("BL-1_Mall Roadshow_11_"));
}

TEST_F(UploadTest, OddCharactersReachTheServerUnchanged) {
  // Each of these would damage the name if sent raw: & would end the value, % would start an
  // escape, and the accented letter is two bytes that must both survive.
  title = "Caf\xC3\xA9 / A&B 50% =";
  shell.writedata("ann lee/&x", "username");
  place_photo(true);
  const size_t i = send();
  const std::string& url = http.request(i).url;
  const std::string name = percent_decoded(query_value(url, "barName"));
  EXPECT_TRUE(name.starts_with("BL-1_Caf\xC3\xA9 / A&B 50% =_11_ann lee/&x_IMG")) << name;
  EXPECT_EQ(url.find(' '), std::string::npos);
}

TEST_F(UploadTest, TheBodyIsTheScreensSquareAlsoDraggedOutAndAtWindowScaleTwo) {
  for (double window_scale : {1.0, 2.0}) {
    SCOPED_TRACE(window_scale);
    images.set_render_scale(window_scale);
    place_photo(true, jpeg(800, 600));
    // Half the square now shows what lies beneath the photo.
    gesture().inject(report({260, -150}, 1.3, 0.4, {240, 300}));
    // The body has to include the background where the photo was dragged away, and to keep the
    // size kSquareSize at window scale 2 as well.
    const size_t i = send();
    EXPECT_LT(body_versus_screen(http.request(i).body), 4.0);
    http.complete(i, "ok");
    tap(header().back_button());
    advance(600);
  }
}

TEST_F(UploadTest, SuccessShowsTheDoneStateAndCropSendIsDead) {
  place_photo(true);
  const size_t i = send();
  http.complete(i, "whatever the server says");
  CameraPage& p = cam_page();
  EXPECT_EQ(log.take_new(), std::vector<std::string>{"done"});
  EXPECT_EQ(p.description().text(), kSentText);
  EXPECT_FALSE(p.load_icon().shown());
  EXPECT_TRUE(p.complete().shown());
  EXPECT_FALSE(p.crop_send().shown());
  EXPECT_FALSE(p.take_picture().shown());
  EXPECT_EQ(component().gesture(), nullptr);
  // Forces the hidden button back into view, so the tap tests that the send itself is refused
  // after a success, not just that the button can't be reached.
  p.crop_send().set_visible(true);
  tap(p.crop_send());
  EXPECT_EQ(http.count(), i + 1);
}

TEST_F(UploadTest, AnErrorStatusIsAFailureAndASecondTapSendsANewNameWithTheSameBytes) {
  place_photo(true);
  const size_t first = send();
  http.complete(first, "refused", 500);
  CameraPage& p = cam_page();
  EXPECT_EQ(log.take_new(), std::vector<std::string>{"fail"});
  EXPECT_EQ(p.description().text(), kFailedText);
  EXPECT_FALSE(p.load_icon().shown());
  EXPECT_TRUE(p.crop_send().shown());
  EXPECT_FALSE(p.pinch_icon().shown());
  EXPECT_FALSE(p.complete().shown());
  // Failure gives the recognizer back, aimed at the same image, so the photo can be framed again
  // before another try.
  ASSERT_NE(component().gesture(), nullptr);
  EXPECT_EQ(component().gesture()->target(), &p.image());

  // The name's finest unit is the second, so a full second has to pass for the retry to get a
  // different one.
  advance(1000);
  const size_t second = send();
  EXPECT_NE(query_value(http.request(second).url, "barName"),
            query_value(http.request(first).url, "barName"));
  EXPECT_EQ(http.request(second).body, http.request(first).body);
  // No answer at all is treated like the 500 status above, and crop_send comes back after each
  // failure, as the third send shows.
  http.fail(second);
  EXPECT_EQ(log.take_new(), std::vector<std::string>{"fail"});
  http.fail(send());
  EXPECT_EQ(p.description().text(), kFailedText);
}

TEST_F(UploadTest, AnEarlierVisitsAnswerLeavesTheReopenedPageAlone) {
  for (bool success : {true, false}) {
    SCOPED_TRACE(success ? "success" : "failure");
    // Answered while the reopened page still waits for a source.
    place_photo(true);
    size_t old = send();
    tap(header().back_button());
    advance(600);
    open_camera(false);
    success ? http.complete(old, "ok") : http.fail(old);
    // The old answer is still logged, although it must not touch the page.
    EXPECT_EQ(log.take_new().back(), success ? "done" : "fail");
    // This reference is used again after the page has been left and reopened below, so it relies
    // on cam_page() being the same object across visits.
    CameraPage& p = cam_page();
    EXPECT_EQ(p.description().text(), kActivityText);
    EXPECT_FALSE(p.load_icon().shown());
    EXPECT_FALSE(p.complete().shown());
    EXPECT_FALSE(p.crop_send().shown());
    pick(jpeg(300, 300));
    EXPECT_EQ(p.description().text(), kAdjustText);

    // Answered after a new photo was placed: that photo can still be sent.
    old = send();
    tap(header().back_button());
    advance(600);
    open_camera(true);
    pick(jpeg(300, 300));
    success ? http.complete(old, "ok") : http.fail(old);
    EXPECT_EQ(p.description().text(), kAdjustText);
    EXPECT_TRUE(p.crop_send().shown());
    EXPECT_FALSE(p.complete().shown());
    // The new photo's own answer still moves the page to its sent state, so ignoring the old one
    // has not blocked later ones.
    const size_t fresh = send();
    http.complete(fresh, "ok");
    EXPECT_EQ(p.description().text(), kSentText);
    tap(header().back_button());
    advance(600);
  }
}

}  // namespace
}  // namespace kestrum::testing
