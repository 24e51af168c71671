// Synthesises the bundle's sounds from a recipe list and writes them with libsndfile.
//
// usage: tallyrig_synth_sounds RECIPES OUTDIR
// Each recipe line: <relative/path.ext> <generator> [key=value ...]   ('#' starts a comment)
// The extension picks the file type: .mp3 (MPEG layer III) or .wav (16-bit PCM).
// Generators: tone, click, wood, bell, cowbell, sweep, shutter, scratch, pattern (see below).
// Every sound is normalised to its peak (default 0.45, about -7 dBFS) and, unless it loops,
// faded in and out over a few milliseconds so that it starts and ends without a click.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;

using Params = std::map<std::string, std::string>;
using Buffer = std::vector<double>;

double num(const Params& p, const std::string& key, double def)
{
    auto it = p.find(key);
    return it == p.end() ? def : std::atof(it->second.c_str());
}

std::string str(const Params& p, const std::string& key, const std::string& def)
{
    auto it = p.find(key);
    return it == p.end() ? def : it->second;
}

std::vector<double> list(const Params& p, const std::string& key, std::vector<double> def)
{
    auto it = p.find(key);
    if (it == p.end())
        return def;
    std::vector<double> out;
    std::stringstream ss(it->second);
    for (std::string t; std::getline(ss, t, ',');)
        out.push_back(std::atof(t.c_str()));
    return out;
}

size_t frames(double seconds) { return size_t(std::max(0.0, seconds) * kRate + 0.5); }

// Square and saw built from their harmonics up to about 9 kHz: no aliasing, and no sharp edges
// for the MP3 encoder to ring on.
double bandLimited(double x, double f, bool oddOnly)
{
    double sum = 0;
    const int top = std::max(1, int(9000.0 / std::max(f, 1.0)));
    for (int k = 1; k <= top; k += oddOnly ? 2 : 1)
        sum += std::sin(2 * kPi * k * x) / k;
    return sum * (oddOnly ? 4 / kPi : 2 / kPi) * 0.8;
}

// One waveform sample at phase ph (in cycles) of a tone of frequency f.
double wave(const std::string& kind, double ph, double f = 440)
{
    double x = ph - std::floor(ph);
    if (kind == "square")
        return bandLimited(x, f, true);
    if (kind == "tri")
        return 4.0 * std::abs(x - 0.5) - 1.0;
    if (kind == "saw")
        return -bandLimited(x, f, false);
    if (kind == "organ")   // sine with a few soft harmonics
        return std::sin(2 * kPi * x) + 0.35 * std::sin(4 * kPi * x) + 0.15 * std::sin(6 * kPi * x);
    return std::sin(2 * kPi * x);
}

// Simple one-pole filters, enough to shape noise.
struct OnePole {
    double a = 0, y = 0;
    OnePole(double cutoff) : a(std::exp(-2 * kPi * cutoff / kRate)) {}
    double lp(double x) { return y = (1 - a) * x + a * y; }
};

