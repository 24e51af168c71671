#pragma once
// The stopwatch's report by e-mail, as plain text: the start, the recorded splits or laps newest
// first, the stop (the last pause) and, for laps, the average, the fastest and slowest laps (ties
// at hundredths listed together) and the span between them. Dates are local time,
// "yyyy-MM-dd HH:mm:ss.SS"; times "HH:MM:SS.cc" rounded to hundredths.
#include <string>

class CStopWatch;

// "<bundle name> data".
std::string stopWatchReportSubject();
std::string stopWatchReportBody(const CStopWatch& engine, bool splitMode);
