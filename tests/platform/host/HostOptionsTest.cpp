#include <gtest/gtest.h>

#include "platform/host/HostOptions.h"
#include "tests/support/TestNames.h"

namespace {

struct DeviceCase {
    const char* name;
    double width, height, scale;
    const char* identifier;
    const char* dimens;
};

void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class DeviceTable : public ::testing::TestWithParam<DeviceCase> {};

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

INSTANTIATE_TEST_SUITE_P(
    Classes, DeviceTable,
    ::testing::Values(DeviceCase{"iphone", 320, 480, 2, "iPhone4,1", "dimens-iPhone"},
                      DeviceCase{"iphone5", 320, 568, 2, "iPhone6,1", "dimens-iPhone"},
                      DeviceCase{"iphone6", 375, 667, 2, "iPhone7,2", "dimens-iPhone6"},
                      DeviceCase{"iphone6plus", 414, 736, 3, "iPhone7,1", "dimens-iPhone6Plus"},
                      DeviceCase{"ipad", 768, 1024, 2, "iPad4,1", "dimens-iPad"}),
    [](const auto& info) { return std::string(info.param.name); });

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
    EXPECT_EQ(parseHostOptions(std::vector<std::string>{}).config.clockStart, 1767268800.0);
    ParsedOptions p = parseHostOptions({"--headless", "--script", "-", "--clock", "1767272400.5"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.config.clockStart, 1767272400.5);
    EXPECT_NE(hostHelpText().find("--clock SECONDS"), std::string::npos);
}

TEST(HostOptions, HelpWinsOverMissingScript) {
    ParsedOptions p = parseHostOptions({"--headless", "--help"});
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(p.config.help);
    EXPECT_NE(hostHelpText().find("--device"), std::string::npos);
    EXPECT_NE(hostHelpText().find("tap-view"), std::string::npos);
}

struct BadCase {
    std::vector<std::string> args;
    const char* messagePart;
};

void PrintTo(const BadCase& c, std::ostream* os) {
    for (const auto& a : c.args) *os << a << ' ';
}

class BadOptions : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadOptions, AreRefusedWithAMessage) {
    ParsedOptions p = parseHostOptions(GetParam().args);
    EXPECT_FALSE(p.ok);
    EXPECT_NE(p.error.find(GetParam().messagePart), std::string::npos) << p.error;
}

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
        std::string args;
        for (const auto& a : info.param.args) args += a + " ";
        return testsupport::testName(args);
    });

TEST(HostOptions, DefaultHomeFollowsXdgDataHome) {
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", "/data/x", 1);
    EXPECT_EQ(defaultHomeDir(), "/data/x/tallyrig");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/root", 1);
    EXPECT_EQ(defaultHomeDir(), std::string(std::getenv("HOME")) + "/.local/share/tallyrig");
    if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

}  // namespace
