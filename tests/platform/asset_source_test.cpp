/*
 * Checks how asset files are found by relative name in an ordered list of folders, with real files
 * in a temporary folder, and which folders a program gets from its own path.
 */
#include "platform/asset_source.h"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_dir.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "<svg/>";
}

// Folders are searched in order, file by file; names that reach outside them find nothing.
TEST(AssetSource, FirstFolderWithTheFileWinsAndNamesStayInside) {
  test_support::TempDir tmp;
  const fs::path installed = tmp.path() / "installed", built = tmp.path() / "built";
  write(installed / "login" / "a.svg");
  write(built / "login" / "a.svg");
  write(built / "login" / "b.svg");
  // This file exists, so finding nothing for it below is due to the name leading outside the
  // folders, not to a missing file.
  write(tmp.path() / "secret.svg");
  const AssetSource assets({installed, built});

  EXPECT_EQ(assets.find("login/a.svg"), installed / "login" / "a.svg");
  EXPECT_EQ(assets.find("login/b.svg"), built / "login" / "b.svg");
  for (const char* name :
       {"login/none.svg", "", "login", "../secret.svg", "login/../../secret.svg"})
    EXPECT_EQ(assets.find(name), std::nullopt) << name;
  EXPECT_EQ(assets.find((tmp.path() / "secret.svg").string()), std::nullopt);
}

TEST(AssetSource, AProgramLooksBesideItselfFirstThenInTheBuildTree) {
  const AssetSource assets = AssetSource::for_program("/opt/kestrum/bin/kestrum");
  ASSERT_EQ(assets.folders().size(), 2u);
  // The program's name and bin are dropped from the path and share/kestrum/assets is added to what
  // is left, /opt/kestrum.
  EXPECT_EQ(assets.folders()[0], fs::path("/opt/kestrum/share/kestrum/assets"));
  EXPECT_EQ(assets.folders()[1], AssetSource::build_tree().folders()[0]);
  // The build tree has every file of the artwork.
  EXPECT_TRUE(AssetSource::build_tree().find("login/icon_back.svg").has_value());
}

}  // namespace
}  // namespace kestrum
