// Damaged stored values: a number that is not finite reads its key's default, a finite one out
// of range is limited; a sound name reaches only a file of its bundle folder; an unreadable
// settings file is kept beside the fresh one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <sys/stat.h>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "Common/SoundNames.h"
#include "app/SettingsStore.h"
#include "rhythm/Flashlight/FlashlightView.h"
#include "rhythm/Metronome/MetronomeSettings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "support/FileFaults.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"

namespace {

// Quiet NaN and positive infinity feed the not-finite cases; -kInf gives the negative infinity.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Scans every captured log line and returns true at the first one containing part as a substring,
// so an expected text may be a whole line or only a stretch of one; callers clear the log first so
// that only their own lines count.
bool logged(const std::string& part) {
    for (const std::string& l : Log::lines())
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// ---- Numbers ----

struct NumberCase {
    const char* name;
    const char* key;
    // The value put under key before reading; it may be a real, an integer or a text, and
    // storedInteger must handle each.
    Value stored;
    // Inclusive bounds handed to storedInteger; a finite value outside them is limited to the
    // nearer bound.
    int lo, hi;
    // Expected result; for a not-finite value, a non-number, or zero and below on a rate key, this
    // is the key's default, e.g. 8 for Morse speed and 120 for tempo.
    int read;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class StoredNumbers : public ::testing::TestWithParam<NumberCase> {};

// Whether a key is a rate (zero or below has no value and reads the default) is the key's own:
// every reader of it reads it alike.
TEST_P(StoredNumbers, NotFiniteReadsTheDefaultOutOfRangeIsLimited) {
    const NumberCase& c = GetParam();
    // Starts from the defaults so every other key is sound and only c.key varies.
    Value settings = makeDefaultSettings();
    settings.set(c.key, c.stored);
    // Reals are truncated toward zero: 90.7 reads 90, not 91.
    EXPECT_EQ(storedInteger(settings, c.key, c.lo, c.hi), c.read);
}

// Short aliases that keep each table row on one line.
const char* const kWPM = kSettingFlashlightMorseTransmissionSpeed;
const char* const kBPM = kSettingMetronomeBPM;
const char* const kHz = kSettingSeismometerFrequency;

// The rate keys (Morse speed, tempo, seismometer frequency) send zero and negatives to their
// defaults 8, 120 and 30, while the barometer unit limits -3 to 0 yet still sends NaN to its
// default 1; a text such as "fast" is no number and reads the default.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredNumbers,
    ::testing::Values(NumberCase{"morse_nan", kWPM, Value(kNaN), 1, 30, 8},
                      NumberCase{"morse_zero", kWPM, Value(0), 1, 30, 8},
                      NumberCase{"morse_negative", kWPM, Value(-5), 1, 30, 8},
                      NumberCase{"morse_too_fast", kWPM, Value(45), 1, 30, 30},
                      NumberCase{"morse_in_range", kWPM, Value(12), 1, 30, 12},
                      NumberCase{"morse_text", kWPM, Value("fast"), 1, 30, 8},
                      NumberCase{"tempo_nan", kBPM, Value(kNaN), 40, 208, 120},
                      NumberCase{"tempo_infinite", kBPM, Value(kInf), 40, 208, 120},
                      NumberCase{"tempo_minus_infinite", kBPM, Value(-kInf), 40, 208, 120},
                      NumberCase{"tempo_zero", kBPM, Value(0), 40, 208, 120},
                      NumberCase{"tempo_negative", kBPM, Value(-120), 40, 208, 120},
                      NumberCase{"tempo_too_slow", kBPM, Value(12), 40, 208, 40},
                      NumberCase{"tempo_too_fast", kBPM, Value(300.0), 40, 208, 208},
                      NumberCase{"tempo_real", kBPM, Value(90.7), 40, 208, 90},
                      NumberCase{"frequency_negative", kHz, Value(-20.0), 20, 100, 30},
                      NumberCase{"frequency_too_high", kHz, Value(1000.0), 20, 100, 100},
                      NumberCase{"unit_negative_limited", kSettingBarometerUnit, Value(-3), 0, 6, 0},
                      NumberCase{"unit_nan", kSettingBarometerUnit, Value(kNaN), 0, 6, 1}),
    testsupport::nameFrom(&NumberCase::name));

// A warning about a stored number names it as it is stored: every digit of a large integer
// (not what a 32-bit copy of it would be), a real to its last digit, a text in quotes.
struct WarningCase {
    const char* name;
    // Stored under the tempo key; the 64-bit integers here must not be narrowed before they are
    // printed.
    Value stored;
    // A whole expected log line, matched as a substring.
    const char* warning;
};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

class StoredNumberWarnings : public ::testing::TestWithParam<WarningCase> {
protected:
    // Quiets and clears the log so logged() sees only this case's lines, then swaps in default
    // settings, keeping the global ones to put back in TearDown so later tests are not affected.
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
        saved = gSettings;
        gSettings = makeDefaultSettings();
    }
    void TearDown() override { gSettings = saved; }
    // The global settings as they were before SetUp.
    Value saved;
};

TEST_P(StoredNumberWarnings, NameTheStoredValue) {
    gSettings.set(kSettingMetronomeBPM, GetParam().stored);
    // repair returns true when it changed the stored tempo.
    EXPECT_TRUE(MetronomeSettings::repair());
    // On failure, shows the last logged line beside the expected one.
    EXPECT_TRUE(logged(GetParam().warning)) << (Log::lines().empty() ? "" : Log::lines().back());
    // The repaired stored value is what bpm() reads, so later readers of the key agree with it.
    EXPECT_EQ(gSettings[kSettingMetronomeBPM], Value(MetronomeSettings::bpm()));
    EXPECT_FALSE(MetronomeSettings::repair());  // once repaired, it stays
}

// 4294967416 is 2^32 + 120, so cut to 32 bits it would read as 120, an in-range tempo, and no
// warning would appear; the expected line shows it limited to 208 instead. In the text case the
// escape byte is written out as \e inside the quoted value.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredNumberWarnings,
    ::testing::Values(
        WarningCase{"two_to_the_62", Value(4611686018427387904LL),
                    "Metronome: the stored tempo 4611686018427387904 is outside 40 to 208; using 208"},
        WarningCase{"wraps_to_a_tempo_in_32_bits", Value(4294967416LL),
                    "Metronome: the stored tempo 4294967416 is outside 40 to 208; using 208"},
        WarningCase{"large_negative", Value(-1099511627776LL),
                    "Metronome: the stored tempo -1099511627776 is no rate above 0; using 120"},
        WarningCase{"huge_real", Value(1e300), "Metronome: the stored tempo 1e+300 is outside 40 to 208; using 208"},
        WarningCase{"negative", Value(-120), "Metronome: the stored tempo -120 is no rate above 0; using 120"},
        WarningCase{"not_finite", Value(kNaN), "Metronome: the stored tempo nan is not a number; using 120"},
        WarningCase{"text", Value("fast\x1b[2J"), "Metronome: the stored tempo \"fast\\e[2J\" is not a number; using 120"}),
    testsupport::nameFrom(&WarningCase::name));

