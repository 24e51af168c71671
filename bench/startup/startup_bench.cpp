// Start-up of the program against an empty Qt Widgets program built beside it, measured from
// outside as whole processes, the two run in turn (A B A B ...) so that a machine whose speed
// drifts moves both alike; each figure is printed as min, median and max, and the ratio A/B is
// taken run pair by run pair.
//
//   headless  `tallyrig --headless --script F` on a one-line `wait 0`, against the empty program
//             started and quit (both offscreen): wall time to exit, and user + system CPU.
//   window    the time from the start to the first frame on screen, in an X window: the
//             program under TALLYRIG_EXIT_AFTER_FIRST_FRAME against the empty program's window.
//             On the display in $DISPLAY, else on an Xvfb of its own (skipped without either).
// Every run of the program starts on a fresh copy of a home made once by one run of its own, so
// each run does the same work as an ordinary later start (no first-run setup, and never the
// prompt a home shows after a few starts).
//
// usage: startup_bench [-n RUNS] [--warmup N] [--headless-only] [--window-only] [--xvfb]
//                      [--tallyrig PATH] [--bundle DIR] [--vs-tallyrig PATH]
// --vs-tallyrig makes B another build of the program (before/after a change) instead of the
// empty program.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one.empty() ? "unknown" : one + " " + five + " " + fifteen;
}

struct Command {
    std::vector<std::string> args;
    std::string home;          // passed as --home when set
    std::string homeTemplate;  // when set, `home` is made afresh from it before every run
    std::map<std::string, std::string> env;  // set ("" value with unset=true removes)
    std::vector<std::string> unset;
};

std::vector<std::string> environmentFor(const Command& c) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        std::string key = kv.substr(0, kv.find('='));
        if (c.env.count(key) || std::find(c.unset.begin(), c.unset.end(), key) != c.unset.end()) continue;
        out.push_back(kv);
    }
    for (const auto& [k, v] : c.env) out.push_back(k + "=" + v);
    return out;
}

// Starts the command with stdin and stderr on /dev/null and stdout on `stdoutFd` (or /dev/null).
pid_t spawn(const Command& c, int stdoutFd) {
    std::vector<std::string> env = environmentFor(c);
    std::vector<std::string> args = c.args;
    if (!c.home.empty()) args.insert(args.begin() + 1, {"--home", c.home});
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(stdoutFd >= 0 ? stdoutFd : null, 1);
        dup2(null, 2);
        setpgid(0, 0);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

struct Sample {
    double seconds = 0;  // wall: to the exit (headless) or to the first frame (window)
    double cpu = 0;      // user + system of the whole process
    bool ok = false;
};

double cpuOf(const rusage& ru) {
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

Sample runToExit(const Command& c) {
    Sample s;
    const double t0 = now();
    pid_t pid = spawn(c, -1);
    if (pid < 0) return s;
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) != pid) return s;
    s.seconds = now() - t0;
    s.cpu = cpuOf(ru);
    s.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return s;
}

// Runs until the command prints a line containing "first frame" (at most `timeout` seconds),
// then lets it finish.
Sample runToFirstFrame(const Command& c, double timeout) {
    Sample s;
    int fds[2];
    if (pipe(fds) != 0) return s;
    const double t0 = now();
    pid_t pid = spawn(c, fds[1]);
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return s;
    }
    std::string seen;
    bool marked = false;
    while (!marked && now() - t0 < timeout) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[512];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, size_t(n));
        if (seen.find("first frame") != std::string::npos) {
            s.seconds = now() - t0;
            marked = true;
        }
    }
    // The program quits by itself after its mark; one that hangs is stopped.
    int status = 0;
    rusage ru{};
    const double stopBy = now() + 10;
    pid_t done = 0;
    while ((done = wait4(pid, &status, WNOHANG, &ru)) == 0 && now() < stopBy) usleep(2000);
    if (done == 0) {
        kill(-pid, SIGKILL);
        wait4(pid, &status, 0, &ru);
    }
    close(fds[0]);
    s.cpu = cpuOf(ru);
    s.ok = marked;
    return s;
}

struct Stats {
    double min = 0, median = 0, max = 0;
};

