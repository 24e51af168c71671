/*
 * Implements the ruler's unit table and RulerGeometry's arithmetic. Lengths become screen points
 * through the density dpi. A place on the endless strip is counted as page times H plus the hand's
 * distance from the zero side, and readouts and step crossings are computed from that count. The
 * process-wide density and band heights are defined here and written by RulerView;
 * RulerGeometry::current copies them together with the flip setting, so each computation works on
 * one snapshot. rulerCrossStep turns a finger move into a tick and, when snapping, into a hand
 * position.
 */
#include "touch/Ruler/RulerUnits.h"

#include <cmath>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "Common/UIDeviceHardware.h"
#include "platform/foundation/NumberFormat.h"

// 163 until RulerView sets the density it gets from the device.
float gRulerPointsPerInch = 163;
int32_t gRulerLedBandHeight = 0;
int32_t gRulerBandHeight = 0;

namespace {

const std::array<RulerUnitInfo, 4>& units() {
    // Rows are in RulerUnit code order, 0 to 3; the last field of each row is freeStep.
    static const std::array<RulerUnitInfo, 4> table = {{
        {"Centimeter", "cm", "cm", kSettingRulerCentimeterSnap, {0.1f, 0.5f, 1.0f}, {"0.1 cm", "0.5 cm", "1 cm"}, 1.0f},
        {"Inch", "in", "inch", kSettingRulerInchSnap, {0.0625f, 0.25f, 0.5f}, {"1/16 inch", "1/4 inch", "1/2 inch"}, 0.25f},
        {"Pixel", "px", "px", kSettingRulerPixelSnap, {10.0f, 20.0f, 50.0f}, {"10 pixels", "20 pixels", "50 pixels"}, 50.0f},
        {"Pica (PostScript)", "pc", "pica", kSettingRulerPicaSnap, {1.0f, 5.0f, 10.0f}, {"1 picas", "5 picas", "10 picas"}, 1.0f},
    }};
    return table;
}

// Snap lookups fall back to unit 0 (centimetre), while rulerUnitInfo falls back to the pixel unit.
int validUnit(int code) { return code >= 0 && code <= 3 ? code : 0; }

}  // namespace

const RulerUnitInfo& rulerUnitInfo(int code) {
    return units()[code >= 0 && code <= 3 ? code : RulerUnitPixel];
}

float rulerSnapStep(int code, int row) {
    return units()[validUnit(code)].snapSteps[row >= 0 && row <= 2 ? row : 0];
}

float rulerDensityFromDevice() {
    const float dpi = UIDeviceHardware::getDeviceDPI();
    // An unusable figure such as 0 or NaN falls back to 163.
    if (!std::isfinite(dpi) || dpi <= 0) return 163;
    // A figure from the device table is truncated, so 326.4 becomes 326.
    return UIDeviceHardware::isDeviceDPIMeasured() ? dpi : std::trunc(dpi);
}

RulerGeometry RulerGeometry::current(float layoutWidth) {
    RulerGeometry g;
    g.dpi = gRulerPointsPerInch;
    // H and viewWidth both come from gScreenHeight while W is the layout width; page lengths use H
    // or W, and pixel lengths use viewWidth.
    g.H = gScreenHeight;
    g.W = layoutWidth;
    g.viewWidth = static_cast<float>(gScreenHeight);
    g.flipped = gSettings[kSettingRulerHFlipped].boolValue();
    return g;
}

// ---- Conversions ----

