// The Morse engine: the code and segment tables, the events of a transmission on the manual
// clock, looping, empty and dark messages, the speed's limits and late ticks.
#include <gtest/gtest.h>

#include <numeric>

#include "platform/foundation/RunLoop.h"
#include "rhythm/Flashlight/MorseCode.h"
#include "support/TestNames.h"

namespace {

// One row of the encoding table; an empty durations list means only the code string and the unit
// total are checked for that row.
struct EncodingCase {
    const char* name;
    const char* text;
    const char* code;       // with spaces
    std::vector<int> durations;
    int units;
};

class MorseEncoding : public ::testing::TestWithParam<EncodingCase> {};

// Each row goes text to code, then code to on/off durations in units, then sums them. For "a b"
// the code ".- / -... " gives dot 1, gap 1, dash 3, then a 7-unit word gap in place of the 3-unit
// letter gap, then dash 3 and three dot/gap pairs ending in 3, which is 24 units.
TEST_P(MorseEncoding, TextGivesItsCodeSegmentsAndLength) {
    const EncodingCase& c = GetParam();
    EXPECT_EQ(MorseCode::textToMorseCode(c.text), c.code);
    const std::vector<int> d = MorseCode::morseCodeToDurationArray(MorseCode::textToMorseCode(c.text));
    // Rows with no listed durations skip this comparison but still have their total checked below.
    if (!c.durations.empty()) EXPECT_EQ(d, c.durations);
    // For "SOS" each S is 1+1+1+1+1+3 = 8 and the O is 3+1+3+1+3+3 = 14, so the total is 8+14+8 =
    // 30.
    EXPECT_EQ(std::accumulate(d.begin(), d.end(), 0), c.units);
}

// Unknown characters are dropped with no gap of their own: "a#b" gives 20 units against 24 for "a
// b". The prosign row has no letter gaps inside, so it gives 26 units against 30. Text with
// nothing known gives an empty code and zero units.
INSTANTIATE_TEST_SUITE_P(
    Table, MorseEncoding,
    ::testing::Values(
        EncodingCase{"SOSLetters", "SOS", "... --- ... ", {1, 1, 1, 1, 1, 3, 3, 1, 3, 1, 3, 3, 1, 1, 1, 1, 1, 3}, 30},
        EncodingCase{"sosLowerCase", "sos", "... --- ... ", {}, 30},
        EncodingCase{"SOSProsign", "\u2400", "...---... ", {1, 1, 1, 1, 1, 1, 3, 1, 3, 1, 3, 1, 1, 1, 1, 1, 1, 3}, 26},
        EncodingCase{"ParisWord", "PARIS ", ".--. .- .-. .. ... / ", {}, 50},
        EncodingCase{"ABlankB", "a b", ".- / -... ", {1, 1, 3, 7, 3, 1, 1, 1, 1, 1, 1, 3}, 24},
        EncodingCase{"UnknownCharacterLeavesNoGap", "a#b", ".- -... ", {1, 1, 3, 3, 3, 1, 1, 1, 1, 1, 1, 3}, 20},
        EncodingCase{"LeadingBlank", " e", "/ . ", {7, 1, 3}, 11},
        EncodingCase{"TwoBlanks", "e  e", ". / / . ", {1, 7, 7, 1, 3}, 19},
        EncodingCase{"Punctuation", "?@\"'", "..--.. .--.-. .-..-. .----. ", {}, 15 + 3 + 17 + 3 + 15 + 3 + 19 + 3},
        EncodingCase{"NothingKnown", "#%\u00e9", "", {}, 0},
        EncodingCase{"Empty", "", "", {}, 0}),
    testsupport::nameFrom(&EncodingCase::name));

// Lookup ignores case, since 'z' has the same entry as 'Z'. The code point 0x2401 is the word
// separator "/", and an unknown character gives an empty code. The support check passes for a
// string of several known characters.
TEST(MorseTable, HoldsFiftySixCharactersInTheirOrder) {
    ASSERT_EQ(MorseCode::characters().size(), 56u);
    ASSERT_EQ(MorseCode::codes().size(), 56u);
    EXPECT_EQ(MorseCode::codeOf('A'), ".-");
    EXPECT_EQ(MorseCode::codeOf('z'), "--..");
    EXPECT_EQ(MorseCode::codeOf('0'), "-----");
    EXPECT_EQ(MorseCode::codeOf('$'), "...-..-");
    EXPECT_EQ(MorseCode::codeOf(0x2401), "/");
    EXPECT_EQ(MorseCode::codeOf('#'), "");
    EXPECT_EQ(MorseCode::textToMorseCodeWithNoSpace("a b"), ".-/-...");
    EXPECT_TRUE(MorseCode::isCharacterSupportedByMorseCode("Q"));
    EXPECT_TRUE(MorseCode::isCharacterSupportedByMorseCode("abc"));
    EXPECT_FALSE(MorseCode::isCharacterSupportedByMorseCode("#"));
}

// A unit is 1.2 / WPM seconds, so "PARIS " at 8 WPM takes 50 × 0.15 = 7.5 s.
TEST(MorseTiming, OneUnitIsOnePointTwoSecondsOverTheSpeed) {
    // "PARIS " is 50 units: 60 / WPM seconds.
    EXPECT_NEAR(50 * MorseCode::segmentSeconds(1, 8), 7.5, 1e-5);
    EXPECT_NEAR(MorseCode::segmentSeconds(50, 20), 3.0, 1e-6);
    // Exact equality holds only because the product is computed in float and then widened to
    // double.
    EXPECT_EQ(MorseCode::segmentSeconds(3, 8), static_cast<double>(static_cast<float>(3 * (1.2 / 8))));
    // Speeds outside 1..30 are brought in: never an endless or negative unit.
    EXPECT_EQ(MorseCode::segmentSeconds(1, 0), MorseCode::segmentSeconds(1, 1));
    EXPECT_EQ(MorseCode::segmentSeconds(1, -5), MorseCode::segmentSeconds(1, 1));
    EXPECT_EQ(MorseCode::segmentSeconds(1, 31), MorseCode::segmentSeconds(1, 30));
    MorseCode engine;
    engine.setWPM(0);
    EXPECT_EQ(engine.getWPM(), 1);
    engine.setWPM(31);
    EXPECT_EQ(engine.getWPM(), 30);
}

// ---- Transmissions ----

struct Event {
    // Measured on the run loop's clock from the fixture's start time.
    double t;  // seconds since the start
    bool light, code, character;
    // Times are compared within 1e-6 because they are sums of float-rounded segment lengths.
    bool operator==(const Event& o) const {
        return std::abs(t - o.t) < 1e-6 && light == o.light && code == o.code && character == o.character;
    }
};

// Lets gtest print an Event when an equality check fails.
std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << "{" << e.t << " " << e.light << e.code << e.character << "}";
}

