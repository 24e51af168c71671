/*
 * Encodes text to Morse and plays it back as timed light events from one shared engine. Text is
 * decoded from UTF-8 into code points. Each is looked up by position in the parallel characters()
 * and codes() tables and joined into a code string. That string becomes a list of unit counts that
 * alternate lit and dark, except that word gaps are all dark. start() rebuilds the list and runs
 * the first tick; each onTimer() reports one segment to the delegate and arms a one-shot timer on
 * the main run loop for the next, until finish() or stop() ends it.
 */
#include "rhythm/Flashlight/MorseCode.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/foundation/RunLoop.h"

namespace {

// Created on first request and kept until destroyInstance() takes it; gInstanceLock covers only
// this pointer.
std::shared_ptr<MorseCode> gInstance;
std::mutex gInstanceLock;

// Only ASCII A to Z are folded; every other code point, accented capitals included, comes back
// unchanged.
uint32_t lowered(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

}  // namespace

// ---- The table ----

const std::vector<uint32_t>& MorseCode::characters() {
    // Built once on first call; index i here pairs with codes()[i], so both lists must keep the
    // same order and length (56), the two sentinel code points matching the last two codes.
    static const std::vector<uint32_t> chars = [] {
        std::vector<uint32_t> v;
        for (const char* p = "abcdefghijklmnopqrstuvwxyz0123456789.,?'!/()&:;=+-_\"$@"; *p; ++p)
            v.push_back(static_cast<unsigned char>(*p));
        v.push_back(kSOSProsign);
        v.push_back(kWordSeparator);
        return v;
    }();
    return chars;
}

const std::vector<std::string>& MorseCode::codes() {
    static const std::vector<std::string> table = {
        ".-",     "-...",   "-.-.",   "-..",    ".",      "..-.",    "--.",    "....",    "..",      ".---",
        "-.-",    ".-..",   "--",     "-.",     "---",    ".--.",    "--.-",   ".-.",     "...",     "-",
        "..-",    "...-",   ".--",    "-..-",   "-.--",   "--..",    "-----",  ".----",   "..---",   "...--",
        "....-",  ".....",  "-....",  "--...",  "---..",  "----.",   ".-.-.-", "--..--",  "..--..",  ".----.",
        "-.-.--", "-..-.",  "-.--.",  "-.--.-", ".-...",  "---...",  "-.-.-.", "-...-",   ".-.-.",   "-....-",
        "..--.-", ".-..-.", "...-..-", ".--.-.", "...---...", "/",
    };
    return table;
}

std::string MorseCode::codeOf(uint32_t character) {
    const auto& chars = characters();
    const auto it = std::find(chars.begin(), chars.end(), lowered(character));
    // A code point missing from the table, U+FFFD included, gives an empty string, which the
    // encoders skip.
    return it == chars.end() ? std::string() : codes()[static_cast<size_t>(it - chars.begin())];
}

std::vector<uint32_t> MorseCode::codePoints(const std::string& text) {
    std::vector<uint32_t> out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the number of continuation bytes, as UTF-8 defines:
        // 0xxxxxxx none, 110xxxxx one, 1110xxxx two, 11110xxx three; anything else (a stray
        // continuation byte or 11111xxx) is marked 9.
        const size_t extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : 9;
        uint32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        // The sequence must fit in the text and every following byte must be 10xxxxxx; e.g. C3 A9
        // gives (0x03 << 6) | 0x29 = U+00E9, while a lone C3 at the end fails.
        bool ok = extra < 9 && i + extra < text.size();
        for (size_t k = 1; ok && k <= extra; ++k) {
            const unsigned char cb = static_cast<unsigned char>(text[i + k]);
            ok = (cb & 0xC0) == 0x80;
            c = (c << 6) | (cb & 0x3F);
        }
        // Only one byte is consumed on failure, so the byte after a bad lead byte is decoded
        // afresh.
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
        } else {
            out.push_back(c);
            i += extra + 1;
        }
    }
    return out;
}

bool MorseCode::isCharacterSupportedByMorseCode(const std::string& text) {
    const std::vector<uint32_t> needle = codePoints(text);
    if (needle.empty()) return true;  // the empty string occurs in any sequence
    std::vector<uint32_t> lowerNeedle;
    for (uint32_t c : needle) lowerNeedle.push_back(lowered(c));
    const auto& chars = characters();
    // A subsequence test, not a set test: "ab" passes because a and b are adjacent in the table,
    // "ac" fails; a single character passes when it is in the table.
    return std::search(chars.begin(), chars.end(), lowerNeedle.begin(), lowerNeedle.end()) != chars.end();
}

// ---- Encoding ----

std::string MorseCode::textToMorseCode(const std::string& text) { return textToMorseCode(text, false); }

std::string MorseCode::textToMorseCodeWithNoSpace(const std::string& text) { return textToMorseCode(text, true); }

std::string MorseCode::textToMorseCode(const std::string& text, bool noSpace) {
    std::string result;
    for (uint32_t c : codePoints(text)) {
        // A blank becomes the word separator, coded "/", so "so s" gives "... --- / ... ";
        // characters without a code add nothing, not even a space.
        const std::string code = codeOf(c == ' ' ? kWordSeparator : c);
        if (code.empty()) continue;
        result += code;
        if (!noSpace) result += ' ';
    }
    return result;
}

