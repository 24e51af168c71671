/*
 * Checks the lookup that turns a hardware identifier, a model string and a native scale into a
 * display name, device-class answers and a screen density. FakeDevice installs fixed facts for one
 * test and removes them when it goes out of scope, so the two parameter tables run against known
 * input. The last two tests use the shared platform Device instead, resetting it before and after.
 * Density is checked from the table, with a zero scale, and from measured or overridden display
 * values.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "Common/UIDeviceHardware.h"
#include "platform/devices/Device.h"
#include "platform/foundation/Value.h"
#include "tests/support/TestNames.h"

namespace {

// Installs the facts of one device for the duration of a test.
class FakeDevice {
public:
    // The lambda copies the three arguments, so the facts outlive the constructor and every query
    // made while this object lives sees them.
    FakeDevice(std::string identifier, std::string model = "iPhone", double nativeScale = 2.0) {
        UIDeviceHardware::setFactsSource([=] { return UIDeviceHardware::Facts{identifier, model, nativeScale}; });
    }
    // Clearing the source hands queries back to the platform Device, which the default-source test
    // below relies on when no FakeDevice is alive.
    ~FakeDevice() { UIDeviceHardware::setFactsSource(nullptr); }
};

struct NameCase {
    const char* identifier;
    const char* name;
};

// Quotes the identifier so the empty case shows as "" in failure messages.
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.identifier << '"'; }

class ModelNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ModelNames, IdentifierGivesName) {
    FakeDevice d(GetParam().identifier);
    EXPECT_EQ(UIDeviceHardware::platform(), GetParam().identifier);
    // An unknown identifier comes back as its own name, as the lower-case spelling does, so
    // matching is case-sensitive; the empty identifier gives an empty name.
    EXPECT_EQ(UIDeviceHardware::platformString(), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    UIDeviceHardware, ModelNames,
    ::testing::Values(NameCase{"iPhone2,1", "iPhone 3GS"}, NameCase{"iPhone3,2", "iPhone 4"},
                      NameCase{"iPhone3,3", "iPhone 4 (Verizon)"}, NameCase{"iPhone5,4", "iPhone 5c"},
                      NameCase{"iPhone7,1", "iPhone 6 Plus"}, NameCase{"iPhone7,2", "iPhone 6"},
                      NameCase{"iPhone8,4", "iPhone SE"}, NameCase{"iPod7,1", "iPod Touch 6G"},
                      NameCase{"iPad2,3", "iPad 2 (CDMAV)"}, NameCase{"iPad4,9", "iPad Mini 3"},
                      NameCase{"iPad5,4", "iPad Air 2"}, NameCase{"iPad6,4", "iPad Pro 9.7 (WiFi+Cellular)"},
                      NameCase{"iPad6,8", "iPad Pro 12.9 (WiFi+Cellular)"}, NameCase{"x86_64", "Simulator"},
                      NameCase{"i386", "Simulator"}, NameCase{"iPhone9,1", "iPhone9,1"},
                      NameCase{"iphone7,2", "iphone7,2"}, NameCase{"", ""}),
    testsupport::nameFrom(&NameCase::identifier));

struct ClassCase {
    const char* identifier;
    const char* model;
    double nativeScale;
    // The seven class answers, in the order of the column header in the table below.
    bool ipad, sixX, sixPlus, threeGS, small, mini, pro;
    float dpi;
};

void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.identifier << " " << c.model << " @" << c.nativeScale; }

class DeviceClasses : public ::testing::TestWithParam<ClassCase> {};

TEST_P(DeviceClasses, AnswersTheClassQuestionsAndDensity) {
    const ClassCase& c = GetParam();
    FakeDevice d(c.identifier, c.model, c.nativeScale);
    EXPECT_EQ(UIDeviceHardware::isIpad(), c.ipad);
    EXPECT_EQ(UIDeviceHardware::isIphone6x(), c.sixX);
    EXPECT_EQ(UIDeviceHardware::isIphone6xPlus(), c.sixPlus);
    EXPECT_EQ(UIDeviceHardware::isIphone3GS(), c.threeGS);
    EXPECT_EQ(UIDeviceHardware::isSmallScreen(), c.small);
    EXPECT_EQ(UIDeviceHardware::isIpadMini(), c.mini);
    EXPECT_EQ(UIDeviceHardware::isIpadPro(), c.pro);
    // FLOAT_EQ allows for float rounding, which is needed because expected densities such as 326 /
    // 2.34f are float quotients.
    EXPECT_FLOAT_EQ(UIDeviceHardware::getDeviceDPI(), c.dpi);
}

// For the phone class at scale 2, the expected 163 equals 326 / 2, and the larger scales divide
// the same way, e.g. 401 / 3.0 ≈ 133.7. The iPad6,3 row with a phone model still answers pro, so
// that answer follows the identifier, while its density falls back to 163.
INSTANTIATE_TEST_SUITE_P(
    UIDeviceHardware, DeviceClasses,
    ::testing::Values(
        //          id           model     scale  ipad   6x     6+     3GS    small  mini   pro    dpi
        ClassCase{"iPhone4,1", "iPhone", 2.0, false, false, false, false, true, false, false, 163},
        ClassCase{"iPod4,1", "iPod touch", 2.0, false, false, false, false, true, false, false, 163},
        ClassCase{"iPod3,1", "iPod touch", 1.0, false, false, false, false, true, false, false, 163},
        ClassCase{"iPhone2,1", "iPhone", 1.0, false, false, false, true, true, false, false, 163},
        ClassCase{"iPhone5,1", "iPhone", 2.0, false, false, false, false, false, false, false, 163},
        ClassCase{"iPhone8,4", "iPhone", 2.0, false, false, false, false, false, false, false, 163},
        ClassCase{"iPhone7,2", "iPhone", 2.0, false, true, false, false, false, false, false, 163},
        ClassCase{"iPhone8,1", "iPhone", 2.34, false, true, false, false, false, false, false, 326 / 2.34f},
        ClassCase{"iPhone7,1", "iPhone", 2.608, false, false, true, false, false, false, false, 401 / 2.608f},
        ClassCase{"iPhone8,2", "iPhone", 3.0, false, false, true, false, false, false, false, 401 / 3.0f},
        ClassCase{"iPad6,3", "iPad", 2.0, true, false, false, false, false, false, true, 132},
        ClassCase{"iPad6,7", "iPad", 2.0, true, false, false, false, false, false, true, 132},
        ClassCase{"iPad4,4", "iPad", 2.0, true, false, false, false, false, true, false, 163},
        ClassCase{"iPad3,4", "iPad", 2.0, true, false, false, false, false, false, false, 132},
        // A tablet is told by its model string, not by the identifier.
        ClassCase{"iPad6,3", "iPhone", 2.0, false, false, false, false, false, false, true, 163},
        ClassCase{"x86_64", "iPad", 2.0, true, false, false, false, false, false, false, 132},
        ClassCase{"x86_64", "iPhone", 2.0, false, false, false, false, false, false, false, 163}),
    [](const ::testing::TestParamInfo<ClassCase>& info) {
        const ClassCase& c = info.param;
        // Identifiers repeat across rows, so the model and scale join the name; %g prints 2.0 as 2
        // and keeps 2.608 whole.
        return testsupport::testName(stringWithFormat("%s %s at %g", c.identifier, c.model, c.nativeScale));
    });

TEST(UIDeviceHardware, AZeroNativeScaleDoesNotDivideByZero) {
    FakeDevice d("iPhone7,2", "iPhone", 0.0);
    // The undivided figure, twice the 163 this class gives at scale 2.
    EXPECT_FLOAT_EQ(UIDeviceHardware::getDeviceDPI(), 326.0f);
}

}  // namespace

namespace {

TEST(UIDeviceHardware, AsksThePlatformDeviceByDefault) {
    // Resetting first and last keeps other tests from inheriting this configuration.
    Device::current().reset();
    Device::current().configure("iPhone7,1");
    EXPECT_EQ(UIDeviceHardware::platform(), "iPhone7,1");
    EXPECT_TRUE(UIDeviceHardware::isIphone6xPlus());
    // The class's native scale: 1080 pixels across 414 points, though it draws at 3.
    EXPECT_FLOAT_EQ(UIDeviceHardware::getDeviceDPI(), static_cast<float>(401 / (1080.0 / 414)));
    Device::current().configure("x86_64");
    EXPECT_EQ(UIDeviceHardware::platformString(), "Simulator");
    Device::current().configure("iPad6,3");
    // isIpad turning true shows that configure also supplies a tablet model for this identifier.
    EXPECT_TRUE(UIDeviceHardware::isIpad());
    EXPECT_TRUE(UIDeviceHardware::isIpadPro());
    Device::current().reset();
}

TEST(UIDeviceHardware, AMeasuredDensityWinsUnroundedOverTheTable) {
    Device::current().reset();
    // With nothing measured, the source is the table. A display density wins once it is set, and
    // an override wins over that; each is divided by the zoom without rounding, so 92.6 / 1.5 ≈
    // 61.73 and 141.7 / 1.5 ≈ 94.47.
    EXPECT_FALSE(UIDeviceHardware::isDeviceDPIMeasured());
    EXPECT_EQ(UIDeviceHardware::deviceDPISource(), "table");
    EXPECT_FLOAT_EQ(UIDeviceHardware::getDeviceDPI(), 163.0f);
    Device::current().setDisplayDensity(92.6);
    Device::current().setDensityZoom(1.5);
    EXPECT_TRUE(UIDeviceHardware::isDeviceDPIMeasured());
    EXPECT_EQ(UIDeviceHardware::deviceDPISource(), "display");
    EXPECT_FLOAT_EQ(UIDeviceHardware::getDeviceDPI(), static_cast<float>(92.6 / 1.5));
    Device::current().setDensityOverride(141.7);
    EXPECT_EQ(UIDeviceHardware::deviceDPISource(), "override");
    EXPECT_FLOAT_EQ(UIDeviceHardware::getDeviceDPI(), static_cast<float>(141.7 / 1.5));
    Device::current().reset();
    // After reset the table value returns, so no measured value persists.
    EXPECT_FLOAT_EQ(UIDeviceHardware::getDeviceDPI(), 163.0f);
}

}  // namespace
