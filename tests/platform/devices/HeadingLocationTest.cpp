// Headings and locations of the location manager: tilt compensation, a sensor hub's compass
// channels on a fake sysfs tree, the simulated heading with and without true north, the
// simulated location source's statuses and errors, an NMEA log replayed through Qt's source,
// and the place-name lookup.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/devices/Geocoder.h"
#include "platform/devices/HeadingMath.h"
#include "platform/devices/LocationManager.h"
#include "platform/devices/LocationServices.h"
#include "platform/devices/LocationSource.h"
#include "platform/devices/Magnetometer.h"
#include "platform/devices/MotionManager.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "support/TestSupport.h"

using testsupport::TempDir;
using testsupport::writeFile;

namespace {

class HeadingLocation : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>(1000.0));
        Simulator::shared().reset();
        MotionManager::setBackendChoice(MotionBackendChoice::Simulated);
        LocationSources::setChoice(LocationSourceChoice::Simulated);
        LocationSources::reset();
        Log::setQuiet(true);
    }
    void TearDown() override {
        LocationSources::setChoice(LocationSourceChoice::Simulated);
        LocationSources::setNmeaLog("");
        MotionManager::setBackendChoice(MotionBackendChoice::Simulated);
        MotionManager::setSysfsRoot("/sys");
        Simulator::shared().reset();
        RunLoop::main().reset();
    }
};

class Recorder : public LocationManagerDelegate {
public:
    void locationManagerDidUpdateHeading(LocationManager&, const Heading& h) override { headings.push_back(h); }
    void locationManagerDidUpdateLocations(LocationManager&, const std::vector<Location>& l) override {
        fixes.insert(fixes.end(), l.begin(), l.end());
    }
    void locationManagerDidChangeAuthorizationStatus(LocationManager&, int status) override { statuses.push_back(status); }
    void locationManagerDidFailWithError(LocationManager&, int code) override { errors.push_back(code); }
    std::vector<Heading> headings;
    std::vector<Location> fixes;
    std::vector<int> statuses, errors;
};

// A magnetometer whose field the test sets, without angles of its own.
class FieldOnly : public MagnetometerBackend {
public:
    bool isAvailable() const override { return true; }
    std::optional<MagneticField> read() override { return field; }
    std::string name() const override { return "field"; }
    MagneticField field{0, 20, -40};
};

// Turns v about the device's x axis by `deg` (the top edge tipping up).
Acceleration pitchG(Acceleration v, double deg) {
    const double a = deg * M_PI / 180, c = std::cos(a), s = std::sin(a);
    return {v.x, c * v.y - s * v.z, s * v.y + c * v.z};
}
MagneticField pitchB(MagneticField v, double deg) {
    const Acceleration r = pitchG({v.x, v.y, v.z}, deg);
    return {r.x, r.y, r.z};
}

// ---- Tilt compensation ----

TEST_F(HeadingLocation, TiltCompensatedBearingOfTheTopEdge) {
    struct Case {
        MagneticField field;
        double degrees;
    };
    // Flat on its back; the field dips down (z negative) as in the northern hemisphere.
    const Case cases[] = {{{0, 20, -40}, 0}, {{20, 0, -40}, 270}, {{-20, 0, -40}, 90}, {{0, -20, -40}, 180},
                          {{14.142, 14.142, -40}, 315}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        const Acceleration flat{0, 0, -1};
        EXPECT_NEAR(HeadingMath::tiltCompensated(c.field, flat), c.degrees, 0.05);
        // Pitched 30 degrees (and rolled a little): field and gravity turn together.
        for (double pitch : {30.0, -30.0}) {
            const double h = HeadingMath::tiltCompensated(pitchB(c.field, pitch), pitchG(flat, pitch));
            EXPECT_LT(HeadingMath::difference(h, c.degrees), 0.5) << "pitch " << pitch << " gave " << h;
        }
    }
    // No gravity or a field straight down: no bearing.
    EXPECT_EQ(HeadingMath::tiltCompensated({0, 20, -40}, {0, 0, 0}), -1);
    EXPECT_EQ(HeadingMath::tiltCompensated({0, 0, -40}, {0, 0, -1}), -1);
    EXPECT_EQ(HeadingMath::normalize(-1e-17), 0);  // 360 - 1e-17 rounds to 360
    EXPECT_EQ(HeadingMath::normalize(725), 5);
}

