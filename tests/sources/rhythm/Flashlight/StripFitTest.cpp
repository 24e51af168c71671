// The strobe strip's labels on every device class, in the launched program: each one whole and
// clear of its neighbours, "SOS" and "MORSE" too, with what the page draws in between.
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/Canvas.h"
#include "rhythm/Flashlight/FlashlightView.h"
#include "rhythm/Flashlight/StrobeConfigurationPageView.h"
#include "support/TestNames.h"
#include "support/ToolOnDevice.h"

namespace {

using testsupport::ToolOnDevice;

class StripFit : public ::testing::TestWithParam<const char*> {
protected:
    ToolOnDevice program;
};

TEST_P(StripFit, LabelsStandApart) {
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

INSTANTIATE_TEST_SUITE_P(Classes, StripFit, ::testing::ValuesIn(testsupport::kDeviceClasses),
                         [](const ::testing::TestParamInfo<const char*>& info) { return testsupport::testName(info.param); });

}  // namespace
