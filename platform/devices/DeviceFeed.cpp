/*
 * Renders a feed as one line and keeps, per device name, the feed last logged, so note() writes
 * only when that device's feed changes; reset() forgets them all so the next note logs again.
 */
#include "platform/devices/DeviceFeed.h"

#include <map>

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

std::string DeviceFeed::text() const {
    std::string t;
    switch (kind) {
    case Kind::Real: t = "the machine's " + source; break;
    case Kind::Simulator: t = "the simulator's " + source; break;
    case Kind::None: t = "nothing"; break;
    }
    if (!why.empty()) t += " (" + why + ")";
    return t;
}

namespace DeviceFeeds {
namespace {
std::map<std::string, DeviceFeed>& logged() {
    static std::map<std::string, DeviceFeed> m;
    return m;
}
}  // namespace

void note(const std::string& device, const DeviceFeed& feed) {
    auto& m = logged();
    auto it = m.find(device);
    // Equality compares kind, source and why, so a new reason alone is logged.
    if (it != m.end() && it->second == feed) return;
    m[device] = feed;
    Log::info(device + ": fed by " + feed.text());
}

void changed(const std::string& device) {
    NotificationCenter::defaultCenter().post(kDeviceFeedDidChangeNotification, Value(device), nullptr);
}

void reset() { logged().clear(); }
}  // namespace DeviceFeeds