TEST_F(HeadingLocation, ManagerDerivesAnglesFromFieldAndAccelerometer) {
    auto field = std::make_shared<FieldOnly>();
    Simulator::shared().setGravity(0, 0, -1);
    LocationManager m(field, MotionManager::makeBackend());
    Recorder r;
    m.setDelegate(&r);
    m.startUpdatingHeading();
    RunLoop::main().runFor(0.06);
    ASSERT_EQ(r.headings.size(), 1u);
    EXPECT_NEAR(r.headings[0].magneticHeading, 0, 0.01);
    EXPECT_EQ(r.headings[0].trueHeading, -1);  // no fix, no variation
    field->field = {20, 0, -40};
    RunLoop::main().runFor(0.05);
    ASSERT_EQ(r.headings.size(), 2u);
    EXPECT_NEAR(r.headings[1].magneticHeading, 270, 0.01);
    // Below the 1 degree filter: kept, not told.
    field->field = {20, 0.1, -40};
    RunLoop::main().runFor(0.05);
    EXPECT_EQ(r.headings.size(), 2u);
    ASSERT_NE(m.heading(), nullptr);
    EXPECT_NEAR(m.heading()->y, 0.1, 1e-9);
}

// ---- A sensor hub's compass channels ----

TEST_F(HeadingLocation, IioCompassChannelsGiveMagneticAndTrue) {
    TempDir root;
    const std::string magn = root.path() + "/bus/iio/devices/iio:device0";
    const std::string hub = root.path() + "/bus/iio/devices/iio:device1";
    std::filesystem::create_directories(magn);
    std::filesystem::create_directories(hub);
    writeFile(magn + "/name", "magn");
    writeFile(magn + "/in_magn_x_raw", "0");
    writeFile(magn + "/in_magn_y_raw", "200");
    writeFile(magn + "/in_magn_z_raw", "-400");
    writeFile(magn + "/in_magn_scale", "0.001");
    writeFile(hub + "/in_rot_from_north_magnetic_tilt_comp_raw", "12345");
    writeFile(hub + "/in_rot_from_north_true_tilt_comp_raw", "13345");
    writeFile(hub + "/in_rot_scale", "0.01");
    auto iio = IioMagnetometer::find(root.path());
    ASSERT_NE(iio, nullptr);
    EXPECT_EQ(iio->compassDir(), hub);
    auto angles = iio->readAngles();
    ASSERT_TRUE(angles);
    EXPECT_NEAR(angles->magnetic, 123.45, 1e-9);
    EXPECT_NEAR(angles->trueNorth, 133.45, 1e-9);

    // Read on the worker thread and posted to the main loop.
    LocationManager m(std::shared_ptr<MagnetometerBackend>(std::move(iio)));
    Recorder r;
    m.setDelegate(&r);
    m.startUpdatingHeading();
    RunLoop::main().runFor(0.05);
    m.waitForPendingReads();
    RunLoop::main().runPending();
    ASSERT_EQ(r.headings.size(), 1u);
    EXPECT_NEAR(r.headings[0].magneticHeading, 123.45, 1e-6);
    EXPECT_NEAR(r.headings[0].trueHeading, 133.45, 1e-6);

    // Without the true channel the true heading is unknown (-1).
    std::filesystem::remove(hub + "/in_rot_from_north_true_tilt_comp_raw");
    auto again = IioMagnetometer::find(root.path());
    ASSERT_TRUE(again->readAngles());
    EXPECT_EQ(again->readAngles()->trueNorth, -1);
}

// ---- Simulated heading ----

