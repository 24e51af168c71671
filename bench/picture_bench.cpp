// What reading a chosen picture of 20000 x 10000 pixels (200 megapixels, the largest read) costs in
// memory and time, for every PNG colour type and bit depth, interlaced or not, and for a JPEG.
// Each picture is read by a process of its own (this program started again with --read FILE), so
// that its peak resident memory (VmHWM) is the reading's alone: `peak_MB` is that peak, `rise_MB`
// the peak less what the process held before it read. The time is the reading's (manual time).
//
//   build/bench/picture_bench [--benchmark_filter=grey]
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "support/PictureFiles.h"

extern char** environ;

namespace {

constexpr int kWidth = 20000, kHeight = 10000;

// A line of /proc/self/status in kB ("VmHWM", "VmRSS").
long statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
    return -1;
}

// The child: reads the picture and prints its size, the peak and the resident memory before it,
// and the seconds the reading took.
int readPicture(const char* path) {
    Log::setQuiet(true);
    const long before = statusKb("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    std::string why;
    const ImagePtr img = Image::fromPictureFile(path, &why);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!img) {
        std::fprintf(stderr, "%s: %s\n", path, why.c_str());
        return 1;
    }
    std::printf("%d %d %ld %ld %.6f\n", img->pixelWidth(), img->pixelHeight(), statusKb("VmHWM"), before, seconds);
    return 0;
}

std::string selfPath;

struct Reading {
    int width = 0, height = 0;
    long peakKb = 0, beforeKb = 0;
    double seconds = 0;
};

bool readInChild(const std::string& path, Reading* r, std::string* error) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const char* argv[] = {selfPath.c_str(), "--read", path.c_str(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, selfPath.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    close(fds[0]);
    if (spawned != 0) {
        *error = std::strerror(spawned);
        return false;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(out.c_str(), "%d %d %ld %ld %lf", &r->width, &r->height, &r->peakKb, &r->beforeKb, &r->seconds) != 5) {
        *error = "the reading failed";
        return false;
    }
    return true;
}

// The pictures, written once into a folder of this run's.
const std::filesystem::path& folder() {
    static const std::filesystem::path dir = [] {
        char name[] = "/tmp/picture_bench.XXXXXX";
        if (!mkdtemp(name)) std::abort();
        return std::filesystem::path(name);
    }();
    return dir;
}

struct Case {
    const char* name;
    int colourType, bitDepth;
    bool interlaced = false;
    bool transparentKey = false;
};

// Four quarters of different colours, each sample at the bit depth's full range.
testsupport::PngPicture picture(const Case& c) {
    testsupport::PngPicture p;
    p.width = kWidth;
    p.height = kHeight;
    p.colourType = c.colourType;
    p.bitDepth = c.bitDepth;
    p.interlaced = c.interlaced;
    const unsigned top = (1u << c.bitDepth) - 1;
    const int channels = testsupport::pngChannels(c.colourType);
    for (int q = 0; q < 4; ++q) {
        std::vector<uint16_t> px;
        for (int ch = 0; ch < channels; ++ch) px.push_back(uint16_t(c.colourType == 3 ? q : top * unsigned((q + ch) % 4) / 3));
        p.quarters[size_t(q)] = px;
    }
    if (c.colourType == 3)
        p.palette = {{{200, 30, 30, 255}}, {{30, 200, 30, 255}}, {{30, 30, 200, 128}}, {{240, 240, 240, 255}}};
    if (c.transparentKey) p.transparent = p.quarters[0];
    return p;
}

std::map<std::string, std::string>& written() {
    static std::map<std::string, std::string> files;
    return files;
}

void read(benchmark::State& state, const std::string& name, const std::string& path) {
    for (auto _ : state) {
        Reading r;
        std::string error;
        if (!readInChild(path, &r, &error)) {
            state.SkipWithError((name + ": " + error).c_str());
            return;
        }
        state.SetIterationTime(r.seconds);
        state.counters["peak_MB"] = double(r.peakKb) / 1024.0;
        state.counters["rise_MB"] = double(r.peakKb - r.beforeKb) / 1024.0;
        state.counters["width"] = r.width;
        state.counters["height"] = r.height;
    }
}

void BM_Png(benchmark::State& state, Case c) {
    std::string& path = written()[c.name];
    if (path.empty()) {
        path = (folder() / (std::string(c.name) + ".png")).string();
        std::ofstream(path, std::ios::binary) << testsupport::png(picture(c));
    }
    read(state, c.name, path);
}

void BM_Jpeg(benchmark::State& state) {
    std::string& path = written()["jpeg"];
    if (path.empty()) {
        path = (folder() / "photo.jpg").string();
        std::ofstream(path, std::ios::binary) << testsupport::flatJpeg(kWidth, kHeight);
    }
    read(state, "jpeg", path);
}

const Case kCases[] = {
    {"grey_1", 0, 1},
    {"grey_2", 0, 2},
    {"grey_4", 0, 4},
    {"grey_8", 0, 8},
    {"grey_8_transparent_key", 0, 8, false, true},
    {"grey_16", 0, 16},
    {"grey_alpha_8", 4, 8},
    {"grey_alpha_16", 4, 16},
    {"palette_1", 3, 1},
    {"palette_2", 3, 2},
    {"palette_4", 3, 4},
    {"palette_8", 3, 8},
    {"rgb_8", 2, 8},
    {"rgb_8_transparent_key", 2, 8, false, true},
    {"rgb_16", 2, 16},
    {"rgba_8", 6, 8},
    {"rgba_16", 6, 16},
    {"grey_8_interlaced", 0, 8, true},
    {"palette_8_interlaced", 3, 8, true},
    {"rgb_8_interlaced", 2, 8, true},
    {"rgba_16_interlaced", 6, 16, true},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--read") == 0) return readPicture(argv[2]);
    QCoreApplication app(argc, argv);
    selfPath = std::filesystem::canonical("/proc/self/exe").string();
    for (const Case& c : kCases)
        benchmark::RegisterBenchmark((std::string("BM_Png/") + c.name).c_str(), BM_Png, c)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Jpeg", BM_Jpeg)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder(), ignored);
    return 0;
}