// Two-pole resonator (band-pass) for metallic and woody bodies.
struct Resonator {
    double b1, b2, g, y1 = 0, y2 = 0;
    Resonator(double f, double q)
    {
        double r = std::exp(-kPi * f / (q * kRate));
        b1 = 2 * r * std::cos(2 * kPi * f / kRate);
        b2 = -r * r;
        g = 1 - r;
    }
    double step(double x)
    {
        double y = g * x + b1 * y1 + b2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// A damped sinusoid added into the buffer.
void partial(Buffer& b, double f, double amp, double decay, double start = 0)
{
    for (size_t i = frames(start); i < b.size(); ++i) {
        double t = (i - frames(start)) / kRate;
        b[i] += amp * std::exp(-t / decay) * std::sin(2 * kPi * f * t);
    }
}

Buffer genTone(const Params& p)
{
    double f = num(p, "freq", 880), dur = num(p, "dur", 0.2), att = num(p, "attack", 0.004), dec = num(p, "decay", 0);
    std::string w = str(p, "wave", "sine");
    double glide = num(p, "to", f);
    Buffer b(frames(dur));
    double ph = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = i / kRate;
        double fi = f + (glide - f) * (t / dur);
        ph += fi / kRate;
        double env = att > 0 ? std::min(1.0, t / att) : 1.0;
        if (dec > 0)
            env *= std::exp(-t / dec);
        b[i] = env * wave(w, ph, fi);
    }
    return b;
}

Buffer genClick(const Params& p)
{
    // A short filtered noise burst with a pitched body: switches, ticks, keys.
    double dur = num(p, "dur", 0.04), f = num(p, "freq", 3000), q = num(p, "q", 8), dec = num(p, "decay", 0.006);
    double body = num(p, "body", 0.0), bodyDecay = num(p, "bodydecay", 0.02);
    std::mt19937 rng(unsigned(num(p, "seed", 1)));
    std::uniform_real_distribution<double> u(-1, 1);
    Resonator r(f, q);
    Buffer b(frames(dur));
    for (size_t i = 0; i < b.size(); ++i) {
        double t = i / kRate;
        b[i] = r.step(u(rng) * std::exp(-t / dec)) * 6;
    }
    if (body > 0)
        partial(b, num(p, "bodyfreq", 1200), body, bodyDecay);
    return b;
}

Buffer genWood(const Params& p)
{
    // Modal block: a struck wooden bar, partials at the ratios of a free bar.
    double f = num(p, "freq", 800), dur = num(p, "dur", 0.25), dec = num(p, "decay", 0.05);
    Buffer b(frames(dur));
    const double ratios[] = {1.0, 2.76, 5.40};
    const double amps[] = {1.0, 0.45, 0.18};
    for (int k = 0; k < 3; ++k)
        partial(b, f * ratios[k], amps[k], dec / (1 + k * 1.6));
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1, 1);
    Resonator r(f * 3.1, 3);
    for (size_t i = 0; i < std::min(b.size(), frames(0.004)); ++i)
        b[i] += r.step(u(rng)) * 2.0 * (1 - i / (0.004 * kRate));
    return b;
}

Buffer genBell(const Params& p)
{
    double f = num(p, "freq", 1200), dur = num(p, "dur", 1.2), dec = num(p, "decay", 0.5);
    Buffer b(frames(dur));
    const double ratios[] = {0.5, 1.0, 1.19, 1.56, 2.0, 2.74, 3.76};
    const double amps[] = {0.35, 1.0, 0.55, 0.4, 0.45, 0.25, 0.15};
    for (int k = 0; k < 7; ++k)
        partial(b, f * ratios[k], amps[k], dec * (k == 0 ? 1.5 : 1.0 / (1 + 0.25 * k)));
    return b;
}

Buffer genCowbell(const Params& p)
{
    double f = num(p, "freq", 560), dur = num(p, "dur", 0.35), dec = num(p, "decay", 0.08);
    Buffer b(frames(dur));
    Resonator r1(f * 1.5, 12), r2(f * 2.4, 12);
    double ph1 = 0, ph2 = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = i / kRate;
        ph1 += f / kRate;
        ph2 += f * 1.48 / kRate;
        double x = (wave("square", ph1, f) + wave("square", ph2, f * 1.48)) * std::exp(-t / dec);
        b[i] = r1.step(x) * 4 + r2.step(x) * 3 + x * 0.15;
    }
    return b;
}

