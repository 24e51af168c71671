/*
 * Turns user-level controls (device pose and tilt, microphone source, location text fields, camera
 * source, sensor and torch presence, named actions) into settings on the shared Simulator, and
 * reports where each device's feed comes from. Pose, roll and pitch live here; apply turns them
 * into a gravity vector and pushes it, with the orientation it implies, to the simulator. The mic,
 * location, camera, sensor and torch setters end with sim.changed(tag), and devicesChangedBy maps
 * those tags to the device names that feeds lists, so a caller knows which feeds to refresh. The
 * last mic file is remembered in mMicFile so that choosing File input again restores it.
 */
#include "platform/host/SimulatorControls.h"

#include <algorithm>
#include <cmath>

#include "platform/devices/Altimeter.h"
#include "platform/devices/Camera.h"
#include "platform/devices/LocationSource.h"
#include "platform/devices/Magnetometer.h"
#include "platform/devices/Microphone.h"
#include "platform/devices/MotionManager.h"
#include "platform/devices/Torch.h"
#include "platform/foundation/NumberFormat.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"

namespace {
// Degrees that each tilt-* action adds to roll or pitch.
constexpr double kTiltStep = 5;
double rad(double deg) { return deg * M_PI / 180; }
}  // namespace

SimulatorControls& SimulatorControls::shared() {
    static SimulatorControls c;
    return c;
}

// A new pose starts level, so tilt from the previous pose does not carry over.
void SimulatorControls::setPose(DevicePose p) {
    mPose = p;
    mRoll = mPitch = 0;
    apply();
}

// Relative to the current angles, clamped by setTilt: eighteen tilt-right steps of 5 reach 90, and
// further steps stay there.
void SimulatorControls::tilt(double roll, double pitch) { setTilt(mRoll + roll, mPitch + pitch); }

void SimulatorControls::setTilt(double roll, double pitch) {
    mRoll = std::clamp(roll, -90.0, 90.0);
    mPitch = std::clamp(pitch, -90.0, 90.0);
    apply();
}

// Example: Flat with pitch 90 gives g = (0, 0, -1), cp = 0, sp = 1, so p = (0, 1, 0); Upright with
// roll 90 gives r = (1, 0, 0).
Vector3 SimulatorControls::gravity() const {
    Vector3 g;
    switch (mPose) {
        case DevicePose::Flat: g = {0, 0, -1}; break;
        case DevicePose::Upright: g = {0, -1, 0}; break;
        case DevicePose::UpsideDown: g = {0, 1, 0}; break;
    }
    // Pitch: about the x axis (the top edge comes towards the user for positive angles).
    double cp = std::cos(rad(mPitch)), sp = std::sin(rad(mPitch));
    Vector3 p{g.x, g.y * cp - g.z * sp, g.y * sp + g.z * cp};
    // Roll: the right edge goes down for positive angles. Lying flat that turns about the long
    // (y) axis; standing, about the axis out of the screen, like a steering wheel.
    double cr = std::cos(rad(mRoll)), sr = std::sin(rad(mRoll));
    Vector3 r = mPose == DevicePose::Flat ? Vector3{p.x * cr - p.z * sr, p.y, p.x * sr + p.z * cr}
                                          : Vector3{p.x * cr - p.y * sr, p.x * sr + p.y * cr, p.z};
    // cos(90°) is not exactly zero in doubles, so tiny residues are snapped to 0 to give exact
    // axis values.
    auto clean = [](double v) { return std::fabs(v) < 1e-12 ? 0.0 : v; };
    return {clean(r.x), clean(r.y), clean(r.z)};
}

void SimulatorControls::apply() {
    Simulator& sim = Simulator::shared();
    Vector3 g = gravity();
    sim.setGravity(g.x, g.y, g.z);
    // The orientation is set only when it differs, so an unchanged one is not set again.
    int o = Simulator::orientationForGravity(g);
    if (o != sim.deviceOrientation) sim.setDeviceOrientation(o);
}

// Choosing File when no file is current or remembered does nothing. Any other input moves the
// current file into mMicFile and clears it, because micInput reads a non-empty micWavFile as File.
void SimulatorControls::setMicInput(MicInput input) {
    Simulator& sim = Simulator::shared();
    if (input == MicInput::File && sim.micWavFile.empty() && mMicFile.empty()) return;
    sim.micAvailable = input != MicInput::None;
    sim.micSimulated = input == MicInput::Level || input == MicInput::File;
    if (input == MicInput::File) {
        if (sim.micWavFile.empty()) sim.micWavFile = mMicFile;
    } else if (!sim.micWavFile.empty()) {
        mMicFile = sim.micWavFile;  // kept for the next time the file is chosen
        sim.micWavFile.clear();
    }
    sim.changed("mic");
}

