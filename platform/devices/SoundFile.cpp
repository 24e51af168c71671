/*
 * Turns sound files into stereo float samples at a chosen rate. resolve maps a name to a path, and
 * readFrames reads the whole file into memory and lets libsndfile decode it through in-memory
 * virtual I/O. decode then resamples the result, and load keeps each outcome, failures included,
 * in a map keyed by path and rate under one mutex. The target rate is an atomic shared by load and
 * decode, and convert resamples an already decoded sound.
 */
#include "platform/devices/SoundFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include "platform/devices/Sndfile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

namespace {
std::mutex gMutex;
// Keys are the resolved path, "@" and the rate, as in "x.wav@48000", so a change of target rate
// decodes again instead of reusing the old entry.
std::map<std::string, std::shared_ptr<const SoundData>> gCache;  // null entries: failed
std::atomic<int> gTargetRate{44100};

// Any rate but 48000, including 0 or a negative one, falls back to 44100.
int validRate(int rate) { return rate == 48000 ? 48000 : 44100; }

// Linear interpolation is plenty for interface sounds and short beats.
std::vector<float> resample(const std::vector<float>& stereo, int from, int to) {
    const size_t frames = stereo.size() / 2;
    // frames == 0 also guards the frames - 1 below, which would wrap around for an empty buffer.
    if (from == to || frames == 0) return stereo;
    const double ratio = double(from) / to;
    // Output frame i samples input position i * ratio, and the count keeps the last position
    // within the input. For 10 frames from 48000 to 44100, ratio ≈ 1.0884 and floor(9 / 1.0884) +
    // 1 = 9 frames; the last position, 8.71, still lies before input frame 9.
    const size_t outFrames = size_t(std::floor(double(frames - 1) / ratio)) + 1;
    std::vector<float> out(outFrames * 2);
    for (size_t i = 0; i < outFrames; ++i) {
        const double pos = double(i) * ratio;
        const size_t a = size_t(pos);
        // Clamping b makes the final input frame interpolate with itself instead of reading past
        // the end.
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
    // Only an absolute path that exists is used as it is. An absolute path that does not exist
    // loses its leading slashes below and is looked up in the bundle.
    if (path[0] == '/' && Files::exists(path)) return path;
    std::string rel = path;
    while (!rel.empty() && rel[0] == '/') rel.erase(0, 1);   // "/timer_alarm/x.mp3" is bundle-relative too
    // A bundle name never climbs out of the bundle.
    for (size_t at = 0; at <= rel.size();) {
        const size_t slash = std::min(rel.find('/', at), rel.size());
        // Each slash-separated component is checked, the last one included. A component that is
        // exactly ".." gives an empty result, which readFrames rejects as "no such sound".
        // "a/../b" fails, while "a..b" passes.
        if (rel.compare(at, slash - at, "..") == 0 && slash - at == 2) return {};
        at = slash + 1;
    }
    const std::string& bundle = Paths::bundle();
    // With no bundle, the original absolute path or the slash-stripped relative one is returned
    // unchanged.
    if (bundle.empty()) return path[0] == '/' ? path : rel;
    return Files::appendingPathComponent(bundle, rel);
}

// Sounds already cached at the old rate stay under their old keys until clearCache.
void setTargetRate(int rate) { gTargetRate = validRate(rate); }
int targetRate() { return gTargetRate; }

std::shared_ptr<const SoundData> convert(const std::shared_ptr<const SoundData>& sound, int rate) {
    rate = validRate(rate);
    // A null sound, or one already at the rate, returns the same shared object, not a copy.
    if (!sound || sound->rate == rate) return sound;
    auto out = std::make_shared<SoundData>();
    out->rate = rate;
    out->samples = resample(sound->samples, sound->rate, rate);
    return out;
}

namespace {
// libsndfile reads the bytes Files::read gave, never the file itself.
struct MemoryFile {
    // Points at the string readFrames holds; the SNDFILE reading through it is closed before that
    // string goes out of scope.
    const std::string* bytes;
    sf_count_t pos = 0;
};
sf_count_t memoryLength(void* user) { return sf_count_t(static_cast<MemoryFile*>(user)->bytes->size()); }
sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<MemoryFile*>(user);
    const sf_count_t size = sf_count_t(m->bytes->size());
    // SEEK_SET, and any other whence value, measures from 0.
    const sf_count_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? size : 0;
    // As on a file, a position past the end is allowed (reads there give nothing).
    if (offset < -base || offset > std::numeric_limits<sf_count_t>::max() - base) return -1;
    m->pos = base + offset;
    return m->pos;
}
sf_count_t memoryRead(void* ptr, sf_count_t count, void* user) {
    auto* m = static_cast<MemoryFile*>(user);
    const sf_count_t left = sf_count_t(m->bytes->size()) - m->pos;
    // A position past the end makes left negative, so the count clamps to 0 and nothing is copied.
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, std::max<sf_count_t>(left, 0));
    if (n > 0) std::memcpy(ptr, m->bytes->data() + m->pos, size_t(n));
    m->pos += n;
    return n;
}
// The file is opened for reading only, so every write reports zero bytes.
sf_count_t memoryWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t memoryTell(void* user) { return static_cast<MemoryFile*>(user)->pos; }
}  // namespace

