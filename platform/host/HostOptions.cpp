/*
 * Turns the command line into a HostConfig, keeps the table of device classes, and finds the
 * default home and bundle folders. parseHostOptions reads the options in order, checks each value,
 * and checks device names against the table. It then checks how options fit together, so a failure
 * leaves ok false with a one-line error. defaultBundleDir reads the running executable's path and
 * passes it to bundleDirForProgram; bundleProblem then says whether the chosen folder can serve as
 * the bundle. hostHelpText states the same ranges and device classes the parser enforces.
 */
#include "platform/host/HostOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include "platform/foundation/Log.h"
#include "platform/foundation/NumberFormat.h"
#include "platform/foundation/Paths.h"

// The table is a function-local static built on the first call, so the pointers and references
// handed out by findDeviceProfile and defaultDeviceProfile stay valid for the whole run.
const std::vector<DeviceProfile>& deviceProfiles() {
    static const std::vector<DeviceProfile> table = {
        {"iphone", {320, 480}, 2, "iPhone4,1", "iPhone", "dimens-iPhone"},
        {"iphone5", {320, 568}, 2, "iPhone6,1", "iPhone", "dimens-iPhone"},
        {"iphone6", {375, 667}, 2, "iPhone7,2", "iPhone", "dimens-iPhone6"},
        {"iphone6plus", {414, 736}, 3, "iPhone7,1", "iPhone", "dimens-iPhone6Plus"},
        {"ipad", {768, 1024}, 2, "iPad4,1", "iPad", "dimens-iPad"},
    };
    return table;
}

// A linear search that returns the first profile whose name matches exactly, so "iPhone6" with a
// capital letter finds nothing and gives nullptr.
const DeviceProfile* findDeviceProfile(const std::string& name) {
    for (const auto& d : deviceProfiles())
        if (d.name == name) return &d;
    return nullptr;
}

// Dereferences without a check, so the table must hold an entry named "iphone6".
const DeviceProfile& defaultDeviceProfile() { return *findDeviceProfile("iphone6"); }

// The parser rejects unknown names, but a HostConfig filled in code may hold any string. For
// example, device "pixel" falls back to the iphone6 profile instead of failing.
const DeviceProfile& HostConfig::deviceProfile() const {
    const DeviceProfile* d = findDeviceProfile(device);
    return d ? *d : defaultDeviceProfile();
}

namespace {

// On a parse failure *out is left untouched; callers start it at 0 and test the return value.
bool parseNumber(const std::string& s, double* out) {
    const std::optional<double> v = NumberFormat::parse(s);
    if (!v) return false;
    *out = *v;
    return true;
}

// Joins the names in table order for error messages: "iphone, iphone5, iphone6, iphone6plus,
// ipad".
std::string deviceNames() {
    std::string s;
    for (const auto& d : deviceProfiles()) s += (s.empty() ? "" : ", ") + d.name;
    return s;
}

}  // namespace

