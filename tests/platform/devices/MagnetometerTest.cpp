// The magnetometer's backends (simulated, IIO on a fake sysfs tree, absent) and the location
// manager's heading updates on a manual clock, including reads on the worker thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/devices/LocationManager.h"
#include "platform/devices/LocationServices.h"
#include "platform/devices/Magnetometer.h"
#include "platform/devices/MotionManager.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "support/TestSupport.h"

using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Every test starts from the same shared state: the main run loop cleared and driven by a manual
// clock at 1000.0, which is why timestamps such as 1000.05 appear, the simulator reset, and the
// motion backend choice and sysfs root set to Simulated and "/sys", which the magnetometer's
// backend selection also obeys.
class MagnetTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>(1000.0));
        Simulator::shared().reset();
        MotionManager::setBackendChoice(MotionBackendChoice::Simulated);
        MotionManager::setSysfsRoot("/sys");
        Log::setQuiet(true);
    }
    // The backend choice and sysfs root are process-wide and some tests point them at temporary
    // trees, so they are put back here; otherwise a later test would search a directory that has
    // already been deleted.
    void TearDown() override {
        MotionManager::setBackendChoice(MotionBackendChoice::Simulated);
        MotionManager::setSysfsRoot("/sys");
        RunLoop::main().reset();
    }
};

// A temporary tree laid out like sysfs under bus/iio/devices; dev creates one device folder and
// returns its path, and each file written there acts as one channel attribute. The tree lasts only
// as long as the FakeIio.
struct FakeIio {
    TempDir root;
    std::string dev(const std::string& name) {
        auto d = root.path() + "/bus/iio/devices/" + name;
        std::filesystem::create_directories(d);
        return d;
    }
};

// Keeps every heading passed to the delegate, in arrival order, so tests can count deliveries and
// check their values.
class Recorder : public LocationManagerDelegate {
public:
    void locationManagerDidUpdateHeading(LocationManager&, const Heading& h) override { got.push_back(h); }
    std::vector<Heading> got;
};

// ---- IIO ----

TEST_F(MagnetTest, IioReadingsInMicroteslaOnThePhonesAxes) {
    // One backend setup: a label for SCOPED_TRACE, the attribute files with their text, and the
    // expected field in microtesla.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        double x, y, z;
    };
    // Each axis is raw plus offset, times scale, read as gauss and times 100 for microtesla: 1500
    // * 0.0003 = 0.45 G = 45 uT. In the second case x takes its own scale with the common offset,
    // (100 - 100) * 0.002 = 0; y takes its own offset with the common scale, 150 * 0.001 * 100 =
    // 15; z's trailing newline is accepted. In the matrix case 1000 * 0.0001 * 100 = 10 uT on x
    // comes out on y, because the second row is 1, 0, 0.
    const Case cases[] = {
        {"common scale: raw 1500 at 0.0003 G is 45 uT",
         {{"in_magn_x_raw", "1500"}, {"in_magn_y_raw", "0"}, {"in_magn_z_raw", "-1500"}, {"in_magn_scale", "0.0003"}},
         45, 0, -45},
        {"per-axis scale and offset win over the common ones",
         {{"in_magn_x_raw", "100"}, {"in_magn_y_raw", "100"}, {"in_magn_z_raw", "100\n"},
          {"in_magn_scale", "0.001"}, {"in_magn_offset", "-100"},
          {"in_magn_x_scale", "0.002"}, {"in_magn_y_offset", "50"}},
         (100 - 100) * 0.002 * 100, (100 + 50) * 0.001 * 100, (100 - 100) * 0.001 * 100},
        {"common offset",
         {{"in_magn_x_raw", "10"}, {"in_magn_y_raw", "20"}, {"in_magn_z_raw", "30"},
          {"in_magn_scale", "0.01"}, {"in_magn_offset", "5"}},
         15, 25, 35},
        {"mount matrix turns x into y",
         {{"in_magn_x_raw", "1000"}, {"in_magn_y_raw", "0"}, {"in_magn_z_raw", "0"}, {"in_magn_scale", "0.0001"},
          {"in_magn_mount_matrix", "0, 0, 1; 1, 0, 0; 0, 1, 0"}},
         0, 10, 0},
        {"the plain mount_matrix file",
         {{"in_magn_x_raw", "1000"}, {"in_magn_y_raw", "0"}, {"in_magn_z_raw", "0"}, {"in_magn_scale", "0.0001"},
          {"mount_matrix", "-1, 0, 0; 0, 1, 0; 0, 0, 1"}},
         -10, 0, 0},
        {"no scale reads gauss",
         {{"in_magn_x_raw", "0.5"}, {"in_magn_y_raw", "0"}, {"in_magn_z_raw", "0"}}, 50, 0, 0},
    };
    // Each case gets a fresh tree, so the attribute files of one case cannot affect the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeIio fake;
        auto d = fake.dev("iio:device0");
        for (auto& [name, text] : c.files) writeFile(d + "/" + name, text);
        auto iio = IioMagnetometer::find(fake.root.path());
        ASSERT_NE(iio, nullptr);
        EXPECT_TRUE(iio->isAvailable());
        auto f = iio->read();
        ASSERT_TRUE(f.has_value());
        EXPECT_NEAR(f->x, c.x, 1e-9);
        EXPECT_NEAR(f->y, c.y, 1e-9);
        EXPECT_NEAR(f->z, c.z, 1e-9);
    }
}