// Each symbol is read with its neighbours so the output alternates lit and dark. For ".- / -... ":
// the dot gives 1 and a 1 gap, the dash 3, the blanks around / nothing, / gives 7, -... gives
// 3,1,1,1,1,1,1 and the last blank 3, making [1,1,3,7,3,1,1,1,1,1,1,3].
std::vector<int> MorseCode::morseCodeToDurationArray(const std::string& code) {
    std::vector<int> out;
    const size_t n = code.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = code[i];
        const char prev = i > 0 ? code[i - 1] : '\0';
        const bool hasNext = i + 1 < n;
        const char next = hasNext ? code[i + 1] : '\0';
        if (c == '.' || c == '-') {
            out.push_back(c == '.' ? 1 : 3);
            if (hasNext && next != ' ' && next != '/') out.push_back(1);
        } else if (c == ' ') {
            // A letter gap is dropped beside a word gap, which already holds the dark between
            // words.
            if (prev != '/' && next != '/') out.push_back(3);
        } else if (c == '/') {
            out.push_back(7);
        }
    }
    return out;
}

int MorseCode::limitedWPM(int wpm) { return std::clamp(wpm, kMinimumWPM, kMaximumWPM); }

double MorseCode::segmentSeconds(int units, int wpm) {
    // E.g. 1 unit at 8 WPM is 0.15 s and a 7-unit word gap 1.05 s.
    return static_cast<float>(units * (1.2 / limitedWPM(wpm)));
}

// ---- The instance ----

std::shared_ptr<MorseCode> MorseCode::sharedInstance() {
    std::lock_guard<std::mutex> lock(gInstanceLock);
    if (!gInstance) gInstance = std::make_shared<MorseCode>();
    return gInstance;
}

void MorseCode::destroyInstance() {
    std::shared_ptr<MorseCode> gone;
    {
        std::lock_guard<std::mutex> lock(gInstanceLock);
        // The pointer is taken out under the lock and the engine stopped after the lock is
        // released; holders of the old instance keep it alive.
        gone = std::move(gInstance);
    }
    if (gone) gone->stop();
}

MorseCode::~MorseCode() {
    if (mTimer) mTimer->invalidate();
}

void MorseCode::update() { mDurationArray = morseCodeToDurationArray(textToMorseCode(mText)); }

void MorseCode::start() {
    if (mTransmitting) return;
    mTransmitting = true;
    mLightOn = false;
    mTimerEventIndex = 0;
    update();
    // Computed once per start because onTimer() checks it on every tick.
    mHasLight = std::any_of(mDurationArray.begin(), mDurationArray.end(), [](int d) { return d != 7; });
    mNextDue = RunLoop::main().now();
    onTimer();
}

void MorseCode::stop() {
    mTransmitting = false;
    if (mTimer && mTimer->isValid()) mTimer->invalidate();
    mTimer.reset();
    mNextDue = 0;
}

// Called only from onTimer(), after that tick's one-shot timer has fired, so it drops the timer
// without invalidating it; it is the one place the delegate hears of the end.
void MorseCode::finish() {
    mTransmitting = false;
    mTimer.reset();
    mNextDue = 0;
    if (auto d = delegate()) d->morseTransmissionFinished();
}

void MorseCode::onTimer() {
    auto d = delegate();
    if (!d) return;
    const int count = static_cast<int>(mDurationArray.size());
    // A loop with nothing to light (no code at all, or word gaps only) would spin in the dark
    // or read an empty list: it ends as a transmission without looping does.
    if (mLooping && !mHasLight) {
        finish();
        return;
    }
    if (mTimerEventIndex >= count) {
        if (!mLooping) {
            finish();
            return;
        }
        // A looping transmission restarts the list; at index 0 the light turns on again unless the
        // list opens with a word gap.
        mTimerEventIndex = 0;
    }
    const int units = mDurationArray[static_cast<size_t>(mTimerEventIndex)];
    const int previous = mTimerEventIndex > 0 ? mDurationArray[static_cast<size_t>(mTimerEventIndex - 1)] : -1;
    bool light, newCode, newCharacter;
    if (units == 7) {
        mLightOn = false;
        light = false, newCode = true, newCharacter = false;
    } else if (mTimerEventIndex == 0) {
        mLightOn = true;
        light = newCode = newCharacter = true;
    } else {
        // Past index 0 the segments alternate, so the light flips; a lit segment starts a
        // character when the dark before it exceeded 2 units. In [1,1,3,7,3] index 2 is lit
        // without a new character, index 4 lit with one.
        mLightOn = !mLightOn;
        light = mLightOn;
        newCode = mLightOn;
        newCharacter = mLightOn && previous > 2;
    }
    // Due from the previous tick's due time, not from now: lateness never adds up.
    mNextDue += segmentSeconds(units, mWPM);
    // The engine outlives its pending timer: stop() and the destructor invalidate it.
    MorseCode* self = this;
    // The interval is nominal; the fire date set next, the end of this segment on the running
    // schedule, decides when it fires.
    auto timer = Timer::make(segmentSeconds(units, mWPM), false, [self](Timer&) { self->onTimer(); });
    timer->setFireDate(mNextDue);
    // The earlier pending timer is cancelled so at most one tick stays armed.
    if (mTimer && mTimer->isValid()) mTimer->invalidate();
    mTimer = timer;
    ++mTimerEventIndex;
    d->morseEventLightOn(light, newCode, newCharacter);
    // The delegate may have stopped or restarted the transmission from the event.
    if (mTimer == timer && mTransmitting) RunLoop::main().addTimer(timer, RunLoopMode::Common);
}
