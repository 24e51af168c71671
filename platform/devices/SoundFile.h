#pragma once
// Decoded sound files (WAV, MP3 and whatever else libsndfile reads), converted to stereo float
// at the mixer's rate (44.1 or 48 kHz) and cached per path and rate. A missing or unreadable
// file gives nullptr and one log line; the caller plays nothing.
#include <memory>
#include <string>
#include <vector>

struct SoundData {
    std::vector<float> samples;   // interleaved stereo at `rate`
    int rate = 44100;
    size_t frames() const { return samples.size() / 2; }
    double duration() const { return double(frames()) / double(rate > 0 ? rate : 44100); }
};

namespace SoundFiles {
// "soundfx/beep.mp3" is looked up in the bundle; an absolute path is used as it is.
std::string resolve(const std::string& path);
// The rate sounds are decoded to (the mixer sets it; 44100 at start).
void setTargetRate(int rate);
int targetRate();
// Decoded at the target rate and cached (a failure is remembered too, so a missing file is
// logged once).
std::shared_ptr<const SoundData> load(const std::string& path);
// Decodes without the cache, at `rate` (0: the target rate).
std::shared_ptr<const SoundData> decode(const std::string& absolutePath, std::string* error = nullptr, int rate = 0);
// The sound at another rate (the same object when it already has it).
std::shared_ptr<const SoundData> convert(const std::shared_ptr<const SoundData>& sound, int rate);
void clearCache();
}
