#pragma once
// Decoded sound files (WAV, MP3 and whatever else libsndfile reads), converted to the mixer's
// 44.1 kHz stereo float and cached per path. A missing or unreadable file gives nullptr and one
// log line; the caller plays nothing.
#include <memory>
#include <string>
#include <vector>

struct SoundData {
    std::vector<float> samples;   // interleaved stereo at 44100 Hz
    size_t frames() const { return samples.size() / 2; }
    double duration() const { return double(frames()) / 44100.0; }
};

namespace SoundFiles {
// "soundfx/beep.mp3" is looked up in the bundle; an absolute path is used as it is.
std::string resolve(const std::string& path);
// Decoded and cached (a failure is remembered too, so a missing file is logged once).
std::shared_ptr<const SoundData> load(const std::string& path);
// Decodes without the cache.
std::shared_ptr<const SoundData> decode(const std::string& absolutePath, std::string* error = nullptr);
void clearCache();
}
