// Where the screen density comes from: the display the window is on, a figure given by hand
// (--screen-dpi, the simulator panel), or none (the device table, decided by the application).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <limits>

#include "platform/devices/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/host/HostOptions.h"
#include "platform/host/ScreenDensityProbe.h"

namespace {

// Resets the shared Device before and after each test, so densities set in one test do not leak
// into the next. It also counts density-change notifications and records the last value posted.
class ScreenDensity : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Device::current().reset();
        // mBag holds the observer, so it lives as long as the fixture does.
        mBag.observe(kDeviceScreenDensityDidChangeNotification, [this](const Notification& n) {
            ++posts;
            last = n.object.doubleValue();
        });
    }
    void TearDown() override { Device::current().reset(); }
    int posts = 0;
    double last = -1;
    ObserverBag mBag;
};

// The Device starts with no density (0, source Table). A display density is divided by the zoom,
// giving 92.6 / 1.5. An override replaces the display figure but is divided by the same zoom:
// 141.7 / 1.5 ≈ 94.4667.
TEST_F(ScreenDensity, HandBeatsDisplayAndZoomDividesBoth) {
    Device& d = Device::current();
    EXPECT_EQ(d.screenDensity(), 0);
    EXPECT_EQ(d.screenDensitySource(), ScreenDensitySource::Table);

    d.setDisplayDensity(92.6);
    d.setDensityZoom(1.5);
    EXPECT_EQ(d.screenDensitySource(), ScreenDensitySource::Display);
    EXPECT_DOUBLE_EQ(d.screenDensity(), 92.6 / 1.5);  // 61.73, kept unrounded

    d.setDensityOverride(141.7);
    EXPECT_EQ(d.screenDensitySource(), ScreenDensitySource::Override);
    EXPECT_NEAR(d.screenDensity(), 94.4667, 1e-4);
    // Three posts: the display value, the zoom and the override each changed the effective
    // density.
    EXPECT_EQ(posts, 3);
    EXPECT_DOUBLE_EQ(last, 141.7 / 1.5);

    // Same value again: no news.
    d.setDensityOverride(141.7);
    EXPECT_EQ(posts, 3);
    // Setting the override to 0 clears it, falls back to the display figure, and posts again.
    d.setDensityOverride(0);
    EXPECT_EQ(d.screenDensitySource(), ScreenDensitySource::Display);
    EXPECT_EQ(posts, 4);
}

TEST_F(ScreenDensity, ValuesThatAreNotFiniteAndPositiveMeanNone) {
    Device& d = Device::current();
    // Zero, negative, NaN and infinite values are all refused, both as display density and as
    // override. The source stays Table, the density stays 0, and nothing is posted.
    for (double bad : {0.0, -96.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        d.setDisplayDensity(bad);
        d.setDensityOverride(bad);
        EXPECT_EQ(d.screenDensitySource(), ScreenDensitySource::Table) << bad;
        EXPECT_EQ(d.screenDensity(), 0) << bad;
    }
    // A bad zoom counts as 1.
    d.setDisplayDensity(100);
    // A NaN zoom is treated as 1, so the density stays 100, and the single post comes from setting
    // 100.
    d.setDensityZoom(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(d.screenDensity(), 100);
    EXPECT_EQ(posts, 1);
}

TEST_F(ScreenDensity, TheProbeReadsTheWindowsScreenAlongItsVerticalAxis) {
    QWindow window;
    window.resize(375, 667);
    QScreen* screen = window.screen();
    ASSERT_NE(screen, nullptr);
    const double dpi = screen->physicalDotsPerInchY();
    ASSERT_TRUE(std::isfinite(dpi) && dpi > 0);
    // The tests run on the offscreen platform, which reports this figure.
    EXPECT_NEAR(dpi, 100, 1e-9);  // the offscreen platform's

    Device::current().setDensityZoom(2);
    {
        // While it lives, the probe takes the density from the window's screen: 100 / zoom 2 = 50.
        ScreenDensityProbe probe(&window);
        EXPECT_EQ(Device::current().screenDensitySource(), ScreenDensitySource::Display);
        EXPECT_DOUBLE_EQ(Device::current().screenDensity(), dpi / 2);  // 50
        // By hand over the display.
        Device::current().setDensityOverride(300);
        // An override of 300 divided by zoom 2 gives 150.
        EXPECT_DOUBLE_EQ(Device::current().screenDensity(), 150);
    }
}

TEST_F(ScreenDensity, ScreenDpiOptionIsKeptForTheHost) {
    // 20 and 1000 are accepted as bounds, and giving no option leaves 0, meaning no figure by
    // hand.
    ParsedOptions p = parseHostOptions({"--screen-dpi", "141.7", "--zoom", "1.5"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_DOUBLE_EQ(p.config.screenDpi, 141.7);
    EXPECT_EQ(parseHostOptions({"--screen-dpi=20"}).config.screenDpi, 20);
    EXPECT_EQ(parseHostOptions({"--screen-dpi=1000"}).config.screenDpi, 1000);
    EXPECT_EQ(parseHostOptions({}).config.screenDpi, 0);
}

}  // namespace
