/*
 * Checks how the command line becomes options, and where the data folder goes. Most tests go
 * through the parse helper, which fixes the surroundings so that results do not depend on the
 * machine running them. A good line must give kRun with its values filled in; help and bad lines
 * give kExit with a message, and differ in exit code and output stream. The last test calls
 * default_data_dir directly, with its own pairs of folders.
 */
#include "app/app_options.h"

#include <gtest/gtest.h>

#include "build_config.h"

namespace kestrum {
namespace {

// Puts a program name in front, as a real command line has one, and passes no data folder setting
// and a fixed home. That is why the default folder below starts with /home/crew.
OptionsOutcome parse(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"kestrum"};
  argv.insert(argv.end(), args.begin(), args.end());
  return parse_options(argv, nullptr, "/home/crew");
}

TEST(AppOptions, DefaultsComeFromTheBuildAndTheUsersDataFolder) {
  const auto out = parse({});
  ASSERT_EQ(out.action, OptionsOutcome::Action::kRun);
  EXPECT_FALSE(out.options.driver);
  EXPECT_EQ(out.options.base_url, build::kBaseUrl);
  EXPECT_EQ(out.options.data_dir, "/home/crew/.local/share/kestrum");
  EXPECT_EQ(out.options.window_width, 480);
  EXPECT_EQ(out.options.window_height, 800);
  // Empty, not zero: without the option there is no fixed time at all, and the same goes for the
  // system description.
  EXPECT_FALSE(out.options.epoch_ms.has_value());
  EXPECT_FALSE(out.options.os_description.has_value());
  EXPECT_EQ(out.options.render_scale, 1);
}

TEST(AppOptions, EveryOptionIsRead) {
  const auto out =
      parse({"--driver", "--base-url", "http://127.0.0.1:9", "--data-dir", "/tmp/d", "--epoch-ms",
             "1700000000000", "--os-description", "iPhone OS 10.3 iPad6,11", "--window", "600x1000",
             "--render-scale", "2"});
  // Prints the parser's own message on failure. Being an ASSERT, it also ends the test before
  // options that were never filled in get compared.
  ASSERT_EQ(out.action, OptionsOutcome::Action::kRun) << out.message;
  EXPECT_TRUE(out.options.driver);
  EXPECT_EQ(out.options.base_url, "http://127.0.0.1:9");
  EXPECT_EQ(out.options.data_dir, "/tmp/d");
  EXPECT_EQ(out.options.epoch_ms, 1700000000000);
  EXPECT_EQ(out.options.os_description, "iPhone OS 10.3 iPad6,11");
  EXPECT_EQ(out.options.window_width, 600);
  EXPECT_EQ(out.options.window_height, 1000);
  EXPECT_EQ(out.options.render_scale, 2);
}

TEST(AppOptions, HelpPrintsUsageAndSucceeds) {
  const auto out = parse({"--help"});
  EXPECT_EQ(out.action, OptionsOutcome::Action::kExit);
  EXPECT_EQ(out.exit_code, 0);
  // Help was asked for, so its text belongs on standard output; the bad lines below must go to
  // standard error.
  EXPECT_FALSE(out.message_to_stderr);
  EXPECT_NE(out.message.find("--base-url"), std::string::npos);
}

TEST(AppOptions, BadCommandLinesPrintUsageAndExitTwo) {
  // Covers unknown and stray words, window sizes with a part missing, zero or one too many, text
  // where a number belongs, and an option without its value. Scales 0.5 and 8 are refused even
  // with --driver, while the last case has the valid scale 2 and fails only because --driver is
  // absent.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"stray"},
      {"--window", "480"},
      {"--window", "0x800"},
      {"--window", "x"},
      {"--window", "480x800x2"},
      {"--epoch-ms", "soon"},
      {"--base-url"},
      {"--driver", "--render-scale", "0.5"},
      {"--driver", "--render-scale", "8"},
      {"--driver", "--render-scale", "sharp"},
      {"--render-scale", "2"},
  };
  for (const auto& args : cases) {
    const auto out = parse(args);
    // Names the case in a failure report by its first one or two arguments, since all cases share
    // the same checks.
    SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
    EXPECT_EQ(out.action, OptionsOutcome::Action::kExit);
    EXPECT_EQ(out.exit_code, 2);
    EXPECT_TRUE(out.message_to_stderr);
    EXPECT_NE(out.message.find("Usage"), std::string::npos);
  }
}

TEST(AppOptions, DataFolderFollowsXdgRules) {
  struct Case {
    const char* data_home;
    const char* home;
    const char* expected;
  };
  // An absolute data folder wins and gets /kestrum added. A relative, empty or null one is passed
  // over, and the folder is built from home instead.
  const Case cases[] = {
      {"/xdg/data", "/home/a", "/xdg/data/kestrum"},
      {"relative/data", "/home/a", "/home/a/.local/share/kestrum"},
      {"", "/home/a", "/home/a/.local/share/kestrum"},
      {nullptr, "/home/a", "/home/a/.local/share/kestrum"},
  };
  for (const auto& c : cases) EXPECT_EQ(default_data_dir(c.data_home, c.home), c.expected);
}

}  // namespace
}  // namespace kestrum
