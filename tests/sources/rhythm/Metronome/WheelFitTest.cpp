// The tempo wheel's dial on every device class, with and without a banner, in the launched
// program: every tempo number whole inside the panel and off the other controls; the phones the
// dial already fitted keep its design size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/NinePatchImageView.h"
#include "platform/services/Advertising.h"
#include "rhythm/Metronome/MetronomeView.h"
#include "rhythm/Metronome/MetronomeVolumeControl.h"
#include "rhythm/Metronome/MetronomeWheelView.h"
#include "rhythm/Metronome/TapView.h"
#include "support/TestNames.h"
#include "support/ToolOnDevice.h"

namespace {

using testsupport::ToolOnDevice;

// One device class, with or without a banner; designSize is true only for the three classes named
// in wheelCases when they have no banner, and those cases must keep the dial at exactly its design
// factor.
struct WheelCase {
    std::string name;
    const char* device;
    bool banner;
    bool designSize;  // the dial keeps the size the class was drawn for
};

// GoogleTest prints parameters with this function, so a failing case shows its name instead of the
// struct's raw bytes.
void PrintTo(const WheelCase& c, std::ostream* os) { *os << c.name; }

class WheelFit : public ::testing::TestWithParam<WheelCase> {
protected:
    ToolOnDevice program;
};

TEST_P(WheelFit, EveryNumberWholeInsideThePanelAndOffTheControls) {
    const WheelCase& c = GetParam();
    // With a banner, the test waits one second past the advertising retry delay and then requires
    // the banner to have loaded, so the layout being measured is the one with the banner in place.
    ASSERT_TRUE(program.open(kToolMetronome, c.device, "", c.banner));
    if (c.banner) {
        program.wait(1.0 + Advertising::retryDelay());
        ASSERT_TRUE(gBannerAdLoaded);
    }
    auto* m = program.as<MetronomeView>();
    ASSERT_NE(m, nullptr);
    MetronomeWheelView* wheel = m->wheelView();
    ASSERT_NE(wheel, nullptr);
    // Every class may shrink the dial, but never below 80% of its design factor; the design
    // classes may not shrink it at all.
    if (c.designSize) EXPECT_FLOAT_EQ(wheel->sizeFactor(), MetronomeWheelView::designSizeFactor());
    EXPECT_GE(wheel->sizeFactor(), 0.8f * MetronomeWheelView::designSizeFactor());

    auto* panel = dynamic_cast<NinePatchImageView*>(m->frameView());
    ASSERT_NE(panel, nullptr);
    const NinePatchSizes fc = panel->contentSizes();
    // The content area is the panel's bounds minus the nine-patch insets. For example, a
    // 300-point-wide panel with insets of 10 on the left and 12 on the right gives a content area
    // 278 wide starting at x = 10. It is converted with a null target, the same space the numeral
    // frames are converted to below.
    const Rect content = panel->convertRect(Rect(fc[kNinePatchLeft], fc[kNinePatchTop],
                                                 panel->bounds().width() - fc[kNinePatchLeft] - fc[kNinePatchRight],
                                                 panel->bounds().height() - fc[kNinePatchTop] - fc[kNinePatchBottom]),
                                            nullptr);
    EXPECT_TRUE(program.screen().contains(content));
    const struct {
        const char* name;
        View* view;
    } controls[] = {{"TAP", m->tapView()},
                    {"start", m->startStopButton()},
                    {"subdivision", m->subdivisionButton()},
                    {"volume", m->volumeControl()},
                    {"display", m->mainLedScreen()}};
    const std::vector<Rect> numbers = wheel->numeralFrames();
    // The count is fixed at 39, so a change in the number of labels on the wheel fails here before
    // any frame is checked.
    ASSERT_EQ(numbers.size(), 39u);
    for (size_t i = 0; i < numbers.size(); ++i) {
        // Each frame is shrunk by 0.01 on every side, so a numeral lying exactly on the content
        // edge, or off by rounding, still counts as inside.
        const Rect n = wheel->convertRect(numbers[i], nullptr).insetBy(0.01, 0.01);
        EXPECT_TRUE(content.contains(n)) << "number " << i << " at " << n.minX() << ".." << n.maxX() << ", " << n.minY() << ".."
                                         << n.maxY() << " outside " << content.minX() << ".." << content.maxX();
        for (const auto& control : controls) {
            ASSERT_NE(control.view, nullptr);
            // Each numeral is checked against every control's frame in window space; one overlap
            // fails that numeral and names the control.
            EXPECT_FALSE(ToolOnDevice::inWindow(control.view).intersects(n)) << "number " << i << " under " << control.name;
        }
    }
}

// Each device class appears twice, first without a banner and then with one, and the banner case
// gets a "_banner" suffix. For example, "ipad" expects design size, but "ipad_banner" does not.
std::vector<WheelCase> wheelCases() {
    std::vector<WheelCase> cases;
    for (bool banner : {false, true})
        for (const char* device : testsupport::kDeviceClasses) {
            const std::string d = device;
            // The 3.5-inch and 4.7-inch phones and the tablet always had room for the dial.
            const bool design = d == "iphone" || d == "iphone6" || d == "ipad";
            cases.push_back({d + (banner ? "_banner" : ""), device, banner, design && !banner});
        }
    return cases;
}

// Each instance takes its test name from WheelCase::name.
INSTANTIATE_TEST_SUITE_P(Classes, WheelFit, ::testing::ValuesIn(wheelCases()), testsupport::nameFrom(&WheelCase::name));

}  // namespace
