#pragma once
// Texts shared by the field instruments: a coordinate in degrees, minutes and seconds on the
// LED font ("~" draws as the degree sign) and the maps address of a position.
#include <string>

namespace FieldText {
// "48~ 51' 30.24\"": |v| rounded to hundredths of a second and split with carries (never
// "60.00" seconds), the sign before the degrees when the value is negative and does not round
// to zero ("-0~ 30' 0.00\""). "N/A" when v is not a number or not a coordinate.
std::string coordinate(double degrees);
// The maps address of a position: https, six decimals in the C locale, each value first
// rounded to single precision.
std::string mapsAddress(double latitude, double longitude);
}  // namespace FieldText
