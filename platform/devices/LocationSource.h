#pragma once
// Where location fixes come from: one interface, backends chosen process-wide.
//   simulated  Simulator::shared() (script `location`, `location-auth`, `location-error`,
//              `sensor location on|off`, the simulator panel)
//   geoclue    GeoClue2 on the system bus through Qt Positioning's geoclue2 plugin, as the
//              desktop entry "tallyrig"; the desktop's agent asks the user
//   nmea       an NMEA log replayed through Qt's NMEA source (tests, demonstrations)
//              (these two live in the media module, loaded when the first is made)
//   absent     location services off
// A source reports on the main run loop, never from inside start(). LocationManager owns one
// per manager; the authorisation a real source learns is process-wide.
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "platform/devices/DeviceFeed.h"

struct Location {
    double latitude = 0, longitude = 0;  // degrees
    double altitude = 0;                 // metres above sea level; 0 when unknown
    // Metres; negative means invalid (a vertical accuracy of -1 marks an unknown altitude).
    double horizontalAccuracy = -1, verticalAccuracy = -1;
    double course = -1, speed = -1;      // degrees, m/s; -1 unknown
    double timestamp = 0;                // clock time of the fix
    // Degrees east of true north the compass needle points, when the source tells (NMEA RMC).
    double magneticVariation = NAN;
};

// Error codes of location and heading failures.
enum LocationError : int {
    kLocationErrorLocationUnknown = 0,  // no fix for now; updates go on
    kLocationErrorDenied = 1,           // the user refused, or location services are off
    kLocationErrorNetwork = 2,          // the position service is unreachable
    kLocationErrorHeadingFailure = 3,   // the heading could not be determined
};

class LocationSource {
public:
    struct Events {
        std::function<void(const Location&)> fix;
        std::function<void(int code)> error;
        std::function<void(int status)> authorization;  // the status changed
    };
    virtual ~LocationSource() = default;
    virtual std::string name() const = 0;  // "simulated", "geoclue", "nmea", "absent"
    virtual bool servicesEnabled() const = 0;
    virtual int authorizationStatus() const = 0;  // LocationAuthorizationStatus
    // Asks the user once; a simulated source grants it (4) at status 0.
    virtual void requestWhenInUseAuthorization() {}
    virtual void start() = 0;
    virtual void stop() = 0;
    void setEvents(Events events) { mEvents = std::move(events); }

protected:
    Events mEvents;
};

enum class LocationSourceChoice {
    Simulated,  // tests and the simulator (the default)
    Automatic,  // GeoClue2 when the system bus offers it, else simulated (the program)
    GeoClue,
    Nmea,       // the log set with setNmeaLog
    Absent,
};

namespace LocationSources {
void setChoice(LocationSourceChoice choice);
LocationSourceChoice choice();
// The NMEA log the Nmea choice replays (simulation mode: at the pace of its time stamps).
void setNmeaLog(const std::string& path);
const std::string& nmeaLog();
// Accuracy of a DOP of 1 in metres, for sources whose sentences give only DOPs.
inline constexpr double kNmeaUserEquivalentRangeError = 5.1;
// A new source of the chosen kind; the log says once which feed that is and why.
std::unique_ptr<LocationSource> make();
// What a source made now is fed by: GeoClue2 or an NMEA log, the simulator's position (with
// why, when GeoClue2 was wanted), or nothing. Starts nothing.
DeviceFeed feed();
// What the chosen kind answers without starting anything.
bool servicesEnabled();
int authorizationStatus();
// Whether GeoClue2 is on the system bus (running or activatable); asked once per process.
bool geoClueAvailable();
// The authorisation the real sources learnt (they live in the media module, MediaModule.h).
int realAuthorization();
void setRealAuthorization(int status);
// Forgets what real sources learnt (tests).
void reset();
}  // namespace LocationSources