// Records each callback time relative to start. onEvent lets a test act from inside a callback, as
// the stop test does.
class Recorder : public MorseCodeDelegate {
public:
    void morseEventLightOn(bool light, bool code, bool character) override {
        events.push_back({RunLoop::main().now() - start, light, code, character});
        if (onEvent) onEvent();
    }
    void morseTransmissionFinished() override {
        finishedAt.push_back(RunLoop::main().now() - start);
    }
    double start = 0;
    std::vector<Event> events;
    std::vector<double> finishedAt;
    std::function<void()> onEvent;
};

// Each test gets a reset main run loop driven by a ManualClock that starts at 5000, so event times
// are taken relative to start. TearDown stops the engine before resetting the loop.
class MorseTransmission : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().reset();
        clock = std::make_shared<ManualClock>(5000.0);
        RunLoop::main().setClock(clock);
        recorder = std::make_shared<Recorder>();
        recorder->start = clock->now();
        engine.setDelegate(recorder);
    }
    void TearDown() override {
        engine.stop();
        RunLoop::main().reset();
    }
    // Looping, speed and text are all set before start(). start() delivers the first event
    // synchronously.
    void send(const std::string& text, bool loop, int wpm = 10) {
        engine.setLooping(loop);
        engine.setWPM(wpm);
        engine.setText(text);
        engine.start();
    }
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<Recorder> recorder;
    MorseCode engine;
};

