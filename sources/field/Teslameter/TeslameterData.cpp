/*
 * Keeps the teslameter's shared state as globals, reads its settings with defaults and clamps, and
 * builds and writes its CSV log rows. resetTeslameterHistory clears the values, x positions, count
 * and both magnitudes, but leaves gTeslameterGraphStep as it was. The settings readers always
 * return a usable value: a missing, unparsable or NaN value gives the default, and anything else
 * is clamped into range.
 */
#include "field/Teslameter/TeslameterData.h"

#include <algorithm>
#include <cmath>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/SettingsStore.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/NumberFormat.h"

float gTeslameterCurrentValue = 0;
float gTeslameterPreviousValue = 0;
double gTeslameterGraphValues[kTeslameterHistorySize] = {};
double gTeslameterGraphPointX[kTeslameterHistorySize] = {};
int gTeslameterGraphCount = 0;
double gTeslameterGraphStep = 0;

void resetTeslameterHistory() {
    std::fill(std::begin(gTeslameterGraphValues), std::end(gTeslameterGraphValues), 0.0);
    std::fill(std::begin(gTeslameterGraphPointX), std::end(gTeslameterGraphPointX), 0.0);
    gTeslameterGraphCount = 0;
    gTeslameterCurrentValue = 0;
    gTeslameterPreviousValue = 0;
}

namespace TeslameterSettings {

namespace {
// A stored number: nothing for a missing value or a text that is not a number.
bool readNumber(const char* key, double* out) {
    const Value v = gSettings[key];
    if (v.isNull()) return false;
    // A string goes through NumberFormat::parseLeading; any other kind is read as a double, and a
    // NaN from either path counts as missing.
    if (v.isString()) {
        const std::string s = v.stringValue();
        const std::optional<double> d = NumberFormat::parseLeading(s);  // "0.5" in every locale
        if (!d) return false;
        *out = *d;
    } else {
        *out = v.doubleValue();
    }
    return !std::isnan(*out);
}
}  // namespace

// Any stored value other than 1, including a missing one, reads as 0.
int unit() { return gSettings[kSettingTeslameterUnit].intValue() == 1 ? 1 : 0; }

double period() {
    double p = kDefaultPeriod;
    if (!readNumber(kSettingTeslameterSensitivity, &p)) return kDefaultPeriod;
    // Example: a stored 0.05 reads 0.1, and the text "abc" reads 0.2.
    return std::clamp(p, kMinPeriod, kMaxPeriod);
}

float threshold() {
    double t = kDefaultThreshold;
    if (!readNumber(kSettingTeslameterAlertThreshold, &t)) return static_cast<float>(kDefaultThreshold);
    // Example: a stored 10 reads 30, and a stored 150000 reads 99999.9.
    return static_cast<float>(std::clamp(t, kMinThreshold, kMaxThreshold));
}

bool alertEnabled() { return gSettings[kSettingTeslameterAlertEnable].boolValue(); }

std::string alertSound() { return storedSoundName(gSettings, kSettingTeslameterAlertSound); }

}  // namespace TeslameterSettings

namespace TeslameterDataLog {

namespace {
constexpr char kBaseName[] = "TeslameterData";
const CsvDataLogFiles kFiles(kBaseName);
}  // namespace

const CsvDataLog& log() {
    // Built on first use, so it exists whenever start or append reach it.
    static const CsvDataLog kLog(kBaseName, kMaxRows);
    return kLog;
}

std::string header() { return LocalizedString("Date,Time,X-Axis,Y-Axis,Z-Axis,EMF,Unit\n"); }

std::string row(double date, double x, double y, double z, double magnitude, int unit) {
    // Milligauss rows multiply every value by 10, so x = 12.34 µT is written as 123.4 with one
    // decimal.
    const double k = unit == 1 ? 10 : 1;
    return CsvDataLog::dateTimeFields(date) + "," + NumberFormat::decimal(x * k, 1) + "," +
           NumberFormat::decimal(y * k, 1) + "," + NumberFormat::decimal(z * k, 1) + "," +
           NumberFormat::decimal(magnitude * k, 1) + "," + (unit == 1 ? "mG" : "\xC2\xB5T") + "\n";
}

// start opens the log with the localised header line.
bool start() { return log().start(header()); }
bool append(const std::string& text) { return log().append(text); }

}  // namespace TeslameterDataLog
