/*
 * Computes how much width the top row's readout keeps before the first button.
 */
#include "Common/TopRowLayout.h"

#include <algorithm>

double topRowReadoutWidth(double readoutX, double readoutWidth, double firstButtonX, double spacing) {
    return std::max(0.0, std::min(readoutWidth, firstButtonX - std::max(0.0, spacing) - readoutX));
}
