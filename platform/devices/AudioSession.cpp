/*
 * Keeps the shared audio session's category, options and active flag, writes each real change to
 * the event log, and posts interruption notifications on the default centre. A message set by
 * failNextCall is used up by whichever of setCategory or setActive runs next. That call returns
 * false without touching any state. reset puts the fields back to the header's defaults without
 * logging.
 */
#include "platform/devices/AudioSession.h"

#include <algorithm>
#include "platform/devices/EventLog.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/NotificationCenter.h"

AudioSession& AudioSession::shared() {
    static AudioSession s;
    return s;
}

bool AudioSession::setCategory(const std::string& category, std::string* error) {
    return setCategory(category, 0, error);
}

// An injected failure takes priority over validation. The message is handed out once and cleared,
// so the call after it goes ahead normally.
bool AudioSession::setCategory(const std::string& category, unsigned options, std::string* error) {
    if (!mFailure.empty()) {
        if (error) *error = mFailure;
        mFailure.clear();
        return false;
    }
    static const char* known[] = {kAudioSessionCategoryAmbient, kAudioSessionCategorySoloAmbient,
                                  kAudioSessionCategoryPlayback, kAudioSessionCategoryRecord,
                                  kAudioSessionCategoryPlayAndRecord};
    // Names are compared exactly, so "playback" is rejected. An unknown category leaves the
    // category and options unchanged.
    if (std::none_of(std::begin(known), std::end(known), [&](const char* k) { return category == k; })) {
        if (error) *error = "unknown audio session category \"" + category + "\"";
        return false;
    }
    // Setting the same category and options again succeeds without a log entry, so the log shows
    // only changes. Of the option bits, only mix-with-others is named in the entry.
    if (category != mCategory || options != mOptions) {
        mCategory = category;
        mOptions = options;
        EventLog::shared().record("audio-session category " + category +
                                  ((options & kAudioSessionCategoryOptionMixWithOthers) ? " mix-with-others" : ""));
    }
    return true;
}

bool AudioSession::setActive(bool active, std::string* error) {
    if (!mFailure.empty()) {
        if (error) *error = mFailure;
        mFailure.clear();
        return false;
    }
    if (active != mActive) {
        mActive = active;
        EventLog::shared().record(active ? "audio-session active" : "audio-session inactive");
    }
    return true;
}

float AudioSession::outputVolume() const {
    // The simulator's value is clamped, so a script setting volume 1.5 reads back as 1.0.
    return float(std::clamp(Simulator::shared().outputVolume, 0.0, 1.0));
}

void AudioSession::postInterruption(bool began, bool shouldResume) {
    Value info = Value::dictionary();
    info.set(kAudioSessionInterruptionTypeKey, began ? kAudioSessionInterruptionBegan : kAudioSessionInterruptionEnded);
    // The option key is present only for an ended interruption, and holds 0 when the caller asked
    // not to resume.
    if (!began) info.set(kAudioSessionInterruptionOptionKey, shouldResume ? kAudioSessionInterruptionShouldResume : 0);
    EventLog::shared().record(began ? "audio-session interruption began"
                                    : (shouldResume ? "audio-session interruption ended should-resume"
                                                    : "audio-session interruption ended"));
    NotificationCenter::defaultCenter().post(kAudioSessionInterruptionNotification, info, this);
}

void AudioSession::reset() {
    mCategory = kAudioSessionCategorySoloAmbient;
    mOptions = 0;
    mActive = false;
    mFailure.clear();
}
