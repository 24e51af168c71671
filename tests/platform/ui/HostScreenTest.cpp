// The host's script driver on the demo screen: dump, tap, drag, expect and screenshot run
// against the real view tree, window and compositor.
#include <gtest/gtest.h>
#include <cstdlib>
#include <sstream>

#include "support/TestSupport.h"
#include "platform/host/DemoScreen.h"
#include "platform/host/Host.h"
#include "platform/ui/Window.h"

namespace {
class HostScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostConfig config;
        config.headless = true;
        config.home = home.path();
        config.bundle = home.file("no-bundle");
        std::string error;
        session = launch(config, [] { return makeDemoDelegate(); }, &error);
        ASSERT_TRUE(session) << error;
    }
    void TearDown() override { session.reset(); }
    std::string run(const std::string& line) {
        std::string out;
        EXPECT_TRUE(session->run(line, &out)) << line << ": " << out;
        return out;
    }
    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
};
}  // namespace

TEST_F(HostScreenTest, DumpShowsTheVisibleTreeInWindowPoints) {
    std::string dump = run("dump");
    EXPECT_NE(dump.find("Window (0.0, 0.0, 375.0, 667.0)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Label (10.0, 36.0, 355.0, 34.0) #11 \"Hello, Tallyrig\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("ImageView (137.5, 84.0, 100.0, 100.0) #15 img=demo-disc"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Button (107.5, 200.0, 160.0, 44.0) #12 \"Tap me\""), std::string::npos) << dump;
}

TEST_F(HostScreenTest, TapsReachTheButtonAndDragsTheKnob) {
    run("expect \"Hello, Tallyrig\"");
    run("tap-view \"Tap me\"");
    run("expect \"Button tapped\"");
    run("tap 187 222");
    run("expect \"Button tapped 2 times\"");
    // The track starts at x 20; the knob follows the finger.
    run("drag 40 438 200 438 0.3");
    std::string dump = run("dump");
    EXPECT_NE(dump.find("\"Knob at 162\""), std::string::npos) << dump;
    std::string out;
    EXPECT_FALSE(session->run("tap-view \"Nothing here\"", &out));
}

// Titles padded with blanks for their button images ("  Settings ") are found by their words.
TEST_F(HostScreenTest, TextMatchesIgnoreSurroundingBlanks) {
    run("expect \"  Hello, Tallyrig \"");
    run("tap-view \" Tap me  \"");
    run("expect \"Button tapped\"");
    std::string out;
    EXPECT_FALSE(session->run("expect \"Hello,Tallyrig\"", &out));
}

TEST_F(HostScreenTest, ScreenshotShowsTheComposedScreen) {
    std::string file = home.file("shot.png");
    if (const char* keep = std::getenv("UI_SCREENSHOT")) file = keep;
    run("screenshot " + file);
    ImagePtr img = Image::fromFile(file);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixelWidth(), 750);
    EXPECT_EQ(img->pixelHeight(), 1334);
    // The rotated orange box and the flipped green one.
    Image::Pixel rotated = img->pixel(2 * 100, 2 * 320);
    EXPECT_GT(rotated.r, 180);
    EXPECT_LT(rotated.b, 120);
    Image::Pixel flipped = img->pixel(2 * 280, 2 * 320);
    EXPECT_GT(flipped.g, 120);
    EXPECT_LT(flipped.r, 120);
}
