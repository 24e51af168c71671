/*
 * Formats coordinates for the LED readouts and builds a maps query for a position, both through
 * NumberFormat.
 */
#include "field/Common/CoordinateText.h"

#include <cmath>

#include "platform/foundation/NumberFormat.h"

namespace FieldText {

std::string coordinate(double v) {
    if (!std::isfinite(v) || std::fabs(v) > 1000) return "N/A";
    // Whole hundredths of a second first, so 59.995 seconds carries into the minute.
    const long long hundredths = std::llround(std::fabs(v) * 360000.0);
    // Example: 48.8584 gives 17589024 hundredths, which splits into 48 degrees, 51 minutes and
    // 3024 hundredths, read as 30.24".
    const long long degrees = hundredths / 360000;
    const long long minutes = hundredths % 360000 / 6000;
    const long long seconds = hundredths % 6000;
    // A tiny negative value such as -0.000001 rounds to 0 hundredths and gets no sign.
    std::string text = v < 0 && hundredths > 0 ? "-" : "";
    text += NumberFormat::integer(degrees) + "~ " + NumberFormat::integer(minutes) + "' " +
            NumberFormat::integer(seconds / 100) + "." + (seconds % 100 < 10 ? "0" : "") +
            NumberFormat::integer(seconds % 100) + "\"";
    return text;
}

std::string mapsAddress(double latitude, double longitude) {
    auto number = [](double v) {
        // A value that is not finite is written as 0.
        const float f = std::isfinite(v) ? static_cast<float>(v) : 0.0f;
        return NumberFormat::decimal(f, 6);
    };
    return "https://maps.google.com/maps?q=" + number(latitude) + "," + number(longitude);
}

}  // namespace FieldText
