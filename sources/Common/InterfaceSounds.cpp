/*
 * Plays the program's interface sounds in two ways. Short effects go to the shared SoundEffects
 * player, with the volume set just before each play. Longer sounds are AudioPlayer tracks held in
 * one function-static SoundState. Each start function makes its track on first use through
 * makeTrack and reuses it until a stop function or resetInterfaceSounds releases it through
 * stopAndRelease. The preview and the three metronome beats also remember the path their track was
 * made for, so a request for another file releases the old track and makes a new one.
 */
#include "Common/InterfaceSounds.h"

#include <array>
#include <memory>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "Common/SoundNames.h"
#include "app/SettingsStore.h"
#include "platform/devices/AudioPlayer.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Value.h"

namespace {

using Track = std::shared_ptr<AudioPlayer>;

// A metronome beat's track and the path it was made for; the path is empty until the first beat
// after a reset.
struct BeatTrack {
    Track track;
    std::string path;
};

// All long-lived tracks, each null until its first start and null again after release; timerAlarms
// is indexed by timer slot, and alarm is shared by the seismometer and the teslameter.
struct SoundState {
    Track alarm;
    Track morse;
    std::array<Track, kMaxTimerSlots> timerAlarms;
    Track preview;
    std::string previewPath;
    Track pen;
    BeatTrack firstBeat, mainBeat, subBeat;
};

SoundState& state() {
    static SoundState s;
    return s;
}

// The loop count goes straight to the player: callers pass -1 when they asked for a loop and 0
// otherwise, fixed for the life of the track.
Track makeTrack(const std::string& path, int loops) {
    Track t = AudioPlayer::make(path);
    t->setAutomaticPreloading(true);
    t->setNumberOfLoops(loops);
    return t;
}

// Does nothing for an empty track; otherwise it stops a playing track before dropping this
// reference, so the next start makes a fresh one.
void stopAndRelease(Track& t) {
    if (!t) return;
    if (t->isPlaying()) t->stop();
    t.reset();
}

// The volume belongs to the shared player, not to one effect, so it stays at this level for later
// effects; setting it right before each play gives every effect its caller's level.
void playEffect(const char* path, float volume) {
    SoundEffects& fx = SoundEffects::shared();
    fx.setEffectsVolume(volume);
    fx.playEffect(path);
}

// A name the caller read from stored data: only a file of its bundle folder is played ("" is
// no file, quietly).
bool playable(const std::string& fileName, const std::string& folder) {
    // An empty name returns quietly, without the log line below.
    if (fileName.empty()) return false;
    if (isBundleSoundName(fileName, folder)) return true;
    Log::printf("Sounds: %s is not a file of the bundle's %s folder; not played", Log::quoted(fileName).c_str(), folder.c_str());
    return false;
}

void startAlarm(const std::string& fileName, const std::string& folder, bool loop) {
    if (!playable(fileName, folder)) return;
    SoundState& s = state();
    // Made only once: while it exists, a second start replays the file it was made for.
    if (!s.alarm) s.alarm = makeTrack(stringWithFormat("%s/%s", folder.c_str(), fileName.c_str()), loop ? -1 : 0);
    // The loop flag only counts when the track is made, and a start while the track is playing
    // does nothing.
    if (!s.alarm->isPlaying()) s.alarm->play();
}

void playBeat(BeatTrack& beat, const char* key) {
    // kNoSoundName marks a silent beat; name and gain are read from the settings on every beat, so
    // changes apply at the next one.
    const std::string name = storedSoundName(gSettings, key);
    if (name == kNoSoundName) return;
    const std::string path = stringWithFormat("metronome_beat/%s", name.c_str());
    const float gain = static_cast<float>(storedNumber(gSettings, kSettingMetronomeVolume, 0, 1));
    // A different stored sound since the last beat, for example a.mp3 then b.mp3, releases the
    // a.mp3 track so the new file gets its own.
    if (beat.track && !beat.path.empty() && beat.path != path) stopAndRelease(beat.track);
    if (!beat.track) {
        beat.track = makeTrack(path, 0);
        beat.path = path;
    }
    beat.track->setVolume(gain);
    beat.track->play();
}

}  // namespace

// Sets the shared effect player to play alongside other audio and to follow the device's silent
// switch.
void initSoundEffects() {
    SoundEffects& fx = SoundEffects::shared();
    fx.setAllowsOtherAudio(true);
    fx.setHonorsSilentSwitch(true);
}