// A missing or unparsable axis makes read return no value rather than a zero. The same backend
// object sees the rewritten file on its next read, so reading succeeds once z holds a number.
TEST_F(MagnetTest, IioMissingOrBrokenAxisGivesNoReading) {
    FakeIio fake;
    auto d = fake.dev("iio:device0");
    writeFile(d + "/in_magn_x_raw", "1");
    writeFile(d + "/in_magn_y_raw", "1");
    auto iio = IioMagnetometer::find(fake.root.path());
    ASSERT_NE(iio, nullptr);
    EXPECT_FALSE(iio->read().has_value());  // no z
    writeFile(d + "/in_magn_z_raw", "nonsense");
    EXPECT_FALSE(iio->read().has_value());
    writeFile(d + "/in_magn_z_raw", "1");
    EXPECT_TRUE(iio->read().has_value());
}

// Automatic skips device0, which has only accelerometer channels, and names the backend "iio:"
// plus the device folder. With an empty root Automatic falls back to the simulator, while an
// explicit Iio choice gives the absent backend instead.
TEST_F(MagnetTest, ChoiceFindsTheMagnetometerAmongOtherDevicesOrFallsBack) {
    FakeIio fake;
    writeFile(fake.dev("iio:device0") + "/in_accel_x_raw", "0");
    writeFile(fake.dev("iio:device1") + "/in_magn_x_raw", "0");
    MotionManager::setSysfsRoot(fake.root.path());
    MotionManager::setBackendChoice(MotionBackendChoice::Automatic);
    EXPECT_EQ(makeMagnetometerBackend()->name(), "iio:iio:device1");
    MotionManager::setBackendChoice(MotionBackendChoice::Absent);
    EXPECT_EQ(makeMagnetometerBackend()->name(), "absent");
    // With Absent chosen, heading availability is false even though the simulator is there.
    EXPECT_FALSE(LocationServices::headingAvailable());

    TempDir empty;
    MotionManager::setSysfsRoot(empty.path());
    MotionManager::setBackendChoice(MotionBackendChoice::Automatic);
    EXPECT_EQ(makeMagnetometerBackend()->name(), "simulated");
    MotionManager::setBackendChoice(MotionBackendChoice::Iio);
    EXPECT_EQ(makeMagnetometerBackend()->name(), "absent");
}

// ---- Heading updates ----

TEST_F(MagnetTest, SimulatedHeadingsArriveEveryIntervalAndFollowTheField) {
    LocationManager m;
    Recorder r;
    m.setDelegate(&r);
    m.setHeadingFilter(kHeadingFilterNone);  // every reading, also an unchanged one
    EXPECT_EQ(m.heading(), nullptr);
    m.startUpdatingHeading();
    EXPECT_TRUE(m.isUpdatingHeading());
    EXPECT_EQ(m.heading(), nullptr);  // none before the first reading
    // Readings come every 0.05 s and the first one comes one interval after start, at 1000.05.
    // Running for 0.2001 s takes in the ticks at .05, .10, .15 and .20; the extra tenth of a
    // millisecond keeps the last tick inside the run despite rounding.
    RunLoop::main().runFor(0.2001);
    ASSERT_EQ(r.got.size(), 4u);
    EXPECT_NEAR(r.got[0].timestamp, 1000.05, 1e-9);
    ASSERT_NE(m.heading(), nullptr);
    // x 20 and z -40 are the simulator's field after its reset in SetUp.
    EXPECT_EQ(m.heading()->x, 20);
    EXPECT_EQ(m.heading()->z, -40);

    // A new simulator field is picked up by the next tick without any notification.
    Simulator::shared().magneticField = {3, 4, 12};
    RunLoop::main().runFor(0.05);
    EXPECT_EQ(m.heading()->x, 3);
    EXPECT_EQ(m.heading()->y, 4);
    EXPECT_EQ(m.heading()->z, 12);

    m.stopUpdatingHeading();
    RunLoop::main().runFor(1);
    // The count stays at the four readings plus the one from the 0.05 s run: no tick fires in the
    // following second.
    EXPECT_EQ(r.got.size(), 5u);
    EXPECT_NE(m.heading(), nullptr);  // the last reading stays
}

