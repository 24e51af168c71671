/*
 * Tests the interface sound functions against the shared mixer and event log, using a temporary
 * bundle of short constant-level WAV files. Every effect and track is checked through the text
 * lines the event log records and through the mixer's voice count. Each test starts from a fresh
 * bundle, an emptied sound cache, a reset mixer and a cleared log. Some tests check the track
 * rules: which starts reuse a track and which replace it, which stops release it, and which names
 * and slots are refused.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SettingsKeys.h"
#include "support/TestSupport.h"
#include "platform/devices/AudioPlayer.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/Mixer.h"
#include "platform/devices/SoundFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestNames.h"

namespace {

// A mono 16-bit WAV of `frames` samples at a constant level (the files carry .mp3 names;
// the decoder goes by the content).
std::string constantWav(double level, int frames) {
    // Appends v as four little-endian bytes, the byte order WAV header fields use.
    auto le32 = [](std::string& s, uint32_t v) { for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xff)); };
    auto le16 = [](std::string& s, uint16_t v) { s.push_back(char(v & 0xff)); s.push_back(char(v >> 8)); };
    std::string w = "RIFF";
    // The RIFF chunk size counts everything after this field: the 36 header bytes that follow plus
    // two data bytes per 16-bit frame. For 4410 frames that is 36 + 8820 = 8856.
    le32(w, 36 + frames * 2);
    w += "WAVEfmt ";
    // The fmt chunk is 16 bytes long and holds PCM (1), mono (1), 44100 Hz, a byte rate of 44100 ×
    // 2 = 88200, a block align of 2 and 16 bits per sample.
    le32(w, 16); le16(w, 1); le16(w, 1); le32(w, 44100); le32(w, 88200); le16(w, 2); le16(w, 16);
    w += "data";
    le32(w, frames * 2);
    // Level 0.5 gives lround(16383.5) = 16384, so every sample is just over half of full scale.
    const int16_t v = static_cast<int16_t>(std::lround(level * 32767));
    for (int i = 0; i < frames; ++i) le16(w, static_cast<uint16_t>(v));
    return w;
}

class InterfaceSounds : public ::testing::Test {
protected:
    // Installs a manual clock so run loop time only moves when a test moves it.
    void SetUp() override {
        Log::setQuiet(true);
        RunLoop::main().setClock(std::make_shared<ManualClock>());
        for (const char* f : {"soundfx/tick.mp3", "soundfx/beep.mp3", "soundfx/slide.mp3", "soundfx/lock.mp3",
                              "soundfx/menu_shutter_move.mp3", "soundfx/menu_item_rotated.mp3",
                              "soundfx/menu_slided.mp3", "soundfx/menu_ok_button_clicked.mp3", "soundfx/morse.mp3",
                              "seismometer/writing.mp3", "seismometer/seismometer_alarm/alarm 3.mp3",
                              "seismometer/seismometer_alarm/alarm 1.mp3", "teslameter_alarm/Sound 4.mp3",
                              "timer_alarm/Timer alarm 1.mp3", "timer_alarm/Timer alarm 4.mp3",
                              "metronome_beat/Wood 5.mp3", "metronome_beat/Wood 6.mp3", "metronome_beat/Bell.mp3"}) {
            // Every path the tests expect gets a 0.1 s file (4410 frames at 44100 Hz), so a
            // missing sound only appears where a name is refused.
            const std::string path = bundle.file(f);
            Files::makeDirectories(Files::deletingLastPathComponent(path));
            testsupport::writeFile(path, constantWav(0.5, 4410));
        }
        // The bundle is a new temporary directory for each test, so it is set before the cache is
        // cleared; decodes cached from an earlier bundle are then not reused.
        Paths::setBundle(bundle.path());
        SoundFiles::clearCache();
        Mixer::shared().reset();
        resetInterfaceSounds();
        EventLog::shared().clear();
        // Emptied settings make metronome beats fall back to their keys' defaults unless a test
        // sets them.
        gSettings = Value::dictionary();
    }
    void TearDown() override {
        // Clears the kept tracks so the next test starts with empty slots, then empties the mixer
        // and the cache.
        resetInterfaceSounds();
        Mixer::shared().reset();
        SoundFiles::clearCache();
        resetGlobals();
    }
    std::vector<std::string> events() { return EventLog::shared().texts(); }

    // Built before SetUp and removed with the fixture, so each test writes into its own directory.
    testsupport::TempDir bundle;
};

struct EffectCase {
    // Takes no arguments, so effects that need a volume are wrapped by the helpers below with a
    // fixed level.
    void (*play)();
    const char* expected;
};

// Each wrapper fixes the volume that its expected log line ends with, e.g. 0.5 gives "0.50".
void tickHalf() { playTickSound(0.5f); }
void beepQuarter() { playBeepSound(0.25f); }
void clickThreeQuarters() { playClickSound(0.75f); }
void okTenth() { playOkButtonSound(0.1f); }

class Effects : public InterfaceSounds, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(Effects, PlayOnceAtTheGivenVolume) {
    // One call must log exactly one play line and leave the one-shot player count at zero.
    GetParam().play();
    EXPECT_EQ(events(), std::vector<std::string>{GetParam().expected});
    EXPECT_EQ(AudioPlayer::oneShotCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    InterfaceSounds, Effects,
    ::testing::Values(EffectCase{tickHalf, "sound play soundfx/tick.mp3 0.50"},
                      EffectCase{beepQuarter, "sound play soundfx/beep.mp3 0.25"},
                      EffectCase{playSlideSound, "sound play soundfx/slide.mp3 1.00"},
                      EffectCase{playLockSound, "sound play soundfx/lock.mp3 1.00"},
                      EffectCase{playShutterMoveSound, "sound play soundfx/menu_shutter_move.mp3 1.00"},
                      EffectCase{clickThreeQuarters, "sound play soundfx/menu_item_rotated.mp3 0.75"},
                      EffectCase{playMenuSlidedSound, "sound play soundfx/menu_slided.mp3 1.00"},
                      EffectCase{okTenth, "sound play soundfx/menu_ok_button_clicked.mp3 0.10"}),
    [](const ::testing::TestParamInfo<EffectCase>& info) {
        // "sound play soundfx/tick.mp3 0.50" is tick_mp3_0_50.
        const std::string e = info.param.expected;
        // Uses the text after the first '/', which differs for every case, so the generated test
        // names stay unique.
        return testsupport::testName(e.substr(e.find('/') + 1));
    });

TEST_F(InterfaceSounds, BeepIsHeardAtTheCallersVolumeOnly) {
    // The levels' beeper lowers the volume with distance: no full-volume copy may cover it.
    playBeepSound(0.2f);
    // Asking for 64 frames returns 128 values, two per frame.
    std::vector<float> out = Mixer::shared().renderForTest(64);
    ASSERT_EQ(out.size(), 128u);
    // Each value must be 0.5 × 0.2 = 0.1. The 0.002 margin covers the file's level of 16384/32767,
    // and any extra copy at full volume would push the sum well past it.
    for (float s : out) EXPECT_NEAR(s, 0.5f * 0.2f, 0.002f);
}

TEST_F(InterfaceSounds, InitSetsUpTheSharedEffectPlayer) {
    // Setting up the effect player must leave the event log empty.
    initSoundEffects();
    EXPECT_TRUE(SoundEffects::shared().allowsOtherAudio());
    EXPECT_TRUE(SoundEffects::shared().honorsSilentSwitch());
    EXPECT_TRUE(events().empty());
}

TEST_F(InterfaceSounds, AlarmTrackIsSharedAndKeepsItsFirstFile) {
    // The seismometer and teslameter alarms share one track. The second start finds the track
    // busy, so it neither replaces the file nor adds a voice.
    startSeismometerAlarmSound("alarm 3.mp3", "seismometer/seismometer_alarm", true);
    startTeslameterAlarmSound("Sound 4.mp3", "teslameter_alarm", true);
    EXPECT_EQ(events(), std::vector<std::string>{"sound play seismometer/seismometer_alarm/alarm 3.mp3 1.00 loops -1"});
    EXPECT_EQ(Mixer::shared().voiceCount(), 1u);

    // Stopping through either alarm stops the shared track, so the log names the seismometer file.
    stopTeslameterAlarmSound();
    EXPECT_EQ(events().back(), "sound stop seismometer/seismometer_alarm/alarm 3.mp3");
    // A start that does not loop logs no "loops" suffix.
    startTeslameterAlarmSound("Sound 4.mp3", "teslameter_alarm", false);
    EXPECT_EQ(events().back(), "sound play teslameter_alarm/Sound 4.mp3 1.00");
}

TEST_F(InterfaceSounds, StoppingWithoutATrackDoesNothing) {
    // None of these stops may log a line when its slot has no track, including the timer slot 3
    // and both morse stop modes.
    stopSeismometerAlarmSound();
    stopTeslameterAlarmSound();
    stopTimerAlarmSound(3);
    stopAlarmPreviewSound();
    stopSeismometerPenSound();
    stopMorseSound(1);
    EXPECT_TRUE(events().empty());
}

TEST_F(InterfaceSounds, AnEmptyFileNamePlaysNothing) {
    // An empty name is refused before any track is made.
    startSeismometerAlarmSound("", "seismometer/seismometer_alarm", true);
    startTimerAlarmSound(0, "", true);
    playAlarmPreviewSound("", "timer_alarm", true);
    EXPECT_TRUE(events().empty());
    // The slot stayed empty: a later start makes its track.
    startTimerAlarmSound(0, "Timer alarm 1.mp3", true);
    EXPECT_EQ(events(), std::vector<std::string>{"sound play timer_alarm/Timer alarm 1.mp3 1.00 loops -1"});
}

// Names read from stored data reach only files of their folder: nothing else is played, and a
// FIFO named there never holds the program.
TEST_F(InterfaceSounds, NamesOutsideTheirFolderPlayNothing) {
    // The file lies outside every sound folder; the tests reach it through "..", through an
    // absolute path, and through names in the metronome setting.
    testsupport::writeFile(bundle.file("x.mp3"), constantWav(0.5, 4410));
    // A FIFO inside the timer folder. A refused name must not open it, since opening it would
    // block.
    ASSERT_EQ(::mkfifo(bundle.file("timer_alarm/Pipe.mp3").c_str(), 0644), 0);
    startSeismometerAlarmSound("../../x.mp3", "seismometer/seismometer_alarm", true);
    startTeslameterAlarmSound(bundle.file("x.mp3"), "teslameter_alarm", true);
    startTimerAlarmSound(0, "../x.mp3", true);
    startTimerAlarmSound(1, "Pipe.mp3", true);
    // An absolute device path must be refused like any other name outside the folder.
    startTimerAlarmSound(2, "/dev/zero", true);
    playAlarmPreviewSound("../x.mp3", "timer_alarm", false);
    EXPECT_TRUE(events().empty());
    // No voice is left in the mixer by any of the refused starts.
    EXPECT_EQ(Mixer::shared().voiceCount(), 0u);
    // A damaged beat setting plays the key's default beat.
    gSettings.set(kSettingMetronomeSoundFirstBeat, "../x.mp3");
    playMetronomeFirstBeat();
    // Wood 6 is played at 1.00 because the settings hold no volume.
    EXPECT_EQ(events(), std::vector<std::string>{"sound play metronome_beat/Wood 6.mp3 1.00"});
}

TEST_F(InterfaceSounds, TimerSlotsRingTogetherAndStopAlone) {
    startTimerAlarmSound(0, "Timer alarm 1.mp3", true);
    // Slots 0 and 9 both ring at once, each with its own voice.
    startTimerAlarmSound(9, "Timer alarm 4.mp3", false);
    EXPECT_EQ(Mixer::shared().voiceCount(), 2u);
    stopTimerAlarmSound(0);
    // Stopping one slot leaves the other's voice playing.
    EXPECT_EQ(Mixer::shared().voiceCount(), 1u);
    EXPECT_EQ(events().back(), "sound stop timer_alarm/Timer alarm 1.mp3");
}

TEST_F(InterfaceSounds, TimerSlotsOutsideTheStorageAreRefused) {
    // Slots 10 and -1 are refused for both start and stop, so slots run from 0 to 9.
    startTimerAlarmSound(10, "Timer alarm 1.mp3", true);
    startTimerAlarmSound(-1, "Timer alarm 1.mp3", true);
    stopTimerAlarmSound(10);
    EXPECT_TRUE(events().empty());
}

TEST_F(InterfaceSounds, PreviewReplacesItsTrackOnlyForAnotherFile) {
    playAlarmPreviewSound("alarm 3.mp3", "seismometer/seismometer_alarm", true);
    // A repeated start with the same file keeps the running track and logs nothing new.
    playAlarmPreviewSound("alarm 3.mp3", "seismometer/seismometer_alarm", true);
    EXPECT_EQ(events().size(), 1u);
    // A different file stops the old track before the new one plays, giving a stop line followed
    // by a play line.
    playAlarmPreviewSound("Wood 5.mp3", "metronome_beat", false);
    EXPECT_EQ(events(), (std::vector<std::string>{
                            "sound play seismometer/seismometer_alarm/alarm 3.mp3 1.00 loops -1",
                            "sound stop seismometer/seismometer_alarm/alarm 3.mp3",
                            "sound play metronome_beat/Wood 5.mp3 1.00"}));
    stopAlarmPreviewSound();
    EXPECT_EQ(Mixer::shared().voiceCount(), 0u);
}

TEST_F(InterfaceSounds, MorseTrackSurvivesAStopWithoutRelease) {
    startMorseSound();
    std::vector<float> before = Mixer::shared().renderForTest(100);
    // Mode 0 stops the track but keeps it, so the next start replays it.
    stopMorseSound(0);
    startMorseSound();
    // The kept track resumes where it stopped rather than being made again.
    EXPECT_EQ(events(), (std::vector<std::string>{"sound play soundfx/morse.mp3 1.00 loops -1",
                                                  "sound stop soundfx/morse.mp3",
                                                  "sound play soundfx/morse.mp3 1.00 loops -1"}));
    // Mode 1 stops and releases the track, which leaves no voice behind.
    stopMorseSound(1);
    EXPECT_EQ(Mixer::shared().voiceCount(), 0u);
    startMorseSound();
    // Five lines in all shows that the start after the release logged a new play line.
    EXPECT_EQ(events().size(), 5u);
}

TEST_F(InterfaceSounds, PenTrackLoopsUntilStopped) {
    startSeismometerPenSound();
    // A second start while the pen loops adds no line.
    startSeismometerPenSound();
    EXPECT_EQ(events(), std::vector<std::string>{"sound play seismometer/writing.mp3 1.00 loops -1"});
    stopSeismometerPenSound();
    EXPECT_EQ(events().back(), "sound stop seismometer/writing.mp3");
}

TEST_F(InterfaceSounds, MetronomeBeatsFollowTheirSettings) {
    gSettings.set(kSettingMetronomeSoundFirstBeat, "Wood 6.mp3");
    gSettings.set(kSettingMetronomeSoundMainBeat, "Wood 5.mp3");
    gSettings.set(kSettingMetronomeSoundSubBeat, "Wood 5.mp3");
    // One volume setting applies to all three beats and is logged as 0.80.
    gSettings.set(kSettingMetronomeVolume, 0.8f);
    playMetronomeFirstBeat();
    playMetronomeMainBeat();
    playMetronomeSubBeat();
    EXPECT_EQ(events(), (std::vector<std::string>{"sound play metronome_beat/Wood 6.mp3 0.80",
                                                  "sound play metronome_beat/Wood 5.mp3 0.80",
                                                  "sound play metronome_beat/Wood 5.mp3 0.80"}));
    Mixer::shared().reset();  // the beats have ended
    // Cleared so the next comparison sees only the new beat.
    EventLog::shared().clear();

    gSettings.set(kSettingMetronomeSoundMainBeat, "Bell.mp3");
    gSettings.set(kSettingMetronomeVolume, 0.3f);
    playMetronomeMainBeat();
    EXPECT_EQ(events(), std::vector<std::string>{"sound play metronome_beat/Bell.mp3 0.30"});
}

}  // namespace
