// The real location sources on Qt Positioning: GeoClue2 through the geoclue2 plugin, and an
// NMEA log replayed by Qt's NMEA source. Qt delivers on the main thread's event loop.
#ifdef TALLYRIG_MEDIA_MODULE
#include <QFile>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>
#include <QVariantMap>

#include <cmath>

#include "platform/devices/LocationServices.h"
#include "platform/devices/LocationSource.h"
#include "platform/devices/media/MediaQt.h"

namespace media {
namespace {

// Passed to the geoclue2 plugin as its desktopId parameter.
constexpr const char* kDesktopId = "tallyrig";

// NaN when the fix lacks the attribute, which the callers below treat as unknown.
double attribute(const QGeoPositionInfo& info, QGeoPositionInfo::Attribute a) {
    return info.hasAttribute(a) ? info.attribute(a) : NAN;
}

// Unknown values come out as -1 for accuracies, course and speed, and 0 for altitude;
// magneticVariation is passed through and may be NaN.
Location toLocation(const QGeoPositionInfo& info) {
    const QGeoCoordinate c = info.coordinate();
    Location l;
    l.latitude = c.latitude();
    l.longitude = c.longitude();
    const double h = attribute(info, QGeoPositionInfo::HorizontalAccuracy);
    const double v = attribute(info, QGeoPositionInfo::VerticalAccuracy);
    // A missing or negative accuracy becomes -1.
    l.horizontalAccuracy = std::isfinite(h) && h >= 0 ? h : -1;
    // GeoClue marks an unknown altitude with -DBL_MAX, which Qt turns into NaN.
    const double alt = c.altitude();
    if (std::isfinite(alt) && alt > -1e300) {
        l.altitude = alt;
        // GeoClue gives no vertical accuracy: the horizontal one stands for it.
        l.verticalAccuracy = std::isfinite(v) && v >= 0 ? v : l.horizontalAccuracy;
    } else {
        l.altitude = 0;
        l.verticalAccuracy = -1;
    }
    const double course = attribute(info, QGeoPositionInfo::Direction);
    const double speed = attribute(info, QGeoPositionInfo::GroundSpeed);
    l.course = std::isfinite(course) ? course : -1;
    // A negative speed counts as unknown, as does a missing one.
    l.speed = std::isfinite(speed) && speed >= 0 ? speed : -1;
    l.magneticVariation = attribute(info, QGeoPositionInfo::MagneticVariation);
    // The host's clock at conversion, not the fix's own timestamp.
    l.timestamp = host().now();
    return l;
}

class QtLocationSource : public LocationSource {
public:
    QtLocationSource(bool geoclue, std::string nmeaLog) : mGeoClue(geoclue), mNmeaLog(std::move(nmeaLog)) {}
    // Disconnected first, so the lambdas holding this cannot run while or after the source stops.
    ~QtLocationSource() override {
        if (mSource) {
            QObject::disconnect(mSource.get(), nullptr, nullptr, nullptr);
            mSource->stopUpdates();
        }
    }
    std::string name() const override { return mGeoClue ? "geoclue" : "nmea"; }
    // An NMEA log needs no service and no permission, so it reports enabled and WhenInUse.
    bool servicesEnabled() const override { return mGeoClue ? host().geoClueAvailable() : true; }
    int authorizationStatus() const override {
        return mGeoClue ? host().locationAuthorization() : LocationAuthorizationWhenInUse;
    }
    // GeoClue's agent asks when updates start; nothing to ask beforehand.
    void requestWhenInUseAuthorization() override {}

