#pragma once
// The seismometer's raw sample log: "SeismometerData.csv" in the sandbox's tmp folder, one
// header line and one line per logged sample (date, time, then X, Y and Z in g with three
// decimals, an empty field for an axis that is off), and its zip archive for export. The log keeps
// its newest kMaxRows rows.
#include <string>

#include "Common/CsvDataLog.h"

namespace SeismometerDataLog {

inline constexpr const char* kLogFileName = "SeismometerData.csv";
inline constexpr const char* kArchiveFileName = "SeismometerData.zip";
// The newest rows kept: 22 minutes at 30 samples a second, under 2 MB of text.
inline constexpr size_t kMaxRows = 40000;

const CsvDataLog& log();
std::string logPath();
std::string archivePath();

// The localised header line (with its line feed).
std::string header();
// One row for a sample read at `date` (seconds since 1970, local time); axes that are off
// get an empty field. Numbers in the C locale, "%.3f".
std::string row(double date, double x, double y, double z, bool xOn, bool yOn, bool zOn);

// Deletes the log and the archive and writes a log holding only the header (atomically).
// False when the header could not be written.
bool start();
// Appends a row to an existing log; a missing log drops the row (false).
bool append(const std::string& row);
// The log into the archive.
bool makeArchive();

}  // namespace SeismometerDataLog
