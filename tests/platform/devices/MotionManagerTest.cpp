/*
 * Tests the accelerometer side of MotionManager on a manual clock, with simulated, absent and IIO
 * backends. SetUp points the shared RunLoop at a ManualClock starting at 1000.0, so sample times
 * are checked as differences from now(), and runFor advances that clock and fires the samples due.
 * The backend choice and sysfs root are static settings that outlive any manager, and so are the
 * shared simulator and run loop, so every test begins from SetUp's values and TearDown puts them
 * back. The IIO tests build fake sysfs trees in temporary folders and check that raw counts come
 * out in g along the phone's axes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include "support/TestSupport.h"
#include "platform/devices/MotionManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/CommaLocale.h"

using testsupport::TempDir;
using testsupport::writeFile;

namespace {

class MotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>(1000.0));
        Simulator::shared().reset();
        MotionManager::setBackendChoice(MotionBackendChoice::Simulated);
        MotionManager::setSysfsRoot("/sys");
        Log::setQuiet(true);
    }
    // Tests switch the static backend choice and sysfs root, so they are restored here; otherwise
    // a later test would build its manager on a deleted temporary tree.
    void TearDown() override {
        MotionManager::setBackendChoice(MotionBackendChoice::Simulated);
        MotionManager::setSysfsRoot("/sys");
        RunLoop::main().reset();
    }
};

TEST_F(MotionTest, SimulatedSamplesArriveAtTheInterval) {
    MotionManager m;
    ASSERT_TRUE(m.isAccelerometerAvailable());
    m.setAccelerometerUpdateInterval(0.05);
    std::vector<AccelerometerData> got;
    double t0 = RunLoop::main().now();
    m.startAccelerometerUpdates([&](const AccelerometerData* d) {
        ASSERT_NE(d, nullptr);
        got.push_back(*d);
    });
    EXPECT_TRUE(m.isAccelerometerActive());
    // At 0.05 s the samples fall at 0.05, 0.10, … 1.00 after t0, which is 20 of them; running
    // 0.001 past 1.0 keeps the twentieth, due exactly at the end, inside the window.
    RunLoop::main().runFor(1.001);
    ASSERT_EQ(got.size(), 20u);
    EXPECT_NEAR(got[0].timestamp - t0, 0.05, 1e-9);
    EXPECT_NEAR(got[19].timestamp - t0, 1.0, 1e-9);
    // A flat simulated device reads one g along z, with the sign negative.
    EXPECT_EQ(got[0].acceleration.z, -1.0);

    // The simulator's gravity reaches the next sample.
    Simulator::shared().setGravity(0.5, -0.5, -0.7071);
    // The next sample is due 0.05 later, at t0 + 1.05, and it already carries the gravity set just
    // before.
    RunLoop::main().runFor(0.05);
    ASSERT_EQ(got.size(), 21u);
    EXPECT_EQ(got.back().acceleration.x, 0.5);
    EXPECT_EQ(got.back().acceleration.y, -0.5);
    // accelerometerData() keeps the latest sample after the handler has run.
    ASSERT_NE(m.accelerometerData(), nullptr);
    EXPECT_EQ(m.accelerometerData()->acceleration.z, -0.7071);
}

TEST_F(MotionTest, IntervalChangeWhileRunningTakesEffectAtOnce) {
    MotionManager m;
    m.setAccelerometerUpdateInterval(0.1);
    std::vector<double> times;
    double t0 = RunLoop::main().now();
    m.startAccelerometerUpdates([&](const AccelerometerData* d) { times.push_back(d->timestamp - t0); });
    // The new interval counts from the moment it is set, not from the last sample: set at 0.25,
    // the samples fall at 0.26 … 0.35, ten of them within 0.105 s.
    RunLoop::main().runFor(0.25);            // samples at 0.1 and 0.2
    m.setAccelerometerUpdateInterval(0.01);  // from 0.25 on: every 0.01 s
    RunLoop::main().runFor(0.105);
    ASSERT_EQ(times.size(), 2u + 10u);
    EXPECT_NEAR(times[2], 0.26, 1e-9);
    EXPECT_NEAR(times.back(), 0.35, 1e-9);
    // Out-of-range intervals are clamped.
    m.setAccelerometerUpdateInterval(0.0001);
    EXPECT_DOUBLE_EQ(m.accelerometerUpdateInterval(), 0.01);
    m.setAccelerometerUpdateInterval(50);
    EXPECT_DOUBLE_EQ(m.accelerometerUpdateInterval(), 1.0);
}

// Samples come at 0.05 and 0.1, so n is 2. After the stop, 0.5 s more adds none. The second start
// is then left running when m goes out of scope, and its handler must never be called.
TEST_F(MotionTest, StopEndsSamplesAndDestructionIsSafe) {
    int n = 0;
    {
        MotionManager m;
        m.setAccelerometerUpdateInterval(0.05);
        m.startAccelerometerUpdates([&](const AccelerometerData*) { ++n; });
        RunLoop::main().runFor(0.1);
        EXPECT_EQ(n, 2);
        m.stopAccelerometerUpdates();
        EXPECT_FALSE(m.isAccelerometerActive());
        RunLoop::main().runFor(0.5);
        EXPECT_EQ(n, 2);
        m.startAccelerometerUpdates([&](const AccelerometerData*) { ++n; });
    }
    RunLoop::main().runFor(0.5);  // destroyed while running: nothing fires into it
    EXPECT_EQ(n, 2);
}

// Stopping from inside the handler ends the timer after this one call, so a full second yields one
// sample and not twenty.
TEST_F(MotionTest, HandlerMayStopUpdatesFromInside) {
    MotionManager m;
    m.setAccelerometerUpdateInterval(0.05);
    int n = 0;
    m.startAccelerometerUpdates([&](const AccelerometerData*) {
        ++n;
        m.stopAccelerometerUpdates();
    });
    RunLoop::main().runFor(1);
    EXPECT_EQ(n, 1);
}

// When the simulator reports no accelerometer, a start is ignored and the manager is never active.
// The Absent backend reports the name "absent", delivers no samples in a second and keeps
// accelerometerData() null.
TEST_F(MotionTest, UnavailableAndAbsentNeverStart) {
    Simulator::shared().accelerometerAvailable = false;
    MotionManager simulated;
    EXPECT_FALSE(simulated.isAccelerometerAvailable());
    int n = 0;
    simulated.startAccelerometerUpdates([&](const AccelerometerData*) { ++n; });
    EXPECT_FALSE(simulated.isAccelerometerActive());

    MotionManager::setBackendChoice(MotionBackendChoice::Absent);
    MotionManager absent;
    EXPECT_EQ(absent.backend().name(), "absent");
    absent.startAccelerometerUpdates([&](const AccelerometerData*) { ++n; });
    RunLoop::main().runFor(1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(absent.accelerometerData(), nullptr);
}

// ---- IIO on a fake sysfs tree ----

struct FakeIio {
    TempDir root;
    // Creates <root>/bus/iio/devices/<name>, the layout IioAccelerometer::find searches, and
    // returns its path.
    std::string dev(const std::string& name) {
        auto d = root.path() + "/bus/iio/devices/" + name;
        std::filesystem::create_directories(d);
        return d;
    }
};

// Each case writes sysfs files and expects the reading in g, with the device's axes turned into
// the phone's. Flat: z raw 1000 × 0.00980665 = 9.80665 m/s², which is 1 g and reads as z = −1.
// Per-axis: x 490 × 0.0196133 ≈ 9.61 m/s², which is 0.98 g and reads as −0.98. For y, the offset
// 10 is added to the raw −10 before scaling, giving 0, and the trailing newline on z's "0\n" is
// accepted. Without a scale, raw values are taken as m/s².
TEST_F(MotionTest, IioReadingsInPhoneAxes) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        double x, y, z;
    };
    // 9.80665 m/s^2 per g; scale 0.0098066 m/s^2 per count (a 1 mg/LSB part).
    const Case cases[] = {
        {"flat on its back", {{"in_accel_x_raw", "0"}, {"in_accel_y_raw", "0"}, {"in_accel_z_raw", "1000"},
                              {"in_accel_scale", "0.00980665"}}, 0, 0, -1},
        {"upright", {{"in_accel_x_raw", "0"}, {"in_accel_y_raw", "1000"}, {"in_accel_z_raw", "0"},
                     {"in_accel_scale", "0.00980665"}}, 0, -1, 0},
        {"per-axis scale and offset", {{"in_accel_x_raw", "490"}, {"in_accel_y_raw", "-10"}, {"in_accel_z_raw", "0\n"},
                                       {"in_accel_x_scale", "0.0196133"}, {"in_accel_y_scale", "0.0196133"},
                                       {"in_accel_z_scale", "0.0196133"}, {"in_accel_y_offset", "10"}}, -0.98, 0, 0},
        {"mount matrix swaps x and y", {{"in_accel_x_raw", "1000"}, {"in_accel_y_raw", "0"}, {"in_accel_z_raw", "0"},
                                        {"in_accel_scale", "0.00980665"},
                                        {"in_accel_mount_matrix", "0, 1, 0; 1, 0, 0; 0, 0, 1"}}, 0, -1, 0},
        {"no scale reads m/s^2", {{"in_accel_x_raw", "9.80665"}, {"in_accel_y_raw", "0"}, {"in_accel_z_raw", "0"}}, -1, 0, 0},
        {"malformed matrix is ignored", {{"in_accel_x_raw", "0"}, {"in_accel_y_raw", "0"}, {"in_accel_z_raw", "1000"},
                                         {"in_accel_scale", "0.00980665"}, {"mount_matrix", "1, 2; nonsense"}}, 0, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeIio fake;
        auto d = fake.dev("iio:device0");
        for (auto& [name, text] : c.files) writeFile(d + "/" + name, text);
        // find scans the tree for a device that has accelerometer raw files and returns null when
        // there is none.
        auto iio = IioAccelerometer::find(fake.root.path());
        ASSERT_NE(iio, nullptr);
        EXPECT_TRUE(iio->isAvailable());
        auto a = iio->read();
        ASSERT_TRUE(a.has_value());
        EXPECT_NEAR(a->x, c.x, 1e-9);
        EXPECT_NEAR(a->y, c.y, 1e-9);
        EXPECT_NEAR(a->z, c.z, 1e-9);
    }
}

// sysfs writes its numbers with a point; a German user's locale must not cut them at it.
TEST_F(MotionTest, IioReadingsIgnoreTheLocale) {
    // CommaLocale switches to a locale with a decimal comma where the system has one, so any parse
    // that follows the locale would misread "0.0196133".
    CommaLocale comma;
    FakeIio fake;
    auto d = fake.dev("iio:device0");
    // y raw 500 × 0.0196133 = 9.80665 m/s², which is 1 g on the device's y. The matrix row "0,
    // −1.0, 0" turns that into −1 along x, and it then reads as +1, as in the mount-matrix case
    // above.
    for (auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
             {"in_accel_x_raw", "0"}, {"in_accel_y_raw", "500"}, {"in_accel_z_raw", "0"},
             {"in_accel_scale", "0.0196133\n"}, {"in_accel_mount_matrix", "0, -1.0, 0; 1, 0, 0; 0, 0, 1"}})
        writeFile(d + "/" + name, text);
    auto iio = IioAccelerometer::find(fake.root.path());
    ASSERT_NE(iio, nullptr);
    auto a = iio->read();
    ASSERT_TRUE(a.has_value());
    EXPECT_NEAR(a->x, 1, 1e-9);
    EXPECT_NEAR(a->y, 0, 1e-9);
    // Without a comma locale the test still passes, but it has only checked the C locale.
    if (!comma.active()) GTEST_LOG_(INFO) << "no comma locale here; checked in the C locale only";
}

// device0 is a light sensor only. Both device1 and device2 have accelerometer files, and the one
// labelled accel-display is chosen over accel-base. Its name is "iio:" followed by the folder
// name.
TEST_F(MotionTest, IioFindsTheAccelerometerAmongOtherDevices) {
    FakeIio fake;
    writeFile(fake.dev("iio:device0") + "/in_illuminance_raw", "30");
    auto base = fake.dev("iio:device1");
    auto display = fake.dev("iio:device2");
    for (auto& d : {base, display}) {
        writeFile(d + "/in_accel_x_raw", "0");
        writeFile(d + "/in_accel_y_raw", "0");
        writeFile(d + "/in_accel_z_raw", "1");
    }
    writeFile(base + "/label", "accel-base");
    writeFile(display + "/label", "accel-display");
    auto iio = IioAccelerometer::find(fake.root.path());
    ASSERT_NE(iio, nullptr);
    EXPECT_EQ(iio->name(), "iio:iio:device2");
}

TEST_F(MotionTest, IioBackendThroughTheManagerAndUnreadableSamples) {
    FakeIio fake;
    auto d = fake.dev("iio:device3");
    writeFile(d + "/in_accel_x_raw", "0");
    writeFile(d + "/in_accel_y_raw", "-1000");
    writeFile(d + "/in_accel_z_raw", "0");
    writeFile(d + "/in_accel_scale", "0.00980665");
    // The backend is picked when the manager is built, so the root and choice are set before
    // constructing m.
    MotionManager::setSysfsRoot(fake.root.path());
    MotionManager::setBackendChoice(MotionBackendChoice::Automatic);
    MotionManager m;
    EXPECT_EQ(m.backend().name(), "iio:iio:device3");
    m.setAccelerometerUpdateInterval(0.1);
    std::vector<bool> hadData;
    double lastY = 0;
    m.startAccelerometerUpdates([&](const AccelerometerData* data) {
        hadData.push_back(data != nullptr);
        if (data) lastY = data->acceleration.y;
    });
    RunLoop::main().runFor(0.1);
    // y raw −1000 is −1 g on the device's y, reported as +1 on the phone's y, which is a phone
    // held upside down.
    EXPECT_NEAR(lastY, 1.0, 1e-9);   // upside down
    // An unparsable raw file does not skip the sample: the handler is still called, with a null
    // pointer, which yields hadData {true, false}.
    writeFile(d + "/in_accel_z_raw", "garbage");
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(hadData, (std::vector<bool>{true, false}));
}

// Automatic with no IIO device in the tree falls back to the simulator, while an explicit Iio
// choice with none gives the absent backend.
TEST_F(MotionTest, AutomaticFallsBackToSimulatedAndIioToAbsent) {
    TempDir empty;
    MotionManager::setSysfsRoot(empty.path());
    MotionManager::setBackendChoice(MotionBackendChoice::Automatic);
    EXPECT_EQ(MotionManager::makeBackend()->name(), "simulated");
    MotionManager::setBackendChoice(MotionBackendChoice::Iio);
    EXPECT_EQ(MotionManager::makeBackend()->name(), "absent");
}

} // namespace
