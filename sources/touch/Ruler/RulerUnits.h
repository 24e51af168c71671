#pragma once
// The ruler's arithmetic: the density it works with, the four length units, conversions between
// units and screen points, where a hand stands on the endless strip, the readout texts and the
// step-crossing rule that ticks and snaps the hand. Pure functions of a RulerGeometry, so the
// screen, the page drawing and the tests all count the same way.
#include <array>
#include <cstdint>
#include <string>

// Points per inch the ruler works with. A density the platform measured (a display, or one
// given by hand) is used unrounded; the device table's figure is truncated to an integer, so
// a 1-inch mark on those devices is a whole number of points.
extern float gRulerPointsPerInch;
// Height of each band above and below the strip, and of the strip itself (set by RulerView).
extern int32_t gRulerLedBandHeight;
extern int32_t gRulerBandHeight;

enum RulerUnit : int {
    RulerUnitCentimeter = 0,
    RulerUnitInch = 1,
    RulerUnitPixel = 2,
    RulerUnitPica = 3,
};

struct RulerUnitInfo {
    const char* name;          // settings pages: "Centimeter"
    const char* abbreviation;  // readouts: "cm"
    const char* scaleWord;     // on tick 0 of page 0: "cm", "inch", "px", "pica"
    const char* snapKey;       // the settings key of its snap row
    std::array<float, 3> snapSteps;
    std::array<const char*, 3> snapTitles;
    float freeStep;            // the step that ticks when not snapping
};
// Codes 0 to 3; any other code reads as the pixel unit (as the readouts and painters do).
const RulerUnitInfo& rulerUnitInfo(int code);
// The unit's snap step for a snap row; rows outside 0..2 read row 0.
float rulerSnapStep(int code, int row);

// The density a ruler built now works with (see gRulerPointsPerInch).
float rulerDensityFromDevice();

struct RulerGeometry {
    float dpi = 163;     // gRulerPointsPerInch
    int32_t H = 480;     // page width: gScreenHeight
    float W = 480;       // layout width (equal to H in use)
    float viewWidth = 480;  // the ruler view's own width, for pixel lengths
    bool flipped = false;   // kSettingRulerHFlipped

    // The process-wide values and the settings' direction.
    static RulerGeometry current(float layoutWidth);

    // Conversions (32-bit floats, computed as the design says).
    float CENTIMETER_TO_INCH(float cm) const;
    float INCH_TO_CENTIMETER(float inch) const;
    float CENTIMETER_TO_PIXEL(float cm) const;
    float INCH_TO_PIXEL(float inch) const;
    float PIXEL_TO_INCH(float points) const;
    float PIXEL_TO_CENTIMETER(float points) const;
    float PIXEL_TO_PICA(float points) const;
    float PICA_TO_PIXEL(float pica) const;
    // A length of `unit` in points (a pixel length already is).
    float toPoints(int unit, float length) const;
    // The largest length a person may type, in the unit (10000 inches; 10000 picas).
    float maximumLength(int unit) const;

    // Lengths at a place on the strip: page, and the position inside it from the zero side.
    float getCentimeterLengthFromPage(int page, int point) const;
    float getInchLengthFromPage(int page, int point) const;
    float getPicaLengthFromPage(int page, int point) const;
    float getPixelLengthFromPage(int page, int point) const;
    float lengthFromPage(int unit, int page, int point) const;

    // The hand's layout x measured from the zero side (mirrored when flipped), and back.
    float fromZero(float layoutX) const { return flipped ? W - layoutX : layoutX; }
    float toLayout(float fromZeroX) const { return flipped ? W - fromZeroX : fromZeroX; }
    // Points from the strip's zero to a hand at layout x on a page.
    float positionPoints(int page, float layoutX) const;

    // Readout texts of a hand at layout x on a page, in the C locale.
    std::string getMillimeterString(int page, float layoutX) const;  // centimetres
    std::string getInchString(int page, float layoutX) const;
    std::string getPixelString(int page, float layoutX) const;
    std::string getPicaString(int page, float layoutX) const;
    std::string readout(int unit, int page, float layoutX) const;

    // A length in points as a page and the hand's layout x on it.
    struct Place { int page = 0; float x = 0; };
    Place placeForPoints(float points) const;
};

// Which unit ticks, with which step, and whether the hand snaps to it.
struct RulerSnap {
    int unit = 0;
    float step = 1;
    bool active = false;
    // From the settings: snapping is on and the unit to snap is shown in a readout.
    static RulerSnap fromSettings();
};

// One move of the finger over the step-crossing rule. `reference` is the position inside the
// page (from the zero side, whole points) where the last crossing happened; it is unchanged by
// a flip, so a fresh 0 always means the page's zero.
struct RulerStepOutcome {
    bool crossed = false;
    int reference = 0;   // the new reference (the finger, from the zero side, truncated)
    float boundary = 0;  // the crossed boundary, in the snap unit
    float handX = 0;     // when snapping: the hand's layout x on the boundary
};
RulerStepOutcome rulerCrossStep(const RulerGeometry& g, const RulerSnap& snap, int page, float fingerX, int reference);
