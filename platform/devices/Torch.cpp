/*
 * Drives the camera torch through one of three backends chosen from a process-wide setting: the
 * simulator's lamp, a sysfs LED class device, or none. Torch::shared() makes its backend lazily,
 * filters requests that change nothing in apply, logs each change and keeps the light dark in the
 * background. LedClassTorch writes the brightness file itself when the permission bits allow it.
 * Otherwise it sends the value to logind over D-Bus without waiting, and reports that pending
 * value until the reply arrives. A directly written LED's descriptor stays open in gEmergencyFd so
 * a signal handler can switch it off.
 */
#include "platform/devices/Torch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/devices/EventLog.h"
#include "platform/devices/IioSysfs.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"

namespace {

// Read only when a backend is made, so changing it leaves the backend in use alone.
TorchBackendChoice gChoice = TorchBackendChoice::Simulated;
std::string gSysfsRoot = "/sys";
// The brightness file of the LED this process writes itself, open for the signal handlers.
std::atomic<int> gEmergencyFd{-1};

bool inGroup(gid_t gid) {
    if (gid == getegid()) return true;
    // getgroups(0, nullptr) gives the count only. The second call may return fewer entries, so
    // only the first got entries are searched.
    const int n = getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = getgroups(n, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// The permission bits as they apply to us. Root is held to them too: a torch file a
// system made read-only is not ours to write, and logind decides.
bool permitsWrite(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    // The first matching class decides, as in the kernel's check. An owner without the write bit
    // is refused even when the group or other bits allow writing. With mode 0664 and the process
    // only in the file's group, the group bit applies and writing is allowed.
    if (st.st_uid == geteuid()) return (st.st_mode & S_IWUSR) != 0;
    if (inGroup(st.st_gid)) return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

// ---- logind over QtDBus ----

class DBusLogindBrightness : public LogindBrightness {
public:
    explicit DBusLogindBrightness(std::string address) : mAddress(std::move(address)) {}

    bool setBrightness(const std::string& ledName, uint32_t value, Done done) override {
        QDBusConnection bus = connection();
        if (!bus.isConnected()) return false;
        // The watcher lives on the heap and deletes itself through deleteLater once finished. A
        // true return means the call was sent, not that logind accepted it.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message(ledName, value)));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [done](QDBusPendingCallWatcher* w) {
            QDBusPendingReply<> reply = *w;
            w->deleteLater();
            if (done) done(!reply.isError(), reply.isError() ? reply.error().message().toStdString() : std::string());
        });
        return true;
    }

    bool setBrightnessAndWait(const std::string& ledName, uint32_t value, double timeout) override {
        QDBusConnection bus = connection();
        if (!bus.isConnected()) return false;
        const QDBusMessage reply =
            bus.call(message(ledName, value), QDBus::Block, static_cast<int>(std::max(1.0, timeout * 1000)));
        return reply.type() == QDBusMessage::ReplyMessage;
    }

private:
    QDBusConnection connection() const {
        // An empty address uses the system bus and "session" the session bus. Any other address is
        // opened as a named connection.
        if (mAddress.empty()) return QDBusConnection::systemBus();
        if (mAddress == "session") return QDBusConnection::sessionBus();
        return QDBusConnection::connectToBus(QString::fromStdString(mAddress), "tallyrig-torch-logind");
    }
    static QDBusMessage message(const std::string& ledName, uint32_t value) {
        QDBusMessage m = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1/session/auto",
                                                        "org.freedesktop.login1.Session", "SetBrightness");
        // The value is sent as quint32 so the D-Bus argument is an unsigned 32-bit integer.
        m << QString("leds") << QString::fromStdString(ledName) << static_cast<quint32>(value);
        return m;
    }
    std::string mAddress;
};

bool endsWith(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

}  // namespace

std::shared_ptr<LogindBrightness> makeDBusLogindBrightness(const std::string& address) {
    return std::make_shared<DBusLogindBrightness>(address);
}

// ---- Simulated ----

bool SimulatedTorch::hasTorch() const { return Simulator::shared().torchPresence != Simulator::TorchPresence::Absent; }

bool SimulatedTorch::isAvailable() const {
    return Simulator::shared().torchPresence == Simulator::TorchPresence::Present;
}

bool SimulatedTorch::setLevel(double level) {
    // Dark is always within reach; lighting needs the torch free.
    if (level > 0 && !isAvailable()) return false;
    Simulator& sim = Simulator::shared();
    // Levels above 1 are clamped, and 0, negatives and NaN all become 0, since only level > 0
    // lights.
    const double v = level > 0 ? std::min(level, 1.0) : 0.0;
    // An unchanged level sends no change notification.
    if (sim.torchLevel == v) return true;
    sim.torchLevel = v;
    sim.changed("torch");
    return true;
}

// Reads 0 when the simulator has no torch, whatever torchLevel holds.
double SimulatedTorch::level() const { return hasTorch() ? Simulator::shared().torchLevel : 0; }

// ---- LED class ----

std::unique_ptr<LedClassTorch> LedClassTorch::find(const std::string& sysfsRoot, std::shared_ptr<LogindBrightness> logind) {
    std::error_code ec;
    const std::filesystem::path leds = std::filesystem::path(sysfsRoot) / "class" / "leds";
    std::vector<std::string> names;
    // An error ends the listing quietly; a missing leds directory gives no names and a null
    // result.
    for (std::filesystem::directory_iterator it(leds, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    // Sorting makes the choice repeatable, and every ":torch" name is tried before any ":flash".
    // With "a:flash" and "z:torch", z:torch is chosen.
    std::sort(names.begin(), names.end());
    for (const char* kind : {":torch", ":flash"})
        for (const std::string& n : names)
            if (endsWith(n, kind) && std::filesystem::exists(leds / n / "brightness", ec))
                return std::make_unique<LedClassTorch>((leds / n).string(), logind);
    return nullptr;
}

LedClassTorch::LedClassTorch(std::string ledDir, std::shared_ptr<LogindBrightness> logind)
    : mDir(std::move(ledDir)), mLogind(std::move(logind)) {
    // The directory's last component is the name logind and the log lines use.
    mName = std::filesystem::path(mDir).filename().string();
    if (!mLogind) mLogind = makeDBusLogindBrightness();
    const auto max = IioSysfs::readNumber(mDir + "/max_brightness");
    // A missing, unreadable or below-1 max_brightness becomes 1, so the LED is just on or off.
    // Values are capped at 1e9 to fit an int.
    if (max && *max >= 1) {
        mMax = static_cast<int>(std::min(*max, 1e9));
    } else {
        TR_LOG("Torch: %s has no usable max_brightness; taken as 1", mDir.c_str());
        mMax = 1;
    }
    if (writesDirectly()) {
        mEmergencyFd = ::open((mDir + "/brightness").c_str(), O_WRONLY | O_CLOEXEC);
        // The descriptor stays open for the object's life. The last directly written torch built
        // takes the global slot.
        if (mEmergencyFd >= 0) gEmergencyFd.store(mEmergencyFd);
    }
}

LedClassTorch::~LedClassTorch() {
    *mAlive = false;
    if (mEmergencyFd >= 0) {
        int expected = mEmergencyFd;
        // The global slot is cleared only if it still holds this descriptor, so a newer torch's
        // descriptor is left in place.
        gEmergencyFd.compare_exchange_strong(expected, -1);
        ::close(mEmergencyFd);
    }
}

bool LedClassTorch::hasTorch() const {
    std::error_code ec;
    // Checked on each call, so an LED whose file disappears reads as absent.
    return std::filesystem::exists(mDir + "/brightness", ec);
}

// Once failed, the torch stays unavailable for this object's life.
bool LedClassTorch::isAvailable() const { return !mFailed && hasTorch(); }

// Evaluated on each write, so a change of permissions switches between direct writes and logind.
bool LedClassTorch::writesDirectly() const { return permitsWrite(mDir + "/brightness"); }

uint32_t LedClassTorch::rawValue(double level) const {
    if (!(level > 0)) return 0;
    // With mMax 255, level 0.5 gives round(127.5) = 128. Level 0.001 rounds to 0 and is raised to
    // 1, so a lit level never writes 0.
    const double v = std::round(std::min(level, 1.0) * mMax);
    return static_cast<uint32_t>(std::max(1.0, v));
}

void LedClassTorch::failed(const std::string& why) {
    // Only the first failure is logged.
    if (!mFailed) TR_LOG("Torch: %s is not available now: %s", mName.c_str(), why.c_str());
    mFailed = true;
}

bool LedClassTorch::writeRaw(uint32_t raw) {
    if (writesDirectly()) {
        const std::string path = mDir + "/brightness";
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        const std::string text = std::to_string(raw) + "\n";
        bool ok = fd >= 0;
        // errno is saved after open and after write, before close can overwrite it. A short write
        // counts as a failure.
        int err = errno;
        if (ok) {
            const ssize_t n = ::write(fd, text.data(), text.size());
            err = errno;
            ok = n == static_cast<ssize_t>(text.size());
            ::close(fd);
        }
        if (!ok) {
            failed("writing " + path + ": " + std::strerror(err));
            return false;
        }
        // The file now holds the value, so any value still awaited from logind no longer stands
        // for the state.
        mPending = false;
        return true;
    }
    std::weak_ptr<bool> alive = mAlive;
    const bool sent = mLogind->setBrightness(mName, raw, [this, alive, raw](bool ok, const std::string& error) {
        // The callback holds only a weak pointer, so a reply arriving after the torch is destroyed
        // does nothing.
        if (!alive.lock()) return;
        // Only the reply for the latest value clears the pending state. If 128 and then 255 are
        // sent, the reply for 128 leaves 255 pending.
        if (mPending && mPendingRaw == raw) mPending = false;
        if (!ok) failed("logind refused the brightness: " + error);
    });
    if (!sent) {
        failed("no system bus to reach logind");
        return false;
    }
    mPending = true;
    mPendingRaw = raw;
    return true;
}

bool LedClassTorch::setLevel(double level) {
    if (!isAvailable()) return false;
    return writeRaw(rawValue(level));
}

double LedClassTorch::level() const {
    // While a logind call is pending, the sent value stands in for the file: 128 of 255 reads as
    // about 0.502.
    if (mPending) return static_cast<double>(mPendingRaw) / mMax;
    const auto v = IioSysfs::readNumber(mDir + "/brightness");
    if (!v || *v <= 0) return 0;
    // A file value above max_brightness still reads as 1.
    return std::min(1.0, *v / mMax);
}

void LedClassTorch::switchOffForExit() {
    // A torch already dark is left alone, so exit sends nothing.
    if (!hasTorch() || level() <= 0) return;
    if (writesDirectly()) {
        writeRaw(0);
        return;
    }
    if (!mLogind->setBrightnessAndWait(mName, 0, 1.0)) TR_LOG("Torch: logind did not confirm %s off at exit", mName.c_str());
    // The pending state is cleared either way, so level() then reads the file.
    mPending = false;
}

// ---- Manager ----

Torch& Torch::shared() {
    static Torch torch;
    return torch;
}

void Torch::setBackendChoice(TorchBackendChoice c) { gChoice = c; }
TorchBackendChoice Torch::backendChoice() { return gChoice; }
void Torch::setSysfsRoot(const std::string& root) { gSysfsRoot = root; }
const std::string& Torch::sysfsRoot() { return gSysfsRoot; }

namespace {
std::shared_ptr<TorchBackend> chooseTorch() {
    switch (gChoice) {
    case TorchBackendChoice::Simulated: return std::make_shared<SimulatedTorch>();
    case TorchBackendChoice::Absent: return std::make_shared<AbsentTorch>();
    case TorchBackendChoice::Led:
        // Led falls back to absent and Automatic to the simulator when no LED is found.
        if (auto led = LedClassTorch::find(gSysfsRoot)) return std::shared_ptr<TorchBackend>(std::move(led));
        return std::make_shared<AbsentTorch>();
    case TorchBackendChoice::Automatic:
        if (auto led = LedClassTorch::find(gSysfsRoot)) return std::shared_ptr<TorchBackend>(std::move(led));
        return std::make_shared<SimulatedTorch>();
    }
    // Reached only for a value outside the enumeration.
    return std::make_shared<AbsentTorch>();
}

DeviceFeed feedOf(const TorchBackend& b) {
    if (b.name() == "simulated") {
        if (Simulator::shared().torchPresence == Simulator::TorchPresence::Absent)
            return DeviceFeed::none("no torch in the simulator");
        return DeviceFeed::simulator("lamp", gChoice == TorchBackendChoice::Automatic ? "no torch LED found" : "");
    }
    if (b.name() == "absent") return DeviceFeed::none(gChoice == TorchBackendChoice::Led ? "no torch LED found" : "");
    // "led:white:torch" loses everything up to its first ':' and becomes "LED white:torch".
    return DeviceFeed::real("LED " + b.name().substr(b.name().find(':') + 1));
}
}  // namespace

std::shared_ptr<TorchBackend> Torch::makeBackend() {
    std::shared_ptr<TorchBackend> b = chooseTorch();
    DeviceFeeds::note("Torch", feedOf(*b));
    return b;
}

DeviceFeed Torch::feed() {
    // The backend in use once one is made; before, the one the choice would give.
    if (mBackend) return feedOf(*mBackend);
    // A temporary backend is made here and discarded, and the choice is not logged.
    return feedOf(*chooseTorch());
}

TorchBackend& Torch::backend() {
    if (!mBackend) mBackend = makeBackend();
    return *mBackend;
}

void Torch::setBackend(std::shared_ptr<TorchBackend> backend) {
    mBackend = std::move(backend);
    // The remembered level belonged to the previous backend, which is not switched off here.
    mLevel = 0;
}

void Torch::reset() {
    if (mBackend && mBackend->level() > 0) mBackend->setLevel(0);
    mBackend.reset();
    mLevel = 0;
    mBackground = false;
}

bool Torch::hasTorch() { return backend().hasTorch(); }

bool Torch::isTorchAvailable() { return !mBackground && backend().isAvailable(); }

bool Torch::isTorchOn() { return backend().level() > 0; }

double Torch::torchLevel() {
    const double shown = backend().level();
    if (shown <= 0) return 0;
    // The device shows the level in its own steps; report the one asked for while it holds.
    return mLevel > 0 ? mLevel : shown;
}

bool Torch::apply(double level) {
    TorchBackend& b = backend();
    // before comes from torchLevel, so asking again for the level already asked for changes
    // nothing.
    const double before = torchLevel();
    // In the background only switching off is allowed.
    if (level > 0 && mBackground) return false;
    if (level > 0 ? level == before : before <= 0) return true;  // nothing changes
    if (!b.setLevel(level)) return false;
    // The level is remembered only after the backend accepted it.
    mLevel = level > 0 ? level : 0;
    if (level > 0)
        EventLog::shared().record("torch on %.2f", level);
    else
        EventLog::shared().record("torch off");
    return true;
}

bool Torch::setTorchModeOn() {
    const double lit = torchLevel();
    // A lit torch keeps its level, so apply finds nothing to change and returns true.
    return apply(lit > 0 ? lit : kMaxTorchLevel);
}

bool Torch::setTorchModeOnWithLevel(double level) {
    // A non-finite value lights at the maximum; values above it are clamped below.
    if (!std::isfinite(level)) level = kMaxTorchLevel;
    if (level <= 0) {
        TR_LOG("Torch: level %g refused; it must be above 0", level);
        return false;
    }
    return apply(std::min(level, kMaxTorchLevel));
}

bool Torch::setTorchModeOff() { return apply(0); }

void Torch::setApplicationInBackground(bool background) {
    if (background == mBackground) return;
    // The torch is switched off before the flag is set. Coming back to the foreground does not
    // light it again.
    if (background) setTorchModeOff();
    mBackground = background;
}

void Torch::switchOffForExit() {
    // Does nothing when no backend was ever made, so exit never creates one.
    if (!mBackend) return;
    const bool wasOn = mBackend->level() > 0;
    mBackend->switchOffForExit();
    // "torch off" is recorded only if the torch was lit and now reads dark.
    if (wasOn && mBackend->level() <= 0) EventLog::shared().record("torch off");
    mLevel = 0;
}

void Torch::emergencyOff() noexcept {
    const int fd = gEmergencyFd.load();
    if (fd < 0) return;
    (void)::lseek(fd, 0, SEEK_SET);
    (void)::ftruncate(fd, 0);  // a plain file (tests); sysfs ignores it
    (void)!::write(fd, "0\n", 2);
}
