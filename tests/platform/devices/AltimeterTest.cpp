// The pressure sensor's backends (simulated, IIO on a fake sysfs tree, absent) and the
// altimeter's readings on a manual clock, including reads on the worker thread.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <semaphore>
#include <vector>

#include "platform/devices/Altimeter.h"
#include "platform/devices/MotionManager.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "support/TestSupport.h"

using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Each test starts on a freshly reset main run loop with a manual clock at 1000.0, so reading
// timestamps count from 1000. TearDown puts back the simulated backend and the "/sys" root because
// tests point both of these global settings elsewhere.
class AltimeterTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>(1000.0));
        Simulator::shared().reset();
        MotionManager::setBackendChoice(MotionBackendChoice::Simulated);
        MotionManager::setSysfsRoot("/sys");
        Log::setQuiet(true);
    }
    void TearDown() override {
        MotionManager::setBackendChoice(MotionBackendChoice::Simulated);
        MotionManager::setSysfsRoot("/sys");
        RunLoop::main().reset();
    }
};

// Lays out a temporary directory as root/bus/iio/devices/<name>. dev creates one device directory
// and returns its path, and the sensor finder is then given the root to scan.
struct FakeIio {
    TempDir root;
    std::string dev(const std::string& name) {
        auto d = root.path() + "/bus/iio/devices/" + name;
        std::filesystem::create_directories(d);
        return d;
    }
};

// A reading, or -1 for a failed one.
struct Readings {
    // Each handler call adds one entry to every vector. A null data pointer records -1 kPa, with
    // zero metres and a zero time.
    std::vector<double> kPa, metres, times;
    Altimeter::Handler handler() {
        return [this](const AltitudeData* d) {
            kPa.push_back(d ? d->pressure : -1);
            metres.push_back(d ? d->relativeAltitude : 0);
            times.push_back(d ? d->timestamp : 0);
        };
    }
};

TEST_F(AltimeterTest, IioPressureInKilopascals) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        double kPa;
    };
    // Worked values: 405300 × 0.00025 = 101.325, and (1000 + 12.5) × 0.1 = 101.25, so the offset
    // is added before scaling. A raw value with no scale is taken as kPa as it stands.
    const Case cases[] = {
        {"processed input in kPa", {{"in_pressure_input", "101.325000\n"}}, 101.325},
        {"the processed input wins over raw", {{"in_pressure_input", "99.5"}, {"in_pressure_raw", "7"}}, 99.5},
        {"raw times scale", {{"in_pressure_raw", "405300"}, {"in_pressure_scale", "0.00025"}}, 101.325},
        {"raw plus offset, times scale",
         {{"in_pressure_raw", "1000"}, {"in_pressure_offset", "12.5"}, {"in_pressure_scale", "0.1"}}, 101.25},
        {"raw alone is kPa", {{"in_pressure_raw", "98"}}, 98},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeIio fake;
        // device0 has only an accelerometer file, so find must pass over it and pick device3. The
        // expected name is the directory name with "iio:" in front.
        writeFile(fake.dev("iio:device0") + "/in_accel_x_raw", "0");
        auto d = fake.dev("iio:device3");
        for (auto& [name, text] : c.files) writeFile(d + "/" + name, text);
        auto iio = IioPressureSensor::find(fake.root.path());
        ASSERT_NE(iio, nullptr);
        EXPECT_EQ(iio->name(), "iio:iio:device3");
        EXPECT_TRUE(iio->isAvailable());
        auto p = iio->read();
        ASSERT_TRUE(p.has_value());
        EXPECT_NEAR(*p, c.kPa, 1e-9);
    }
}

