#pragma once
// The location probes the screens ask before they use location or heading: whether location
// services are on, the program's authorisation, whether a heading sensor exists. Simulated
// values (Simulator::shared()); the compass and location managers build on these.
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
