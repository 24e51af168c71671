#include "platform/devices/SoundFile.h"

#include <sndfile.h>
#include <cmath>
#include <map>
#include <mutex>
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

namespace {
constexpr int kRate = 44100;
// Longest sound we decode (10 minutes): a corrupt header must not make us allocate gigabytes.
constexpr sf_count_t kMaxFrames = sf_count_t(kRate) * 600;

std::mutex gMutex;
std::map<std::string, std::shared_ptr<const SoundData>> gCache;  // null entries: failed
}

namespace SoundFiles {

std::string resolve(const std::string& path) {
    if (path.empty()) return path;
    if (path[0] == '/' && Files::exists(path)) return path;
    std::string rel = path;
    while (!rel.empty() && rel[0] == '/') rel.erase(0, 1);   // "/timer_alarm/x.mp3" is bundle-relative too
    const std::string& bundle = Paths::bundle();
    if (bundle.empty()) return path[0] == '/' ? path : rel;
    return Files::appendingPathComponent(bundle, rel);
}

std::shared_ptr<const SoundData> decode(const std::string& file, std::string* error) {
    SF_INFO info{};
    SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
    if (!sf) {
        if (error) *error = sf_strerror(nullptr);
        return nullptr;
    }
    if (info.channels < 1 || info.channels > 64 || info.samplerate < 1000 || info.samplerate > 384000) {
        sf_close(sf);
        if (error) *error = "unsupported channel count or sample rate";
        return nullptr;
    }
    std::vector<float> in;
    std::vector<float> chunk(size_t(4096) * info.channels);
    sf_count_t total = 0;
    for (;;) {
        sf_count_t n = sf_readf_float(sf, chunk.data(), 4096);
        if (n <= 0) break;
        total += n;
        if (total > kMaxFrames * info.samplerate / kRate + 4096) break;
        in.insert(in.end(), chunk.begin(), chunk.begin() + n * info.channels);
    }
    int err = sf_error(sf);
    sf_close(sf);
    size_t frames = in.size() / size_t(info.channels);
    if (frames == 0) {
        if (error) *error = err ? sf_error_number(err) : "no audio frames";
        return nullptr;
    }
    // To stereo: mono is doubled, more than two channels keep the first two.
    std::vector<float> stereo(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const float* f = &in[i * size_t(info.channels)];
        stereo[2 * i] = f[0];
        stereo[2 * i + 1] = info.channels > 1 ? f[1] : f[0];
    }
    auto out = std::make_shared<SoundData>();
    if (info.samplerate == kRate) {
        out->samples = std::move(stereo);
    } else {
        // Linear interpolation is plenty for interface sounds.
        double ratio = double(info.samplerate) / kRate;
        size_t outFrames = size_t(std::floor(double(frames - 1) / ratio)) + 1;
        out->samples.resize(outFrames * 2);
        for (size_t i = 0; i < outFrames; ++i) {
            double pos = i * ratio;
            size_t a = size_t(pos);
            size_t b = std::min(a + 1, frames - 1);
            float t = float(pos - double(a));
            for (int c = 0; c < 2; ++c)
                out->samples[2 * i + c] = stereo[2 * a + c] * (1 - t) + stereo[2 * b + c] * t;
        }
    }
    for (float& s : out->samples)
        if (!std::isfinite(s)) s = 0;
    return out;
}

std::shared_ptr<const SoundData> load(const std::string& path) {
    std::string file = resolve(path);
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto it = gCache.find(file);
        if (it != gCache.end()) return it->second;
    }
    std::string error;
    auto data = decode(file, &error);
    if (!data) Log::write("Sound: cannot play \"" + path + "\": " + error);
    std::lock_guard<std::mutex> lock(gMutex);
    gCache[file] = data;
    return data;
}

void clearCache() {
    std::lock_guard<std::mutex> lock(gMutex);
    gCache.clear();
}

}