// The other readers' warnings too: a brightness far out of range, a slot's preset index too
// large for 32 bits (which a 32-bit copy would take for the first preset, silently).
TEST(StoredNumberWarningsElsewhere, NameTheStoredValue) {
    // A quiet, cleared log and a saved copy of the global settings, as the fixture above does in
    // SetUp.
    Log::setQuiet(true);
    Log::clear();
    const Value saved = gSettings;
    gSettings = makeDefaultSettings();
    // storedBrightness reads the global settings directly, so the damaged value is put there.
    gSettings.set(kSettingFlashlightBrightness, Value(1e300));
    // 1e300 is limited to the top of 0 to 1.
    EXPECT_EQ(FlashlightView::storedBrightness(), 1.0f);
    EXPECT_TRUE(logged("Flashlight: stored brightness 1e+300 is outside 0 to 1; 1 is used"));
    // Restored before the timer part, which works only on a local slot.
    gSettings = saved;

    // Slot index 1 is logged as "Timer slot 2", one more than the index.
    Value slot = makeDefaultTimerSlot(1);
    // The slot's own default duration, which repair is expected to put back.
    const Value preset = slot[kSettingTimerDefaultDuration];
    // 2^62 cut to 32 bits is 0, the first preset index, which would pass without a word.
    slot.set(kSettingTimerDefaultDuration, Value(4611686018427387904LL));
    // repairTimerSlot edits slot in place and returns the keys it replaced.
    const std::vector<std::string> repaired = repairTimerSlot(slot, 1);
    EXPECT_NE(std::find(repaired.begin(), repaired.end(), kSettingTimerDefaultDuration), repaired.end());
    EXPECT_EQ(slot[kSettingTimerDefaultDuration], preset);
    EXPECT_TRUE(logged("Timer slot 2: default duration 4611686018427387904 is no preset"));
}

