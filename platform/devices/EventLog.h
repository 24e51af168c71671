#pragma once
// What the program did to the world outside its window: sounds played and stopped, gain
// changes, torch changes, URLs opened, notifications scheduled and delivered, badge numbers...
// Each event is one line of text stamped with the clock's time, for the script driver's `log`
// command and for tests. Main thread only.
#include <functional>
#include <string>
#include <vector>

class EventLog {
public:
    struct Entry {
        double time = 0;   // clock time (seconds since 1970)
        std::string text;  // e.g. "sound play soundfx/beep.mp3 0.50"
    };

    static EventLog& shared();

    // Stamps `text` with RunLoop::main().now().
    void record(const std::string& text);
    void record(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    const std::vector<Entry>& entries() const { return mEntries; }
    // Texts only, in order (handy in tests).
    std::vector<std::string> texts() const;
    // Texts that begin with `prefix` ("sound play", "url ", ...).
    std::vector<std::string> textsWithPrefix(const std::string& prefix) const;
    void clear();

    // Times in formatted lines count from the origin: the first record after a clear,
    // unless set explicitly (the host sets it at start-up).
    void setOrigin(double clockTime) { mOrigin = clockTime; mHasOrigin = true; }
    double origin() const { return mOrigin; }
    // "12.350 sound play soundfx/beep.mp3 0.50": seconds since the origin, three decimals.
    std::string format(const Entry& e) const;
    std::vector<std::string> formattedLines() const;

    // Called after every record (the host may echo events live).
    void setObserver(std::function<void(const Entry&)> fn) { mObserver = std::move(fn); }

    // Keeps at most this many entries (oldest dropped); 100000 by default.
    void setCapacity(size_t n) { mCapacity = n ? n : 1; }

private:
    std::vector<Entry> mEntries;
    std::function<void(const Entry&)> mObserver;
    double mOrigin = 0;
    bool mHasOrigin = false;
    size_t mCapacity = 100000;
};

// Quotes a text for an event line: "Timer done!" with \" and \\ escaped, line breaks as \n.
std::string eventQuote(const std::string& text);
// A word for an event line: as it is when it is one plain word, else quoted; "-" when empty.
std::string eventWord(const std::string& text);
