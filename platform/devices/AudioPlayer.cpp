/*
 * Plays one sound file per player through the shared Mixer, where a playing sound is a voice id.
 * While a player is stopped it keeps its place in frames. Plays, gain changes and stops are
 * recorded in the EventLog. One-shot players are held in a static set until their finished handler
 * removes them. SoundEffects plays effects without a player, at one shared volume.
 */
#include "platform/devices/AudioPlayer.h"

#include <algorithm>
#include <cmath>
#include <set>
#include "platform/devices/EventLog.h"
#include "platform/foundation/RunLoop.h"

namespace {
// Holds one-shot players so they outlive playOneShot's caller until they finish.
std::set<std::shared_ptr<AudioPlayer>>& oneShots() {
    static std::set<std::shared_ptr<AudioPlayer>> s;
    return s;
}

// Example: ("a.wav", 0.5, 0) gives "sound play a.wav 0.50", and loops 3 appends " loops 3".
std::string playLine(const std::string& path, float gain, int loops) {
    std::string line = stringWithFormat("sound play %s %.2f", path.c_str(), double(gain));
    if (loops != 0) line += stringWithFormat(" loops %d", loops);
    return line;
}
}

std::shared_ptr<AudioPlayer> AudioPlayer::make(const std::string& path) {
    std::shared_ptr<AudioPlayer> p(new AudioPlayer());
    p->mPath = path;
    return p;
}

AudioPlayer::~AudioPlayer() {
    // A track that goes away falls silent.
    if (mVoice) Mixer::shared().stop(mVoice);
}

// Loading is tried once. After a failure, later calls return false without trying the file again.
bool AudioPlayer::prepareToPlay() {
    if (!mLoadTried) {
        mLoadTried = true;
        mSound = SoundFiles::load(mPath);
    }
    return mSound != nullptr;
}

// Non-finite gains are ignored. While stopped, the new gain is only stored and takes effect at the
// next play.
void AudioPlayer::setVolume(float gain) {
    if (!std::isfinite(gain)) return;
    gain = std::clamp(gain, 0.0f, 1.0f);
    if (gain == mGain) return;
    mGain = gain;
    if (isPlaying()) {
        Mixer::shared().setGain(mVoice, gain);
        EventLog::shared().record("sound gain %s %.2f", mPath.c_str(), double(gain));
    }
}

bool AudioPlayer::play() {
    if (isPlaying()) return true;
    if (!prepareToPlay()) return false;
    const int rate = Mixer::shared().sampleRate();
    if (mSound->rate != rate) {
        // The output changed its rate since the file was read: keep the place in seconds.
        mPosition = size_t(double(mPosition) * rate / mSound->rate);
        mSound = SoundFiles::convert(mSound, rate);
    }
    // A weak pointer, so the mixer's callback neither keeps the player alive nor reaches one that
    // is gone.
    std::weak_ptr<AudioPlayer> weak = weak_from_this();
    mVoice = Mixer::shared().play(mSound, mGain, mLoops, mPosition, [weak]() {
        if (auto p = weak.lock()) p->voiceEnded();
    });
    if (!mVoice) return false;
    EventLog::shared().record(playLine(mPath, mGain, mLoops));
    return true;
}

// Zeroing the position makes the next play start from the beginning.
void AudioPlayer::voiceEnded() {
    mVoice = 0;
    mPosition = 0;
    // Keep the player alive through its handler (the handler may release the last reference).
    auto self = shared_from_this();
    if (auto fn = mFinished) fn(*this, true);
}

void AudioPlayer::stop() {
    if (!isPlaying()) return;
    // The mixer returns where the voice stood, so the next play resumes there.
    mPosition = Mixer::shared().stop(mVoice);
    mVoice = 0;
    EventLog::shared().record("sound stop %s", mPath.c_str());
}

bool AudioPlayer::isPlaying() const { return mVoice != 0 && Mixer::shared().isPlaying(mVoice); }

double AudioPlayer::duration() const { return mSound ? mSound->duration() : 0.0; }

double AudioPlayer::currentTime() const {
    size_t frame = isPlaying() ? Mixer::shared().position(mVoice) : mPosition;
    return double(frame) / (mSound ? mSound->rate : Mixer::shared().sampleRate());
}

// Negative or non-finite times become 0, and a time past the end wraps to frame 0. For example,
// 2.5 s at 44100 Hz is frame 110250.
void AudioPlayer::setCurrentTime(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    size_t frame = size_t(seconds * (mSound ? mSound->rate : Mixer::shared().sampleRate()));
    if (mSound && frame >= mSound->frames()) frame = 0;
    if (isPlaying()) {
        // Restart the voice at the new place.
        Mixer::shared().stop(mVoice);
        mPosition = frame;
        std::weak_ptr<AudioPlayer> weak = weak_from_this();
        // The restarted voice is not recorded in the EventLog.
        mVoice = Mixer::shared().play(mSound, mGain, mLoops, mPosition, [weak]() {
            if (auto p = weak.lock()) p->voiceEnded();
        });
    } else {
        mPosition = frame;
    }
}

// When play fails, done(false) still comes later through the run loop, never during this call. The
// player is then never inserted and is freed on return.
void AudioPlayer::playOneShot(const std::string& path, float gain, std::function<void(bool)> done) {
    auto p = make(path);
    p->setVolume(gain);
    p->setFinishedHandler([done](AudioPlayer& player, bool ok) {
        // Taking a reference before erasing keeps the player alive through the rest of the
        // handler.
        auto keep = player.shared_from_this();
        oneShots().erase(keep);
        if (done) done(ok);
    });
    if (!p->play()) {
        // Nothing to play: it ends at once, as a player whose file would not open.
        RunLoop::main().performLater([done]() {
            if (done) done(false);
        });
        return;
    }
    oneShots().insert(p);
}

size_t AudioPlayer::oneShotCount() { return oneShots().size(); }

// ---- Shared effect player ----

SoundEffects& SoundEffects::shared() {
    static SoundEffects s;
    return s;
}

void SoundEffects::setEffectsVolume(float v) {
    if (!std::isfinite(v)) return;
    mVolume = std::clamp(v, 0.0f, 1.0f);
}

void SoundEffects::preloadEffect(const std::string& path) { SoundFiles::load(path); }

// The voice id is not kept, so an effect cannot be stopped or changed through SoundEffects.
void SoundEffects::playEffect(const std::string& path) {
    auto sound = SoundFiles::load(path);
    if (!sound) return;
    if (Mixer::shared().play(sound, mVolume, 0)) EventLog::shared().record(playLine(path, mVolume, 0));
}