TEST(StoredNumbersRepair, ANumberThatIsNotFiniteTakesItsDefaultAtLoadAndNothingElseChanges) {
    Value s = makeDefaultSettings();
    // Four keys get values that are not finite; the two set after them are sound and must survive.
    s.set(kSettingMetronomeBPM, kNaN);
    s.set(kSettingFlashlightMorseTransmissionSpeed, -kInf);
    s.set(kSpiritLevelCalibrationPortrait, kInf);
    s.set(kSettingMetronomeVolume, kNaN);
    // The user's own values stay.
    s.set(kSpiritLevelCalibrationLandscapeLeft, 0.25);
    s.set(kSettingBarometerUnit, 4);
    // repairSettings edits s in place and returns the names of the keys it replaced; they are
    // compared as sets, so order does not matter.
    const std::vector<std::string> replaced = repairSettings(s);
    EXPECT_EQ(std::set<std::string>(replaced.begin(), replaced.end()),
              (std::set<std::string>{kSettingMetronomeBPM, kSettingFlashlightMorseTransmissionSpeed, kSpiritLevelCalibrationPortrait,
                                     kSettingMetronomeVolume}));
    EXPECT_EQ(s[kSettingMetronomeBPM], Value(120));
    EXPECT_EQ(s[kSettingFlashlightMorseTransmissionSpeed], Value(8));
    // Not-finite reals take their key's default: 0 for a calibration, 1 for the volume.
    EXPECT_EQ(s[kSpiritLevelCalibrationPortrait].doubleValue(), 0.0);
    EXPECT_EQ(s[kSettingMetronomeVolume].doubleValue(), 1.0);
    EXPECT_EQ(s[kSpiritLevelCalibrationLandscapeLeft].doubleValue(), 0.25);
    EXPECT_EQ(s[kSettingBarometerUnit], Value(4));
}

// A number of a key with a range, out of it in the file, is read into it once at load, so every
// reader of the key (the instrument, its settings page, its picker) reads the same: a choice is
// limited, a rate at or below zero takes the default. Each is logged with the value stored.
TEST(StoredNumbersRepair, ANumberOutOfItsKeysRangeIsReadIntoItAtLoad) {
    Log::setQuiet(true);
    Log::clear();
    Value s = makeDefaultSettings();
    // Each key is out of range in its own way: a real above a top, a negative rate, integers past
    // both ends of a range, and a real past a rate's top.
    s.set(kSettingSeismometerAlarmLevel, 7.0);
    s.set(kSettingMetronomeBPM, -120);
    s.set(kSettingRulerPrimaryUnit, 9);
    s.set(kSettingSpiritLevelSkin, -4);
    s.set(kSettingSeismometerFrequency, 1000.0);
    s.set(kSettingBarometerUnit, 4);  // in range: kept
    // The return value is not checked here; only the values left in s and the log lines are.
    repairSettings(s);
    EXPECT_EQ(s[kSettingSeismometerAlarmLevel].doubleValue(), 2.0);
    EXPECT_EQ(s[kSettingMetronomeBPM], Value(120));
    // Ruler unit 9 is limited to the top of 0 to 3, and skin -4 to the bottom, 0.
    EXPECT_EQ(s[kSettingRulerPrimaryUnit], Value(3));
    EXPECT_EQ(s[kSettingSpiritLevelSkin], Value(0));
    EXPECT_EQ(s[kSettingSeismometerFrequency].doubleValue(), 100.0);
    EXPECT_EQ(s[kSettingBarometerUnit], Value(4));
    // The settings-file log names the key by its constant's name and gives the value as it was
    // stored.
    EXPECT_TRUE(logged("Settings file: the stored kSettingSeismometerAlarmLevel 7 is outside 0 to 2; using 2"));
    EXPECT_TRUE(logged("Settings file: the stored kSettingMetronomeBPM -120 is no rate above 0; using 120"));
}

