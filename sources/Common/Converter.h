#pragma once
// Texts of the LED readouts for an angle in radians, one per angle unit.
#include <string>

class Converter {
public:
    static std::string getDegreeFromRadian(float x);
    static std::string getRadianFromRadian(float x);
    static std::string getGradFromRadian(float x);
    static std::string getSlopeFromRadian(float x);
    static std::string getRevolutionFromRadian(float x);  // "%.2f", may read -0.00
    // The text of `x` in the unit code (0 degree .. 4 revolution); other codes read as degrees.
    static std::string textForUnit(float x, int unit);
};