TEST_F(HeadingLocation, SimulatedHeadingWithAndWithoutTrueNorth) {
    Simulator& sim = Simulator::shared();
    sim.magneticHeading = 23.5;
    sim.trueHeading = 25;
    LocationManager m;
    Recorder r;
    m.setDelegate(&r);
    m.startUpdatingHeading();
    RunLoop::main().runFor(0.05);
    ASSERT_EQ(r.headings.size(), 1u);
    EXPECT_DOUBLE_EQ(r.headings[0].magneticHeading, 23.5);
    EXPECT_DOUBLE_EQ(r.headings[0].trueHeading, 25);
    sim.trueHeading = -1;
    RunLoop::main().runFor(0.05);
    ASSERT_EQ(r.headings.size(), 2u);
    EXPECT_EQ(r.headings[1].trueHeading, -1);
    // The magnet switched off: the manager reads nothing more.
    sim.headingAvailable = false;
    EXPECT_FALSE(LocationServices::headingAvailable());
}

// ---- Simulated location ----

TEST_F(HeadingLocation, SimulatedFixesStatusesAndErrors) {
    Simulator& sim = Simulator::shared();
    sim.locationAuthorizationStatus = LocationAuthorizationNotDetermined;
    LocationManager m;
    Recorder r;
    m.setDelegate(&r);
    // A request at status 0 grants when-in-use.
    m.requestWhenInUseAuthorization();
    RunLoop::main().runPending();
    EXPECT_EQ(LocationServices::authorizationStatus(), LocationAuthorizationWhenInUse);
    m.startUpdatingLocation();
    RunLoop::main().runPending();
    EXPECT_TRUE(r.fixes.empty());  // no position set yet
    sim.latitude = 48.8584;
    sim.longitude = 2.2945;
    sim.altitude = 35;
    sim.horizontalAccuracy = 5;
    sim.verticalAccuracy = 8;
    sim.hasLocation = true;
    sim.changed("location");
    RunLoop::main().runPending();
    ASSERT_EQ(r.fixes.size(), 1u);
    EXPECT_DOUBLE_EQ(r.fixes[0].latitude, 48.8584);
    EXPECT_DOUBLE_EQ(r.fixes[0].verticalAccuracy, 8);
    ASSERT_NE(m.location(), nullptr);

    // Errors by code while updating: 1 denied, 2 network, 3 heading.
    for (int code : {1, 2, 3}) {
        sim.locationErrorCode = code;
        sim.changed("location-error");
    }
    RunLoop::main().runPending();
    EXPECT_EQ(r.errors, (std::vector<int>{1, 2, 3}));

    // The user refuses: status 2 is told, then error 1 while updating.
    r.errors.clear();
    sim.locationAuthorizationStatus = LocationAuthorizationDenied;
    sim.changed("location-auth");
    RunLoop::main().runPending();
    ASSERT_FALSE(r.statuses.empty());
    EXPECT_EQ(r.statuses.back(), LocationAuthorizationDenied);
    EXPECT_EQ(r.errors, (std::vector<int>{kLocationErrorDenied}));
    // Refused: new positions are not delivered.
    sim.latitude = 10;
    sim.changed("location");
    RunLoop::main().runPending();
    EXPECT_EQ(r.fixes.size(), 1u);
}

TEST_F(HeadingLocation, StartingWithServicesOffFailsWithDenied) {
    Simulator::shared().locationServicesEnabled = false;
    LocationManager m;
    Recorder r;
    m.setDelegate(&r);
    m.startUpdatingLocation();
    EXPECT_TRUE(r.errors.empty());  // never from inside start
    RunLoop::main().runPending();
    EXPECT_EQ(r.errors, (std::vector<int>{kLocationErrorDenied}));
    EXPECT_FALSE(LocationServices::locationServicesEnabled());
    // A stopped manager hears nothing more.
    m.stopUpdatingLocation();
    Simulator::shared().locationErrorCode = 2;
    Simulator::shared().changed("location-error");
    RunLoop::main().runPending();
    EXPECT_EQ(r.errors.size(), 1u);
}

TEST_F(HeadingLocation, AbsentSourceAnswersDenied) {
    LocationSources::setChoice(LocationSourceChoice::Absent);
    LocationManager m;
    Recorder r;
    m.setDelegate(&r);
    EXPECT_EQ(m.source().name(), "absent");
    m.startUpdatingLocation();
    RunLoop::main().runPending();
    EXPECT_EQ(r.errors, (std::vector<int>{kLocationErrorDenied}));
}

