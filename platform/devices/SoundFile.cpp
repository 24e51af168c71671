#include "platform/devices/SoundFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include "platform/devices/Sndfile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

namespace {
// Longest sound we decode (10 minutes): a corrupt header must not make us allocate gigabytes.
constexpr sf_count_t kMaxSeconds = 600;

std::mutex gMutex;
std::map<std::string, std::shared_ptr<const SoundData>> gCache;  // null entries: failed
std::atomic<int> gTargetRate{44100};

int validRate(int rate) { return rate == 48000 ? 48000 : 44100; }

// Linear interpolation is plenty for interface sounds and short beats.
std::vector<float> resample(const std::vector<float>& stereo, int from, int to) {
    const size_t frames = stereo.size() / 2;
    if (from == to || frames == 0) return stereo;
    const double ratio = double(from) / to;
    const size_t outFrames = size_t(std::floor(double(frames - 1) / ratio)) + 1;
    std::vector<float> out(outFrames * 2);
    for (size_t i = 0; i < outFrames; ++i) {
        const double pos = double(i) * ratio;
        const size_t a = size_t(pos);
        const size_t b = std::min(a + 1, frames - 1);
        const float t = float(pos - double(a));
        for (int c = 0; c < 2; ++c) out[2 * i + size_t(c)] = stereo[2 * a + size_t(c)] * (1 - t) + stereo[2 * b + size_t(c)] * t;
    }
    return out;
}
}

namespace SoundFiles {

std::string resolve(const std::string& path) {
    if (path.empty()) return path;
    if (path[0] == '/' && Files::exists(path)) return path;
    std::string rel = path;
    while (!rel.empty() && rel[0] == '/') rel.erase(0, 1);   // "/timer_alarm/x.mp3" is bundle-relative too
    // A bundle name never climbs out of the bundle.
    for (size_t at = 0; at <= rel.size();) {
        const size_t slash = std::min(rel.find('/', at), rel.size());
        if (rel.compare(at, slash - at, "..") == 0 && slash - at == 2) return {};
        at = slash + 1;
    }
    const std::string& bundle = Paths::bundle();
    if (bundle.empty()) return path[0] == '/' ? path : rel;
    return Files::appendingPathComponent(bundle, rel);
}

void setTargetRate(int rate) { gTargetRate = validRate(rate); }
int targetRate() { return gTargetRate; }

std::shared_ptr<const SoundData> convert(const std::shared_ptr<const SoundData>& sound, int rate) {
    rate = validRate(rate);
    if (!sound || sound->rate == rate) return sound;
    auto out = std::make_shared<SoundData>();
    out->rate = rate;
    out->samples = resample(sound->samples, sound->rate, rate);
    return out;
}

std::shared_ptr<const SoundData> decode(const std::string& file, std::string* error, int rate) {
    const int kRate = rate > 0 ? validRate(rate) : targetRate();
    if (file.empty()) {
        if (error) *error = "no such sound";
        return nullptr;
    }
    const Sndfile::Api* lib = Sndfile::api();
    if (!lib) {
        if (error) *error = "no sound decoder";
        return nullptr;
    }
    // Opened without blocking and checked: a FIFO or a device named as a sound is refused at
    // once instead of holding the program.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error) *error = "not a regular file";
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    SF_INFO info{};
    SNDFILE* sf = lib->openFd(fd, SFM_READ, &info, SF_TRUE);
    if (!sf) {
        if (error) *error = lib->strerror(nullptr);
        return nullptr;
    }
    if (info.channels < 1 || info.channels > 64 || info.samplerate < 1000 || info.samplerate > 384000) {
        lib->close(sf);
        if (error) *error = "unsupported channel count or sample rate";
        return nullptr;
    }
    std::vector<float> in;
    std::vector<float> chunk(size_t(4096) * info.channels);
    sf_count_t total = 0;
    for (;;) {
        sf_count_t n = lib->readfFloat(sf, chunk.data(), 4096);
        if (n <= 0) break;
        total += n;
        if (total > kMaxSeconds * info.samplerate + 4096) break;
        in.insert(in.end(), chunk.begin(), chunk.begin() + n * info.channels);
    }
    int err = lib->error(sf);
    lib->close(sf);
    size_t frames = in.size() / size_t(info.channels);
    if (frames == 0) {
        if (error) *error = err ? lib->errorNumber(err) : "no audio frames";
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
    out->rate = kRate;
    out->samples = resample(stereo, info.samplerate, kRate);
    for (float& s : out->samples)
        if (!std::isfinite(s)) s = 0;
    return out;
}

std::shared_ptr<const SoundData> load(const std::string& path) {
    const std::string file = resolve(path);
    const int rate = targetRate();
    const std::string key = file + "@" + std::to_string(rate);
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto it = gCache.find(key);
        if (it != gCache.end()) return it->second;
    }
    std::string error;
    auto data = decode(file, &error, rate);
    if (!data) Log::write("Sound: cannot play \"" + path + "\": " + error);
    std::lock_guard<std::mutex> lock(gMutex);
    gCache[key] = data;
    return data;
}

void clearCache() {
    std::lock_guard<std::mutex> lock(gMutex);
    gCache.clear();
}

}