// What is chosen, read from three simulator fields; micSource instead reports what the
// microphone's feed actually is.
MicInput SimulatorControls::micInput() const {
    const Simulator& sim = Simulator::shared();
    if (!sim.micAvailable) return MicInput::None;
    if (!sim.micSimulated) return MicInput::Microphone;
    return sim.micWavFile.empty() ? MicInput::Level : MicInput::File;
}

// A simulator feed is split into Level or File as micInput does.
MicInput SimulatorControls::micSource() const {
    const DeviceFeed feed = Microphone::feed();
    switch (feed.kind) {
    case DeviceFeed::Kind::Real: return MicInput::Microphone;
    case DeviceFeed::Kind::None: return MicInput::None;
    case DeviceFeed::Kind::Simulator: break;
    }
    return Simulator::shared().micWavFile.empty() ? MicInput::Level : MicInput::File;
}

// All three fields are blank without a fix. Latitude and longitude have 5 decimals and altitude
// has 1; altitude is blank when the vertical accuracy is negative.
std::array<std::string, 3> SimulatorControls::locationFields() const {
    const Simulator& sim = Simulator::shared();
    if (!sim.hasLocation) return {"", "", ""};
    return {NumberFormat::decimal(sim.latitude, 5), NumberFormat::decimal(sim.longitude, 5),
            sim.verticalAccuracy < 0 ? std::string() : NumberFormat::decimal(sim.altitude, 1)};
}

// All blank clears the fix, notifying only if there was one. Otherwise latitude must be -90..90,
// longitude -180..180 and any altitude within ±100000, with NaN failing the negated comparisons.
// Any failure returns false with the simulator untouched. Example: "48.2", "16.37", "" stores
// altitude 0 and vertical accuracy -1.
bool SimulatorControls::setLocationFields(const std::string& latitude, const std::string& longitude,
                                          const std::string& altitude) {
    auto blank = [](const std::string& t) { return t.find_first_not_of(" \t") == std::string::npos; };
    Simulator& sim = Simulator::shared();
    if (blank(latitude) && blank(longitude) && blank(altitude)) {
        if (!sim.hasLocation) return true;
        sim.hasLocation = false;
        sim.changed("location");
        return true;
    }
    const auto lat = NumberFormat::parse(latitude);
    const auto lon = NumberFormat::parse(longitude);
    if (!lat || !lon || !(*lat >= -90 && *lat <= 90) || !(*lon >= -180 && *lon <= 180)) return false;
    const bool hasAltitude = !blank(altitude);
    double alt = 0;
    if (hasAltitude) {
        const auto a = NumberFormat::parse(altitude);
        if (!a || !(std::fabs(*a) <= 100000)) return false;
        alt = *a;
    }
    sim.latitude = *lat;
    sim.longitude = *lon;
    sim.altitude = alt;
    // Horizontal accuracy defaults to 5 when unset; a set vertical accuracy is kept, else 10 when
    // an altitude is given.
    if (sim.horizontalAccuracy < 0) sim.horizontalAccuracy = 5;
    // Without an altitude the fix says so as the platform does: vertical accuracy -1.
    sim.verticalAccuracy = hasAltitude ? (sim.verticalAccuracy < 0 ? 10 : sim.verticalAccuracy) : -1;
    sim.hasLocation = true;
    sim.changed("location");
    return true;
}

namespace {
// The order feeds() lists. Each name must match a branch of feed(), or that device reports
// DeviceFeed::none.
const char* const kFedDevices[] = {"Accelerometer", "Magnetometer", "Pressure sensor", "Location",
                                   "Microphone",    "Torch",        "Camera"};
}  // namespace

DeviceFeed SimulatorControls::feed(const std::string& device) {
    if (device == "Accelerometer") return MotionManager::feed();
    if (device == "Magnetometer") return magnetometerFeed();
    if (device == "Pressure sensor") return pressureSensorFeed();
    if (device == "Location") return LocationSources::feed();
    if (device == "Microphone") return Microphone::feed();
    if (device == "Torch") return Torch::shared().feed();
    if (device == "Camera") return CaptureSession::feed();
    return DeviceFeed::none();
}