// The repair log names a number as the file holds it, read before it is converted to its key's
// type: an integer for a real key past a float's digits, a real for an integer key past any
// integer, a real to its last digit.
struct LoggedCase {
    const char* name;
    bool timerSlot;       // a timer slot's file, else the settings file
    const char* key;
    const char* element;  // the value as the file's text has it
    const char* line;     // the log line, whole
};

void PrintTo(const LoggedCase& c, std::ostream* os) { *os << c.name; }

class StoredNumbersLogged : public ::testing::TestWithParam<LoggedCase> {};

TEST_P(StoredNumbersLogged, TheLogNamesTheValueAsStored) {
    const LoggedCase& c = GetParam();
    Log::setQuiet(true);
    Log::clear();
    // Builds a one-key property-list text and parses it, so the value keeps the file's own type,
    // integer or real, when it reaches repair.
    const std::optional<Value> file = PropertyList::fromBytes(
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>") + c.key + "</key>" + c.element +
        "</dict></plist>");
    // A failed parse or a missing key would make the rest meaningless, so the case stops here.
    ASSERT_TRUE(file && file->hasKey(c.key));
    // Slot index 0 is logged as "Timer slot 1".
    Value s = c.timerSlot ? makeDefaultTimerSlot(0) : makeDefaultSettings();
    // Only the parsed key is replaced; the rest of s stays at its defaults.
    s.set(c.key, (*file)[c.key]);
    if (c.timerSlot)
        repairTimerSlot(s, 0);
    else
        repairSettings(s);
    // Every logged line, one per row, shown if the expected line is not found.
    std::string lines;
    for (const std::string& l : Log::lines()) lines += "\n  " + l;
    EXPECT_TRUE(logged(c.line)) << "logged:" << lines;
}

// 16777217 is 2^24 + 1, one past what a float holds exactly, so as a float it would log 16777216;
// 4294967297 is 2^32 + 1, which a 32-bit copy would log as 1; 2.0000000000000004 is the next
// double above 2 and must not print as 2, or the line would read "2 is outside 0 to 2".
INSTANTIATE_TEST_SUITE_P(
    Table, StoredNumbersLogged,
    ::testing::Values(
        LoggedCase{"integer_past_32_bits_in_a_real_key", false, kSettingSeismometerFrequency, "<integer>4294967297</integer>",
                   "Settings file: the stored kSettingSeismometerFrequency 4294967297 is outside 20 to 100; using 100"},
        LoggedCase{"integer_past_a_floats_digits", false, kSettingSeismometerFrequency, "<integer>16777217</integer>",
                   "Settings file: the stored kSettingSeismometerFrequency 16777217 is outside 20 to 100; using 100"},
        LoggedCase{"real_past_every_integer", false, kSettingMetronomeBPM, "<real>1e300</real>",
                   "Settings file: the stored kSettingMetronomeBPM 1e+300 is outside 40 to 208; using 208"},
        LoggedCase{"real_below_every_integer", false, kSettingFlashlightMorseTransmissionSpeed, "<real>-1e300</real>",
                   "Settings file: the stored kSettingFlashlightMorseTransmissionSpeed -1e+300 is no rate above 0; using 8"},
        LoggedCase{"real_in_a_choice", false, kSettingRulerPrimaryUnit, "<real>9.75</real>",
                   "Settings file: the stored kSettingRulerPrimaryUnit 9.75 is outside 0 to 3; using 3"},
        LoggedCase{"real_to_its_last_digit", false, kSettingSeismometerAlarmLevel, "<real>2.0000000000000004</real>",
                   "Settings file: the stored kSettingSeismometerAlarmLevel 2.0000000000000004 is outside 0 to 2; using 2"},
        LoggedCase{"timer_duration_past_every_integer", true, kSettingTimerDefaultDuration, "<real>1e300</real>",
                   "Timer slot 1: default duration 1e+300 is no preset"},
        LoggedCase{"timer_duration_past_32_bits", true, kSettingTimerDefaultDuration, "<integer>4294967297</integer>",
                   "Timer slot 1: default duration 4294967297 is no preset"}),
    testsupport::nameFrom(&LoggedCase::name));

