#pragma once
// The torch: the LED beside the camera used as a lamp. One interface, three backends: the
// simulator's lamp (Simulator::shared().torchPresence and torchLevel, shown by the simulator
// panel), a Linux LED class device (<sysfs>/class/leds/*:torch, else *:flash) and absent.
//
// Torch::shared() answers for the chosen backend. It writes one event-log line per change of
// the light ("torch on 0.50" when lit or when the level of a lit torch changes, "torch off"),
// none for a request that changes nothing; keeps the torch dark while the application is in the
// background; and switches it off when the program ends, so the LED is never left burning.
// Main thread only, except emergencyOff().
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/devices/DeviceFeed.h"

class TorchBackend {
public:
    virtual ~TorchBackend() = default;
    virtual std::string name() const = 0;  // "simulated", "led:white:torch", "absent"
    virtual bool hasTorch() const = 0;
    // Present and usable at this moment.
    virtual bool isAvailable() const = 0;
    // A level in (0, 1] lights the torch, 0 switches it off. False when the device refused:
    // then nothing changed.
    virtual bool setLevel(double level) = 0;
    // The level the device shows now, 0 when dark.
    virtual double level() const = 0;
    // Off before the process ends: may wait briefly for a service to take the request.
    virtual void switchOffForExit() { setLevel(0); }
};

class SimulatedTorch : public TorchBackend {
public:
    std::string name() const override { return "simulated"; }
    bool hasTorch() const override;
    bool isAvailable() const override;
    bool setLevel(double level) override;
    double level() const override;
};

class AbsentTorch : public TorchBackend {
public:
    std::string name() const override { return "absent"; }
    bool hasTorch() const override { return false; }
    bool isAvailable() const override { return false; }
    bool setLevel(double) override { return false; }
    double level() const override { return 0; }
};

// systemd-logind's SetBrightness("leds", NAME, value) on /org/freedesktop/login1/session/auto:
// logind lets the user of the active session set LEDs whose files only root may write.
class LogindBrightness {
public:
    using Done = std::function<void(bool ok, const std::string& error)>;
    virtual ~LogindBrightness() = default;
    // Sends the call without waiting for the reply; `done` runs later on the main thread.
    // False when the call could not be sent at all.
    virtual bool setBrightness(const std::string& ledName, uint32_t value, Done done) = 0;
    // Sends the call and waits at most `timeout` seconds for the reply (at exit only).
    virtual bool setBrightnessAndWait(const std::string& ledName, uint32_t value, double timeout) = 0;
};
// Over QtDBus: the system bus, or the bus at `address` ("session" for the session bus).
std::shared_ptr<LogindBrightness> makeDBusLogindBrightness(const std::string& address = "");

// A Linux LED class device. Level L writes max(1, round(L x max_brightness)) to `brightness`,
// off writes 0, and the state is read back from it. The file is written directly when its
// permissions let this process write it, else through logind. "Available now" ends after a
// failed write (or a call logind refused).
class LedClassTorch : public TorchBackend {
public:
    // The first <sysfsRoot>/class/leds/*:torch, else the first *:flash (sorted by name);
    // nullptr when there is none.
    static std::unique_ptr<LedClassTorch> find(const std::string& sysfsRoot = "/sys",
                                               std::shared_ptr<LogindBrightness> logind = nullptr);
    // `logind` null: the system bus's.
    explicit LedClassTorch(std::string ledDir, std::shared_ptr<LogindBrightness> logind = nullptr);
    ~LedClassTorch() override;
    LedClassTorch(const LedClassTorch&) = delete;
    LedClassTorch& operator=(const LedClassTorch&) = delete;

    std::string name() const override { return "led:" + mName; }
    bool hasTorch() const override;
    bool isAvailable() const override;
    bool setLevel(double level) override;
    double level() const override;
    void switchOffForExit() override;

    const std::string& ledName() const { return mName; }
    const std::string& ledDir() const { return mDir; }
    int maxBrightness() const { return mMax; }
    // The value `level` writes.
    uint32_t rawValue(double level) const;
    // Whether this process may write the brightness file itself (its permission bits, as
    // they apply to this process's user and groups, root included).
    bool writesDirectly() const;

private:
    bool writeRaw(uint32_t raw);
    void failed(const std::string& why);

    std::string mDir, mName;
    int mMax = 1;
    bool mFailed = false;
    std::shared_ptr<LogindBrightness> mLogind;
    // A value sent to logind whose reply has not come yet: the file still shows the old one.
    bool mPending = false;
    uint32_t mPendingRaw = 0;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
    int mEmergencyFd = -1;
};

enum class TorchBackendChoice {
    Simulated,  // tests and headless runs
    Automatic,  // the LED where the machine has one, else simulated (the program)
    Led,        // the LED, absent when there is none
    Absent,     // no torch
};

class Torch {
public:
    static constexpr double kMaxTorchLevel = 1.0;

    static Torch& shared();

    bool hasTorch();
    // Present, usable now, and the application in the foreground.
    bool isTorchAvailable();
    bool isTorchOn();
    // The level of the lit torch (0 when dark).
    double torchLevel();

    // On without a level: a dark torch lights at the maximum, a lit one keeps its level.
    bool setTorchModeOn();
    // On at 0 < level <= 1 (above 1: the maximum; not a finite number: the maximum; 0 or
    // below: refused).
    bool setTorchModeOnWithLevel(double level);
    bool setTorchModeOff();

    // In the background the torch is dark and cannot be lit.
    void setApplicationInBackground(bool background);
    bool isApplicationInBackground() const { return mBackground; }
    // The program ends: off now, waiting briefly for logind when it is the way to the LED.
    void switchOffForExit();
    // From a signal handler: writes 0 to an LED this process writes directly (async-signal-safe;
    // an LED reached only through logind is switched off by the orderly exit that follows).
    static void emergencyOff() noexcept;

    // Process-wide backend choice for the backend made next; the sysfs root is "/sys" unless set.
    static void setBackendChoice(TorchBackendChoice choice);
    static TorchBackendChoice backendChoice();
    static void setSysfsRoot(const std::string& root);
    static const std::string& sysfsRoot();
    // The backend the choice gives now; the log says once which feed that is and why.
    static std::shared_ptr<TorchBackend> makeBackend();
    // What lights: the machine's LED, the simulator's lamp, or nothing.
    DeviceFeed feed();

    // The backend in use, made from the choice on first use.
    TorchBackend& backend();
    void setBackend(std::shared_ptr<TorchBackend> backend);  // tests
    // Forgets the backend (switched off first) and the background state.
    void reset();

private:
    bool apply(double level);
    std::shared_ptr<TorchBackend> mBackend;
    double mLevel = 0;  // the level last lit through us
    bool mBackground = false;
};