Buffer genSweep(const Params& p)
{
    // Filtered noise whose colour glides: slides and whooshes.
    double dur = num(p, "dur", 0.3), f0 = num(p, "from", 600), f1 = num(p, "to", 3000), q = num(p, "q", 2);
    std::mt19937 rng(unsigned(num(p, "seed", 3)));
    std::uniform_real_distribution<double> u(-1, 1);
    Buffer b(frames(dur));
    double y1 = 0, y2 = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = i / double(b.size());
        double f = f0 * std::pow(f1 / f0, t);
        double r = std::exp(-kPi * f / (q * kRate));
        double x = u(rng);
        double y = (1 - r) * x + 2 * r * std::cos(2 * kPi * f / kRate) * y1 - r * r * y2;
        y2 = y1;
        y1 = y;
        b[i] = y * std::sin(kPi * t) * 3;   // swells and fades
    }
    return b;
}

Buffer genShutter(const Params& p)
{
    // Iris blades: a geared whirr (fast ratchet clicks over a low hum) ending in a stop click.
    double dur = num(p, "dur", 0.5), rate = num(p, "rate", 60);
    Buffer b(frames(dur + 0.06));
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1, 1);
    Resonator tooth(2600, 6), hum(180, 4);
    for (size_t i = 0; i < b.size(); ++i) {
        double t = i / kRate;
        double env = t < dur ? std::sin(kPi * std::min(1.0, t / dur)) * 0.6 + 0.4 : 0.0;
        double ph = t * rate;
        double click = (ph - std::floor(ph)) < 0.08 && t < dur ? u(rng) : 0.0;
        b[i] = tooth.step(click) * 3 * env + hum.step(u(rng) * 0.3) * env * 2;
    }
    partial(b, 900, 0.6, 0.012, dur);
    partial(b, 2300, 0.3, 0.008, dur);
    return b;
}

Buffer genScratch(const Params& p)
{
    // Pen on paper: soft band-limited noise with a slow grain; loops seamlessly (ends cross-faded).
    double dur = num(p, "dur", 2.0);
    size_t n = frames(dur), fade = frames(0.2);
    Buffer raw(n + fade);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1, 1);
    Resonator r(2200, 1.2);
    OnePole grain(6);
    for (size_t i = 0; i < raw.size(); ++i) {
        double g = 0.6 + 0.4 * std::abs(grain.lp(u(rng) * 30));
        raw[i] = r.step(u(rng)) * g;
    }
    Buffer b(raw.begin(), raw.begin() + long(n));
    for (size_t i = 0; i < fade; ++i) {   // the tail flows into the head
        double w = double(i) / fade;
        b[i] = b[i] * w + raw[n + i] * (1 - w);
    }
    return b;
}

// pattern: segments "f:d" (tone), "f1-f2:d" (glide), "0:d" (rest), repeated `repeat` times.
Buffer genPattern(const Params& p)
{
    std::string w = str(p, "wave", "sine");
    int repeat = int(num(p, "repeat", 1));
    double att = num(p, "attack", 0.006), rel = num(p, "release", 0.02), dec = num(p, "decay", 0);
    std::vector<std::string> segs;
    std::stringstream ss(str(p, "segments", "880:0.2"));
    for (std::string t; std::getline(ss, t, ',');)
        segs.push_back(t);
    Buffer b;
    for (int r = 0; r < repeat; ++r) {
        for (const std::string& sg : segs) {
            auto colon = sg.find(':');
            std::string fs = sg.substr(0, colon);
            double d = std::atof(sg.substr(colon + 1).c_str());
            auto dash = fs.find('-');
            double f1 = std::atof(fs.substr(0, dash).c_str());
            double f2 = dash == std::string::npos ? f1 : std::atof(fs.substr(dash + 1).c_str());
            size_t n = frames(d);
            double ph = 0;
            for (size_t i = 0; i < n; ++i) {
                double t = i / kRate;
                if (f1 <= 0) {
                    b.push_back(0);
                    continue;
                }
                const double fi = f1 + (f2 - f1) * t / d;
                ph += fi / kRate;
                double env = std::min({1.0, t / att, (d - t) / rel});
                if (dec > 0)
                    env *= std::exp(-t / dec);
                b.push_back(std::max(0.0, env) * wave(w, ph, fi));
            }
        }
    }
    return b;
}

