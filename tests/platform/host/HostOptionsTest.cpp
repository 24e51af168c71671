/*
 * Checks how the host's command line becomes a configuration and how the host words its start-up
 * problems. parseHostOptions takes an argument list (or argc and argv) and returns a ParsedOptions
 * whose ok, error and config fields the tests read, with table suites covering each device name
 * and each refused argument. Other tests drive the free helpers beside it: the default home folder
 * from the environment, where the bundle is looked for and how a bundle folder is judged, whether
 * a display exists for the chosen Qt platform, and one-line hints that name the program as it was
 * started. The help test ties hostHelpText and the scripting reference to scriptCommandNames, so
 * an undocumented script command fails here.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/host/Host.h"
#include "platform/host/HostOptions.h"
#include "platform/host/ScriptParser.h"
#include "platform/foundation/Paths.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestNames.h"

namespace {

// One row of the device table: the --device name and the profile facts parseHostOptions must
// attach to it. The name also names the generated test.
struct DeviceCase {
    const char* name;
    double width, height, scale;
    const char* identifier;
    const char* dimens;
};

// Lets gtest print a failing row by its device name rather than as raw bytes of the struct.
void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class DeviceTable : public ::testing::TestWithParam<DeviceCase> {};

// A row passes only if the option parses and every field of the resulting profile matches the row.
// The ASSERT stops the row at a parse failure, so no profile is read from a failed result.
TEST_P(DeviceTable, OptionSelectsTheClassWithItsFacts) {
    const DeviceCase& c = GetParam();
    ParsedOptions p = parseHostOptions({"--device", c.name});
    ASSERT_TRUE(p.ok) << p.error;
    const DeviceProfile& d = p.config.deviceProfile();
    EXPECT_EQ(d.name, c.name);
    EXPECT_EQ(d.screenPoints, Size(c.width, c.height));
    EXPECT_EQ(d.scale, c.scale);
    EXPECT_EQ(d.modelIdentifier, c.identifier);
    EXPECT_EQ(d.dimensFile, c.dimens);
}

// The lambda names each instance after its device, as in
// DeviceTable/OptionSelectsTheClassWithItsFacts/iphone6plus. The names must stay distinct and
// valid test identifiers.
INSTANTIATE_TEST_SUITE_P(
    Classes, DeviceTable,
    ::testing::Values(DeviceCase{"iphone", 320, 480, 2, "iPhone4,1", "dimens-iPhone"},
                      DeviceCase{"iphone5", 320, 568, 2, "iPhone6,1", "dimens-iPhone"},
                      DeviceCase{"iphone6", 375, 667, 2, "iPhone7,2", "dimens-iPhone6"},
                      DeviceCase{"iphone6plus", 414, 736, 3, "iPhone7,1", "dimens-iPhone6Plus"},
                      DeviceCase{"ipad", 768, 1024, 2, "iPad4,1", "dimens-iPad"}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty argument list must parse: with no device given, the iphone6 profile is selected, zoom
// is 1, the host is windowed with no ads, and home and bundle are left empty.
TEST(HostOptions, DefaultsAreTheFourPointSevenInchPhoneInAWindow) {
    ParsedOptions p = parseHostOptions(std::vector<std::string>{});
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.config.deviceProfile().name, "iphone6");
    EXPECT_EQ(p.config.zoom, 1.0);
    EXPECT_FALSE(p.config.headless);
    EXPECT_FALSE(p.config.ads);
    EXPECT_TRUE(p.config.home.empty());
    EXPECT_TRUE(p.config.bundle.empty());
}

// Options are accepted both as --name=value and as --name value within one list, mixed with
// value-less flags. --script=- passes here only because --headless is also present (see the
// BadOptions rows).
TEST(HostOptions, ValuesInBothSpellings) {
    ParsedOptions p = parseHostOptions({"--home=/tmp/h", "--bundle", "/tmp/b", "--zoom", "1.5", "--ads",
                                        "--headless", "--script=-", "--device=ipad"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.config.home, "/tmp/h");
    EXPECT_EQ(p.config.bundle, "/tmp/b");
    EXPECT_EQ(p.config.zoom, 1.5);
    EXPECT_TRUE(p.config.ads);
    EXPECT_TRUE(p.config.headless);
    EXPECT_EQ(p.config.script, "-");
    EXPECT_EQ(p.config.device, "ipad");
}

TEST(HostOptions, TheHeadlessClockStartsWhereItIsTold) {
    // Without --clock, the start time is this fixed constant rather than the real time. A given
    // value keeps its fractional part, .5 here.
    EXPECT_EQ(parseHostOptions(std::vector<std::string>{}).config.clockStart, 1767268800.0);
    ParsedOptions p = parseHostOptions({"--headless", "--script", "-", "--clock", "1767272400.5"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.config.clockStart, 1767272400.5);
    // The help must document the option together with its argument word.
    EXPECT_NE(hostHelpText().find("--clock SECONDS"), std::string::npos);
}

// --help and the scripting reference list every command of the script language, each as a word
// of its own (at the start of a help line or after a "|"; in the reference in backticks).
bool listedAsCommand(const std::string& text, const std::string& name, size_t from, bool readme) {
    // Tries every occurrence of name from 'from' onward. A hit counts only if it ends at a space,
    // a newline, a backtick or the end of the text, so a name such as tap is not matched by the
    // front of tap-view.
    for (size_t at = text.find(name, from); at != std::string::npos; at = text.find(name, at + 1)) {
        const size_t end = at + name.size();
        if (end < text.size() && text[end] != ' ' && text[end] != '\n' && text[end] != '`') continue;
        if (readme) {
            // In the reference, the command must open a backtick span, as in `sensor
            // accel|magnet|...`.
            if (at > 0 && text[at - 1] == '`') return true;
        } else if (text.compare(at >= 3 ? at - 3 : 0, 3, "\n  ") == 0 || text.compare(at >= 2 ? at - 2 : 0, 2, "| ") == 0) {
            // In the help, the word must start an indented line (a newline plus two spaces) or
            // follow "| " in an alternation. The guarded start offsets keep the subtraction from
            // wrapping for a hit near the start of the text.
            return true;
        }
    }
    // No occurrence stood as a word of its own in the required place.
    return false;
}

TEST(HostOptions, HelpAndTheScriptingReferenceListEveryScriptCommand) {
    const std::string help = hostHelpText();
    // The help's command list is searched only from this heading on, so a command name that
    // appears earlier in an option description does not count.
    const size_t section = help.find("Script commands");
    ASSERT_NE(section, std::string::npos);
    // The reference is read from the source tree whose path is fixed at build time. An empty read
    // stops the test here with one failure instead of one failure per command.
    const std::string reference = testsupport::readFile(std::string(TALLYRIG_SOURCE_DIR) + "/docs/scripting.md");
    ASSERT_FALSE(reference.empty());
    // Each name the script parser knows must appear in both texts, so a new command has to be
    // documented in two places to pass.
    for (const std::string& name : scriptCommandNames()) {
        EXPECT_TRUE(listedAsCommand(help, name, section, false)) << name << " is missing from --help";
        EXPECT_TRUE(listedAsCommand(reference, name, 0, true)) << name << " is missing from docs/scripting.md";
    }
    // The simulated sensors include the location services.
    EXPECT_NE(help.find("(accel, magnet,\n                             pressure, location"), std::string::npos);
    // The exact backticked form with all four sensors pins the sensor command's syntax in the
    // reference, just as the check above pins the wrapped, indented line of the help.
    EXPECT_NE(reference.find("`sensor accel|magnet|pressure|location on|off`"), std::string::npos);
}

TEST(HostOptions, HelpWinsOverMissingScript) {
    // --headless without --script is refused (see BadOptions), yet here the parse succeeds with
    // help set, so --help is honoured before that requirement is checked.
    ParsedOptions p = parseHostOptions({"--headless", "--help"});
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(p.config.help);
    // The help covers both the command-line options and the script commands.
    EXPECT_NE(hostHelpText().find("--device"), std::string::npos);
    EXPECT_NE(hostHelpText().find("tap-view"), std::string::npos);
}

// An argument list that must be refused, and a fragment its error message must contain. Only the
// fragment is checked, so the wording around it can change.
struct BadCase {
    std::vector<std::string> args;
    const char* messagePart;
};

// Prints the row as its arguments joined by spaces.
void PrintTo(const BadCase& c, std::ostream* os) {
    for (const auto& a : c.args) *os << a << ' ';
}

class BadOptions : public ::testing::TestWithParam<BadCase> {};

// Each row needs ok to be false and the fragment to appear in error. The full message is printed
// when the check fails.
TEST_P(BadOptions, AreRefusedWithAMessage) {
    ParsedOptions p = parseHostOptions(GetParam().args);
    EXPECT_FALSE(p.ok);
    EXPECT_NE(p.error.find(GetParam().messagePart), std::string::npos) << p.error;
}

// The rows cover unknown words (a bare positional argument also counts as an unknown option) and
// missing values. They also cover unparsable or out-of-range numbers: zoom 0, a zoom with a suffix
// such as 2x, and screen densities of 19.9, 1000.5 or NaN, while 20 and 1000 are accepted (see
// ScreenDensityTest). Further rows cover options that are valid only with --headless, a value
// given to a flag, and a negative clock.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadOptions,
    ::testing::Values(BadCase{{"--frobnicate"}, "unknown option \"--frobnicate\""},
                      BadCase{{"extra"}, "unknown option \"extra\""},
                      BadCase{{"--device", "iphone7"}, "unknown device \"iphone7\""},
                      BadCase{{"--device"}, "--device needs"},
                      BadCase{{"--zoom", "big"}, "bad zoom"},
                      BadCase{{"--zoom", "0"}, "bad zoom"},
                      BadCase{{"--zoom", "2x"}, "bad zoom"},
                      BadCase{{"--home"}, "--home needs"},
                      BadCase{{"--screen-dpi", "19.9"}, "bad screen density"},
                      BadCase{{"--screen-dpi", "1000.5"}, "bad screen density"},
                      BadCase{{"--screen-dpi", "nan"}, "bad screen density"},
                      BadCase{{"--screen-dpi"}, "--screen-dpi needs"},
                      BadCase{{"--headless"}, "--headless needs --script"},
                      BadCase{{"--script", "x.txt"}, "only with --headless"},
                      BadCase{{"--ads=yes"}, "takes no value"},
                      BadCase{{"--clock", "10"}, "--clock works only with --headless"},
                      BadCase{{"--headless", "--script", "-", "--clock", "soon"}, "bad clock"},
                      BadCase{{"--headless", "--script", "-", "--clock", "-5"}, "bad clock"},
                      BadCase{{"--headless", "--script", "-", "--clock"}, "--clock needs"}),
    [](const ::testing::TestParamInfo<BadCase>& info) {
        // Test names may hold only letters, digits and underscores, so the joined arguments are
        // passed through testName before use.
        std::string args;
        for (const auto& a : info.param.args) args += a + " ";
        return testsupport::testName(args);
    });

// Changes the process environment, so it saves XDG_DATA_HOME first. While that variable is set,
// the home is its value plus the program's folder name; once it is unset, the home falls back to
// $HOME/.local/share plus that folder name.
TEST(HostOptions, DefaultHomeFollowsXdgDataHome) {
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", "/data/x", 1);
    EXPECT_EQ(defaultHomeDir(), "/data/x/tallyrig");
    unsetenv("XDG_DATA_HOME");
    // HOME is rewritten with its own value, or /root when it is unset, so the expected path below
    // can be built from it.
    setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/root", 1);
    EXPECT_EQ(defaultHomeDir(), std::string(std::getenv("HOME")) + "/.local/share/tallyrig");
    // XDG_DATA_HOME is restored only if it was set before; otherwise it stays unset from the
    // unsetenv above.
    if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

// The build tree keeps the bundle beside the program; an installed program finds it in share/.
TEST(HostOptions, TheBundleIsBesideTheProgramOrInstalledBesideItsFolder) {
    // Builds two layouts in a temporary folder: a build tree with bundle beside the program, and
    // an install prefix with bin and share/tallyrig.
    testsupport::TempDir t;
    const std::string build = t.file("build"), prefix = t.file("prefix");
    ASSERT_TRUE(Files::makeDirectories(build + "/bundle"));
    ASSERT_TRUE(Files::makeDirectories(prefix + "/bin"));
    ASSERT_TRUE(Files::makeDirectories(prefix + "/share/tallyrig"));
    // A bundle folder beside the program wins. Failing that, the relative path is used if it
    // exists, resolved from the program's folder and kept unnormalised
    // (prefix/bin/../share/tallyrig). If neither exists, the beside-program path is returned
    // anyway.
    EXPECT_EQ(bundleDirForProgram(build + "/tallyrig", "../share/tallyrig"), build + "/bundle");
    EXPECT_EQ(bundleDirForProgram(prefix + "/bin/tallyrig", "../share/tallyrig"), prefix + "/bin/../share/tallyrig");
    // Neither: the folder beside the program, which the launch reports as missing.
    EXPECT_EQ(bundleDirForProgram(t.file("elsewhere/tallyrig"), "../share/tallyrig"), t.file("elsewhere/bundle"));
    // With an empty relative path, no installed folder is found, so the fallback beside the
    // program is returned.
    EXPECT_EQ(bundleDirForProgram(prefix + "/bin/tallyrig", ""), prefix + "/bin/bundle");
    // A program path with no folder part resolves against the current folder, giving ./bundle.
    EXPECT_EQ(bundleDirForProgram("tallyrig", "../share/tallyrig"), "./bundle");
}

// A start checks its bundle before it opens anything: a folder that is missing or holds no
// Info.plist ends the start with one line naming it (it would draw a blank face).
TEST(HostOptions, ABundleIsAFolderWithItsInfoPlist) {
    // Creates one example of each kind: a real bundle, a symlink to it, an empty folder, a folder
    // whose Info.plist is itself a folder, and a plain file.
    testsupport::TempDir t;
    ASSERT_TRUE(Files::makeDirectories(t.file("bundle")));
    testsupport::writeFile(t.file("bundle/Info.plist"), "<plist/>");
    ASSERT_EQ(symlink(t.file("bundle").c_str(), t.file("linked").c_str()), 0);
    ASSERT_TRUE(Files::makeDirectories(t.file("empty")));
    ASSERT_TRUE(Files::makeDirectories(t.file("odd/Info.plist")));
    testsupport::writeFile(t.file("file"), "x");
    // bundleProblem returns an empty string for a usable bundle; otherwise it returns the single
    // line "no bundle at PATH: reason".
    const struct {
        std::string dir, problem;
    } cases[] = {
        {t.file("bundle"), ""},
        {t.file("linked"), ""},
        {t.file("bundle") + "/", ""},
        {t.file("missing"), "no bundle at " + t.file("missing") + ": no such folder"},
        {t.file("empty/../missing"), "no bundle at " + t.file("missing") + ": no such folder"},
        {t.file("file"), "no bundle at " + t.file("file") + ": not a folder"},
        {t.file("file/x"), "no bundle at " + t.file("file/x") + ": cannot be read"},
        {t.file("empty"), "no bundle at " + t.file("empty") + ": no Info.plist in it"},
        {t.file("odd"), "no bundle at " + t.file("odd") + ": no Info.plist in it"},
        {t.file("line\nbreak"), "no bundle at " + t.file("line\\nbreak") + ": no such folder"},
    };
    // The expected results show that symlinks and a trailing slash are accepted, and that the path
    // is normalised (empty/../missing is reported as .../missing). A path through a file cannot be
    // read, and a folder named Info.plist does not count. A newline in the path is printed as the
    // two characters \n, so the message stays on one line.
    for (const auto& c : cases) EXPECT_EQ(bundleProblem(c.dir), c.problem) << c.dir;
}

// Whether the window can open, before Qt would abort without a display.
TEST(HostDisplay, AWindowNeedsTheDisplayOfItsPlatform) {
    // platform is the Qt platform request, which may list several entries separated by ';', each
    // possibly followed by ':' options. x11 and wayland are the values of DISPLAY and
    // WAYLAND_DISPLAY.
    const struct {
        const char* platform;
        const char* x11;
        const char* wayland;
        bool available;
    } cases[] = {
        {"", "", "", false},             // Qt's own choice and no display at all
        {"", ":0", "", true},
        {"", "", "wayland-0", true},
        {"xcb", "", "wayland-0", false},
        {"xcb", ":1", "", true},
        {"xcb:nograb", ":1", "", true},  // options after the name
        {"wayland", ":0", "", false},
        {"wayland-egl", "", "wayland-1", true},
        {"wayland;xcb", ":0", "", true},  // the first that can start
        {"wayland;xcb", "", "", false},
        {"offscreen", "", "", true},     // platforms that need no display
        {"vnc:size=800x600", "", "", true},
        {";", "", "", false},
    };
    // The rows set these rules. With no platform requested, either display will do. xcb needs
    // DISPLAY, and names starting with wayland need WAYLAND_DISPLAY. A list is available if any of
    // its entries is, offscreen and vnc need no display, and an empty list such as ";" has nothing
    // to start.
    for (const auto& c : cases)
        EXPECT_EQ(displayAvailable(c.platform, c.x11, c.wayland), c.available)
            << "platform \"" << c.platform << "\" DISPLAY \"" << c.x11 << "\" WAYLAND_DISPLAY \"" << c.wayland << "\"";
}

// Without a display the hint names the program as it was started, typed as a shell needs it.
TEST(HostDisplay, TheHintNamesTheProgramAsItWasStarted) {
    // The program path as it was typed, and the command the hint must suggest for it.
    const struct {
        const char* program;
        const char* command;
    } cases[] = {
        {"tallyrig", "xvfb-run -a tallyrig"},
        {"build/tallyrig", "xvfb-run -a build/tallyrig"},
        {"/usr/local/bin/tallyrig", "xvfb-run -a /usr/local/bin/tallyrig"},
        {"", "xvfb-run -a tallyrig"},
        {"/opt/my tools/tallyrig", "xvfb-run -a '/opt/my tools/tallyrig'"},
        {"./it's/tallyrig", "xvfb-run -a './it'\\''s/tallyrig'"},
        {"a\nb/tallyrig", "xvfb-run -a 'a\\nb/tallyrig'"},
    };
    // Every hint is one line that begins with the fixed prefix, suggests headless scripting, and
    // gives the virtual-display command in parentheses. The program is shell-quoted only when
    // needed, with an embedded quote written as '\'' and a newline as \n. An empty name falls back
    // to the bare program name.
    for (const auto& c : cases) {
        const std::string message = noDisplayMessage(c.program);
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        EXPECT_EQ(message.rfind("tallyrig: no display found", 0), 0u) << message;
        EXPECT_NE(message.find("--headless --script FILE"), std::string::npos) << message;
        EXPECT_NE(message.find(std::string("(") + c.command + ")"), std::string::npos) << message;
    }
    // The argc/argv form records argv[0] as it was typed. The vector form has no argv[0], so it
    // uses the bare name.
    char name[] = "/opt/bin/tallyrig";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(parseHostOptions(1, argv).config.program, "/opt/bin/tallyrig");
    EXPECT_EQ(parseHostOptions(std::vector<std::string>{}).config.program, "tallyrig");
}

// Bad options name the help as a command that works from where the program was started.
TEST(HostOptionsHint, BadOptionsNameTheHelpAsTheProgramWasStarted) {
    // A path that needs no quoting gives the plain form Try 'PROG --help'. A path with a space is
    // quoted on its own, and the suggestion follows a colon so the quotes stay balanced.
    const struct {
        const char* program;
        const char* hint;
    } cases[] = {
        {"tallyrig", "Try 'tallyrig --help'."},
        {"build/tallyrig", "Try 'build/tallyrig --help'."},
        {"../../repo/build/tallyrig", "Try '../../repo/build/tallyrig --help'."},
        {"", "Try 'tallyrig --help'."},
        {"/opt/my tools/tallyrig", "Try: '/opt/my tools/tallyrig' --help"},
    };
    // The message is the error after the fixed name prefix on one line, followed by the hint on
    // the next.
    for (const auto& c : cases)
        EXPECT_EQ(badOptionsMessage(c.program, "unknown option \"--bogus\""),
                  std::string("tallyrig: unknown option \"--bogus\"\n") + c.hint)
            << c.program;
}

}  // namespace
