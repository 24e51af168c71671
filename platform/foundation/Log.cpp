#include "platform/foundation/Log.h"

#include "platform/foundation/RunLoop.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <locale.h>
#include <mutex>
#include <fcntl.h>
#include <unistd.h>

namespace {
struct LogState {
    std::mutex mutex;
    std::vector<std::string> lines;
    bool quiet = false;
    std::string file;
};
LogState& state() {
    static LogState* s = new LogState();  // usable during static teardown
    return *s;
}
// Keeps memory bounded in a long-running program.
constexpr size_t kMaxLines = 10000;

std::string stamp() {
    double t = RunLoop::main().now();
    time_t secs = (time_t)t;
    struct tm tmv;
    localtime_r(&secs, &tmv);
    char buf[64];
    strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tmv);
    int ms = (int)((t - (double)secs) * 1000);
    char out[80];
    snprintf(out, sizeof out, "%s.%03d", buf, ms < 0 ? 0 : ms > 999 ? 999 : ms);
    return out;
}

void emit(const std::string& line, bool warning) {
    LogState& s = state();
    std::string file;
    bool quiet;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.lines.size() >= kMaxLines) s.lines.erase(s.lines.begin(), s.lines.begin() + kMaxLines / 2);
        s.lines.push_back(line);
        file = s.file;
        quiet = s.quiet;
    }
    if (warning && !quiet) {
        std::string out = "tallyrig: " + line + "\n";
        fwrite(out.data(), 1, out.size(), stderr);
    }
    if (!file.empty()) {
        std::string out = stamp() + " " + line + "\n";
        // Never waits: a FIFO put in the log's place without a reader is not opened at all.
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
        if (fd >= 0) {
            ssize_t n = ::write(fd, out.data(), out.size());
            (void)n;
            ::close(fd);
        }
    }
}

// printf in the C locale.
std::string format(const char* fmt, va_list ap) {
    static locale_t c = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    locale_t old = uselocale(c);
    char buf[1024];
    va_list ap2;
    va_copy(ap2, ap);
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    std::string line;
    if (n >= 0 && (size_t)n < sizeof buf) {
        line.assign(buf, (size_t)n);
    } else if (n >= 0) {
        line.resize((size_t)n + 1);
        vsnprintf(line.data(), line.size(), fmt, ap2);
        line.resize((size_t)n);
    }
    va_end(ap2);
    uselocale(old);
    return line;
}

}  // namespace

namespace Log {

void write(const std::string& line) { emit(line, true); }

void info(const std::string& line) { emit(line, false); }

void printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string line = format(fmt, ap);
    va_end(ap);
    write(line);
}

void infof(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string line = format(fmt, ap);
    va_end(ap);
    info(line);
}

const std::vector<std::string>& lines() { return state().lines; }

void clear() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().lines.clear();
}

void setQuiet(bool quiet) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().quiet = quiet;
}

void setFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().file = path;
}

} // namespace Log
