#pragma once
// What feeds each device the instruments read, said one way for all of them: a real source
// (the machine's sensor, input, camera, LED or position service, named as its backend names
// itself), the simulator's values (and, where a real source was wanted, why none was had), or
// nothing. The simulator panel shows it, so that a simulated value is never taken for a
// measured one, and the log says once which feed a device gets and why. Main thread only.
#include <string>

// Posted on the default centre when what feeds a device may have changed without a simulator
// value changing (a machine's input came or went); object: the device's name.
inline constexpr const char* kDeviceFeedDidChangeNotification = "DeviceFeedDidChange";

struct DeviceFeed {
    enum class Kind { Real, Simulator, None };
    Kind kind = Kind::None;
    std::string source;  // "iio:device0", "input:Built-in Audio", "level slider", ...
    std::string why;     // why no real source feeds it ("no audio input found"); "" when none was wanted

    static DeviceFeed real(std::string source) { return {Kind::Real, std::move(source), ""}; }
    static DeviceFeed simulator(std::string source, std::string why = "") {
        return {Kind::Simulator, std::move(source), std::move(why)};
    }
    static DeviceFeed none(std::string why = "") { return {Kind::None, "", std::move(why)}; }

    // One line: "the machine's iio:device0", "the simulator's level slider (no audio input
    // found)", "nothing (switched off in the simulator)".
    std::string text() const;
    bool operator==(const DeviceFeed&) const = default;
};

namespace DeviceFeeds {
// Logs "<device>: fed by <text>" (a routine line: the log file only) when the feed differs from
// the one last logged for that device, so each choice and its reason are said once.
void note(const std::string& device, const DeviceFeed& feed);
// Posts kDeviceFeedDidChangeNotification for the device.
void changed(const std::string& device);
// Forgets what was logged (tests).
void reset();
}  // namespace DeviceFeeds
