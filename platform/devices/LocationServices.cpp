#include "platform/devices/LocationServices.h"

#include "platform/devices/LocationManager.h"
#include "platform/devices/Simulator.h"

namespace LocationServices {
bool locationServicesEnabled() { return Simulator::shared().locationServicesEnabled; }
int authorizationStatus() {
    int s = Simulator::shared().locationAuthorizationStatus;
    return (s >= 0 && s <= 4) ? s : LocationAuthorizationNotDetermined;
}
// The chosen magnetometer answers: simulated, a real IIO sensor, or none.
bool headingAvailable() { return LocationManager::headingAvailable(); }
}