float RulerGeometry::CENTIMETER_TO_INCH(float cm) const { return static_cast<float>(cm / 2.54); }
float RulerGeometry::INCH_TO_CENTIMETER(float inch) const { return static_cast<float>(inch * 2.54); }
float RulerGeometry::CENTIMETER_TO_PIXEL(float cm) const {
    const float product = cm * dpi;
    // The product is taken in float and the division in double: 2.54 cm at 163 gives 163 points.
    return static_cast<float>(static_cast<double>(product) / 2.54);
}
float RulerGeometry::INCH_TO_PIXEL(float inch) const { return inch * dpi; }
float RulerGeometry::PIXEL_TO_INCH(float points) const { return points / dpi; }
float RulerGeometry::PIXEL_TO_CENTIMETER(float points) const {
    return static_cast<float>(static_cast<double>(points) * 2.54 / static_cast<double>(dpi));
}
float RulerGeometry::PIXEL_TO_PICA(float points) const {
    return static_cast<float>(static_cast<double>(points) * 6.0 / static_cast<double>(dpi));
}
float RulerGeometry::PICA_TO_PIXEL(float pica) const { return pica * dpi / 6.0f; }

float RulerGeometry::toPoints(int unit, float length) const {
    switch (unit) {
    case RulerUnitCentimeter: return CENTIMETER_TO_PIXEL(length);
    case RulerUnitInch: return INCH_TO_PIXEL(length);
    case RulerUnitPica: return PICA_TO_PIXEL(length);
    // Pixel and any other code pass through unchanged, since a pixel length is already in points.
    default: return length;
    }
}

float RulerGeometry::maximumLength(int unit) const {
    switch (unit) {
    case RulerUnitCentimeter: return 25400.0f;
    case RulerUnitInch: return 10000.0f;
    case RulerUnitPica: return 10000.0f;
    // The pixel limit scales with the density, 10000 inches' worth of points: 1630000 at 163.
    default: return dpi * 10000.0f;
    }
}

// ---- Lengths on the strip ----

float RulerGeometry::getCentimeterLengthFromPage(int page, int point) const {
    // Takes W as the page length in points, while getPixelLengthFromPage takes viewWidth.
    return PIXEL_TO_CENTIMETER(static_cast<float>(page) * W + static_cast<float>(point));
}
float RulerGeometry::getInchLengthFromPage(int page, int point) const {
    return PIXEL_TO_INCH(static_cast<float>(page) * W + static_cast<float>(point));
}
float RulerGeometry::getPicaLengthFromPage(int page, int point) const {
    return PIXEL_TO_PICA(static_cast<float>(page) * W + static_cast<float>(point));
}
float RulerGeometry::getPixelLengthFromPage(int page, int point) const {
    return static_cast<float>(page) * viewWidth + static_cast<float>(point);
}

float RulerGeometry::lengthFromPage(int unit, int page, int point) const {
    switch (unit) {
    case RulerUnitCentimeter: return getCentimeterLengthFromPage(page, point);
    case RulerUnitInch: return getInchLengthFromPage(page, point);
    case RulerUnitPica: return getPicaLengthFromPage(page, point);
    default: return getPixelLengthFromPage(page, point);
    }
}

float RulerGeometry::positionPoints(int page, float layoutX) const {
    // H is widened to 64 bits before multiplying, so a large page count does not overflow int.
    // Page 3 at H 480 with the hand 100 points from zero gives 1540.
    return static_cast<float>(static_cast<int64_t>(H) * page) + fromZero(layoutX);
}

// ---- Readouts ----

std::string RulerGeometry::getMillimeterString(int page, float layoutX) const {
    // The hand's points are divided by points per millimetre, then by 10 to give centimetres: 1630
    // points at 163 gives "25.40".
    const float ppmm = static_cast<float>(static_cast<double>(dpi) / 25.4);
    const float cm = positionPoints(page, layoutX) / ppmm / 10.0f;
    return NumberFormat::decimal(static_cast<double>(cm), 2);
}

std::string RulerGeometry::getInchString(int page, float layoutX) const {
    return NumberFormat::decimal(static_cast<double>(positionPoints(page, layoutX) / dpi), 2);
}

std::string RulerGeometry::getPixelString(int page, float layoutX) const {
    return NumberFormat::decimal(static_cast<double>(positionPoints(page, layoutX)), 0);
}

