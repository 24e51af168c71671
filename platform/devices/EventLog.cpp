#include "platform/devices/EventLog.h"

#include <algorithm>

#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

EventLog& EventLog::shared() {
    static EventLog log;
    return log;
}

void EventLog::record(const std::string& text) {
    Entry e{RunLoop::main().now(), text};
    if (!mHasOrigin) {
        mOrigin = e.time;
        mHasOrigin = true;
    }
    if (mEntries.size() >= mCapacity) {
        // Drop a tenth at once: a long-running beat must not shift the whole log at every event.
        const size_t drop = std::min(mEntries.size(), mEntries.size() - mCapacity + 1 + mCapacity / 10);
        mEntries.erase(mEntries.begin(), mEntries.begin() + std::ptrdiff_t(drop));
    }
    mEntries.push_back(e);
    if (mObserver) mObserver(mEntries.back());
}

void EventLog::record(const char* fmt, ...) {
    // Tests and scripts read these lines: numbers in the C locale ("0.50", never "0,50").
    static locale_t c = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    locale_t old = uselocale(c);
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string s(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(s.data(), s.size() + 1, fmt, ap2);
    va_end(ap2);
    uselocale(old);
    record(s);
}

std::vector<std::string> EventLog::texts() const {
    std::vector<std::string> out;
    out.reserve(mEntries.size());
    for (auto& e : mEntries) out.push_back(e.text);
    return out;
}

std::vector<std::string> EventLog::textsWithPrefix(const std::string& prefix) const {
    std::vector<std::string> out;
    for (auto& e : mEntries)
        if (e.text.compare(0, prefix.size(), prefix) == 0) out.push_back(e.text);
    return out;
}

void EventLog::clear() {
    mEntries.clear();
    mHasOrigin = false;
    mOrigin = 0;
}

std::string EventLog::format(const Entry& e) const {
    // One event, one line on the terminal, whatever text the event carries.
    return stringWithFormat("%.3f ", e.time - mOrigin) + Log::escaped(e.text);
}

std::vector<std::string> EventLog::formattedLines() const {
    std::vector<std::string> out;
    for (auto& e : mEntries) out.push_back(format(e));
    return out;
}

std::string eventQuote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    // Control characters (ESC, NUL, C1 ...) and bytes that are not UTF-8 are written out too:
    // these lines reach the terminal and the analytics log.
    return Log::escaped(out) + "\"";
}

std::string eventWord(const std::string& text) {
    if (text.empty()) return "-";
    for (unsigned char c : text)
        if (c <= ' ' || c == '"' || c == '\\' || c == 0x7f) return eventQuote(text);
    if (Log::escaped(text) != text) return eventQuote(text);  // C1 controls, bytes not UTF-8
    return text;
}