ParsedOptions parseHostOptions(const std::vector<std::string>& args) {
    ParsedOptions r;
    // Marks the result failed and returns a copy of it; config fields set by earlier options stay
    // in that copy.
    auto fail = [&](std::string msg) {
        r.ok = false;
        r.error = std::move(msg);
        return r;
    };
    bool scriptGiven = false;
    bool clockGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool hasInlineValue = false;
        // Only arguments that begin with "--" are split, at the first '='. "--zoom=2" becomes
        // "--zoom" with "2", and "--home=a=b" keeps "a=b" as the value. "-h=x" is not split and so
        // ends up as an unknown option.
        if (arg.rfind("--", 0) == 0) {
            size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                hasInlineValue = true;
            }
        }
        // An inline value wins. Otherwise the next argument is taken whatever it looks like, and i
        // moves past it so the loop does not read it again. For example, "--home --headless" sets
        // the home to "--headless".
        auto takeValue = [&](std::string* out) -> bool {
            if (hasInlineValue) { *out = value; return true; }
            if (i + 1 >= args.size()) return false;
            *out = args[++i];
            return true;
        };
        // A flag written with any '=' counts as having a value, even "--ads=" with nothing after
        // it, and is rejected.
        auto flag = [&]() -> bool { return !hasInlineValue; };

        if (arg == "--help" || arg == "-h") {
            if (!flag()) return fail("option " + arg + " takes no value");
            r.config.help = true;
        } else if (arg == "--headless") {
            if (!flag()) return fail("option --headless takes no value");
            r.config.headless = true;
        } else if (arg == "--ads") {
            if (!flag()) return fail("option --ads takes no value");
            r.config.ads = true;
        } else if (arg == "--device") {
            std::string v;
            if (!takeValue(&v)) return fail("option --device needs a device class (" + deviceNames() + ")");
            if (!findDeviceProfile(v)) return fail("unknown device \"" + v + "\" (choose " + deviceNames() + ")");
            r.config.device = v;
        } else if (arg == "--home") {
            std::string v;
            // An empty value fails here, as in "--home=" or "--home ''"; --bundle and --script
            // check the same way.
            if (!takeValue(&v) || v.empty()) return fail("option --home needs a folder");
            r.config.home = v;
        } else if (arg == "--bundle") {
            std::string v;
            if (!takeValue(&v) || v.empty()) return fail("option --bundle needs a folder");
            r.config.bundle = v;
        } else if (arg == "--zoom") {
            std::string v;
            double z = 0;
            if (!takeValue(&v)) return fail("option --zoom needs a number");
            // Both bounds are inclusive: "8" and "0.25" are accepted, while "0.2" or a word that
            // NumberFormat cannot parse gets the "bad zoom" message.
            if (!parseNumber(v, &z) || z < 0.25 || z > 8)
                return fail("bad zoom \"" + v + "\" (a number from 0.25 to 8)");
            r.config.zoom = z;
        } else if (arg == "--clock") {
            std::string v;
            double t = 0;
            if (!takeValue(&v)) return fail("option --clock needs a date in seconds since 1970");
            // Inclusive range from 0 to the upper figure; the value is kept as a double, so
            // fractional seconds pass.
            if (!parseNumber(v, &t) || t < 0 || t > 32503680000.0)
                return fail("bad clock \"" + v + "\" (seconds since 1970, up to the year 3000)");
            r.config.clockStart = t;
            clockGiven = true;
        } else if (arg == "--screen-dpi") {
            std::string v;
            double d = 0;
            if (!takeValue(&v)) return fail("option --screen-dpi needs a number");
            if (!parseNumber(v, &d) || d < 20 || d > 1000)
                return fail("bad screen density \"" + v + "\" (dots per inch from 20 to 1000)");
            r.config.screenDpi = d;
        } else if (arg == "--script") {
            std::string v;
            if (!takeValue(&v) || v.empty()) return fail("option --script needs a file or - for standard input");
            r.config.script = v;
            scriptGiven = true;
        } else {
            // The message quotes the argument as given, including any inline value, for example
            // "--foo=1".
            return fail("unknown option \"" + args[i] + "\"");
        }
    }
    // Help skips the cross-checks, so "--help --script x" succeeds without --headless. An unknown
    // or malformed option anywhere on the line has already failed in the loop, though.
    if (r.config.help) return r;
    // The order decides which error is reported when several apply: a script without --headless is
    // named before a clock without --headless.
    if (scriptGiven && !r.config.headless) return fail("--script works only with --headless");
    if (clockGiven && !r.config.headless) return fail("--clock works only with --headless");
    if (r.config.headless && !scriptGiven) return fail("--headless needs --script FILE (or - for standard input)");
    return r;
}

// argv[0] is skipped for parsing but stored afterwards, even when parsing failed, so the
// bad-options message can name the program as it was started. A null or empty argv[0] keeps the
// default "tallyrig".
ParsedOptions parseHostOptions(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    ParsedOptions parsed = parseHostOptions(args);
    if (argc > 0 && argv[0] && *argv[0]) parsed.config.program = argv[0];
    return parsed;
}