std::string RulerGeometry::getPicaString(int page, float layoutX) const {
    const float perPica = static_cast<float>(static_cast<double>(dpi) / 6.0);
    return NumberFormat::decimal(static_cast<double>(positionPoints(page, layoutX) / perPica), 2);
}

std::string RulerGeometry::readout(int unit, int page, float layoutX) const {
    switch (unit) {
    case RulerUnitCentimeter: return getMillimeterString(page, layoutX);
    case RulerUnitInch: return getInchString(page, layoutX);
    case RulerUnitPica: return getPicaString(page, layoutX);
    default: return getPixelString(page, layoutX);
    }
}

RulerGeometry::Place RulerGeometry::placeForPoints(float points) const {
    Place p;
    const float h = static_cast<float>(H);
    // Truncation gives the page: 1630 points at H 480 is page 3 with 190 left over. An H of 0 puts
    // every length on page 0.
    p.page = h > 0 ? static_cast<int>(std::trunc(points / h)) : 0;
    p.x = toLayout(points - static_cast<float>(p.page) * h);
    return p;
}

// ---- Steps ----

RulerSnap RulerSnap::fromSettings() {
    RulerSnap s;
    // A stored snap unit outside 0..3 reads as centimetre.
    s.unit = validUnit(static_cast<int>(gSettings[kSettingRulerUnitToSnap].intValue()));
    const int primary = static_cast<int>(gSettings[kSettingRulerPrimaryUnit].intValue());
    const int secondary = static_cast<int>(gSettings[kSettingRulerSecondaryUnit].intValue());
    // Snapping needs the unit to be shown in a readout. With the snap unit set to inch and
    // readouts in cm and px, active is false, and the inch free step of 0.25 only ticks.
    s.active = gSettings[kSettingRulerSnapEnable].boolValue() && (s.unit == primary || s.unit == secondary);
    const RulerUnitInfo& info = units()[s.unit];
    // When active, the step comes from that unit's stored snap row; otherwise it is the free step,
    // such as 50 for pixels.
    s.step = s.active ? rulerSnapStep(s.unit, static_cast<int>(gSettings[info.snapKey].intValue())) : info.freeStep;
    return s;
}

RulerStepOutcome rulerCrossStep(const RulerGeometry& g, const RulerSnap& snap, int page, float fingerX, int reference) {
    RulerStepOutcome out;
    out.reference = reference;
    const float fromZero = g.fromZero(fingerX);
    // Non-finite or huge finger positions and a step that is not positive return no crossing, with
    // the reference unchanged.
    if (!std::isfinite(fromZero) || std::fabs(fromZero) > 1e9f || !(snap.step > 0)) return out;
    // Truncated to whole points, so the length and the new reference use the same integer
    // position.
    const int finger = static_cast<int>(fromZero);  // toward zero
    const float l = g.lengthFromPage(snap.unit, page, finger);
    const float t = g.lengthFromPage(snap.unit, page, reference);
    float L = 0;
    if (l > t) {
        // Moving away from zero, the last boundary at or below the finger counts, and it crosses
        // only if it lies strictly past the reference. With a 0.5 cm step, reference at 1.2 cm and
        // finger at 1.7 cm, floor gives 1.5, which is crossed.
        L = snap.step * std::floor(l / snap.step);
        out.crossed = L > t;
    } else if (l < t) {
        // Moving toward zero, the first boundary at or above the finger counts. Equal lengths
        // leave crossed false, so there is no tick.
        L = snap.step * std::ceil(l / snap.step);
        out.crossed = L < t;
    }
    if (!out.crossed) return out;
    // The new reference is the finger, not the boundary, so the next crossing is measured from
    // where this one happened.
    out.reference = finger;
    out.boundary = L;
    // Inside the current page, so a boundary at the page's far end stays there.
    const float x = g.toPoints(snap.unit, L) - static_cast<float>(static_cast<int64_t>(g.H) * page);
    out.handX = g.toLayout(x);
    return out;
}
