// The strobe strip on every device class, in the launched program: its labels each whole and
// clear of their neighbours ("SOS" and "MORSE" too), and a speed chosen on it with the light on.
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/NumberFormat.h"
#include "rhythm/Flashlight/FlashlightView.h"
#include "rhythm/Flashlight/StrobeConfigurationPageView.h"
#include "support/TestNames.h"
#include "support/ToolOnDevice.h"

namespace {

using testsupport::ToolOnDevice;

class StrobeStrip : public ::testing::TestWithParam<const char*> {
protected:
    ToolOnDevice program;
};

TEST_P(StrobeStrip, LabelsStandApart) {
    ASSERT_TRUE(program.open(kToolFlashlight, GetParam()));
    auto* f = program.as<FlashlightView>();
    ASSERT_NE(f, nullptr);
    StrobeConfigurationPageView* page = f->stripPage();
    ASSERT_NE(page, nullptr);
    // A word space at least (about a third of the size) between two labels' text boxes, so
    // that no two read as one word.
    const double gap = 0.3 * StrobeConfigurationPageView::labelFont().pointSize();
    for (int i = 0; i < StrobeConfigurationPageView::kSlots; ++i) {
        const Rect a = page->labelFrame(i);
        EXPECT_GE(a.minY(), 0) << StrobeConfigurationPageView::labelOfSlot(i);
        if (i + 1 == StrobeConfigurationPageView::kSlots) break;
        const Rect b = page->labelFrame(i + 1);
        EXPECT_GE(b.minX() - a.maxX(), gap) << StrobeConfigurationPageView::labelOfSlot(i) << " and "
                                            << StrobeConfigurationPageView::labelOfSlot(i + 1);
    }
    // The last label of a page and the first of the next one.
    EXPECT_GE(page->bounds().width() + page->labelFrame(0).minX() - page->labelFrame(StrobeConfigurationPageView::kSlots - 1).maxX(),
              gap);
}

// With the light on, the strip dragged from "0" to "1" starts the one-second strobe, the light
// on through the change.
TEST_P(StrobeStrip, ASpeedChosenWithTheLightOnBlinks) {
    ASSERT_TRUE(program.open(kToolFlashlight, GetParam()));
    auto* f = program.as<FlashlightView>();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->torchOn());
    const Rect head = ToolOnDevice::inWindow(f->headView());
    const double slot = f->stripPage()->slotWidth(), x = program.screen().midX(), y = head.minY() + 10;
    auto n = [](double v) { return NumberFormat::decimal(v, 2); };  // the C locale's point
    ASSERT_TRUE(program.run("drag " + n(x) + " " + n(y) + " " + n(x - slot) + " " + n(y) + " 0.5"));
    program.wait(0.3);
    EXPECT_EQ(f->strobe(), 1);
    EXPECT_TRUE(f->torchOn());
    EXPECT_TRUE(f->strobeRunning());
    EXPECT_FALSE(f->isMorseDrawerOpen());
}

INSTANTIATE_TEST_SUITE_P(Classes, StrobeStrip, ::testing::ValuesIn(testsupport::kDeviceClasses),
                         [](const ::testing::TestParamInfo<const char*>& info) { return testsupport::testName(info.param); });

}  // namespace