std::vector<SimulatorControls::Feed> SimulatorControls::feeds() const {
    std::vector<Feed> all;
    for (const char* device : kFedDevices) all.push_back({device, feed(device)});
    return all;
}

// Tags passed to sim.changed in this file, plus "location-auth"; any other tag changes no listed
// device.
std::vector<std::string> SimulatorControls::devicesChangedBy(const std::string& what) {
    if (what == "mic") return {"Microphone"};
    if (what == "sensor") return {"Accelerometer", "Magnetometer", "Pressure sensor", "Location"};
    if (what == "torch") return {"Torch"};
    if (what == "camera") return {"Camera"};
    if (what == "location" || what == "location-auth") return {"Location"};
    return {};
}

// Non-finite levels are ignored. This switches to Level input, saving any current file into
// mMicFile.
void SimulatorControls::setMicLevel(double decibels) {
    if (!std::isfinite(decibels)) return;
    Simulator& sim = Simulator::shared();
    sim.micDecibels = decibels;
    sim.micAvailable = true;
    sim.micSimulated = true;
    if (!sim.micWavFile.empty()) mMicFile = sim.micWavFile;
    sim.micWavFile.clear();
    sim.changed("mic");
}

// The file is loaded first as a check; on failure nothing changes and *why, when given, gets the
// reason.
bool SimulatorControls::setMicFile(const std::string& path, std::string* why) {
    std::string error;
    if (!SimulatedMicrophone::loadFile(path, &error)) {
        if (why) *why = "cannot hear " + path + ": " + error;
        return false;
    }
    mMicFile = path;
    Simulator& sim = Simulator::shared();
    sim.micWavFile = path;
    sim.micAvailable = true;
    sim.micSimulated = true;
    sim.changed("mic");
    return true;
}

// The three keywords are accepted unchecked; anything else must load as a picture. The source
// string is stored as given.
bool SimulatorControls::setCamera(const std::string& source, std::string* why) {
    if (source != "testcard" && source != "none" && source != "denied") {
        std::string error;
        if (!Image::fromPictureFile(source, &error)) {
            if (why) *why = "cannot show " + source + ": " + error;
            return false;
        }
    }
    Simulator& sim = Simulator::shared();
    sim.camera = source;
    sim.changed("camera");
    return true;
}

bool SimulatorControls::perform(const std::string& a) {
    if (a == "tilt-left") tilt(-kTiltStep, 0);
    else if (a == "tilt-right") tilt(kTiltStep, 0);
    else if (a == "tilt-up") tilt(0, kTiltStep);
    else if (a == "tilt-down") tilt(0, -kTiltStep);
    else if (a == "flat") setPose(DevicePose::Flat);
    else if (a == "upright") setPose(DevicePose::Upright);
    else if (a == "upside-down") setPose(DevicePose::UpsideDown);
    else if (a.rfind("orientation-", 0) == 0 && a.size() == 13 && a[12] >= '1' && a[12] <= '4')
        Simulator::shared().setDeviceOrientation(a[12] - '0');
    else if (a == "background") Application::shared().enterBackground();
    else if (a == "foreground") Application::shared().enterForeground();
    else return false;
    // Unknown actions return false without acting.
    return true;
}

// "magnet" sets heading availability. An unknown name returns false without notifying.
bool SimulatorControls::setSensorPresent(const std::string& name, bool present) {
    Simulator& sim = Simulator::shared();
    if (name == "accel") {
        sim.accelerometerAvailable = present;
    } else if (name == "magnet") {
        sim.headingAvailable = present;
    } else if (name == "location") {
        sim.locationServicesEnabled = present;
    } else if (name == "pressure") {
        sim.pressureAvailable = present;
    } else {
        return false;
    }
    sim.changed("sensor");
    return true;
}

bool SimulatorControls::setTorchPresence(const std::string& presence) {
    Simulator& sim = Simulator::shared();
    if (presence == "present") sim.torchPresence = Simulator::TorchPresence::Present;
    else if (presence == "busy") sim.torchPresence = Simulator::TorchPresence::Busy;
    else if (presence == "absent") sim.torchPresence = Simulator::TorchPresence::Absent;
    else return false;
    // A torch that is busy or absent is given level 0.
    if (sim.torchPresence != Simulator::TorchPresence::Present) sim.torchLevel = 0;
    sim.changed("torch");
    return true;
}

// Clears only local state: the simulator's gravity, orientation and mic file stay until apply or
// the mic setters run.
void SimulatorControls::reset() {
    mMicFile.clear();
    mPose = DevicePose::Flat;
    mRoll = mPitch = 0;
}