// ---- Sound names ----

struct SoundCase {
    const char* name;
    const char* key;
    const char* stored;
    const char* read;  // nullptr: the key's default
};

class StoredSoundNames : public ::testing::TestWithParam<SoundCase> {
protected:
    // Creates the sound folders and files the cases name, plus three entries under sound names
    // that are not plain files: a fifo, a link to /dev/zero and a folder. A separate folder holds
    // x.wav for the absolute-path case, and the bundle path is set last, once the tree is
    // complete.
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
        // x.mp3 sits at the bundle root, so "../x.mp3" from a sound folder names a real file that
        // lies outside the key's folder.
        for (const char* f : {"metronome_beat/Wood 5.mp3", "metronome_beat/Wood 6.mp3", "metronome_beat/Bell 1.mp3",
                              "teslameter_alarm/Sound 4.mp3", "teslameter_alarm/Sound 2.mp3",
                              "seismometer/seismometer_alarm/alarm 3.mp3", "seismometer/seismometer_alarm/alarm 1.mp3",
                              "timer_alarm/Timer alarm 3.mp3", "x.mp3"}) {
            Files::makeDirectories(Files::deletingLastPathComponent(bundle.file(f)));
            testsupport::writeFile(bundle.file(f), "sound");
        }
        // Names that would hold the player or read without end.
        ASSERT_EQ(::mkfifo(bundle.file("metronome_beat/Fifo.mp3").c_str(), 0644), 0);
        ASSERT_EQ(::symlink("/dev/zero", bundle.file("teslameter_alarm/Zero.mp3").c_str()), 0);
        Files::makeDirectories(bundle.file("metronome_beat/Folder.mp3"));
        testsupport::writeFile(outside.file("x.wav"), "RIFF");
        Paths::setBundle(bundle.path());
    }
    // Clears the bundle path so later tests do not keep this test's bundle.
    void TearDown() override { Paths::setBundle(""); }
    // bundle is the tree set as the program's bundle; outside is a separate folder that no sound
    // key may reach.
    testsupport::TempDir bundle, outside;
};

TEST_P(StoredSoundNames, OnlyAPlainFileOfTheKeysFolderIsKept) {
    const SoundCase& c = GetParam();
    std::string stored = c.stored;
    // "OUTSIDE" is 7 characters long; it is swapped for the outside folder's absolute path, which
    // is known only at run time.
    if (stored.rfind("OUTSIDE", 0) == 0) stored = outside.path() + stored.substr(7);
    Value s = makeDefaultSettings();
    s.set(c.key, stored);
    // A null read means the stored name is rejected and the key's default is expected.
    const std::string expected = c.read ? std::string(c.read) : settingDefault(c.key).stringValue();
    // storedSoundName checks the name without changing s; repairSettings below must then agree
    // with it.
    EXPECT_EQ(storedSoundName(s, c.key), expected);
    const std::vector<std::string> replaced = repairSettings(s);
    EXPECT_EQ(s[c.key].stringValue(), expected);
    // A name counts as kept only when it is accepted and equals what was stored.
    const bool kept = c.read && stored == c.read;
    // The key appears in the replaced list exactly when the name was not kept.
    EXPECT_EQ(std::find(replaced.begin(), replaced.end(), c.key) == replaced.end(), kept);
    // The bundle warning is logged exactly when the name was not kept.
    EXPECT_EQ(logged("is not a file of the bundle"), !kept);
}