Stats stats(std::vector<double> v) {
    Stats s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.min = v.front();
    s.max = v.back();
    const size_t n = v.size();
    s.median = n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
    return s;
}

void row(const char* name, const std::vector<double>& v, int decimals = 3) {
    Stats s = stats(v);
    std::printf("  %-26s %10.*f %10.*f %10.*f\n", name, decimals, s.min, decimals, s.median, decimals, s.max);
}

// Puts a fresh copy of the command's home template in place (before the clock starts).
bool freshHome(const Command& c) {
    if (c.homeTemplate.empty()) return true;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove_all(c.home, ec);
    fs::copy(c.homeTemplate, c.home, fs::copy_options::recursive, ec);
    if (ec) std::fprintf(stderr, "startup_bench: cannot copy %s: %s\n", c.homeTemplate.c_str(), ec.message().c_str());
    return !ec;
}

// Makes the command's home template with one run of its own.
bool makeHomeTemplate(const Command& c, bool window) {
    if (c.homeTemplate.empty()) return true;
    std::error_code ec;
    std::filesystem::remove_all(c.homeTemplate, ec);
    Command maker = c;
    maker.home = c.homeTemplate;
    maker.homeTemplate.clear();
    return (window ? runToFirstFrame(maker, 30) : runToExit(maker)).ok;
}

// Runs A and B in turn; returns false when a run failed.
bool alternate(const char* title, const Command& a, const Command& b, int runs, int warmup, bool window,
               const char* aName, const char* bName) {
    auto once = [&](const Command& c) {
        if (!freshHome(c)) return Sample{};
        return window ? runToFirstFrame(c, 30) : runToExit(c);
    };
    for (const Command* c : {&a, &b}) {
        if (!makeHomeTemplate(*c, window)) {
            std::fprintf(stderr, "startup_bench: %s: the run making the home failed (%s)\n", title,
                         c == &a ? aName : bName);
            return false;
        }
    }
    for (int i = 0; i < warmup; ++i) {
        once(a);
        once(b);
    }
    std::vector<double> aT, bT, aC, bC, rT, rC;
    for (int i = 0; i < runs; ++i) {
        Sample sa = once(a);
        Sample sb = once(b);
        if (!sa.ok || !sb.ok) {
            std::fprintf(stderr, "startup_bench: %s: run %d failed (%s)\n", title, i + 1, !sa.ok ? aName : bName);
            return false;
        }
        aT.push_back(sa.seconds);
        bT.push_back(sb.seconds);
        aC.push_back(sa.cpu);
        bC.push_back(sb.cpu);
        rT.push_back(sa.seconds / sb.seconds);
        if (sb.cpu > 0) rC.push_back(sa.cpu / sb.cpu);
    }
    std::printf("%s\n  %-26s %10s %10s %10s\n", title, "", "min", "median", "max");
    const char* what = window ? "first frame s" : "wall s";
    std::string n;
    n = std::string("A ") + what;
    row(n.c_str(), aT);
    if (!window) row("A cpu s", aC);
    n = std::string("B ") + what;
    row(n.c_str(), bT);
    if (!window) row("B cpu s", bC);
    n = std::string("A/B ") + (window ? "first frame" : "wall") + " (pairs)";
    row(n.c_str(), rT, 2);
    if (!window) row("A/B cpu (pairs)", rC, 2);
    std::printf("  A: %s\n  B: %s\n", aName, bName);
    std::fflush(stdout);
    return true;
}

