#pragma once
// Nine named photo effects as colour transforms of our own, each a fixed function of a pixel's
// colour (no neighbourhood), so an effect applied to the original never depends on what was
// shown before:
//   Mono      luminance (Rec. 709 weights), a touch of contrast
//   Tonal     luminance through a soft S-curve, lifted shadows
//   Noir      luminance through a hard S-curve (deep blacks, bright whites)
//   Fade      colours halfway to their luminance, blacks raised to 18 %, whites lowered to 92 %
//   Chrome    saturation 1.3 and a mild contrast boost
//   Process   cool shadows, warm highlights, slightly faded
//   Transfer  warm, a little desaturated, greens pushed to yellow
//   Instant   warm and faded like a print: raised blacks, soft highlights, saturation 0.8
//   None      the picture unchanged
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

namespace PhotoEffects {
// The effect names in the chooser's order.
const std::vector<std::string>& names();
bool exists(const std::string& name);
// The picture with the effect (same size and scale); "None" gives the input itself; an unknown
// name gives null.
ImagePtr apply(const std::string& name, const ImagePtr& image);
}  // namespace PhotoEffects