// "No sound" is kept for the metronome and teslameter keys but is no choice for the seismometer
// alarm; "../x.mp3" and "../metronome_beat/Wood 5.mp3" name real files of the bundle, yet lie
// outside the key's own folder, so they fall back too.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredSoundNames,
    ::testing::Values(
        SoundCase{"beat_of_the_folder", kSettingMetronomeSoundFirstBeat, "Bell 1.mp3", "Bell 1.mp3"},
        SoundCase{"beat_no_sound", kSettingMetronomeSoundMainBeat, "No sound", "No sound"},
        SoundCase{"beat_climbing_out", kSettingMetronomeSoundFirstBeat, "../../../../../../../tmp/x.wav", nullptr},
        SoundCase{"beat_climbing_out_of_the_folder_only", kSettingMetronomeSoundSubBeat, "../x.mp3", nullptr},
        SoundCase{"beat_absolute", kSettingMetronomeSoundFirstBeat, "OUTSIDE/x.wav", nullptr},
        SoundCase{"beat_fifo", kSettingMetronomeSoundFirstBeat, "Fifo.mp3", nullptr},
        SoundCase{"beat_folder", kSettingMetronomeSoundMainBeat, "Folder.mp3", nullptr},
        SoundCase{"beat_missing", kSettingMetronomeSoundMainBeat, "Gong.mp3", nullptr},
        SoundCase{"beat_empty", kSettingMetronomeSoundMainBeat, "", nullptr},
        SoundCase{"beat_dot_dot", kSettingMetronomeSoundMainBeat, "..", nullptr},
        SoundCase{"beat_backslash", kSettingMetronomeSoundMainBeat, "..\\x.mp3", nullptr},
        SoundCase{"tesla_of_the_folder", kSettingTeslameterAlertSound, "Sound 2.mp3", "Sound 2.mp3"},
        SoundCase{"tesla_no_sound", kSettingTeslameterAlertSound, "No sound", "No sound"},
        SoundCase{"tesla_link_to_dev_zero", kSettingTeslameterAlertSound, "Zero.mp3", nullptr},
        SoundCase{"tesla_absolute_device", kSettingTeslameterAlertSound, "/dev/zero", nullptr},
        SoundCase{"tesla_climbing_out", kSettingTeslameterAlertSound, "../metronome_beat/Wood 5.mp3", nullptr},
        SoundCase{"seismometer_of_the_folder", kSettingSeismometerAlarmSound, "alarm 1.mp3", "alarm 1.mp3"},
        SoundCase{"seismometer_no_sound_is_no_choice", kSettingSeismometerAlarmSound, "No sound", nullptr},
        SoundCase{"seismometer_climbing_out", kSettingSeismometerAlarmSound, "../../x.mp3", nullptr}),
    testsupport::nameFrom(&SoundCase::name));

// A stored name with a NUL: the warning quotes all of it, written out, and goes on to the end.
TEST_F(StoredSoundNames, TheWarningQuotesANulAndWhatFollowsIt) {
    Value s = makeDefaultSettings();
    // The length 15 keeps the NUL and the four bytes after it; a check that stopped at the NUL
    // would see "Bell 1.mp3", a real file, and accept it.
    s.set(kSettingMetronomeSoundFirstBeat, std::string("Bell 1.mp3\0\xE2\x80\xA8x", 15));
    // The metronome first beat's default, Wood 6.mp3, is read instead.
    EXPECT_EQ(storedSoundName(s, kSettingMetronomeSoundFirstBeat), "Wood 6.mp3");
    // The NUL and the bytes after it appear escaped inside the quoted name, up to the final x.
    EXPECT_TRUE(logged("the sound \"Bell 1.mp3\\0\\u2028x\" is not a file of the bundle's metronome_beat folder; "
                       "\"Wood 6.mp3\" is used"))
        << (Log::lines().empty() ? "" : Log::lines().back());
}

TEST(TimerSlotSoundNames, TheSlotsAlarmGoesThroughTheSameCheck) {
    // A bundle of its own holding only the timer alarm folder, one real alarm and a fifo.
    testsupport::TempDir bundle;
    Files::makeDirectories(bundle.file("timer_alarm"));
    testsupport::writeFile(bundle.file("timer_alarm/Timer alarm 3.mp3"), "sound");
    ASSERT_EQ(::mkfifo(bundle.file("timer_alarm/Pipe.mp3").c_str(), 0644), 0);
    Paths::setBundle(bundle.path());
    Log::setQuiet(true);
    // A fifo, a path climbing out of the folder and an absolute device path each fall back to
    // Timer alarm 3.mp3.
    for (const char* bad : {"Pipe.mp3", "../../../tmp/x.wav", "/dev/zero"}) {
        Value slot = makeDefaultTimerSlot(2);
        slot.set(kSettingTimerAlarmSound, bad);
        repairTimerSlot(slot, 2);
        // Streams the bad name so a failure shows which one it was.
        EXPECT_EQ(slot[kSettingTimerAlarmSound].stringValue(), "Timer alarm 3.mp3") << bad;
    }
    // Clears the bundle path set above.
    Paths::setBundle("");
}

