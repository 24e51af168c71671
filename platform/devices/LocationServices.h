#pragma once
// The location probes the screens ask before they use location or heading: whether location
// services are on, the program's authorisation (simulated values, Simulator::shared()), and
// whether a heading sensor exists (the magnetometer backend in use, see LocationManager.h).
enum LocationAuthorizationStatus : int {
    LocationAuthorizationNotDetermined = 0,
    LocationAuthorizationRestricted = 1,
    LocationAuthorizationDenied = 2,
    LocationAuthorizationAlways = 3,
    LocationAuthorizationWhenInUse = 4,
};

namespace LocationServices {
bool locationServicesEnabled();
int authorizationStatus();
bool headingAvailable();
}
