#pragma once
// Decoded sound files (WAV, MP3 and whatever else libsndfile reads), converted to stereo float
// at the mixer's rate (44.1 or 48 kHz) and cached per path and rate. A missing or unreadable
// file gives nullptr and one log line; the caller plays nothing.
#include <cstddef>
#include <memory>
#include <optional>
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

// What a sound file may cost. The file is read whole through Files::read, so it must be a
// regular file of at most kMaxFileBytes; decoding stops after kMaxSeconds, and after
// kMaxSamples samples counted over at least two channels (ten minutes of stereo at 48 kHz),
// so neither a high rate nor many channels make a file of that size take long.
inline constexpr size_t kMaxFileBytes = size_t(128) << 20;
inline constexpr int kMaxSeconds = 600;
inline constexpr size_t kMaxSamples = size_t(kMaxSeconds) * 48000 * 2;
// The frames a sound file holds at its own rate: the mean of its channels (mono) or its first
// two (stereo; a mono file's one doubled), interleaved. Nothing, and why in *error, when the
// file cannot be read or decoded or holds no frame.
struct Frames {
    std::vector<float> samples;
    int channels = 0;  // 1 or 2, as asked
    int rate = 0;
    size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
};
enum class Mix { Mono, Stereo };
std::optional<Frames> readFrames(const std::string& absolutePath, Mix mix, std::string* error = nullptr);
// The sound at another rate (the same object when it already has it).
std::shared_ptr<const SoundData> convert(const std::shared_ptr<const SoundData>& sound, int rate);
void clearCache();
}
