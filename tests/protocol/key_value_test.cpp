/*
 * Checks the format of name=value pairs joined by ampersands, from single bytes up to whole
 * answers. percent_encode and percent_decode treat one piece of text, encode_key_values and
 * decode_key_values a list of pairs, and KeyValueAnswer::parse a reply body that is then asked for
 * fields by name. Decoding input that breaks the format gives no value, so a result has to be
 * tested before use.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "protocol/key_value_answer.h"
#include "protocol/key_value_codec.h"
#include "protocol/percent_codec.h"

namespace kestrum::protocol {
namespace {

struct EncodeCase {
  std::string_view text;
  std::string_view encoded;
};

TEST(PercentEncode, KeepsUnreservedAndEncodesEveryOtherByte) {
  // Encoding goes byte by byte, so é becomes two escapes. The last text is given its length of 2
  // because a plain literal would end at its zero byte.
  const EncodeCase cases[] = {
      {"Abz09", "Abz09"},     {"-._~", "-._~"}, {"ann@x.com", "ann%40x.com"},
      {"a b", "a%20b"},       {"1+1", "1%2B1"}, {"a&b=c", "a%26b%3Dc"},
      {"\xC3\xA9", "%C3%A9"},  // é
      {"a/b", "a%2Fb"},       {"", ""},         {std::string_view("\x00\xFF", 2), "%00%FF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percent_encode(c.text), c.encoded) << c.text;
    EXPECT_EQ(percent_decode(c.encoded, PlusMeans::kPlus), std::string(c.text)) << c.encoded;
  }
}

// A plus reads as a space unless kPlus is passed. Decoded bytes need not be valid UTF-8, as %e9%C3
// shows. In %%41 the second percent sign stands where a hex digit must, so the whole text is
// refused.
TEST(PercentDecode, RejectsBadSequencesAndReadsPlusAsAsked) {
  EXPECT_EQ(percent_decode("a+b"), "a b");
  EXPECT_EQ(percent_decode("a+b", PlusMeans::kPlus), "a+b");
  EXPECT_EQ(percent_decode("%e9%C3"), "\xE9\xC3");
  for (std::string_view bad : {"%", "%4", "%G0", "a%2", "%%41"}) {
    EXPECT_EQ(percent_decode(bad), std::nullopt) << bad;
  }
}

struct AnswerCase {
  const char* name;
  std::string_view body;
  bool readable;
  // Absent is nullopt, and a field present without text is "".
  std::optional<std::string> filename;
  bool refused;
};

// A failing case prints its name.
void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.name;
}

class KeyValueAnswerTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(KeyValueAnswerTest, DecodesFieldsAndTheNoFlag) {
  const AnswerCase& c = GetParam();
  const auto answer = KeyValueAnswer::parse(c.body);
  ASSERT_EQ(answer.has_value(), c.readable);
  if (!answer) return;
  EXPECT_EQ(answer->get("filename"), c.filename);
  EXPECT_EQ(answer->refused(kFlagFilename), c.refused);
}

// Names are decoded like values, so file%6Eame is filename. A pair splits at its first equals
// sign, which leaves a=b as a value. Empty pieces between ampersands are skipped, but a piece
// without an equals sign makes the whole answer unreadable, even after a good filename=no.
INSTANTIATE_TEST_SUITE_P(
    Answers, KeyValueAnswerTest,
    testing::Values(AnswerCase{"refusal", "filename=no&kestrum=1.0.0", true, "no", true},
                    AnswerCase{"other_value", "filename=ok", true, "ok", false},
                    AnswerCase{"no_is_case_sensitive", "filename=No", true, "No", false},
                    AnswerCase{"absent_flag", "kestrum=1.0.0", true, std::nullopt, false},
                    AnswerCase{"empty_answer", "", true, std::nullopt, false},
                    AnswerCase{"stray_ampersands", "&filename=no&&", true, "no", true},
                    AnswerCase{"plus_is_space", "filename=a+b%2Bc", true, "a b+c", false},
                    AnswerCase{"encoded_name", "file%6Eame=no", true, "no", true},
                    AnswerCase{"value_keeps_later_equals", "filename=a=b", true, "a=b", false},
                    AnswerCase{"empty_value", "filename=", true, "", false},
                    AnswerCase{"piece_without_equals", "filename=no&oops", false, {}, false},
                    AnswerCase{"error_page", "<html>500</html>", false, {}, false},
                    AnswerCase{"bad_percent", "filename=%ZZ", false, {}, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(KeyValueAnswer, AbsentFieldEqualsNoTextAndFirstOfANameCounts) {
  const auto answer = KeyValueAnswer::parse("username=Ann%20Lee&role=2&role=3");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->get("username"), "Ann Lee");
  EXPECT_EQ(answer->get("role"), "2");
  // An absent field is not the same as an empty one, so even the comparison with "" is false.
  EXPECT_FALSE(answer->equals("kestrum", ""));
  EXPECT_FALSE(answer->has("kestrum"));
}

TEST(KeyValueCodec, EncodedPairsDecodeToTheSamePairs) {
  // The raw &, = and + would change the pairs if they were not encoded, and the third pair shows
  // that an empty name survives.
  const KeyValuePairs pairs = {{"name", "<b>Hi</b> & bye"}, {"a=b", "1+1=2"}, {"", "\xC3\xA9"}};
  EXPECT_EQ(decode_key_values(encode_key_values(pairs)), pairs);
}

}  // namespace
}  // namespace kestrum::protocol