TEST_F(AltimeterTest, IioUnreadablePressureGivesNoReading) {
    FakeIio fake;
    auto d = fake.dev("iio:device0");
    // A sensor whose raw file holds text is still found, but its read gives no value. Writing a
    // number makes the next read succeed, and removing the file makes the sensor unavailable.
    writeFile(d + "/in_pressure_raw", "garbage");
    auto iio = IioPressureSensor::find(fake.root.path());
    ASSERT_NE(iio, nullptr);
    EXPECT_FALSE(iio->read().has_value());
    writeFile(d + "/in_pressure_raw", "100");
    EXPECT_NEAR(*iio->read(), 100, 1e-9);
    std::filesystem::remove(d + "/in_pressure_raw");
    EXPECT_FALSE(iio->isAvailable());
    EXPECT_FALSE(iio->read().has_value());
}

TEST_F(AltimeterTest, ChoiceFindsThePressureSensorOrFallsBack) {
    FakeIio fake;
    // device0 has only a magnetometer, so Automatic picks device1. With an empty root, Automatic
    // falls back to the simulated sensor, while forcing Iio gives the absent backend.
    writeFile(fake.dev("iio:device0") + "/in_magn_x_raw", "0");
    writeFile(fake.dev("iio:device1") + "/in_pressure_input", "100");
    MotionManager::setSysfsRoot(fake.root.path());
    MotionManager::setBackendChoice(MotionBackendChoice::Automatic);
    EXPECT_EQ(makePressureSensorBackend()->name(), "iio:iio:device1");
    EXPECT_TRUE(Altimeter::isRelativeAltitudeAvailable());
    MotionManager::setBackendChoice(MotionBackendChoice::Absent);
    EXPECT_EQ(makePressureSensorBackend()->name(), "absent");
    EXPECT_FALSE(Altimeter::isRelativeAltitudeAvailable());

    TempDir empty;
    MotionManager::setSysfsRoot(empty.path());
    MotionManager::setBackendChoice(MotionBackendChoice::Automatic);
    EXPECT_EQ(makePressureSensorBackend()->name(), "simulated");
    MotionManager::setBackendChoice(MotionBackendChoice::Iio);
    EXPECT_EQ(makePressureSensorBackend()->name(), "absent");
}

TEST_F(AltimeterTest, SimulatedReadingsAtOnceThenEverySecond) {
    Altimeter a;
    Readings r;
    a.startRelativeAltitudeUpdates(r.handler());
    EXPECT_TRUE(a.isUpdating());
    // The handler is not called during the start call. The first reading arrives only when pending
    // run-loop work is run.
    EXPECT_TRUE(r.kPa.empty());  // never inside the start call
    RunLoop::main().runPending();
    ASSERT_EQ(r.kPa.size(), 1u);
    EXPECT_DOUBLE_EQ(r.kPa[0], 101.325);
    EXPECT_DOUBLE_EQ(r.metres[0], 0);
    EXPECT_DOUBLE_EQ(r.times[0], 1000.0);

    // About 8.3 m per hectopascal near sea level: one hectopascal less is higher up.
    Simulator::shared().pressureKPa = 101.225;
    // Running slightly past one second makes sure the tick due at 1001.0 fires.
    RunLoop::main().runFor(1.0001);
    ASSERT_EQ(r.kPa.size(), 2u);
    EXPECT_DOUBLE_EQ(r.kPa[1], 101.225);
    EXPECT_NEAR(r.metres[1], 8.3, 0.1);
    EXPECT_NEAR(r.times[1], 1001.0, 1e-9);

    // The sensor going away gives failed readings; coming back, readings again.
    Simulator::shared().pressureAvailable = false;
    // While the simulator reports no sensor, a tick still calls the handler, but with null data,
    // which records -1.
    RunLoop::main().runFor(1);
    EXPECT_EQ(r.kPa.back(), -1);
    Simulator::shared().pressureAvailable = true;
    RunLoop::main().runFor(1);
    EXPECT_DOUBLE_EQ(r.kPa.back(), 101.225);

    const size_t n = r.kPa.size();
    // After stopping, five more seconds of ticks must add no readings.
    a.stopRelativeAltitudeUpdates();
    EXPECT_FALSE(a.isUpdating());
    RunLoop::main().runFor(5);
    EXPECT_EQ(r.kPa.size(), n);
}