Buffer generate(const std::string& gen, const Params& p, std::string& err)
{
    if (gen == "tone") return genTone(p);
    if (gen == "click") return genClick(p);
    if (gen == "wood") return genWood(p);
    if (gen == "bell") return genBell(p);
    if (gen == "cowbell") return genCowbell(p);
    if (gen == "sweep") return genSweep(p);
    if (gen == "shutter") return genShutter(p);
    if (gen == "scratch") return genScratch(p);
    if (gen == "pattern") return genPattern(p);
    err = "unknown generator " + gen;
    return {};
}

void finish(Buffer& b, const Params& p)
{
    if (b.empty())
        return;
    // Remove any DC, then fade the ends so nothing clicks.
    double mean = 0;
    for (double v : b)
        mean += v;
    mean /= double(b.size());
    for (double& v : b)
        v -= mean;
    if (num(p, "loop", 0) == 0) {
        size_t fi = std::min(b.size() / 2, frames(num(p, "fadein", 0.002)));
        size_t fo = std::min(b.size() / 2, frames(num(p, "fadeout", 0.008)));
        for (size_t i = 0; i < fi; ++i)
            b[i] *= double(i) / fi;
        for (size_t i = 0; i < fo; ++i)
            b[b.size() - 1 - i] *= double(i) / fo;
    }
    double peak = 0;
    for (double v : b)
        peak = std::max(peak, std::abs(v));
    const double target = num(p, "peak", 0.45);
    if (peak > 0)
        for (double& v : b)
            v *= target / peak;
}

bool write(const std::filesystem::path& path, const Buffer& b, std::string& err)
{
    SF_INFO info{};
    info.samplerate = int(kRate);
    info.channels = 1;
    const std::string ext = path.extension().string();
    if (ext == ".mp3")
        info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    else if (ext == ".wav")
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    else {
        err = "no file type for " + path.string();
        return false;
    }
    std::filesystem::create_directories(path.parent_path());
    const std::filesystem::path tmp = path.string() + ".tmp";
    SNDFILE* f = sf_open(tmp.c_str(), SFM_WRITE, &info);
    if (!f) {
        err = "cannot write " + path.string() + ": " + sf_strerror(nullptr);
        return false;
    }
    if (ext == ".mp3") {
        double quality = 0.35;   // VBR quality 0 (best) .. 1
        sf_command(f, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    }
    std::vector<float> fl(b.begin(), b.end());
    const sf_count_t done = sf_writef_float(f, fl.data(), sf_count_t(fl.size()));
    sf_close(f);
    if (done != sf_count_t(fl.size())) {
        err = "short write of " + path.string();
        std::filesystem::remove(tmp);
        return false;
    }
    std::filesystem::rename(tmp, path);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RECIPES OUTDIR\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    const std::filesystem::path out(argv[2]);
    int failures = 0, lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        line = line.substr(0, line.find('#'));
        // The file name may hold spaces, so it is separated from the rest by a tab or by "  ".
        auto sep = line.find('\t');
        if (sep == std::string::npos)
            sep = line.find("  ");
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        if (sep == std::string::npos) {
            std::fprintf(stderr, "%s:%d: need a file name, then a generator\n", argv[1], lineNo);
            ++failures;
            continue;
        }
        const std::string name = line.substr(0, sep);
        std::stringstream rest(line.substr(sep));
        std::string gen;
        rest >> gen;
        Params p;
        for (std::string kv; rest >> kv;) {
            auto eq = kv.find('=');
            if (eq != std::string::npos)
                p[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        std::string err;
        Buffer b = generate(gen, p, err);
        if (err.empty() && b.empty())
            err = "empty sound";
        if (err.empty()) {
            finish(b, p);
            write(out / name, b, err);
        }
        if (!err.empty()) {
            std::fprintf(stderr, "%s:%d: %s\n", argv[1], lineNo, err.c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
