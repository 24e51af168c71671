#pragma once
// Reverse geocoding: the place name of a location. Linux has no offline geocoder and the
// program no network, so the real lookup always fails (kGeocodeErrorNetwork); the simulated
// one answers what `place TEXT` set (no name set: no result). The completion runs on the main
// run loop after the current event, even when the geocoder was let go before.
#include <functional>
#include <string>
#include <vector>

#include "platform/devices/LocationSource.h"

struct Placemark {
    std::string locality;  // the town or city; empty when the placemark has none
};

inline constexpr int kGeocodeErrorNone = 0;
inline constexpr int kGeocodeErrorNetwork = 2;
inline constexpr int kGeocodeErrorNoResult = 8;

class Geocoder {
public:
    using Completion = std::function<void(const std::vector<Placemark>& placemarks, int error)>;
    // Simulated while locations are (LocationSources' choice), else absent.
    Geocoder();
    const std::string& name() const { return mName; }  // "simulated" or "absent"
    void reverseGeocodeLocation(const Location& location, Completion completion);

private:
    std::string mName;
};