TEST_F(AltimeterTest, WithoutASensorNothingStartsAndNothingOutlivesTheAltimeter) {
    // With no sensor, starting does not begin updating. An altimeter destroyed before its first
    // pending tick runs never calls the handler, even once the sensor is back.
    Simulator::shared().pressureAvailable = false;
    EXPECT_FALSE(Altimeter::isRelativeAltitudeAvailable());
    Readings r;
    {
        Altimeter a;
        a.startRelativeAltitudeUpdates(r.handler());
        EXPECT_FALSE(a.isUpdating());
    }
    Simulator::shared().pressureAvailable = true;
    {
        Altimeter a;
        a.startRelativeAltitudeUpdates(r.handler());
    }  // gone before its first reading
    RunLoop::main().runFor(3);
    EXPECT_TRUE(r.kPa.empty());
}

// An IIO sensor whose next read can be held on the worker until the test lets it go, so a
// read is known to be in flight, whatever the scheduler does.
class HeldIioSensor : public PressureSensorBackend {
public:
    // readsSlowly returning true is what makes the Altimeter do its reads on a worker thread
    // instead of the main loop.
    explicit HeldIioSensor(std::unique_ptr<IioPressureSensor> inner) : mInner(std::move(inner)) {}
    bool isAvailable() const override { return mInner->isAvailable(); }
    std::string name() const override { return mInner->name(); }
    bool readsSlowly() const override { return true; }
    std::optional<double> read() override {
        // exchange clears the flag, so only the next read is held. The worker signals mEntered to
        // tell the test it is inside read, then blocks until letGo.
        if (mHoldNext.exchange(false)) {
            mEntered.release();
            mLetGo.acquire();
        }
        return mInner->read();
    }
    void holdNextRead() { mHoldNext = true; }
    void waitUntilHeld() { mEntered.acquire(); }
    void letGo() { mLetGo.release(); }

private:
    std::unique_ptr<IioPressureSensor> mInner;
    std::atomic<bool> mHoldNext{false};
    // Both semaphores start at zero, so waitUntilHeld blocks until the worker enters read, and a
    // held read blocks until the test releases it.
    std::binary_semaphore mEntered{0}, mLetGo{0};
};

TEST_F(AltimeterTest, SlowSensorIsReadOnAWorkerAndPostedToTheMainLoop) {
    FakeIio fake;
    auto d = fake.dev("iio:device2");
    writeFile(d + "/in_pressure_input", "100.5");
    auto sensor = std::make_shared<HeldIioSensor>(IioPressureSensor::find(fake.root.path()));
    auto altimeter = std::make_unique<Altimeter>(sensor);
    Readings r;
    altimeter->startRelativeAltitudeUpdates(r.handler());
    // waitForPendingReads blocks until the worker's read finishes. The following runPending then
    // delivers the reading the worker posted.
    RunLoop::main().runPending();  // the first tick asks the worker
    altimeter->waitForPendingReads();
    RunLoop::main().runPending();  // the reading arrives on the main loop
    ASSERT_EQ(r.kPa.size(), 1u);
    EXPECT_NEAR(r.kPa[0], 100.5, 1e-9);

    // A file that is not a number gives a failed reading, recorded as -1.
    writeFile(d + "/in_pressure_input", "not a number");
    RunLoop::main().runFor(1);
    altimeter->waitForPendingReads();
    RunLoop::main().runPending();
    ASSERT_EQ(r.kPa.size(), 2u);
    EXPECT_EQ(r.kPa[1], -1);

    // A read still on the worker when the altimeter goes: its reading is dropped.
    writeFile(d + "/in_pressure_input", "99");
    sensor->holdNextRead();
    RunLoop::main().runFor(1);
    // Waiting until the read is held proves it is in flight before it is let go. Destroying the
    // altimeter then joins the worker, and the reading it posted is never delivered, so the count
    // stays at two.
    sensor->waitUntilHeld();
    sensor->letGo();
    altimeter.reset();  // joins the worker, which posts the reading
    RunLoop::main().runPending();
    EXPECT_EQ(r.kPa.size(), 2u);
}

}  // namespace