    // A second start while running does nothing. If the source cannot be made, the object still
    // counts as running and the error arrives later, never inside this call.
    void start() override {
        if (mRunning) return;
        mRunning = true;
        if (!ensureSource()) {
            postError(kLocationErrorNetwork);
            return;
        }
        mSource->startUpdates();
    }
    // The source is kept, so a later start reuses it.
    void stop() override {
        mRunning = false;
        if (mSource) mSource->stopUpdates();
    }

private:
    // Made once, on first start, and kept for the object's life; returns false, logging why, when
    // it cannot be made.
    bool ensureSource() {
        if (mSource) return true;
        if (mGeoClue) {
            if (!host().geoClueAvailable()) {
                host().info("Location: GeoClue2 is not on the system bus");
                return false;
            }
            QVariantMap parameters;
            parameters.insert(QStringLiteral("desktopId"), QString::fromLatin1(kDesktopId));
            mSource.reset(QGeoPositionInfoSource::createSource(QStringLiteral("geoclue2"), parameters, nullptr));
            if (!mSource) {
                host().log("Location: Qt Positioning has no geoclue2 plugin");
                return false;
            }
        } else {
            // SimulationMode replays the log rather than reading a live receiver.
            auto* nmea = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode);
            // Parented to the NMEA source, so deleting the source deletes the file as well.
            auto* file = new QFile(QString::fromStdString(mNmeaLog), nmea);
            if (!file->open(QIODevice::ReadOnly)) {
                logf("Location: cannot read the NMEA log \"%s\"", mNmeaLog.c_str());
                delete nmea;
                return false;
            }
            nmea->setDevice(file);
            nmea->setUserEquivalentRangeError(LocationSources::kNmeaUserEquivalentRangeError);
            mSource.reset(nmea);
        }
        // Connected without a receiver object, so only the destructor's disconnect detaches them.
        QObject::connect(mSource.get(), &QGeoPositionInfoSource::positionUpdated,
                         [this](const QGeoPositionInfo& info) { positionUpdated(info); });
        QObject::connect(mSource.get(), &QGeoPositionInfoSource::errorOccurred,
                         [this](QGeoPositionInfoSource::Error e) { errorOccurred(e); });
        return true;
    }

    // Fixes that arrive while stopped, or that are invalid, are dropped.
    void positionUpdated(const QGeoPositionInfo& info) {
        if (!mRunning || !info.isValid()) return;
        // A valid GeoClue fix shows access was given: the status moves to WhenInUse and is
        // reported only when it changes, not on each fix.
        if (mGeoClue && host().locationAuthorization() != LocationAuthorizationWhenInUse) {
            host().setLocationAuthorization(LocationAuthorizationWhenInUse);
            if (mEvents.authorization) mEvents.authorization(LocationAuthorizationWhenInUse);
        }
        if (mEvents.fix) mEvents.fix(toLocation(info));
    }

    // Errors while stopped are dropped. AccessError also moves the status to Denied, reported only
    // when it changes.
    void errorOccurred(QGeoPositionInfoSource::Error e) {
        if (!mRunning) return;
        int code = -1;
        switch (e) {
        case QGeoPositionInfoSource::AccessError:
            // The agent refused (or the desktop entry is not allowed).
            if (host().locationAuthorization() != LocationAuthorizationDenied) {
                host().setLocationAuthorization(LocationAuthorizationDenied);
                if (mEvents.authorization) mEvents.authorization(LocationAuthorizationDenied);
            }
            code = kLocationErrorDenied;
            break;
        case QGeoPositionInfoSource::ClosedError:
        case QGeoPositionInfoSource::UnknownSourceError: code = kLocationErrorNetwork; break;
        case QGeoPositionInfoSource::UpdateTimeoutError: code = kLocationErrorLocationUnknown; break;
        // NoError reports nothing; a value not listed leaves code at -1, so it is logged but not
        // passed on.
        case QGeoPositionInfoSource::NoError: return;
        }
        logf("Location: %s source error %d", name().c_str(), static_cast<int>(e));
        if (code >= 0 && mEvents.error) mEvents.error(code);
    }

    // The weak_ptr to mAlive expires when this object is destroyed, so a deferred error never
    // reaches a dead object; it is also dropped if stop came first.
    void postError(int code) {
        std::weak_ptr<int> alive = mAlive;
        host().performLater([alive, this, code] {
            if (alive.lock() && mRunning && mEvents.error) mEvents.error(code);
        });
    }

    bool mGeoClue;
    std::string mNmeaLog;
    std::unique_ptr<QGeoPositionInfoSource> mSource;
    // Only its lifetime matters; the value is never read.
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
    bool mRunning = false;
};

}  // namespace

// geoclue chooses GeoClue2; otherwise nmeaLog names the file to replay.
std::unique_ptr<LocationSource> makeLocationSource(bool geoclue, const std::string& nmeaLog) {
    return std::make_unique<QtLocationSource>(geoclue, nmeaLog);
}

}  // namespace media
#endif  // TALLYRIG_MEDIA_MODULE