TEST_F(MorseTransmission, ABlankBSendsTheEventTableThenFinishes) {
    // At 12 WPM one unit is 1.2 / 12 = 0.1 s.
    send("a b", false, 12);  // one unit 0.1 s
    const double u = MorseCode::segmentSeconds(1, 12);
    // The first event arrives before start() returns.
    ASSERT_EQ(recorder->events.size(), 1u);
    // Three seconds covers the 2.4 s transmission.
    RunLoop::main().runFor(3);
    // Columns are duration in units, light, code and character. Each event's expected time is the
    // sum of the earlier rows' durations. The word gap {7,0,1,0} is dark yet still flagged as
    // code.
    const std::vector<std::array<int, 4>> table = {
        {1, 1, 1, 1}, {1, 0, 0, 0}, {3, 1, 1, 0}, {7, 0, 1, 0}, {3, 1, 1, 1}, {1, 0, 0, 0},
        {1, 1, 1, 0}, {1, 0, 0, 0}, {1, 1, 1, 0}, {1, 0, 0, 0}, {1, 1, 1, 0}, {3, 0, 0, 0},
    };
    ASSERT_EQ(recorder->events.size(), table.size());
    double t = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(recorder->events[i], (Event{t, table[i][1] != 0, table[i][2] != 0, table[i][3] != 0})) << "segment " << i;
        t += MorseCode::segmentSeconds(table[i][0], 12);
    }
    ASSERT_EQ(recorder->finishedAt.size(), 1u);
    // Finishes after the 24 units from the encoding table, that is 2.4 s.
    EXPECT_NEAR(recorder->finishedAt[0], 24 * u, 1e-5);
    EXPECT_FALSE(engine.isTransmitting());
}

TEST_F(MorseTransmission, LoopingStartsAgainAtOnceAfterTheLastGap) {
    // The cycle is 0.4 s. By 0.85 s the events are on at 0, off at 0.1, on at 0.4, off at 0.5 and
    // on at 0.8, which makes five.
    send("e", true, 12);  // 1 on, 3 off
    RunLoop::main().runFor(0.85);
    ASSERT_EQ(recorder->events.size(), 5u);
    EXPECT_EQ(recorder->events[2], (Event{0.4, true, true, true}));
    EXPECT_EQ(recorder->events[4], (Event{0.8, true, true, true}));
    EXPECT_TRUE(recorder->finishedAt.empty());
    EXPECT_TRUE(engine.isTransmitting());
    engine.stop();
    // After stop() no further events come from the scheduled ticks.
    RunLoop::main().runFor(2);
    EXPECT_EQ(recorder->events.size(), 5u);
}

struct DarkCase {
    const char* name;
    const char* text;
    bool loop;
    // finishedAfterUnits is multiplied by the 0.1 s unit of 12 WPM in the check.
    double finishedAfterUnits;  // -1: still running after 10 s
    size_t events;
};

class MorseDarkMessages : public MorseTransmission, public ::testing::WithParamInterface<DarkCase> {};

// Every dark message must finish exactly once and never light up. Three blanks once are three
// 7-unit gaps, that is 21 units or 2.1 s, with three events.
TEST_P(MorseDarkMessages, EndWithoutLightOrReadingAnEmptyList) {
    const DarkCase& c = GetParam();
    send(c.text, c.loop, 12);
    RunLoop::main().runFor(10);
    EXPECT_EQ(recorder->events.size(), c.events);
    for (const Event& e : recorder->events) EXPECT_FALSE(e.light);
    ASSERT_EQ(recorder->finishedAt.size(), 1u);
    EXPECT_NEAR(recorder->finishedAt[0], c.finishedAfterUnits * 0.1, 1e-5);
    EXPECT_FALSE(engine.isTransmitting());
}