// ---- NMEA replay ----

std::string nmea(const std::string& body) {
    unsigned char sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

TEST_F(HeadingLocation, NmeaLogReplayGivesFixAltitudeAndVariation) {
    TempDir dir;
    const std::string log = dir.path() + "/walk.nmea";
    // One fix: position with altitude (GGA, HDOP 1.2) and the magnetic variation 3.1 W (RMC).
    writeFile(log, nmea("GPGGA,120000.00,4851.5040,N,00217.6700,E,1,08,1.2,35.5,M,46.9,M,,") +
                       nmea("GPRMC,120000.00,A,4851.5040,N,00217.6700,E,0.0,0.0,131226,3.1,W,A"));
    LocationSources::setChoice(LocationSourceChoice::Nmea);
    LocationSources::setNmeaLog(log);
    Simulator::shared().magneticHeading = 100;
    LocationManager m;
    Recorder r;
    m.setDelegate(&r);
    EXPECT_EQ(m.source().name(), "nmea");
    m.startUpdatingLocation();
    m.startUpdatingHeading();
    // Qt's source reports through Qt's event loop; poll it (bounded) until the fix arrives.
    QElapsedTimer guard;
    guard.start();
    while (r.fixes.empty() && guard.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        RunLoop::main().runPending();
    }
    ASSERT_FALSE(r.fixes.empty());
    const Location& fix = r.fixes.front();
    EXPECT_NEAR(fix.latitude, 48.8584, 1e-4);
    EXPECT_NEAR(fix.longitude, 2.2945, 1e-4);
    EXPECT_NEAR(fix.altitude, 35.5, 1e-6);
    // Qt's NMEA source gives twice HDOP x the range error (a 95 % radius).
    EXPECT_NEAR(fix.horizontalAccuracy, 2 * 1.2 * LocationSources::kNmeaUserEquivalentRangeError, 1e-6);
    EXPECT_GE(fix.verticalAccuracy, 0) << fix.verticalAccuracy;
    ASSERT_TRUE(std::isfinite(fix.magneticVariation));
    EXPECT_NEAR(std::fabs(fix.magneticVariation), 3.1, 1e-6);
    // True north now follows from the simulated magnetic heading... unless the simulator gives
    // its own; take it away to see the variation applied.
    Simulator::shared().trueHeading = -1;
    Simulator::shared().magneticHeading = 101;
    RunLoop::main().runFor(0.05);
    ASSERT_FALSE(r.headings.empty());
    EXPECT_NEAR(r.headings.back().trueHeading, HeadingMath::normalize(101 + fix.magneticVariation), 1e-6);
}

TEST_F(HeadingLocation, MissingNmeaLogIsANetworkError) {
    LocationSources::setChoice(LocationSourceChoice::Nmea);
    LocationSources::setNmeaLog("/nonexistent/walk.nmea");
    LocationManager m;
    Recorder r;
    m.setDelegate(&r);
    m.startUpdatingLocation();
    RunLoop::main().runPending();
    EXPECT_EQ(r.errors, (std::vector<int>{kLocationErrorNetwork}));
}

// ---- Place names ----

TEST_F(HeadingLocation, SimulatedGeocoderAnswersAfterTheEvent) {
    std::vector<std::pair<std::string, int>> answers;
    auto ask = [&] {
        Geocoder g;
        EXPECT_EQ(g.name(), "simulated");
        g.reverseGeocodeLocation(Location{}, [&](const std::vector<Placemark>& p, int error) {
            answers.emplace_back(p.empty() ? "" : p.back().locality, error);
        });
    };
    ask();
    EXPECT_TRUE(answers.empty());
    RunLoop::main().runPending();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].second, kGeocodeErrorNoResult);
    Simulator::shared().placeName = "Paris";
    ask();
    RunLoop::main().runPending();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1], std::make_pair(std::string("Paris"), kGeocodeErrorNone));
    // No geocoder on the real side.
    LocationSources::setChoice(LocationSourceChoice::Absent);
    Geocoder real;
    EXPECT_EQ(real.name(), "absent");
}

}  // namespace