std::string defaultHomeDir() {
    // An empty XDG_DATA_HOME counts as unset. With HOME also unset or empty, the result is
    // "./.local/share/tallyrig", which is relative to the working folder.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/tallyrig";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/tallyrig";
}

#ifndef TALLYRIG_INSTALLED_BUNDLE
// A build can define this macro to change the installed location relative to the executable's
// folder.
#define TALLYRIG_INSTALLED_BUNDLE "../share/tallyrig"
#endif

// The folder is everything before the last '/'. For example, "build/tallyrig" gives "build", a
// bare "tallyrig" gives ".", and "/tallyrig" gives "", so its beside path is "/bundle".
std::string bundleDirForProgram(const std::string& programPath, const std::string& installedRelative) {
    const size_t slash = programPath.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : programPath.substr(0, slash);
    const std::string beside = dir + "/bundle";
    if (Files::isDirectory(beside)) return beside;
    const std::string installed = dir + "/" + installedRelative;
    // For "/usr/bin/tallyrig" with no "/usr/bin/bundle", this tries "/usr/bin/../share/tallyrig".
    // An empty installedRelative skips the step.
    if (!installedRelative.empty() && Files::isDirectory(installed)) return installed;
    // The missing beside path is returned so that bundleProblem names a concrete folder in its
    // message.
    return beside;
}

