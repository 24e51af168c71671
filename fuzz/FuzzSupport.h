#pragma once
// Shared bits of the fuzz targets: a quiet log and a strict comparison of values.
#include "platform/foundation/Log.h"
#include "platform/foundation/Value.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzsupport {

inline void quietLog() {
    static bool once = [] {
        Log::setQuiet(true);
        return true;
    }();
    (void)once;
    Log::clear();  // keeps memory flat over millions of runs
}

// The log lines of this run, then abort (the fuzzer saves the input).
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    for (const auto& l : Log::lines()) std::fprintf(stderr, "  log: %s\n", l.c_str());
    std::abort();
}

// Values as text: stricter than operator== (kinds show) and NaN equals itself.
inline void expectSame(const Value& a, const Value& b, const char* what) {
    std::string da = a.description(), db = b.description();
    if (da == db && a.type() == b.type()) return;
    std::fprintf(stderr, "%s changed a value:\n  %s\n  %s\n", what, da.substr(0, 2000).c_str(),
                 db.substr(0, 2000).c_str());
    std::abort();
}

} // namespace fuzzsupport
