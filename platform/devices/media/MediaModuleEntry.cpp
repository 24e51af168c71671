// The media module's entry point: hands the program its backends.
#ifdef TALLYRIG_MEDIA_MODULE
#include <cstdarg>
#include <cstdio>

#include "platform/devices/Camera.h"
#include "platform/devices/LocationSource.h"
#include "platform/devices/Microphone.h"
#include "platform/devices/media/MediaQt.h"

namespace media {
namespace {

// Set by tallyrigMediaBackends; every host() and logf call needs it set first.
const MediaHost* gHost = nullptr;

// Forwards each call to the module's free function of the same name.
class Backends final : public MediaBackends {
public:
    int defaultOutputRate() override { return media::defaultOutputRate(); }
    std::unique_ptr<AudioOutputDevice> openOutput(int rate, std::function<void(float*, int)> render,
                                                  std::string* description) override {
        return media::openOutput(rate, std::move(render), description);
    }
    std::shared_ptr<MicrophoneBackend> makeMicrophone() override { return media::makeMicrophone(); }
    std::string defaultInputId() override { return media::defaultInputId(); }
    void watchInputs(std::function<void()> changed) override { media::watchInputs(std::move(changed)); }
    std::shared_ptr<CameraBackend> makeCamera() override { return media::makeCamera(); }
    std::unique_ptr<LocationSource> makeLocationSource(bool geoclue, const std::string& nmeaLog) override {
        return media::makeLocationSource(geoclue, nmeaLog);
    }
};

}  // namespace

const MediaHost& host() { return *gHost; }

// Formats like printf into 1024 bytes, so longer messages are cut to 1023 characters before
// reaching the host's log.
void logf(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    gHost->log(buf);
}

}  // namespace media

// nullptr on an interface version mismatch or a null host. Every successful call returns the same
// Backends object and makes this host the one host() returns.
extern "C" __attribute__((visibility("default"))) MediaBackends* tallyrigMediaBackends(int interfaceVersion,
                                                                                     const MediaHost* host) {
    if (interfaceVersion != MediaModule::kInterfaceVersion || !host) return nullptr;
    static media::Backends backends;
    media::gHost = host;
    return &backends;
}
#endif  // TALLYRIG_MEDIA_MODULE
