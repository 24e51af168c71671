/*
 * Records log messages in a capped in-memory list and can also append them to a log file and echo
 * warnings to stderr. Every entry point ends in writeLine, which escapes the text to one line,
 * then appends it to the list and copies the settings under one mutex. File writing happens under
 * a second mutex, so slow I/O never blocks the list and concurrent writers open and append one at
 * a time. The printf forms format in the C locale first.
 */
#include "platform/foundation/Log.h"

#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Utf8.h"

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
    std::string root;
    std::mutex fileMutex;
};
LogState& state() {
    // Allocated and never freed, so code that logs from destructors at exit still finds live
    // state.
    static LogState* s = new LogState();  // usable during static teardown
    return *s;
}
// Keeps memory bounded in a long-running program.
constexpr size_t kMaxLines = 10000;

std::string stamp() {
    // now() is treated as seconds since the epoch with a fraction. The fraction becomes
    // milliseconds clamped to 0..999: 12.3456 gives "12.345".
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

void writeLine(const std::string& text, bool warning) {
    // One message, one line, whatever it quotes (a name from a file, text from a field).
    const std::string line = Log::escaped(text);
    LogState& s = state();
    std::string file, root;
    bool quiet;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // At the cap the oldest half goes at once: at 10000 lines the first 5000 are erased, so
        // the erase happens once per 5000 messages.
        if (s.lines.size() >= kMaxLines) s.lines.erase(s.lines.begin(), s.lines.begin() + kMaxLines / 2);
        s.lines.push_back(line);
        // The settings are copied so that the file I/O below runs without the list mutex.
        file = s.file;
        root = s.root;
        quiet = s.quiet;
    }
    // Only warnings reach the terminal; info lines and quiet mode skip it.
    if (warning && !quiet) {
        std::string out = "tallyrig: " + line + "\n";
        fwrite(out.data(), 1, out.size(), stderr);
    }
    if (!file.empty()) {
        std::string out = stamp() + " " + line + "\n";
        std::vector<Files::Moved> aside;
        // One writer at a time, so a log found out of place is set aside once.
        std::lock_guard<std::mutex> lock(s.fileMutex);
        // openLog may move a misplaced log aside and report that in `aside`. A negative descriptor
        // means no file this time, and the line stays only in memory.
        const int fd = Files::openLog(file, &aside, root);
        if (fd < 0) return;
        std::string notices;
        for (const Files::Moved& m : aside) {
            // Each set-aside notice goes ahead of the message: escaped, stamped, written to the
            // file and to memory, and echoed to stderr unless quiet.
            const std::string notice = Log::escaped(Files::setAsideNotice(m, file));
            notices += stamp() + " " + notice + "\n";
            if (!quiet) {
                const std::string said = "tallyrig: " + notice + "\n";
                fwrite(said.data(), 1, said.size(), stderr);
            }
            std::lock_guard<std::mutex> lines(s.mutex);
            s.lines.push_back(notice);
        }
        // On a full disk the line is left out whole: the next one must not join a cut one.
        Files::appendWhole(fd, notices + out);
        ::close(fd);
    }
}

// printf in the C locale.
std::string format(const char* fmt, va_list ap) {
    // The C locale is created once. uselocale switches only this thread, so numbers use '.'
    // whatever the user's locale; the old locale is restored before returning.
    static locale_t c = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    locale_t old = uselocale(c);
    char buf[1024];
    va_list ap2;
    // The first vsnprintf uses up `ap`, so a copy is needed for the second pass when the text
    // exceeds 1024 bytes. That pass sizes the buffer n+1 for the terminator, then trims it. A
    // negative n gives an empty line.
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

// write is the warning path; info differs only in never reaching stderr.
void write(const std::string& line) { writeLine(line, true); }

void info(const std::string& line) { writeLine(line, false); }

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

// Returns the live vector itself, not a copy.
const std::vector<std::string>& lines() { return state().lines; }

void clear() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().lines.clear();
}

void setQuiet(bool quiet) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().quiet = quiet;
}

std::string escaped(const std::string& text) {
    // Fast path: text that is all printable ASCII comes back unchanged.
    bool plain = true;
    for (char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b >= 0x7F) plain = false;
    }
    if (plain) return text;
    std::string out;
    out.reserve(text.size() + 8);
    char hex[8];
    for (size_t i = 0; i < text.size();) {
        size_t len = 1;
        // Decodes one code point and its byte length. An ill-formed byte is shown alone as \xHH.
        const char32_t c = utf8::decodeWellFormed(text, i, &len);
        if (c == utf8::kIllFormed) {
            snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(text[i]));
            out += hex;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == 0x1B) {
            out += "\\e";
        } else if (c == 0) {
            out += "\\0";
        } else if (c < 0x20 || c == 0x7F) {
            snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(c));
            out += hex;
        } else if ((c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029) {
            // C1 controls, and the separators that end a line for many readers.
            snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(c));
            out += hex;
        } else {
            // Printable characters keep their original UTF-8 bytes.
            out.append(text, i, len);
        }
        i += len;
    }
    return out;
}

std::string quoted(const std::string& text) { return "\"" + escaped(text) + "\""; }

void setFile(const std::string& path, const std::string& root) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().file = path;
    // The root is kept only while a file is set; an empty path clears both.
    state().root = path.empty() ? std::string() : root;
}

} // namespace Log