// An X server of our own: Xvfb on the first free display, which it reports itself.
struct Xvfb {
    pid_t pid = -1;
    std::string display;
    bool start() {
        const char* candidates[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
        std::string path;
        for (const char* c : candidates)
            if (access(c, X_OK) == 0) path = c;
        if (path.empty()) return false;
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            std::string fd = std::to_string(fds[1]);
            execl(path.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        const double stopBy = now() + 20;
        while (now() < stopBy) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char c;
            ssize_t n = read(fds[0], &c, 1);
            if (n <= 0 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            stop();
            return false;
        }
        display = ":" + number;
        return true;
    }
    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~Xvfb() { stop(); }
};

int usage() {
    std::fprintf(stderr,
                 "usage: startup_bench [-n RUNS] [--warmup N] [--headless-only] [--window-only] [--xvfb]\n"
                 "                     [--tallyrig PATH] [--bundle DIR] [--vs-tallyrig PATH]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 21, warmup = 2;
    bool headless = true, window = true, ownX = false;
    std::string tallyrig = TALLYRIG_PROGRAM, empty = EMPTY_QT_PROGRAM, bundle, vsTallyrig;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (a == "-n") {
            auto v = value();
            if (!v) return usage();
            runs = std::clamp(std::atoi(v->c_str()), 1, 1000);
        } else if (a == "--warmup") {
            auto v = value();
            if (!v) return usage();
            warmup = std::clamp(std::atoi(v->c_str()), 0, 100);
        } else if (a == "--headless-only") {
            window = false;
        } else if (a == "--window-only") {
            headless = false;
        } else if (a == "--xvfb") {
            ownX = true;
        } else if (a == "--tallyrig" || a == "--bundle" || a == "--vs-tallyrig") {
            auto v = value();
            if (!v) return usage();
            (a == "--tallyrig" ? tallyrig : a == "--bundle" ? bundle : vsTallyrig) = *v;
        } else {
            return usage();
        }
    }

    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/tallyrig-startup-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("startup_bench: mkdtemp");
        return 1;
    }
    const fs::path tmp = tmpl;
    const std::string script = (tmp / "wait0.script").string();
    std::ofstream(script) << "wait 0\n";

    // Each program runs on fresh copies of a home of its own.
    auto program = [&](const std::string& path, const std::string& home, bool headlessRun) {
        Command c;
        c.args = {path};
        c.home = (tmp / home).string();
        c.homeTemplate = (tmp / (home + "-made")).string();
        if (!bundle.empty()) c.args.insert(c.args.end(), {"--bundle", bundle});
        if (headlessRun) {
            c.args.insert(c.args.end(), {"--headless", "--script", script});
        } else {
            c.env["TALLYRIG_EXIT_AFTER_FIRST_FRAME"] = "1";
        }
        return c;
    };
    auto baseline = [&](bool headlessRun) {
        if (!vsTallyrig.empty()) return program(vsTallyrig, "home-b", headlessRun);
        Command c;
        c.args = {empty};
        if (!headlessRun) c.args.push_back("--window");
        return c;
    };
    const std::string aName = tallyrig;
    const std::string bName = vsTallyrig.empty() ? "an empty Qt Widgets program (" + empty + ")" : vsTallyrig;

    std::printf("start-up, %d runs each in turn (A B A B ...) after %d warm-up runs; load average %s\n", runs, warmup,
                loadAverage().c_str());
    bool ok = true;
    if (headless) {
        Command a = program(tallyrig, "home-a", true), b = baseline(true);
        a.env["QT_QPA_PLATFORM"] = b.env["QT_QPA_PLATFORM"] = "offscreen";
        ok = alternate("headless: a one-line `wait 0` script against an empty program started and quit", a, b, runs,
                       warmup, false, aName.c_str(), bName.c_str()) && ok;
    }
    if (window) {
        Xvfb xvfb;
        const char* display = std::getenv("DISPLAY");
        std::string where;
        if (!ownX && display && *display) {
            where = display;
        } else if (xvfb.start()) {
            where = xvfb.display + " (Xvfb)";
        }
        if (where.empty()) {
            std::printf("window: skipped (no display and no Xvfb)\n");
        } else {
            Command a = program(tallyrig, "home-a", false), b = baseline(false);
            for (Command* c : {&a, &b}) {
                c->env["QT_QPA_PLATFORM"] = "xcb";
                if (xvfb.pid > 0) c->env["DISPLAY"] = xvfb.display;
                c->unset.push_back("WAYLAND_DISPLAY");
                c->env["TALLYRIG_EXIT_AFTER_FIRST_FRAME"] = "1";
            }
            const std::string title = "window on " + where + ": time from the start to the first frame on screen";
            ok = alternate(title.c_str(), a, b, runs, warmup, true, aName.c_str(), bName.c_str()) && ok;
        }
    }
    std::printf("load average after: %s\n", loadAverage().c_str());
    std::error_code ec;
    fs::remove_all(tmp, ec);
    return ok ? 0 : 1;
}