// When the simulator reports no heading sensor, startUpdatingHeading leaves the manager stopped
// and no reading ever arrives. The flag is set back at the end and checked to report true again.
TEST_F(MagnetTest, WithoutASensorNothingStarts) {
    Simulator::shared().headingAvailable = false;
    EXPECT_FALSE(LocationServices::headingAvailable());
    LocationManager m;
    m.startUpdatingHeading();
    EXPECT_FALSE(m.isUpdatingHeading());
    RunLoop::main().runFor(1);
    EXPECT_EQ(m.heading(), nullptr);
    Simulator::shared().headingAvailable = true;
    EXPECT_TRUE(LocationServices::headingAvailable());
}

// The delegate stops updates from inside its own callback, so only one heading arrives in a whole
// second. Updates are then restarted, and both the manager and the delegate leave scope while
// running; the later runFor must fire nothing into either.
TEST_F(MagnetTest, ADelegateMayStopOrTheManagerGoWhileRunning) {
    {
        LocationManager m;
        struct Stopper : LocationManagerDelegate {
            int n = 0;
            void locationManagerDidUpdateHeading(LocationManager& lm, const Heading&) override {
                ++n;
                lm.stopUpdatingHeading();
            }
        } stopper;
        m.setDelegate(&stopper);
        m.startUpdatingHeading();
        RunLoop::main().runFor(1);
        EXPECT_EQ(stopper.n, 1);
        m.startUpdatingHeading();
    }
    RunLoop::main().runFor(1);  // destroyed while running: nothing fires into it
}

// A backend passed to the constructor is read on a worker thread. The tick only asks for a read,
// waitForPendingReads blocks until the worker is done, and the reading is then posted to the main
// loop and delivered by runPending. Its timestamp is the tick's time, 1000.05, not the delivery
// time.
TEST_F(MagnetTest, SlowBackendIsReadOnAWorkerAndPostedToTheMainLoop) {
    FakeIio fake;
    auto d = fake.dev("iio:device4");
    writeFile(d + "/in_magn_x_raw", "1500");
    writeFile(d + "/in_magn_y_raw", "0");
    writeFile(d + "/in_magn_z_raw", "0");
    writeFile(d + "/in_magn_scale", "0.0003");
    auto manager = std::make_unique<LocationManager>(IioMagnetometer::find(fake.root.path()));
    Recorder r;
    manager->setDelegate(&r);
    manager->startUpdatingHeading();
    RunLoop::main().runFor(0.05);  // the tick asks the worker
    manager->waitForPendingReads();
    RunLoop::main().runPending();  // the reading arrives on the main loop
    ASSERT_EQ(r.got.size(), 1u);
    // 1500 * 0.0003 = 0.45 G, which is 45 uT.
    EXPECT_NEAR(r.got[0].x, 45, 1e-9);
    EXPECT_NEAR(r.got[0].timestamp, 1000.05, 1e-9);

    // An unreadable axis keeps the last heading.
    writeFile(d + "/in_magn_x_raw", "");
    // With x empty the read fails, so no delegate call happens and heading() keeps the earlier 45.
    RunLoop::main().runFor(0.05);
    manager->waitForPendingReads();
    RunLoop::main().runPending();
    EXPECT_EQ(r.got.size(), 1u);
    EXPECT_NEAR(manager->heading()->x, 45, 1e-9);

    // A reading posted after the manager went is dropped.
    writeFile(d + "/in_magn_x_raw", "1");
    RunLoop::main().runFor(0.05);
    // The manager is destroyed after the tick has asked the worker but before the posted reading
    // is run; that reading must then be dropped rather than handed to the recorder.
    manager.reset();
    RunLoop::main().runPending();
    EXPECT_EQ(r.got.size(), 1u);
}

}  // namespace