// ---- Unreadable settings files ----

struct DamageCase {
    const char* name;
    // Puts this case's damaged file, fifo or link at path.
    std::function<void(const std::string& path)> make;
};

class UnreadableSettingsFile : public ::testing::TestWithParam<DamageCase> {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
    }
    // A fresh folder for each case, so one case's .corrupt files never meet another's.
    testsupport::TempDir dir;
};

TEST_P(UnreadableSettingsFile, IsKeptBesideTheOlderCorruptCopy) {
    const std::string path = dir.file("settings_1.3.0.dat");
    // An older .corrupt copy already exists, so the new damaged file must go to .corrupt.1 rather
    // than over it.
    testsupport::writeFile(path + ".corrupt", "an older damaged file");
    GetParam().make(path);
    // An unreadable file reads as null, as a missing one does.
    EXPECT_TRUE(readUserSettingsFile(path, "settings file", kSettingsFileMaxBytes).isNull());
    EXPECT_TRUE(logged("Unreadable settings file"));
    EXPECT_FALSE(Files::exists(path));  // the place is free for the fresh file
    EXPECT_EQ(Files::read(path + ".corrupt"), std::optional<std::string>("an older damaged file"));
    // lstat rather than stat, so a moved link is found as itself instead of being followed to
    // /dev/zero.
    struct stat st {};
    EXPECT_EQ(::lstat((path + ".corrupt.1").c_str(), &st), 0);
    // The log names the place the damaged file was moved to.
    EXPECT_TRUE(logged("kept as " + path + ".corrupt.1"));
}

// above_the_cap pads one string to exactly kSettingsFileMaxBytes, so the written file, with its
// property-list markup, is over the cap even though it is well formed.
INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableSettingsFile,
    ::testing::Values(
        DamageCase{"truncated", [](const std::string& p) { testsupport::writeFile(p, "<?xml version=\"1.0\"?><plist><dict><key>x"); }},
        DamageCase{"not_a_dictionary", [](const std::string& p) { PropertyList::write(p, Value::array()); }},
        DamageCase{"above_the_cap",
                   [](const std::string& p) { PropertyList::write(p, Value{{"pad", std::string(kSettingsFileMaxBytes, 'x')}}); }},
        DamageCase{"fifo", [](const std::string& p) { testsupport::putStandIn(p, testsupport::FileStandIn::Fifo); }},
        DamageCase{"link_to_dev_zero", [](const std::string& p) { testsupport::putStandIn(p, testsupport::FileStandIn::LinkToDevZero); }}),
    testsupport::nameFrom(&DamageCase::name));

TEST(ReadableSettingsFile, AMissingOrGoodFileIsNotSetAside) {
    testsupport::TempDir dir;
    const std::string path = dir.file("settings_1.3.0.dat");
    // A missing file also reads null, and it is no damage: nothing is set aside.
    EXPECT_TRUE(readUserSettingsFile(path, "settings file", kSettingsFileMaxBytes).isNull());
    ASSERT_TRUE(PropertyList::write(path, makeDefaultSettings()));
    // A good file reads back whole.
    EXPECT_EQ(readUserSettingsFile(path, "settings file", kSettingsFileMaxBytes), makeDefaultSettings());
    // Only the settings file is in the folder, so neither read made a .corrupt copy.
    EXPECT_EQ(Files::list(dir.path()), std::vector<std::string>{"settings_1.3.0.dat"});
    // The bundle's layout constants are never moved, whatever they hold.
    testsupport::writeFile(path, "damaged");
    Log::setQuiet(true);
    // readSettingsDictionary returns null on the damaged text but leaves the file where it is.
    EXPECT_TRUE(readSettingsDictionary(path, "layout constants").isNull());
    EXPECT_TRUE(Files::exists(path));
}

}  // namespace
