#pragma once
// The Morse encoder and transmitter: text to code ("... --- ... "), code to a list of
// segments in Morse units (light on and off in turn; word gaps are all dark), and the list
// played back as timed events to one delegate. One unit lasts 1.2 s / WPM, so "PARIS " takes
// 50 units. The engine draws nothing and touches no hardware: the flashlight does, on events.
//
// Ticks are one-shot timers in the common run-loop modes, each due at the previous one's due
// time plus its segment, so a late tick never stretches the transmission.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Timer;

class MorseCodeDelegate {
public:
    virtual ~MorseCodeDelegate() = default;
    // At the start of every segment: its light, whether it starts a dot, a dash or a word gap,
    // and whether it is the first dot or dash of a character.
    virtual void morseEventLightOn(bool lightOn, bool newMorseCode, bool newCharacter) {}
    // Once, when a transmission that does not loop has played its last segment (or had none).
    virtual void morseTransmissionFinished() {}
};

class MorseCode {
public:
    static constexpr int kMinimumWPM = 1;
    static constexpr int kMaximumWPM = 30;
    static constexpr int kDefaultWPM = 8;
    static constexpr uint32_t kSOSProsign = 0x2400;
    static constexpr uint32_t kWordSeparator = 0x2401;

    static std::shared_ptr<MorseCode> sharedInstance();
    // Stops and forgets the instance; the next sharedInstance() makes a fresh one.
    static void destroyInstance();

    // The 56 characters, lower case, and their codes, in table order.
    static const std::vector<uint32_t>& characters();
    static const std::vector<std::string>& codes();
    // The code of one character, ignoring case; empty when it has none.
    static std::string codeOf(uint32_t character);
    // Whether the text occurs, ignoring case, in the table's character sequence.
    static bool isCharacterSupportedByMorseCode(const std::string& text);

    // Blanks become word separators; each known character gives its code and one space,
    // others nothing. Without spaces, the spaces are removed.
    static std::string textToMorseCode(const std::string& text);
    static std::string textToMorseCodeWithNoSpace(const std::string& text);
    static std::string textToMorseCode(const std::string& text, bool noSpace);
    // Dots 1 and dashes 3 (each followed by a 1-unit gap inside a character), letter gaps 3,
    // word gaps 7.
    static std::vector<int> morseCodeToDurationArray(const std::string& code);

    // The speed brought into 1..30 words per minute.
    static int limitedWPM(int wpm);
    // Seconds of a segment of `units` at `wpm`: units x 1.2 / wpm in double precision, then
    // rounded to single precision.
    static double segmentSeconds(int units, int wpm);

    // UTF-8 text as code points (malformed bytes count as U+FFFD).
    static std::vector<uint32_t> codePoints(const std::string& text);

    MorseCode() = default;
    ~MorseCode();
    MorseCode(const MorseCode&) = delete;
    MorseCode& operator=(const MorseCode&) = delete;

    // Held weakly: once the delegate is gone a tick sends nothing and schedules nothing.
    void setDelegate(std::weak_ptr<MorseCodeDelegate> delegate) { mDelegate = std::move(delegate); }
    std::shared_ptr<MorseCodeDelegate> delegate() const { return mDelegate.lock(); }

    int getWPM() const { return mWPM; }
    void setWPM(int wpm) { mWPM = limitedWPM(wpm); }
    bool isTransmitting() const { return mTransmitting; }
    bool isLooping() const { return mLooping; }
    void setLooping(bool looping) { mLooping = looping; }
    bool isLightOn() const { return mLightOn; }

    void setText(const std::string& text) { mText = text; }
    const std::string& text() const { return mText; }

    // Rebuilds the segment list from the text.
    void update();
    // Does nothing while transmitting; else builds the list and runs the first tick at once.
    void start();
    // One tick (the timers' target; start() calls it once).
    void onTimer();
    // Ends a transmission at once, telling the delegate nothing.
    void stop();

    const std::vector<int>& durations() const { return mDurationArray; }
    int timerEventIndex() const { return mTimerEventIndex; }
    // The clock time the pending tick is due (0 when none).
    double nextTickDate() const { return mNextDue; }

private:
    void finish();

    std::weak_ptr<MorseCodeDelegate> mDelegate;
    std::shared_ptr<Timer> mTimer;
    std::string mText;
    int mWPM = kDefaultWPM;
    bool mTransmitting = false;
    bool mLightOn = false;
    std::vector<int> mDurationArray;
    int mTimerEventIndex = 0;
    bool mLooping = true;
    bool mHasLight = false;  // the list has a light segment
    double mNextDue = 0;     // nominal due time of the pending tick
};
