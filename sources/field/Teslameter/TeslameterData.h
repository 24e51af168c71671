#pragma once
// What the teslameter's views share: the field history (newest first) and the last two
// magnitudes, the settings as the instrument reads them (hand-edited values brought back into
// range), and its CSV log.
#include <string>

#include "Common/CsvDataLog.h"

inline constexpr int kTeslameterHistorySize = 300;

// Magnitudes in microtesla.
extern float gTeslameterCurrentValue;
extern float gTeslameterPreviousValue;
extern double gTeslameterGraphValues[kTeslameterHistorySize];
// x of each history point in the graph, points.
extern double gTeslameterGraphPointX[kTeslameterHistorySize];
extern int gTeslameterGraphCount;
// Points between two samples in the graph.
extern double gTeslameterGraphStep;

// Clears the history and the magnitudes.
void resetTeslameterHistory();

namespace TeslameterSettings {
inline constexpr double kMinPeriod = 0.1, kMaxPeriod = 0.5, kDefaultPeriod = 0.2;
inline constexpr double kMinThreshold = 30, kMaxThreshold = 99999.9, kDefaultThreshold = 200;
inline constexpr const char* kNoSound = "No sound";
inline constexpr const char* kAlarmFolder = "teslameter_alarm";

// 0 microtesla, 1 milligauss; anything else reads as microtesla.
int unit();
// Seconds between samples, kept within 0.1..0.5 (a value that is not a number: 0.2).
double period();
// The alarm threshold in microtesla, kept within 30..99999.9 (not a number: 200).
float threshold();
bool alertEnabled();
// A file of the alarm folder or "No sound"; anything else reads the default (logged).
std::string alertSound();
}  // namespace TeslameterSettings

namespace TeslameterDataLog {
// The newest rows kept: 2.2 hours at 5 readings a second, under 2.5 MB of text.
inline constexpr size_t kMaxRows = 40000;
const CsvDataLog& log();
// The localised header line, with its line feed.
std::string header();
// One row: date, time, the components and the magnitude in the unit shown (milligauss: the
// microtesla values x 10) with one decimal in the C locale, and the unit text "µT" or "mG".
std::string row(double date, double x, double y, double z, double magnitude, int unit);
bool start();
bool append(const std::string& row);
}  // namespace TeslameterDataLog
