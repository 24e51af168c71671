// The ruler's arithmetic: densities, readouts, the step-crossing rule and typed lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "platform/devices/Device.h"
#include "touch/Ruler/RulerUnits.h"

namespace {

// Builds a geometry whose page length, W and view width all equal H, so one page fills the view;
// flipped mirrors positions about the view's width.
RulerGeometry geometry(float dpi, int H, bool flipped = false) {
    RulerGeometry g;
    g.dpi = dpi;
    g.H = H;
    g.W = static_cast<float>(H);
    g.viewWidth = static_cast<float>(H);
    g.flipped = flipped;
    return g;
}

// ---- Readouts ----

struct ReadoutCase {
    const char* name;
    float dpi;
    // page is the page index and x a layout position on it; the absolute distance is page * H plus
    // x, or plus H - x when flipped.
    int H, page;
    float x;
    bool flipped;
    int unit;
    const char* text;
};

class Readouts : public ::testing::TestWithParam<ReadoutCase> {};

TEST_P(Readouts, ReadTheHandsDistanceFromTheZero) {
    const ReadoutCase& c = GetParam();
    EXPECT_EQ(geometry(c.dpi, c.H, c.flipped).readout(c.unit, c.page, c.x), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Ruler, Readouts,
    ::testing::Values(ReadoutCase{"cm_at_70", 163, 480, 0, 70, false, 0, "1.09"},
                      ReadoutCase{"inch_at_70", 163, 480, 0, 70, false, 1, "0.43"},
                      ReadoutCase{"px_at_70", 163, 480, 0, 70, false, 2, "70"},
                      ReadoutCase{"pica_at_70", 163, 480, 0, 70, false, 3, "2.58"},
                      ReadoutCase{"zero_cm", 163, 480, 0, 0, false, 0, "0.00"},
                      ReadoutCase{"zero_pica", 163, 480, 0, 0, false, 3, "0.00"},
                      ReadoutCase{"px_rounds_to_nearest", 163, 2000, 0, 1234.6f, false, 2, "1235"},
                      ReadoutCase{"page3_px", 163, 480, 3, 100, false, 2, "1540"},
                      ReadoutCase{"page3_px_flipped", 163, 480, 3, 100, true, 2, "1820"},
                      ReadoutCase{"other_codes_read_pixels", 163, 480, 0, 70, false, 7, "70"},
                      ReadoutCase{"phone_one_page_on_cm", 163, 667, 1, 70, false, 0, "11.48"},
                      ReadoutCase{"phone_one_page_on_inch", 163, 667, 1, 70, false, 1, "4.52"},
                      // 141.7 dpi at zoom 1.5: 94.47 points per inch, unrounded: 10 cm is 371.93 points.
                      ReadoutCase{"zoomed_display_10cm", 141.7f / 1.5f, 667, 0, 371.93f, false, 0, "10.00"},
                      ReadoutCase{"zoomed_display_1in", 141.7f / 1.5f, 667, 0, 94.4667f, false, 1, "1.00"}),
    [](const ::testing::TestParamInfo<ReadoutCase>& i) { return std::string(i.param.name); });

TEST(RulerUnits, TheUnitTableAndItsSteps) {
    // Unit -1 reads the pixel entry, not unit 0, while rulerSnapStep below maps out-of-range units
    // and rows to 0.
    EXPECT_STREQ(rulerUnitInfo(0).name, "Centimeter");
    EXPECT_STREQ(rulerUnitInfo(3).name, "Pica (PostScript)");
    EXPECT_STREQ(rulerUnitInfo(1).abbreviation, "in");
    EXPECT_STREQ(rulerUnitInfo(2).snapTitles[1], "20 pixels");
    EXPECT_STREQ(rulerUnitInfo(-1).abbreviation, "px");
    // Row 0 of inches is a sixteenth; row 2 of centimetres is one whole centimetre.
    EXPECT_FLOAT_EQ(rulerSnapStep(1, 0), 0.0625f);
    EXPECT_FLOAT_EQ(rulerSnapStep(0, 2), 1.0f);
    // Rows and units the pickers never write read row 0 and unit 0.
    EXPECT_FLOAT_EQ(rulerSnapStep(0, 3), 0.1f);
    EXPECT_FLOAT_EQ(rulerSnapStep(0, -1), 0.1f);
    // Unit 9 reads as centimetres, whose row 1 is half a centimetre.
    EXPECT_FLOAT_EQ(rulerSnapStep(9, 1), 0.5f);
}

// ---- Density ----

struct DensityCase {
    const char* name;
    const char* device;
    // device is the model identifier given to configure; displayDpi 0 leaves no measured density,
    // so the cases with 0 expect the device table's figure.
    double nativeScale;  // 0: the class's own
    double displayDpi, zoom;
    float expected;
};

class Densities : public ::testing::TestWithParam<DensityCase> {
protected:
    // Device::current() is shared across cases, so each case resets it after running as well as
    // before.
    void TearDown() override { Device::current().reset(); }
};

TEST_P(Densities, TableFiguresAreTruncatedMeasuredOnesAreNot) {
    const DensityCase& c = GetParam();
    Device& d = Device::current();
    d.reset();
    d.configure(c.device);
    // A native scale is set only when the case gives one; 1080/375 = 2.88 turns the table's 153
    // for that model into 139.
    if (c.nativeScale > 0) d.setNativeScale(c.nativeScale);
    d.setDensityZoom(c.zoom);
    // A measured density is divided by the zoom unrounded: 92.6/1.5 = 61.733, and 100 at zoom 2
    // gives 50.
    d.setDisplayDensity(c.displayDpi);
    EXPECT_FLOAT_EQ(rulerDensityFromDevice(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ruler, Densities,
    ::testing::Values(DensityCase{"iphone", "iPhone4,1", 0, 0, 1, 163},
                      DensityCase{"iphone5", "iPhone6,1", 0, 0, 1, 163},
                      DensityCase{"iphone6", "iPhone7,2", 0, 0, 1, 163},
                      DensityCase{"iphone6plus", "iPhone7,1", 0, 0, 1, 153},
                      DensityCase{"iphone6plus_zoomed_native_2_88", "iPhone7,1", 1080.0 / 375, 0, 1, 139},
                      DensityCase{"ipad", "iPad4,1", 0, 0, 1, 132},
                      DensityCase{"display_92_6_at_zoom_1_5", "iPhone7,2", 0, 92.6, 1.5, static_cast<float>(92.6 / 1.5)},
                      DensityCase{"display_141_7_at_zoom_1_5", "iPhone7,2", 0, 141.7, 1.5, static_cast<float>(141.7 / 1.5)},
                      DensityCase{"offscreen_100_at_zoom_2", "iPhone7,2", 0, 100, 2, 50}),
    [](const ::testing::TestParamInfo<DensityCase>& i) { return std::string(i.param.name); });

TEST(RulerUnits, AZoomedDisplayIsNotTruncated) {
    // 92.6 dpi at zoom 1.5: truncated to 61, 10 cm would read 10.12.
    const RulerGeometry g = geometry(92.6f / 1.5f, 667);
    // At 61.73 dpi 10 cm is 243.05 points; read at 61 dpi that is 243.05/61 * 2.54 = 10.12 cm.
    const float tenCm = g.CENTIMETER_TO_PIXEL(10);
    EXPECT_EQ(g.getMillimeterString(0, tenCm), "10.00");
    EXPECT_EQ(geometry(61, 667).getMillimeterString(0, tenCm), "10.12");
}

// ---- Step crossing ----

struct Snap {
    int unit;
    float step;
    bool active;
};
// Copies the aggregate into a RulerSnap so each case can be written in one brace list.
RulerSnap snap(Snap s) {
    RulerSnap r;
    r.unit = s.unit;
    r.step = s.step;
    r.active = s.active;
    return r;
}

TEST(RulerSteps, TheWorkedExampleAndItsMirrorBothLandOnOneCentimetre) {
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "not flipped");
        const RulerGeometry g = geometry(163, 480, flipped);
        const RulerSnap s = snap({0, 1.0f, true});
        // toLayout turns a distance from the zero into a layout x, mirrored in the flipped pass,
        // so both passes put the finger 70 points from the zero.
        const float finger = g.toLayout(70);
        // From reference 0 to 70 points (1.09 cm) the 1 cm boundary is passed; the hand lands on
        // 163/2.54 = 64.17 points and the reference becomes the finger's 70.
        RulerStepOutcome o = rulerCrossStep(g, s, 0, finger, 0);
        ASSERT_TRUE(o.crossed);
        EXPECT_EQ(o.reference, 70);
        EXPECT_FLOAT_EQ(o.boundary, 1.0f);
        EXPECT_NEAR(g.fromZero(o.handX), 163 / 2.54, 1e-3);
        EXPECT_EQ(g.getMillimeterString(0, o.handX), "1.00");
        // On to 90: no new step, the hand stays.
        o = rulerCrossStep(g, s, 0, g.toLayout(90), o.reference);
        EXPECT_FALSE(o.crossed);
        EXPECT_EQ(o.reference, 70);
    }
}

TEST(RulerSteps, GoingBackBelowABoundaryCrossesIt) {
    const RulerGeometry g = geometry(163, 480);
    const RulerSnap s = snap({0, 1.0f, true});
    // From 1.09 cm (x 70) back to 0.95 cm (x 61): the 1 cm boundary, by the ceiling.
    const RulerStepOutcome o = rulerCrossStep(g, s, 0, 61, 70);
    ASSERT_TRUE(o.crossed);
    EXPECT_FLOAT_EQ(o.boundary, 1.0f);
    EXPECT_EQ(g.getMillimeterString(0, o.handX), "1.00");
}

TEST(RulerSteps, AFlipBetweenMovesKeepsTheReference) {
    // The reference counts from the zero, so a flip does not move it: after crossing 1 cm at
    // x 70 and flipping, a finger at the mirror of 90 crosses nothing.
    RulerGeometry g = geometry(163, 480);
    const RulerSnap s = snap({0, 1.0f, true});
    RulerStepOutcome o = rulerCrossStep(g, s, 0, 70, 0);
    ASSERT_TRUE(o.crossed);
    g.flipped = true;
    o = rulerCrossStep(g, s, 0, g.toLayout(90), o.reference);
    EXPECT_FALSE(o.crossed);
    // ... and passing 2 cm does, landing on 2 cm in the flipped strip.
    o = rulerCrossStep(g, s, 0, g.toLayout(130), o.reference);
    ASSERT_TRUE(o.crossed);
    EXPECT_EQ(g.getMillimeterString(0, o.handX), "2.00");
}

TEST(RulerSteps, ABoundaryAtThePagesFarEndStaysThere) {
    // The 3.5-inch phone: 480-point pages, 20 px steps, finger at 480.
    const RulerGeometry g = geometry(163, 480);
    const RulerSnap s = snap({2, 20.0f, true});
    // From 470 to 480 the 480 boundary is the page's end; the hand stays at 480 instead of
    // wrapping to x 0 of the next page.
    RulerStepOutcome o = rulerCrossStep(g, s, 0, 480, 470);
    ASSERT_TRUE(o.crossed);
    EXPECT_FLOAT_EQ(o.handX, 480);
    // On page 2 as well.
    o = rulerCrossStep(g, s, 2, 480, 470);
    ASSERT_TRUE(o.crossed);
    EXPECT_FLOAT_EQ(o.handX, 480);
}

TEST(RulerSteps, WithoutSnappingTheFreeStepOnlyTicks) {
    const RulerGeometry g = geometry(163, 480);
    const RulerSnap s = snap({1, 0.25f, false});
    // A quarter inch is 40.75 points.
    EXPECT_FALSE(rulerCrossStep(g, s, 0, 40, 0).crossed);
    // Inactive snapping still reports a crossing, but the reference takes the finger's own x, 41,
    // not a boundary.
    const RulerStepOutcome o = rulerCrossStep(g, s, 0, 41, 0);
    EXPECT_TRUE(o.crossed);
    EXPECT_EQ(o.reference, 41);
}

// ---- Typed lengths to places ----

TEST(RulerPlaces, TypedLengthsBecomePagesAndHandPositions) {
    // 10 in at 163 dpi is 1630 points: page 1630/480 = 3, remainder 1630 - 1440 = 190, mirrored to
    // 480 - 190 = 290 when flipped.
    RulerGeometry g = geometry(163, 480);
    RulerGeometry::Place p = g.placeForPoints(g.INCH_TO_PIXEL(10));
    EXPECT_EQ(p.page, 3);
    EXPECT_FLOAT_EQ(p.x, 190);
    g.flipped = true;
    p = g.placeForPoints(g.INCH_TO_PIXEL(10));
    EXPECT_EQ(p.page, 3);
    EXPECT_FLOAT_EQ(p.x, 290);
    // 25400 cm and 1630000 points at 163 dpi are both 10000 in; units 1 and 3 are both capped at
    // 10000.
    EXPECT_FLOAT_EQ(g.maximumLength(0), 25400);
    EXPECT_FLOAT_EQ(g.maximumLength(1), 10000);
    EXPECT_FLOAT_EQ(g.maximumLength(2), 1630000);
    EXPECT_FLOAT_EQ(g.maximumLength(3), 10000);
}

}  // namespace
