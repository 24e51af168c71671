#pragma once
// The protractor's face: a bitmap of the landscape screen with the half-disc background on its
// bottom edge, an outer scale in the primary unit and an inner one in the secondary unit. Drawn
// once when the screen is built or its units change, never while the arm turns.
//
// Each scale is first described (ticks and labels, all geometry in points about the centre of
// the bottom edge) and then painted, so the tables can be read without drawing.
#include <string>
#include <vector>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"

// The background picture's width (points), stored by every face drawn; 0 when it is missing.
extern float gProtractorBackgroundWidth;

struct ProtractorFaceTick {
    float angle = 0;       // radians: 0 on the left end of the baseline
    double from = 0, to = 0;  // radii of its two ends
};

struct ProtractorFaceLabel {
    std::string text;
    float angle = 0;
    double radius = 0;  // of the baseline where it crosses the tick's radial line
    double shift = 0;   // along the reading direction from the centred place
    double fontSize = 13;
};

struct ProtractorFaceScale {
    std::vector<ProtractorFaceTick> ticks;
    std::vector<ProtractorFaceLabel> labels;
};

struct ProtractorFaceMetrics {
    double outerRadius = 0;  // Ro: where outer ticks start
    double innerRadius = 0;  // Ri: the inner scale
    bool tablet = false;

    // From the background's width and the layout constants of this device.
    static ProtractorFaceMetrics current();
};

// Greatest common divisor by repeated subtraction of the non-negative values; with a 0 the
// sum of both.
int protractorGcd(int a, int b);
// Divides both by their gcd unless it is 0 (0/0 stays).
void protractorReduceFraction(int& n, int& d);
std::string protractorReducedFractionText(int n, int d);

// One scale of a unit (0, 1, 2 or 4; anything else is empty).
ProtractorFaceScale protractorFaceScale(int unit, bool outside, const ProtractorFaceMetrics& metrics);

// Paints a scale into a canvas whose origin is the bitmap's top-left; `centre` is the pivot.
void protractorDrawScale(Canvas& canvas, const ProtractorFaceScale& scale, Point centre, bool tablet);

// How much the face, the arm and their pivot are shrunk about the middle of the bottom edge so the
// whole half-disc shows on the landscape screen: 1 where the background picture fits (the 4-inch
// phone and up), less on a screen narrower or lower than it (the 3.5-inch phone), so the scale's
// ends and the arm's tip can be read there.
double protractorFitScale();

// The whole face for the landscape screen (gScreenHeight x gScreenWidth points) at the main
// screen's scale, shrunk by protractorFitScale() about the pivot.
ImagePtr createProtractorFace(int outerUnit, int innerUnit);
