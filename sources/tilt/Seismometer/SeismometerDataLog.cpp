/*
 * Builds the seismometer log's header and CSV rows and passes start, append and archive calls to
 * one shared CsvDataLog, which is made on first use. The log and archive paths come from that same
 * object, so every caller reads and writes the same files.
 */
#include "tilt/Seismometer/SeismometerDataLog.h"

#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/NumberFormat.h"

namespace SeismometerDataLog {

namespace {
constexpr char kBaseName[] = "SeismometerData";
const CsvDataLogFiles kFiles(kBaseName);
}  // namespace

const CsvDataLog& log() {
    // This is a function-local static, so the log is built on the first call and not during static
    // initialisation. kMaxRows caps the rows it keeps.
    static const CsvDataLog kLog(kBaseName, kMaxRows);
    return kLog;
}

std::string logPath() { return log().logPath(); }
std::string archivePath() { return log().archivePath(); }

std::string header() { return LocalizedString("Date,Time,X-Axis,Y-Axis,Z-Axis\n"); }

std::string row(double date, double x, double y, double z, bool xOn, bool yOn, bool zOn) {
    // An axis that is off gives an empty string, which leaves two commas side by side, so every
    // row has the same number of columns.
    auto value = [](bool on, double v) { return on ? NumberFormat::decimal(v, 3) : std::string(); };
    return CsvDataLog::dateTimeFields(date) + "," + value(xOn, x) + "," + value(yOn, y) + "," + value(zOn, z) + "\n";
}

bool start() { return log().start(header()); }
bool append(const std::string& text) { return log().append(text); }
bool makeArchive() { return log().makeArchive(); }

}  // namespace SeismometerDataLog
