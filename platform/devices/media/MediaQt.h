#pragma once
// Inside the media module (libtallyrig-media.so, see MediaModule.h): the backends on Qt
// Multimedia and Qt Positioning, and the program's facilities handed over at load. The files
// of this folder are compiled into the module only; the platform layer compiles them empty.
#include <memory>
#include <string>

#include "platform/devices/MediaModule.h"

namespace media {

const MediaHost& host();
void logf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// AudioOutputQt.cpp
int defaultOutputRate();
std::unique_ptr<AudioOutputDevice> openOutput(int rate, std::function<void(float*, int)> render,
                                              std::string* description);
// MicrophoneQt.cpp
std::shared_ptr<MicrophoneBackend> makeMicrophone();
std::string defaultInputId();
void watchInputs(std::function<void()> changed);
// CameraQt.cpp
std::shared_ptr<CameraBackend> makeCamera();
// LocationSourceQt.cpp
std::unique_ptr<LocationSource> makeLocationSource(bool geoclue, const std::string& nmeaLog);

}  // namespace media
