#include "platform/devices/AudioSession.h"

#include <algorithm>
#include "platform/devices/EventLog.h"
#include "platform/devices/Simulator.h"

AudioSession& AudioSession::shared() {
    static AudioSession s;
    return s;
}

bool AudioSession::setCategory(const std::string& category, std::string* error) {
    if (!mFailure.empty()) {
        if (error) *error = mFailure;
        mFailure.clear();
        return false;
    }
    static const char* known[] = {kAudioSessionCategoryAmbient, kAudioSessionCategorySoloAmbient,
                                  kAudioSessionCategoryPlayback, kAudioSessionCategoryRecord,
                                  kAudioSessionCategoryPlayAndRecord};
    if (std::none_of(std::begin(known), std::end(known), [&](const char* k) { return category == k; })) {
        if (error) *error = "unknown audio session category \"" + category + "\"";
        return false;
    }
    if (category != mCategory) {
        mCategory = category;
        EventLog::shared().record("audio-session category " + category);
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
    return float(std::clamp(Simulator::shared().outputVolume, 0.0, 1.0));
}

void AudioSession::reset() {
    mCategory = kAudioSessionCategorySoloAmbient;
    mActive = false;
    mFailure.clear();
}