INSTANTIATE_TEST_SUITE_P(
    Table, MorseDarkMessages,
    ::testing::Values(DarkCase{"EmptyOnce", "", false, 0, 0}, DarkCase{"EmptyLooping", "", true, 0, 0},
                      DarkCase{"UnknownOnce", "#%", false, 0, 0}, DarkCase{"UnknownLooping", "#%", true, 0, 0},
                      // Three word gaps play their 21 units of darkness once; looped, nothing is sent.
                      DarkCase{"BlanksOnce", "   ", false, 21, 3}, DarkCase{"BlanksLooping", "   ", true, 0, 0}),
    testsupport::nameFrom(&DarkCase::name));

TEST_F(MorseTransmission, ALateTickDoesNotDelayTheNext) {
    // A dash of 3 units is followed by a 3-unit gap, which is 0.3 s each at 12 WPM.
    send("t", false, 12);  // dash 0.3 s, gap 0.3 s
    ASSERT_EQ(recorder->events.size(), 1u);
    // The dash's end is handled 0.2 s late; the gap still ends on time.
    clock->advance(0.5);
    RunLoop::main().runPending();
    ASSERT_EQ(recorder->events.size(), 2u);
    EXPECT_NEAR(recorder->events[1].t, 0.5, 1e-9);
    EXPECT_NEAR(engine.nextTickDate() - recorder->start, 0.6, 1e-6);
    RunLoop::main().runFor(0.101);
    ASSERT_EQ(recorder->finishedAt.size(), 1u);
    EXPECT_NEAR(recorder->finishedAt[0], 0.6, 1e-6);
}

TEST_F(MorseTransmission, SpeedIsReadAtEveryTickAndStartWhileRunningChangesNothing) {
    // The code for "ee" is dot 1, gap 3, dot 1, gap 3.
    send("ee", false, 12);
    engine.setWPM(6);  // one unit 0.2 s from the next segment on
    // A second start() while transmitting adds no event, so the count stays at 1.
    engine.start();
    EXPECT_EQ(recorder->events.size(), 1u);
    RunLoop::main().runFor(0.101);
    ASSERT_EQ(recorder->events.size(), 2u);  // the first dot kept its 0.1 s
    // The 3-unit letter gap is timed at the new 0.2 s unit, so the next dot comes at 0.1 + 0.6 =
    // 0.7 s. Nothing is sent by 0.691 s, and the dot is there by 0.711 s.
    RunLoop::main().runFor(0.59);
    EXPECT_EQ(recorder->events.size(), 2u);
    RunLoop::main().runFor(0.02);
    EXPECT_EQ(recorder->events.size(), 3u);
}

TEST_F(MorseTransmission, TheDelegateMayStopFromAnEventAndAGoneDelegateHearsNothing) {
    // Stops at the second event, the first dot's off event of "s", from inside the callback.
    recorder->onEvent = [this] {
        if (recorder->events.size() == 2) engine.stop();
    };
    send("s", false, 12);
    RunLoop::main().runFor(5);
    EXPECT_EQ(recorder->events.size(), 2u);
    EXPECT_FALSE(engine.isTransmitting());

    recorder->onEvent = nullptr;
    send("sos", true, 12);
    // This includes the two earlier events plus the event delivered by start().
    const size_t before = recorder->events.size();
    recorder.reset();  // the view went away without stopping the engine
    RunLoop::main().runFor(5);
    // After the delegate is released with a looping message running, no timers may be left on the
    // run loop.
    EXPECT_EQ(RunLoop::main().timerCount(), 0u);
    EXPECT_GT(before, 2u);
}

}  // namespace
