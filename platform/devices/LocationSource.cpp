/*
 * Chooses, builds and describes the process-wide location source, and answers the location probes
 * without starting one. One global choice drives make(), feed(), servicesEnabled() and
 * authorizationStatus() through matching switches. Simulated is the default. Automatic turns into
 * GeoClue or Simulated through a D-Bus probe that runs once. The simulated and absent sources
 * defined here derive from PostingSource, which defers every report to the main run loop and drops
 * it once the source is destroyed. The simulated source turns Simulator change notices into fixes,
 * errors and authorisation reports. GeoClue and NMEA sources come from the media module, with the
 * absent source as the fallback.
 */
#include "platform/devices/LocationSource.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>

#include <algorithm>

#include "platform/devices/LocationServices.h"
#include "platform/devices/MediaModule.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/RunLoop.h"

namespace {

LocationSourceChoice gChoice = LocationSourceChoice::Simulated;
std::string gNmeaLog;
// What the user answered GeoClue's agent, as far as this process learnt it (the real sources,
// in the media module, keep it here).
int gRealAuthorization = LocationAuthorizationNotDetermined;

// Without a connected system bus this is false. Otherwise GeoClue2 counts as present when it is
// registered now or can be bus-activated.
bool geoClueOnSystemBus() {
    const QString service = QStringLiteral("org.freedesktop.GeoClue2");
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    if (bus.interface()->isServiceRegistered(service).value()) return true;
    // Not running yet: the bus starts it on demand when it is installed.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames"));
    // Blocks the calling thread for up to 2000 ms. An invalid reply, such as a timeout or an
    // error, counts as no GeoClue2.
    QDBusReply<QStringList> names = bus.call(call, QDBus::Block, 2000);
    return names.isValid() && names.value().contains(service);
}

// Reports run after the current event, and only while the source lives.
class PostingSource : public LocationSource {
protected:
    // The lambda keeps a weak pointer to mAlive and a raw self pointer. It calls fn only if the
    // weak pointer still locks, so a report queued before the source was destroyed is dropped.
    void post(std::function<void(PostingSource&)> fn) {
        std::weak_ptr<int> alive = mAlive;
        PostingSource* self = this;
        RunLoop::main().performLater([alive, self, fn] {
            if (alive.lock()) fn(*self);
        });
    }
    void postFix(const Location& l) {
        post([l](PostingSource& s) {
            // Fixes and errors check mRunning when they are delivered, not when they are posted. A
            // stop() before the run loop reaches them drops them. Authorisation reports skip this
            // check, so they also arrive while the source is stopped.
            if (s.mRunning && s.mEvents.fix) s.mEvents.fix(l);
        });
    }
    void postError(int code) {
        post([code](PostingSource& s) {
            if (s.mRunning && s.mEvents.error) s.mEvents.error(code);
        });
    }
    void postAuthorization(int status) {
        post([status](PostingSource& s) {
            if (s.mEvents.authorization) s.mEvents.authorization(status);
        });
    }
    // Only its lifetime matters: post() uses it to tell whether the source still exists. Its value
    // is never read.
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
    bool mRunning = false;
};

class SimulatedLocationSource : public PostingSource {
public:
    // Takes the snapshot before listening, so changed() compares each later state with the state
    // at construction.
    SimulatedLocationSource() {
        mLastEnabled = servicesEnabled();
        mLastStatus = authorizationStatus();
        mListener = Simulator::shared().addListener([this](const std::string& what) { changed(what); });
    }
    std::string name() const override { return "simulated"; }
    bool servicesEnabled() const override { return Simulator::shared().locationServicesEnabled; }
    int authorizationStatus() const override {
        const int s = Simulator::shared().locationAuthorizationStatus;
        // Any simulator value outside 0..4 reads as NotDetermined; for example, 7 gives 0.
        return (s >= 0 && s <= 4) ? s : LocationAuthorizationNotDetermined;
    }
    void requestWhenInUseAuthorization() override {
        Simulator& sim = Simulator::shared();
        // Acts only from NotDetermined with services on. It grants WhenInUse, then announces the
        // change under "location-auth", the name changed() reacts to.
        if (!sim.locationServicesEnabled || authorizationStatus() != LocationAuthorizationNotDetermined) return;
        sim.locationAuthorizationStatus = LocationAuthorizationWhenInUse;
        sim.changed("location-auth");
    }
    void start() override {
        if (mRunning) return;
        mRunning = true;
        // Services off, Denied or Restricted posts error 1. NotDetermined posts nothing and waits
        // for a status change. An allowed status with a simulated position posts one fix. Every
        // report is posted, so none fires inside start().
        if (!servicesEnabled() || refused(authorizationStatus())) {
            postError(kLocationErrorDenied);
        } else if (allowed() && Simulator::shared().hasLocation) {
            postFix(current());
        }
    }
    // Only clears the flag. Reports already queued see it when delivered and are dropped.
    void stop() override { mRunning = false; }

private:
    static bool refused(int status) {
        return status == LocationAuthorizationDenied || status == LocationAuthorizationRestricted;
    }
    bool allowed() const {
        const int s = authorizationStatus();
        return servicesEnabled() && (s == LocationAuthorizationAlways || s == LocationAuthorizationWhenInUse);
    }
    static Location current() {
        const Simulator& sim = Simulator::shared();
        Location l;
        l.latitude = sim.latitude;
        l.longitude = sim.longitude;
        l.altitude = sim.altitude;
        l.horizontalAccuracy = sim.horizontalAccuracy;
        l.verticalAccuracy = sim.verticalAccuracy;
        // Stamped with the run loop's clock at the moment of reading, not with a simulator value.
        l.timestamp = RunLoop::main().now();
        return l;
    }
    void changed(const std::string& what) {
        if (what == "location") {
            if (mRunning && allowed() && Simulator::shared().hasLocation) postFix(current());
        } else if (what == "location-error") {
            if (mRunning) postError(Simulator::shared().locationErrorCode);
        } else if (what == "location-auth" || what == "sensor") {
            const bool enabled = servicesEnabled();
            const int status = authorizationStatus();
            // Uses the snapshot from before this change. Statuses 3 and 4 are Always and
            // WhenInUse.
            const bool wasAllowed = mLastEnabled && (mLastStatus == 3 || mLastStatus == 4);
            const bool changedState = enabled != mLastEnabled || status != mLastStatus;
            // With services off, listeners are told Denied whatever the stored status is; for
            // example, switching services off at status 4 reports 2.
            if (status != mLastStatus || enabled != mLastEnabled) postAuthorization(enabled ? status : LocationAuthorizationDenied);
            mLastEnabled = enabled;
            mLastStatus = status;
            // The snapshot is already updated, so a stopped source or an unchanged state still
            // tracks the latest values.
            if (!changedState || !mRunning) return;
            if (!enabled || refused(status)) {
                postError(kLocationErrorDenied);
            } else if (allowed() && !wasAllowed && Simulator::shared().hasLocation) {
                postFix(current());
            }
        }
    }
    std::shared_ptr<void> mListener;
    // Placeholders only: the constructor overwrites both.
    bool mLastEnabled = true;
    int mLastStatus = 0;
};

// Never reports a fix. The first start() after construction or stop() posts error 1.
class AbsentLocationSource : public PostingSource {
public:
    std::string name() const override { return "absent"; }
    bool servicesEnabled() const override { return false; }
    int authorizationStatus() const override { return LocationAuthorizationNotDetermined; }
    void start() override {
        if (mRunning) return;
        mRunning = true;
        postError(kLocationErrorDenied);
    }
    void stop() override { mRunning = false; }
};

// The Qt Positioning sources, from the media module; an absent one when it cannot be loaded.
std::unique_ptr<LocationSource> makeQtLocationSource(bool geoclue, const std::string& nmeaLog) {
    // Falls back to the absent source when the media module gives no backends.
    if (MediaBackends* media = MediaModule::backends()) return media->makeLocationSource(geoclue, nmeaLog);
    return std::make_unique<AbsentLocationSource>();
}

// Only Automatic is resolved; every other choice is returned as set. The switches below still list
// Automatic, although this function never returns it.
LocationSourceChoice effectiveChoice() {
    if (gChoice == LocationSourceChoice::Automatic)
        return LocationSources::geoClueAvailable() ? LocationSourceChoice::GeoClue : LocationSourceChoice::Simulated;
    return gChoice;
}

}  // namespace

