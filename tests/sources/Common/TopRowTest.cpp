// The top row of the faces with a readout beside their buttons (metronome, timers, plumb bob)
// on every device class, in the launched program: no button over the readout, the readout one
// button spacing clear of the first button, the buttons evenly spaced, and what the readout
// shows inside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/HoleScreenView.h"
#include "Common/TopRowLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "rhythm/Metronome/MetronomeView.h"
#include "support/TestNames.h"
#include "support/ToolOnDevice.h"
#include "tilt/PlumbBob/PlumbBobView.h"
#include "time/Timer/TimerView.h"

namespace {

using testsupport::ToolOnDevice;

TEST(TopRowReadout, KeepsItsWidthWhereItFitsElseEndsASpacingBeforeTheButtons) {
    EXPECT_DOUBLE_EQ(topRowReadoutWidth(8, 100, 200, 6), 100);   // room to spare
    EXPECT_DOUBLE_EQ(topRowReadoutWidth(8, 100, 114, 6), 100);   // exactly one spacing left
    EXPECT_DOUBLE_EQ(topRowReadoutWidth(16, 220, 230, 8), 206);  // the 5.5-inch timers
    EXPECT_DOUBLE_EQ(topRowReadoutWidth(8, 100, 10, 6), 0);      // no room at all
    EXPECT_DOUBLE_EQ(topRowReadoutWidth(8, 100, 100, -3), 92);   // a negative spacing counts as none
}

struct RowCase {
    std::string name;
    int tool;
    const char* device;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class TopRow : public ::testing::TestWithParam<RowCase> {
protected:
    ToolOnDevice program;
};

TEST_P(TopRow, TheReadoutStandsClearOfTheButtons) {
    const RowCase& c = GetParam();
    // The widest tempo, so the metronome's screen shows the most it ever shows; the plumb bob
    // in gradians, its widest unit, upright (Y at -100).
    ASSERT_TRUE(program.open(c.tool, c.device,
                             "<key>kSettingMetronomeBPM</key><integer>208</integer>"
                             "<key>kSettingPlumbBobUnit</key><integer>2</integer>"));
    View* readout = nullptr;
    std::vector<View*> buttons;  // left to right
    if (auto* m = program.as<MetronomeView>()) {
        readout = m->ledFrameView();
        buttons = {m->lockButton(), m->saveButton(), m->loadButton(), m->infoButton(), m->menuButton()};
    } else if (auto* t = program.as<TimerView>()) {
        readout = t->modeButton();
        buttons = {t->resetButton(), t->infoButton(), t->menuButton()};
    } else if (auto* p = program.as<PlumbBobView>()) {
        readout = p->ledFrameView();
        buttons = {p->calibrateButton(), p->lockButton(), p->infoButton(), p->menuButton()};
    }
    ASSERT_NE(readout, nullptr);
    const Rect r = ToolOnDevice::inWindow(readout);
    std::vector<Rect> b;
    for (View* v : buttons) {
        ASSERT_NE(v, nullptr);
        b.push_back(ToolOnDevice::inWindow(v));
    }
    const Rect screen = program.screen();
    EXPECT_LE(b.back().maxX(), screen.maxX() + 0.01);
    const double spacing = b[1].minX() - b[0].maxX();
    EXPECT_GE(spacing, 0);
    for (size_t i = 1; i < b.size(); ++i) EXPECT_NEAR(b[i].minX() - b[i - 1].maxX(), spacing, 0.5) << "button " << i;
    // The timers and the plumb bob keep the class's spacing; the metronome's five keys close up
    // where the screen is narrow.
    if (c.tool != kToolMetronome) EXPECT_NEAR(spacing, dimenInt("GENERAL_BUTTON_SPACE"), 0.01);
    EXPECT_GE(r.minX(), screen.minX());
    EXPECT_GT(r.width(), 0);
    EXPECT_LE(r.maxX() + spacing, b[0].minX() + 0.01)
        << "readout " << r.minX() << ".." << r.maxX() << ", first button at " << b[0].minX() << ", spacing " << spacing;

    // What the readout shows stays inside it.
    if (auto* m = program.as<MetronomeView>()) {
        const NinePatchSizes lc = m->ledFrameView()->getContentSizes();
        const Rect value = m->valueLabel()->frame(), unit = m->unitLabel()->frame();
        EXPECT_EQ(m->valueLabel()->text(), "208");
        EXPECT_GE(value.minX(), lc[kNinePatchLeft] - 0.01);
        EXPECT_LE(value.maxX(), unit.minX());
        EXPECT_LE(unit.maxX(), m->ledFrameView()->bounds().width() - lc[kNinePatchRight] + 0.01);
    } else if (auto* t = program.as<TimerView>()) {
        Label* title = t->modeButton()->titleLabel();
        ASSERT_NE(title, nullptr);
        EXPECT_LE(title->font().measure(title->text()).width, t->modeButton()->bounds().width());
    } else if (auto* p = program.as<PlumbBobView>()) {
        EXPECT_EQ(p->yText(), "-100.0grad");
        ASSERT_EQ(p->labels().size(), 6u);
        for (const auto& label : p->labels()) {
            const Rect f = label->frame(), inside = label->superview()->bounds();
            EXPECT_GE(f.minX(), inside.minX() - 0.01) << label->text();
            EXPECT_LE(f.maxX(), inside.maxX() + 0.01) << label->text();
        }
    }
}

std::vector<RowCase> rowCases() {
    std::vector<RowCase> cases;
    const struct {
        const char* name;
        int tool;
    } tools[] = {{"metronome", kToolMetronome}, {"timers", kToolTimers}, {"plumb_bob", kToolPlumbBob}};
    for (const auto& t : tools)
        for (const char* device : testsupport::kDeviceClasses) cases.push_back({std::string(t.name) + "_" + device, t.tool, device});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Faces, TopRow, ::testing::ValuesIn(rowCases()), testsupport::nameFrom(&RowCase::name));

}  // namespace
