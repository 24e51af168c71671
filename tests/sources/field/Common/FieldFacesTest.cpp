// The field instruments' faces on every device class, in the launched program: the compass's
// heading with its degree sign inside its LED screen at every heading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "field/Compass/CompassView.h"
#include "platform/ui/Label.h"
#include "support/TestNames.h"
#include "support/ToolOnDevice.h"

namespace {

using testsupport::ToolOnDevice;

// Where a one-line label draws its text across, in window points.
struct Span {
    double from, to;
};
Span drawnText(const Label& label) {
    const Rect f = ToolOnDevice::inWindow(&label);
    const double w = std::min(label.fittedFont().advance(label.text()), f.width());
    switch (label.textAlignment()) {
    case TextAlignment::Right: return {f.maxX() - w, f.maxX()};
    case TextAlignment::Center: return {f.midX() - w / 2, f.midX() + w / 2};
    default: return {f.x(), f.x() + w};
    }
}

class CompassHeading : public ::testing::TestWithParam<const char*> {
protected:
    ToolOnDevice program;
};

// The number is right-aligned against its sign, so the widest number shows first where it runs
// over; every heading is read all the same.
TEST_P(CompassHeading, TheNumberAndItsDegreeSignLieInsideTheirScreen) {
    ASSERT_TRUE(program.open(kToolCompass, GetParam(), "<key>kSettingCompassHeadingType</key><integer>1</integer>"));
    auto* v = program.as<CompassView>();
    ASSERT_NE(v, nullptr);
    const Rect screen = ToolOnDevice::inWindow(v->angleLabel()->superview());
    std::vector<std::string> outside;  // the headings drawn past the screen's edges, with where
    for (int h = 0; h < 360; ++h) {
        ASSERT_TRUE(program.run("heading " + std::to_string(h) + " " + std::to_string(h)));
        program.wait(0.1);
        ASSERT_EQ(v->angleLabel()->text(), std::to_string(h));
        ASSERT_EQ(v->unitLabel()->text(), "~");
        const Span number = drawnText(*v->angleLabel()), sign = drawnText(*v->unitLabel());
        if (number.from < screen.x() || sign.to > screen.maxX())
            outside.push_back(stringWithFormat("%d: %.1f to %.1f", h, number.from, sign.to));
        // The sign follows the number without a gap and without covering it.
        ASSERT_NEAR(sign.from, number.to, 0.01) << h;
    }
    EXPECT_TRUE(outside.empty()) << outside.size() << " headings outside the screen's " << screen.x() << " to "
                                 << screen.maxX() << ", the first " << (outside.empty() ? "" : outside.front());
}

INSTANTIATE_TEST_SUITE_P(Classes, CompassHeading, ::testing::ValuesIn(testsupport::kDeviceClasses),
                         [](const auto& info) { return testsupport::testName(std::string(info.param)); });

}  // namespace