std::string bundleProblem(const std::string& dir) {
    // The name is normalised and escaped so the message stays on one line. For example,
    // "/usr/bin/../share/tallyrig" is shown as "/usr/share/tallyrig".
    const std::string named = "no bundle at " + Log::escaped(std::filesystem::path(dir).lexically_normal().string());
    struct stat st;
    // Links are followed: a packager may link the bundle, or its files, into place.
    if (::stat(dir.c_str(), &st) != 0) return named + (errno == ENOENT ? ": no such folder" : ": cannot be read");
    if (!S_ISDIR(st.st_mode)) return named + ": not a folder";
    const std::string info = dir + "/Info.plist";
    // stat follows links here too, so a linked Info.plist passes, but a folder or device of that
    // name does not.
    if (::stat(info.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return named + ": no Info.plist in it";
    return "";
}

std::string defaultBundleDir() {
    char buf[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length. The
    // size leaves one byte spare.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // If the link cannot be read, the fallback is "bundle" relative to the working folder.
    if (n <= 0) return "bundle";
    return bundleDirForProgram(std::string(buf, static_cast<size_t>(n)), TALLYRIG_INSTALLED_BUNDLE);
}

// The ranges and device classes written here repeat those checked in parseHostOptions and listed
// in deviceProfiles, so a change to either must be made here as well.
std::string hostHelpText() {
    return R"(Usage: tallyrig [OPTIONS]

A toolbox of fifteen drawn measuring instruments.

Options:
  --device CLASS   the device to be: iphone (320x480 points, scale 2), iphone5 (320x568, 2),
                   iphone6 (375x667, 2; the default), iphone6plus (414x736, 3), ipad (768x1024, 2)
  --home DIR       the data folder (Documents, Library, tmp, Outbox);
                   default $XDG_DATA_HOME/tallyrig or ~/.local/share/tallyrig
  --bundle DIR     the resource bundle; default the "bundle" folder next to the program,
                   or share/tallyrig beside its bin folder once installed
  --zoom Z         window size factor, 0.25 to 8 (default 1: one screen point a pixel)
  --screen-dpi D   dots per inch of the display, 20 to 1000, in place of what the display
                   reports (headless: as if the window were on such a display); the ruler
                   then draws D / Z points per inch
  --ads            let ads load a local house banner (by default no ad ever loads)
  --headless       run without a window on a manual clock; needs --script
  --script FILE    the commands to run headless, one a line (a file or a FIFO); - reads
                   standard input
  --clock SECONDS  headless: the clock starts at this date, in seconds since 1970
                   (default 1767268800, 2026-01-01 12:00 UTC), to relaunch on a home "later"
  -h, --help       show this text

In the window the mouse is the finger; on a touchscreen every finger is a touch, and two
pinch to zoom. The wheel and the touchpad scroll what a finger drags; Ctrl + wheel and the
touchpad's pinch zoom what two fingers pinch (the crop editor's photo).
Keys (also in the simulator panel):
  arrow keys       tilt the device (gravity) by 5 degrees
  F1 / F2 / F3     lie flat / stand upright / stand upside down
  F5 .. F8         device orientation 1 (portrait) .. 4 (landscape right)
  F9               go to the background; F10 come back to the foreground
  F12              show or hide the simulator panel
  Ctrl+Q           quit, as closing the window does
Other keys type text into the focused field.

Script commands (headless; # starts a comment line):
  wait S                     let S seconds pass on the clock (at most a year: 31536000)
  tap X Y                    touch down and up at window point X Y (0.05 s apart)
  tap-view NAME              tap the first view seen whose class is NAME, whose tag is #N,
                             whose image is img=NAME or whose text is "TEXT", where a person
                             would (its centre, else a point no view in front takes)
  drag X1 Y1 X2 Y2 S         touch down, move in steps over S seconds (at most a year), lift
  pinch X Y SCALE S          two fingers 100 points apart either side of X Y move to SCALE
                             times that distance (below 1: closer) over S seconds, lift
  wheel X Y DY [ctrl]        turn the mouse wheel DY notches over X Y; toward you (DY above 0)
                             what lies 40 points a notch further down comes into view; with
                             ctrl it zooms instead: out toward you, in away from you (4 notches
                             halve or double the size)
  type TEXT                  type text into the focused field
  key NAME                   press a key (Return, Backspace, Tab, Escape, Delete, Left, Right, Up, Down)
  orientation N              device orientation 1..4 (also 5 face up, 6 face down)
  accel X Y Z                gravity in g (x right, y up, z out of the screen)
  magnet X Y Z               magnetic field in microtesla
  heading MAGNETIC TRUE      compass headings in degrees
  sensor NAME on|off         a simulated sensor present or absent (accel, magnet,
                             pressure, location: location services on or off)
  torch present|busy|absent  the simulated torch: there, there but in use elsewhere, none
  pressure KPA               air pressure
  location LAT LON ALT HACC VACC
                             a location fix: degrees, metres and accuracies in metres
  location-auth N            the program's location permission: 0 not asked yet,
                             1 restricted, 2 denied, 3 always, 4 while in use
  location-error CODE        the location service fails with CODE (0 no fix for now,
                             1 denied, 2 network, 3 no heading)
  place TEXT                 the place name the reverse geocoder answers (none until set)
  mic DB                     sound level at the microphone
  mic-wav FILE               the microphone hears this sound file (looped; at most 128 MiB)
  mic-absent                 the device has no microphone
  camera FILE|testcard|none|denied
                             what the simulated cameras show (picture screens opened later)
  pick-photo FILE|cancel     answers the open image picker (pictures: at most 64 MiB
                             and 200 megapixels, read at 16 megapixels at most)
  interruption began|ended   the audio session is interrupted / given back
  volume V                   system output volume 0..1
  background | foreground | terminate
  dump                       the views seen (not hidden, transparent, covered, clipped away
                             or off the screen) and those they lie in, one a line
  expect TEXT                fail unless a label, button or field seen shows TEXT
  screenshot FILE.png        the screen at pixel size
  log                        sounds, URLs, notifications and torch changes so far, with times
  record FILE.wav | record off   the sound output from now on as 16-bit WAV, until off
                             (or until the most a WAV file holds, some 6 hours)
Numbers are finite; durations are 0 to a year. A UTF-8 byte-order mark before the first
line and CR LF line ends are read as plain line ends.
An unknown or failed command stops the run with exit status 1.

One program runs on a home at a time: a second start on a home in use says so and ends (its
window, if it has one, comes to the front).
Exit status: 0 done; 1 a script command failed; 2 the start was refused: bad options, a
script that is missing or no file (a folder, a device), no display, no bundle, or a home that
cannot be made or written in; 3 the home is in use by another running Tallyrig.
)";
}
