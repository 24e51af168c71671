/*
 * Chooses simulated or absent once at construction, then answers a reverse lookup from the
 * simulator's place name or with the network error, deferred to the main run loop.
 */
#include "platform/devices/Geocoder.h"

#include "platform/devices/Simulator.h"
#include "platform/foundation/RunLoop.h"

Geocoder::Geocoder() {
    const LocationSourceChoice c = LocationSources::choice();
    const bool simulated = c == LocationSourceChoice::Simulated ||
                           (c == LocationSourceChoice::Automatic && !LocationSources::geoClueAvailable());
    mName = simulated ? "simulated" : "absent";
}

void Geocoder::reverseGeocodeLocation(const Location&, Completion completion) {
    if (!completion) return;
    std::vector<Placemark> found;
    int error = kGeocodeErrorNetwork;
    if (mName == "simulated") {
        const std::string& place = Simulator::shared().placeName;
        error = place.empty() ? kGeocodeErrorNoResult : kGeocodeErrorNone;
        if (!place.empty()) found.push_back({place});
    }
    // The task holds its own completion, results and code, so it does not depend on this geocoder
    // still existing.
    RunLoop::main().performLater([completion, found, error] { completion(found, error); });
}
