/*
 * Turns an angle in radians into readout text in one of five units. Each converter scales the
 * value in double, narrows it to float and formats it. All except revolutions pass through
 * oneDecimal. textForUnit chooses the converter from a unit code.
 */
#include "Common/Converter.h"

#include <cmath>

#include "Common/AngleMath.h"
#include "platform/foundation/Value.h"

using namespace anglemath;

namespace {
// "%.1f" readouts never show -0.0 (nor a text without a significant digit).
std::string oneDecimal(float value) {
    std::string s = stringWithFormat("%.1f", static_cast<double>(value));
    // For example -0.04 formats as "-0.0", which has no nonzero digit and is replaced by "0.0".
    if (s.find_first_of("123456789") == std::string::npos) s = "0.0";
    return s;
}
}  // namespace

std::string Converter::getDegreeFromRadian(float x) {
    // For example pi/2 reads "90.0".
    return oneDecimal(static_cast<float>(static_cast<double>(x) * 180.0 / kPi));
}

std::string Converter::getRadianFromRadian(float x) { return oneDecimal(x); }

std::string Converter::getGradFromRadian(float x) {
    // Gradians: pi/2 reads "100.0".
    return oneDecimal(static_cast<float>(static_cast<double>(x) * 200.0 / kPi));
}

std::string Converter::getSlopeFromRadian(float x) {
    // Slope in percent: pi/4 reads "100.0", and the value grows without bound near pi/2.
    return oneDecimal(static_cast<float>(std::tan(static_cast<double>(x)) * 100.0));
}

std::string Converter::getRevolutionFromRadian(float x) {
    // One revolution per 2 pi: pi reads "0.50".
    const float v = static_cast<float>(static_cast<double>(x) * 0.5 / kPi);
    return stringWithFormat("%.2f", static_cast<double>(v));
}

std::string Converter::textForUnit(float x, int unit) {
    switch (unit) {
    case kAngleUnitRadian: return getRadianFromRadian(x);
    case kAngleUnitGradian: return getGradFromRadian(x);
    case kAngleUnitSlope: return getSlopeFromRadian(x);
    case kAngleUnitRevolution: return getRevolutionFromRadian(x);
    default: return getDegreeFromRadian(x);
    }
}
