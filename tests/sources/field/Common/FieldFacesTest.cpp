// The field instruments' faces on every device class, in the launched program: the compass's
// heading with its degree sign inside its LED screen at every heading, and the place name of the
// altimeter and the barometer in the captions' blue, standing out from the dark header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "field/Altimeter/AltimeterView.h"
#include "field/Barometer/BarometerView.h"
#include "field/Compass/CompassView.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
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

// ---------------------------------------------------------------------------------------------
// The place name

struct PlaceCase {
    std::string name;
    int tool;
    std::string device;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

std::vector<PlaceCase> placeCases() {
    std::vector<PlaceCase> out;
    for (const char* device : testsupport::kDeviceClasses) {
        out.push_back({std::string("Altimeter_") + device, kToolAltimeter, device});
        out.push_back({std::string("Barometer_") + device, kToolBarometer, device});
    }
    return out;
}

double luminance(const Image::Pixel& p) {
    auto channel = [](int v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(p.r) + 0.7152 * channel(p.g) + 0.0722 * channel(p.b);
}

double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

class PlaceName : public ::testing::TestWithParam<PlaceCase> {
protected:
    ToolOnDevice program;
};

TEST_P(PlaceName, IsDrawnInTheCaptionsBlueAndStandsOutFromTheHeader) {
    const PlaceCase& c = GetParam();
    ASSERT_TRUE(program.open(c.tool, c.device));
    ASSERT_TRUE(program.run("pressure 101.3"));
    ASSERT_TRUE(program.run("place WWWWWWWW"));
    ASSERT_TRUE(program.run("location 48.2 16.37 200 5 5"));
    program.wait(2);
    auto* v = program.as<FieldView>();
    ASSERT_NE(v, nullptr);
    Label* place = v->placeLabel();
    ASSERT_NE(place, nullptr);
    ASSERT_EQ(place->text(), "WWWWWWWW");
    // The colour of the other captions (the coordinates' captions, the readouts, the dial's
    // scale), not the default black.
    EXPECT_EQ(place->textColor(), FieldView::readoutBlue());

    // On the pixels: the name's brightest pixels against the header around them, which is
    // brushed metal at some 52/55/60; black stood out from it at 1.8:1.
    const ImagePtr frame = program.app()->getMainWindow()->render();
    const double s = frame->scale();
    const Rect f = ToolOnDevice::inWindow(place);
    const Span text = drawnText(*place);
    std::vector<double> header, name;
    for (int y = int(f.y() * s); y < int(f.maxY() * s); ++y) {
        for (int x = int(f.x() * s); x < int(text.from * s) - 2; ++x) header.push_back(luminance(frame->pixel(x, y)));
        for (int x = int(text.to * s) + 2; x < int(f.maxX() * s); ++x) header.push_back(luminance(frame->pixel(x, y)));
        for (int x = int(text.from * s); x < int(text.to * s); ++x) name.push_back(luminance(frame->pixel(x, y)));
    }
    ASSERT_GT(header.size(), 100u);
    ASSERT_GT(name.size(), 100u);
    std::sort(header.begin(), header.end());
    std::sort(name.begin(), name.end());
    const double background = header[header.size() / 2];
    const double strokes = name[name.size() - name.size() / 50 - 1];  // the brightest 2 %
    EXPECT_GE(contrast(strokes, background), 4.0) << "strokes " << strokes << " on " << background;
}

INSTANTIATE_TEST_SUITE_P(Classes, PlaceName, ::testing::ValuesIn(placeCases()), testsupport::nameFrom(&PlaceCase::name));

}  // namespace
