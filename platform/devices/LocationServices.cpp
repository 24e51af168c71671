#include "platform/devices/LocationServices.h"

#include "platform/devices/LocationManager.h"

namespace LocationServices {
// The chosen location source answers: simulated values, GeoClue2, an NMEA log or none.
bool locationServicesEnabled() { return LocationManager::locationServicesEnabled(); }
int authorizationStatus() { return LocationManager::authorizationStatus(); }
// The chosen magnetometer answers: simulated, a real IIO sensor, or none.
bool headingAvailable() { return LocationManager::headingAvailable(); }
}
