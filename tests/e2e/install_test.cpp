// The installed programs run from their prefix alone: the artwork comes from
// <prefix>/share/kestrum, and the server serves the demo.
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "child_process.h"
#include "demo_server.h"
#include "driver_client.h"
#include "temp_dir.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;
using test_support::run_to_end;
using test_support::TempDir;

// The pixel at (x, y) of a PNG as 0xRRGGBB.
uint32_t pixel_at(const std::string& png, int x, int y) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  // No masked pixel can equal this, so an unreadable file fails a comparison instead of passing
  // for a colour.
  uint32_t rgb = 0xFFFFFFFF;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    // The stride is in bytes and may exceed the row's width, so the row is found in bytes before
    // it is read as 32-bit pixels. The caller keeps x and y inside the image.
    const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    // The top byte is alpha or unused: opaque red 0xFFFF0000 becomes 0xFF0000.
    rgb = reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
  }
  cairo_surface_destroy(s);
  return rgb;
}

// Each test installs the build afresh into its own temporary folder, so one may overwrite
// installed files without touching another's. Logs land beside the prefix, not in it.
class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_ = dir_.path() / "prefix";
    // A failed install ends the test here; its body is not run.
    ASSERT_EQ(
        run_to_end({KESTRUM_CMAKE, "--install", KESTRUM_BUILD_DIR, "--prefix", prefix_.string()},
                   (dir_.path() / "install.log").string()),
        0);
  }

  TempDir dir_;
  fs::path prefix_;
};

TEST_F(InstallTest, EverythingAPackageNeedsIsInThePrefix) {
  for (const char* file :
       {"bin/kestrum", "bin/kestrum-server", "share/kestrum/assets/login/intro_background.svg",
        "share/applications/io.kestrum.Kestrum.desktop",
        "share/metainfo/io.kestrum.Kestrum.metainfo.xml",
        "share/icons/hicolor/scalable/apps/io.kestrum.Kestrum.svg",
        "share/icons/hicolor/48x48/apps/io.kestrum.Kestrum.png", "share/man/man1/kestrum.1",
        "share/man/man1/kestrum-server.1", "lib/systemd/system/kestrum-server.service"})
    EXPECT_TRUE(fs::exists(prefix_ / file)) << file;
  // The validators are optional: a machine without one skips that check and the test rests on the
  // others.
  if (fs::exists("/usr/bin/desktop-file-validate")) {
    EXPECT_EQ(run_to_end({"/usr/bin/desktop-file-validate",
                          (prefix_ / "share/applications/io.kestrum.Kestrum.desktop").string()},
                         (dir_.path() / "validate.log").string()),
              0);
  }
  if (fs::exists("/usr/bin/appstreamcli")) {
    EXPECT_EQ(run_to_end({"/usr/bin/appstreamcli", "validate", "--no-net",
                          (prefix_ / "share/metainfo/io.kestrum.Kestrum.metainfo.xml").string()},
                         (dir_.path() / "appstream.log").string()),
              0);
  }
}

TEST_F(InstallTest, TheInstalledProgramsDrawTheirOwnArtworkAndServeTheDemo) {
  // The prefix's artwork, not the build tree's: its intro background made plain red.
  {
    // The inner block closes the stream, so the picture is written out before the app starts.
    std::ofstream art(prefix_ / "share/kestrum/assets/login/intro_background.svg");
    art << R"(<svg xmlns="http://www.w3.org/2000/svg" width="480" height="800">)"
           R"(<rect width="480" height="800" fill="#FF0000"/></svg>)";
  }
  e2e::DemoServer server((prefix_ / "bin/kestrum-server").string(), (dir_.path() / "srv").string(),
                         (dir_.path() / "server.log").string());
  // The address and the accounts are read from the server's output during the start, so nothing
  // below works without it.
  ASSERT_TRUE(server.start()) << server.error();
  EXPECT_FALSE(server.accounts().empty());

  e2e::DriverClient app;
  ASSERT_TRUE(
      app.start((prefix_ / "bin/kestrum").string(),
                {"--base-url", server.base_url(), "--data-dir", (dir_.path() / "app").string()},
                (dir_.path() / "app.log").string()))
      << app.error();
  // The limit is virtual time: up to 100 steps of 100 ms, with network answers let in before each.
  ASSERT_EQ(app.wait_for_screen(2, 10000), 2) << "the installed app never reached the login screen";
  // Past the intro's fade-in.
  ASSERT_TRUE(app.ok({{"cmd", "advance"}, {"ms", 3000}})) << app.error();
  const std::string shot = (dir_.path() / "login.png").string();
  ASSERT_TRUE(app.ok({{"cmd", "screenshot"}, {"path", shot}})) << app.error();
  // Red shows that the app drew the file written above; an unreadable screenshot would give
  // 0xFFFFFFFF.
  EXPECT_EQ(pixel_at(shot, 20, 20), 0xFF0000u);
  app.quit();
}

}  // namespace
}  // namespace kestrum