std::optional<Frames> readFrames(const std::string& file, Mix mix, std::string* error) {
    auto fail = [error](std::string why) -> std::optional<Frames> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (file.empty()) return fail("no such sound");
    const Sndfile::Api* lib = Sndfile::api();
    if (!lib) return fail("no sound decoder");
    std::string why;
    const std::optional<std::string> bytes = Files::read(file, kMaxFileBytes, &why);
    if (!bytes) return fail(why);
    MemoryFile memory{&*bytes};
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SF_INFO info{};
    SNDFILE* sf = lib->openVirtual(&io, SFM_READ, &info, &memory);
    if (!sf) {
        // With no handle, the library reports why the open failed. A trailing period is dropped so
        // the message fits inside the parentheses below.
        std::string detail = lib->strerror(nullptr);
        if (!detail.empty() && detail.back() == '.') detail.pop_back();
        return fail(bytes->empty() ? "an empty file" : "not a sound this program reads (" + detail + ")");
    }
    // Implausible headers are rejected before chunk is sized by the channel count.
    if (info.channels < 1 || info.channels > 64 || info.samplerate < 1000 || info.samplerate > 384000) {
        lib->close(sf);
        return fail("unsupported channel count or sample rate");
    }
    const size_t channels = size_t(info.channels);
    // The limit is in frames. 8 channels at 48 kHz give 57,600,000 / 8 = 7,200,000 frames (150 s).
    // Mono at 44.1 kHz gives min(26,460,000, 28,800,000) = 26,460,000 (600 s).
    const size_t limit = std::min(size_t(kMaxSeconds) * size_t(info.samplerate), kMaxSamples / std::max<size_t>(channels, 2));
    Frames out;
    out.channels = mix == Mix::Mono ? 1 : 2;
    out.rate = info.samplerate;
    constexpr size_t kChunk = 4096;
    std::vector<float> chunk(kChunk * channels);
    // Room grows as frames come: a header may claim far more than the file holds.
    out.samples.resize(std::min({limit, size_t(1) << 20, info.frames > 0 ? size_t(info.frames) : limit}) * size_t(out.channels));
    size_t total = 0;
    while (total < limit) {
        const sf_count_t n = lib->readfFloat(sf, chunk.data(), sf_count_t(std::min(kChunk, limit - total)));
        // Zero or a negative count ends the loop at the end of the data or on an error; the error
        // is read after the loop.
        if (n <= 0) break;
        if ((total + size_t(n)) * size_t(out.channels) > out.samples.size())
            out.samples.resize(std::min(limit, std::max(total + size_t(n), 2 * total)) * size_t(out.channels));
        float* o = out.samples.data() + total * size_t(out.channels);
        for (size_t i = 0; i < size_t(n); ++i) {
            const float* f = &chunk[i * channels];
            if (mix == Mix::Mono) {
                double sum = 0;
                for (size_t c = 0; c < channels; ++c) sum += f[c];
                // The mean is summed in double so many channels lose no precision before the final
                // cast.
                o[i] = float(sum / double(channels));
            } else {
                o[2 * i] = f[0];
                o[2 * i + 1] = channels > 1 ? f[1] : f[0];
            }
        }
        total += size_t(n);
    }
    // Trims the buffer to the frames actually decoded.
    out.samples.resize(total * size_t(out.channels));
    const int err = lib->error(sf);
    lib->close(sf);
    // Only an empty result fails. A decode that stops on an error after some frames still returns
    // those frames.
    if (out.samples.empty()) return fail(err ? lib->errorNumber(err) : "no audio frames");
    for (float& v : out.samples)
        if (!std::isfinite(v)) v = 0;
    return out;
}

std::shared_ptr<const SoundData> decode(const std::string& file, std::string* error, int rate) {
    // A positive rate is validated to 44100 or 48000; 0 or below uses the current target rate.
    const int kRate = rate > 0 ? validRate(rate) : targetRate();
    std::optional<Frames> stereo = readFrames(file, Mix::Stereo, error);
    if (!stereo) return nullptr;
    auto out = std::make_shared<SoundData>();
    out->rate = kRate;
    out->samples = resample(stereo->samples, stereo->rate, kRate);
    for (float& v : out->samples)
        if (!std::isfinite(v)) v = 0;
    return out;
}

std::shared_ptr<const SoundData> load(const std::string& path) {
    const std::string file = resolve(path);
    const int rate = targetRate();
    // The rate is read once, so the key and the decode agree even if the mixer changes the target
    // rate meanwhile.
    const std::string key = file + "@" + std::to_string(rate);
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto it = gCache.find(key);
        // A remembered failure returns null here without logging again.
        if (it != gCache.end()) return it->second;
    }
    std::string error;
    // The lock is not held while decoding, so two threads may decode the same key at once. The
    // later store wins, and both callers get usable data.
    auto data = decode(file, &error, rate);
    if (!data) Log::write("Sound: cannot play \"" + path + "\": " + error);
    std::lock_guard<std::mutex> lock(gMutex);
    gCache[key] = data;
    return data;
}

void clearCache() {
    // Failures are forgotten too, so a missing file is tried again and logged again.
    std::lock_guard<std::mutex> lock(gMutex);
    gCache.clear();
}

}
