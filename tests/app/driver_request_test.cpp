/*
 * Tests the driver's line format at both ends, with no session or child process. A request line
 * goes through parse_request_line, and its body is then read by DriverArgs, which keeps the first
 * problem it meets. An answer goes the other way through format_answer, which joins the request's
 * id to the result.
 */
#include <gtest/gtest.h>

#include "app/driver/driver_answer.h"
#include "app/driver/driver_request.h"

namespace kestrum {
namespace {

TEST(DriverRequest, ReadsIdCommandAndArguments) {
  const auto parsed = parse_request_line(R"({"id":7,"cmd":"advance","ms":250})");
  ASSERT_TRUE(parsed.request.has_value()) << parsed.error;
  EXPECT_EQ(parsed.request->id, 7);
  EXPECT_EQ(parsed.request->cmd, "advance");
  DriverArgs args(parsed.request->body);
  EXPECT_EQ(args.integer("ms"), 250);
  EXPECT_TRUE(args.ok());
}

TEST(DriverRequest, BadLinesGiveAnErrorAndKeepTheIdWhenReadable) {
  struct Case {
    const char* line;
    Json id;
    const char* error_part;
  };
  // The id is handed back in whatever JSON type it came, even a string or an array, so that the
  // sender can match the error to its line. The first line shows the limit: it contains an id, but
  // it breaks off before the object is complete, so nothing can be read from it and the id is
  // null.
  const Case cases[] = {
      {"{\"id\":1,\"cmd\":", nullptr, "malformed"},
      {"not json", nullptr, "malformed"},
      {"[1,2]", nullptr, "object"},
      {R"({"id":"a","ms":3})", "a", "missing \"cmd\""},
      {R"({"id":[1],"cmd":5})", Json::array({1}), "\"cmd\" must be a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto parsed = parse_request_line(c.line);
    EXPECT_FALSE(parsed.request.has_value());
    EXPECT_EQ(parsed.id, c.id);
    EXPECT_NE(parsed.error.find(c.error_part), std::string::npos) << parsed.error;
  }
}

TEST(DriverArgs, TypedReadsReportTheFirstProblem) {
  // Values at the edges of each type: 4.0 counts as a whole number but 1.5 does not, and 1e300 and
  // 18446744073709551615 are too large for a signed 64-bit integer. A null is treated as absent by
  // an optional read.
  const Json body = Json::parse(
      R"({"s":"x","n":1.5,"i":3,"f":4.0,"big":1e300,"huge":18446744073709551615,"o":{"a":1},"z":null})");
  struct Case {
    std::function<bool(DriverArgs&)> read;  // true when the read gave a value
    bool gives;
    const char* error_part;  // empty: no error
  };
  const Case cases[] = {
      {[](DriverArgs& a) { return a.text("s") == "x"; }, true, ""},
      {[](DriverArgs& a) { return a.number("n") == 1.5; }, true, ""},
      {[](DriverArgs& a) { return a.integer("i") == 3; }, true, ""},
      {[](DriverArgs& a) { return a.integer("f") == 4; }, true, ""},
      {[](DriverArgs& a) { return a.object("o") != nullptr; }, true, ""},
      {[](DriverArgs& a) { return a.text("gone", DriverArgs::Need::kOptional).has_value(); }, false,
       ""},
      {[](DriverArgs& a) { return a.text("z", DriverArgs::Need::kOptional).has_value(); }, false,
       ""},
      {[](DriverArgs& a) { return a.text("gone").has_value(); }, false,
       "missing argument \"gone\""},
      {[](DriverArgs& a) { return a.text("n").has_value(); }, false, "\"n\" must be a string"},
      {[](DriverArgs& a) { return a.number("s").has_value(); }, false, "\"s\" must be a number"},
      {[](DriverArgs& a) { return a.integer("n").has_value(); }, false, "whole number"},
      {[](DriverArgs& a) { return a.integer("big").has_value(); }, false, "whole number"},
      {[](DriverArgs& a) { return a.integer("huge").has_value(); }, false, "whole number"},
      {[](DriverArgs& a) { return a.object("s") != nullptr; }, false, "an object"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // Each case needs its own reader, because a failure stays with the reader and would spoil the
    // cases after it.
    DriverArgs args(body);
    EXPECT_EQ(cases[i].read(args), cases[i].gives);
    EXPECT_NE(args.error().find(cases[i].error_part), std::string::npos) << args.error();
    // The search above finds an empty error_part in any text, so for the cases without an error
    // this line is the real check.
    EXPECT_EQ(args.ok(), std::string_view(cases[i].error_part).empty());
  }
}

TEST(DriverArgs, AfterAFailureLaterReadsGiveNothing) {
  const Json body = Json::parse(R"({"a":"x","b":"y"})");
  DriverArgs args(body);
  // "b" is a valid string, yet it is not given after "a" has failed. A command can thus read all
  // its arguments in a row and check once, and the error still names the first cause.
  EXPECT_FALSE(args.number("a").has_value());
  EXPECT_FALSE(args.text("b").has_value());
  EXPECT_EQ(args.error(), "argument \"a\" must be a number");
}

TEST(DriverAnswer, LinesStartWithIdAndOk) {
  // Whole lines are compared, so the order of keys is part of the test: id, ok, then the fields as
  // given.
  EXPECT_EQ(format_answer(3, DriverAnswer::success({{"screen", 1}, {"scale_mode", "fill"}})),
            R"({"id":3,"ok":true,"screen":1,"scale_mode":"fill"})");
  EXPECT_EQ(format_answer("q", DriverAnswer::failure("not available")),
            R"({"id":"q","ok":false,"error":"not available"})");
  EXPECT_EQ(format_answer(nullptr, DriverAnswer::success()), R"({"id":null,"ok":true})");
}

TEST(DriverAnswer, InvalidUtf8InATextDoesNotBreakTheLine) {
  // The byte 0xff cannot occur in UTF-8, and nlohmann's dump throws on it by default. Only valid
  // JSON is asked for here, not a particular replacement.
  const std::string line = format_answer(1, DriverAnswer::success({{"text", "a\xff"}}));
  EXPECT_TRUE(Json::accept(line)) << line;
}

}  // namespace
}  // namespace kestrum