// Each effect plays once, at the caller's volume: the levels set the beeper's volume by
// distance, and a second full-volume copy would drown it.
void playTickSound(float volume) { playEffect("soundfx/tick.mp3", volume); }
void playBeepSound(float volume) { playEffect("soundfx/beep.mp3", volume); }
void playSlideSound() { playEffect("soundfx/slide.mp3", 1.0f); }
void playLockSound() { playEffect("soundfx/lock.mp3", 1.0f); }
void playShutterMoveSound() { playEffect("soundfx/menu_shutter_move.mp3", 1.0f); }
void playClickSound(float volume) { playEffect("soundfx/menu_item_rotated.mp3", volume); }
void playMenuSlidedSound() { playEffect("soundfx/menu_slided.mp3", 1.0f); }
void playOkButtonSound(float volume) { playEffect("soundfx/menu_ok_button_clicked.mp3", volume); }

void startSeismometerAlarmSound(const std::string& fileName, const std::string& folder, bool loop) {
    startAlarm(fileName, folder, loop);
}
// Both stop functions release the same alarm member, so either one stops whichever instrument's
// alarm is playing.
void stopSeismometerAlarmSound() { stopAndRelease(state().alarm); }
void startTeslameterAlarmSound(const std::string& fileName, const std::string& folder, bool loop) {
    startAlarm(fileName, folder, loop);
}
void stopTeslameterAlarmSound() { stopAndRelease(state().alarm); }

void startMorseSound() {
    SoundState& s = state();
    if (!s.morse) s.morse = makeTrack("soundfx/morse.mp3", -1);
    if (!s.morse->isPlaying()) s.morse->play();
}

void stopMorseSound(int release) {
    SoundState& s = state();
    // Nothing to stop before the first start.
    if (!s.morse) return;
    if (s.morse->isPlaying()) s.morse->stop();
    if (release == 1) s.morse.reset();
}

void startTimerAlarmSound(int slot, const std::string& fileName, bool loop) {
    // The name is checked before the slot, so an empty name with slot 10 returns without the slot
    // log.
    if (!playable(fileName, kTimerAlarmFolder)) return;
    if (slot < 0 || slot >= kMaxTimerSlots) {
        TR_LOG("startTimerAlarmSound: no timer slot %d", slot);
        return;
    }
    Track& t = state().timerAlarms[slot];
    // Built from the fixed folder prefix; like the other alarms, the loop flag only counts when
    // the track is made.
    if (!t) t = makeTrack("timer_alarm/" + fileName, loop ? -1 : 0);
    if (!t->isPlaying()) t->play();
}

void stopTimerAlarmSound(int slot) {
    // A slot out of range is ignored without a log.
    if (slot < 0 || slot >= kMaxTimerSlots) return;
    stopAndRelease(state().timerAlarms[slot]);
}

void playAlarmPreviewSound(const std::string& fileName, const std::string& folder, bool loop) {
    if (!playable(fileName, folder)) return;
    SoundState& s = state();
    const std::string path = stringWithFormat("%s/%s", folder.c_str(), fileName.c_str());
    // A different tone first stops and releases the current preview, so only one preview sounds;
    // the same path reuses its track.
    if (!s.previewPath.empty() && s.previewPath != path) stopAlarmPreviewSound();
    if (!s.preview) {
        s.preview = makeTrack(path, loop ? -1 : 0);
        s.previewPath = path;
    }
    // Unlike the alarms, play is called whether or not the track is already playing.
    s.preview->play();
}

void stopAlarmPreviewSound() {
    SoundState& s = state();
    stopAndRelease(s.preview);
    // Clearing the path lets the next preview of any tone build a new track.
    s.previewPath.clear();
}

void startSeismometerPenSound() {
    SoundState& s = state();
    if (!s.pen) s.pen = makeTrack("seismometer/writing.mp3", -1);
    s.pen->play();
}

void stopSeismometerPenSound() { stopAndRelease(state().pen); }

// Each beat kind has its own BeatTrack, so the three kinds can use different files without
// releasing one another.
void playMetronomeFirstBeat() { playBeat(state().firstBeat, kSettingMetronomeSoundFirstBeat); }
void playMetronomeMainBeat() { playBeat(state().mainBeat, kSettingMetronomeSoundMainBeat); }
void playMetronomeSubBeat() { playBeat(state().subBeat, kSettingMetronomeSoundSubBeat); }

void resetInterfaceSounds() {
    SoundState& s = state();
    stopAndRelease(s.alarm);
    stopAndRelease(s.morse);
    for (auto& t : s.timerAlarms) stopAndRelease(t);
    stopAndRelease(s.preview);
    s.previewPath.clear();
    stopAndRelease(s.pen);
    // The paths are cleared as well, so the next beat builds its track again.
    for (BeatTrack* b : {&s.firstBeat, &s.mainBeat, &s.subBeat}) {
        stopAndRelease(b->track);
        b->path.clear();
    }
}