namespace LocationSources {

void setChoice(LocationSourceChoice choice) { gChoice = choice; }
LocationSourceChoice choice() { return gChoice; }
void setNmeaLog(const std::string& path) { gNmeaLog = path; }
const std::string& nmeaLog() { return gNmeaLog; }
bool geoClueAvailable() {
    // A function-local static, so the D-Bus probe runs on the first call only. A GeoClue2 that
    // appears or vanishes later is not seen.
    static const bool available = geoClueOnSystemBus();
    return available;
}

int realAuthorization() { return gRealAuthorization; }
void setRealAuthorization(int status) { gRealAuthorization = status; }

std::unique_ptr<LocationSource> make() {
    // Calls feed(), which resolves the choice a second time, ahead of the switch below.
    DeviceFeeds::note("Location", feed());
    switch (effectiveChoice()) {
    case LocationSourceChoice::Simulated:
    case LocationSourceChoice::Automatic: return std::make_unique<SimulatedLocationSource>();
    case LocationSourceChoice::GeoClue: return makeQtLocationSource(true, "");
    case LocationSourceChoice::Nmea: return makeQtLocationSource(false, gNmeaLog);
    case LocationSourceChoice::Absent: break;
    }
    return std::make_unique<AbsentLocationSource>();
}

DeviceFeed feed() {
    switch (effectiveChoice()) {
    case LocationSourceChoice::Simulated:
    case LocationSourceChoice::Automatic: {
        if (!Simulator::shared().locationServicesEnabled)
            return DeviceFeed::none("location services switched off in the simulator");
        // A reason is given only when Automatic fell back to the simulator.
        const std::string why = gChoice == LocationSourceChoice::Automatic ? "no GeoClue2 on the system bus" : "";
        return DeviceFeed::simulator(Simulator::shared().hasLocation ? "position" : "position, no fix yet", why);
    }
    case LocationSourceChoice::GeoClue: return DeviceFeed::real("GeoClue2 position service");
    case LocationSourceChoice::Nmea: return DeviceFeed::real("NMEA log " + gNmeaLog);
    case LocationSourceChoice::Absent: break;
    }
    return DeviceFeed::none();
}

bool servicesEnabled() {
    switch (effectiveChoice()) {
    case LocationSourceChoice::Simulated:
    case LocationSourceChoice::Automatic: return Simulator::shared().locationServicesEnabled;
    case LocationSourceChoice::GeoClue: return geoClueAvailable();
    // NMEA always reports enabled and WhenInUse, whatever the log contains.
    case LocationSourceChoice::Nmea: return true;
    case LocationSourceChoice::Absent: break;
    }
    return false;
}

int authorizationStatus() {
    switch (effectiveChoice()) {
    case LocationSourceChoice::Simulated:
    case LocationSourceChoice::Automatic: {
        const int s = Simulator::shared().locationAuthorizationStatus;
        return (s >= 0 && s <= 4) ? s : LocationAuthorizationNotDetermined;
    }
    // Whatever a real source stored through setRealAuthorization. It is NotDetermined before that
    // and after reset().
    case LocationSourceChoice::GeoClue: return gRealAuthorization;
    case LocationSourceChoice::Nmea: return LocationAuthorizationWhenInUse;
    case LocationSourceChoice::Absent: break;
    }
    return LocationAuthorizationNotDetermined;
}

// Clears only the learnt authorisation. The choice and the NMEA log path are kept.
void reset() { gRealAuthorization = LocationAuthorizationNotDetermined; }

}  // namespace LocationSources
