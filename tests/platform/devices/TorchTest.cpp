// The torch: the LED class backend on fake sysfs trees (levels written, read back, the logind
// path for a file not ours to write, failures), logind over a real D-Bus session bus with a
// stand-in service, and the manager's event-log lines and background rule on the simulator.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>

#include <filesystem>
#include <sys/stat.h>

#include "platform/devices/EventLog.h"
#include "platform/devices/Simulator.h"
#include "platform/devices/Torch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"

using testsupport::TempDir;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// A LED class folder: <root>/class/leds/<name>/{brightness,max_brightness}.
std::string makeLed(const std::string& root, const std::string& name, int max, mode_t mode = 0644) {
    const std::string dir = root + "/class/leds/" + name;
    std::filesystem::create_directories(dir);
    writeFile(dir + "/max_brightness", std::to_string(max) + "\n");
    writeFile(dir + "/brightness", "0\n");
    // Mode 0444 leaves brightness unwritable for the test, which makes LedClassTorch report
    // writesDirectly() false and send its levels through logind.
    chmod((dir + "/brightness").c_str(), mode);
    return dir;
}

std::string brightness(const std::string& dir) {
    // The trailing newline and spaces are dropped so the value compares as a bare number such as
    // "128".
    std::string s = readFile(dir + "/brightness");
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// Records what would go to logind and answers when told.
class FakeLogind : public LogindBrightness {
public:
    // Each call records the LED name and the raw value requested.
    struct Call { std::string name; uint32_t value; };
    // When unreachable it refuses at once and records nothing. Otherwise the completion waits in
    // pending until answer() is called, which mimics an asynchronous reply.
    bool setBrightness(const std::string& name, uint32_t value, Done done) override {
        if (!reachable) return false;
        calls.push_back({name, value});
        pending.push_back(std::move(done));
        return true;
    }
    // The blocking variant records the call even when unreachable and marks waited, so tests can
    // see that exit took this path.
    bool setBrightnessAndWait(const std::string& name, uint32_t value, double) override {
        calls.push_back({name, value});
        waited = true;
        return reachable;
    }
    // Answers the oldest pending request. On refusal it passes "Permission denied" as the error
    // text. At least one request must be pending.
    void answer(bool ok) {
        auto d = std::move(pending.front());
        pending.erase(pending.begin());
        d(ok, ok ? "" : "Permission denied");
    }
    std::vector<Call> calls;
    std::vector<Done> pending;
    bool reachable = true;
    bool waited = false;
};

class TorchTest : public ::testing::Test {
protected:
    // Torch::shared().reset() comes after the backend choice, because reset builds the backend
    // from the current choice.
    void SetUp() override {
        Log::setQuiet(true);
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>(1000.0));
        Simulator::shared().reset();
        EventLog::shared().clear();
        Torch::setBackendChoice(TorchBackendChoice::Simulated);
        Torch::shared().reset();
    }
    void TearDown() override {
        Torch::shared().reset();
        Torch::setBackendChoice(TorchBackendChoice::Simulated);
        // Tests can point the sysfs root at their temporary tree, which is deleted afterwards, so
        // it is restored to /sys.
        Torch::setSysfsRoot("/sys");
        Simulator::shared().reset();
        EventLog::shared().clear();
        RunLoop::main().reset();
    }
    // Only the event-log lines that start with "torch", which the manager writes once per actual
    // change.
    static std::vector<std::string> torchLines() { return EventLog::shared().textsWithPrefix("torch"); }
    TempDir tree;
};

// A capslock LED alone does not count as a torch, and a flash LED is accepted when nothing better
// exists. A torch LED wins over the flash once both are present, and the backend's name is "led:"
// followed by the LED's name.
TEST_F(TorchTest, FindsTheTorchLedBeforeTheFlashLedAndNothingWithoutEither) {
    EXPECT_EQ(LedClassTorch::find(tree.path()), nullptr);
    makeLed(tree.path(), "input3::capslock", 1);
    EXPECT_EQ(LedClassTorch::find(tree.path()), nullptr);
    makeLed(tree.path(), "white:flash", 255);
    auto flash = LedClassTorch::find(tree.path());
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->ledName(), "white:flash");
    makeLed(tree.path(), "yellow:torch", 15);
    auto torch = LedClassTorch::find(tree.path());
    ASSERT_NE(torch, nullptr);
    EXPECT_EQ(torch->ledName(), "yellow:torch");
    EXPECT_EQ(torch->maxBrightness(), 15);
    EXPECT_EQ(torch->name(), "led:yellow:torch");
}

struct LevelCase {
    const char* name;
    int max;
    double level;
    const char* written;
    double readBack;
};

class TorchLevels : public TorchTest, public ::testing::WithParamInterface<LevelCase> {};

// The level is written in the LED's steps, and level() reads back written ÷ max. From the cases:
// 0.3 of 255 is 76.5, written as 77; 0.0001 of 255 is 0.0255, yet it is written as 1, so any
// positive level lights at least one step. A writable file never involves logind.
TEST_P(TorchLevels, WritesTheLevelInTheLedsStepsAndReadsItBack) {
    const LevelCase& c = GetParam();
    const std::string dir = makeLed(tree.path(), "white:torch", c.max);
    auto fake = std::make_shared<FakeLogind>();
    LedClassTorch led(dir, fake);
    ASSERT_TRUE(led.writesDirectly());
    ASSERT_TRUE(led.setLevel(c.level));
    EXPECT_EQ(brightness(dir), c.written);
    EXPECT_NEAR(led.level(), c.readBack, 1e-9);
    ASSERT_TRUE(led.setLevel(0));
    EXPECT_EQ(brightness(dir), "0");
    EXPECT_EQ(led.level(), 0);
    EXPECT_TRUE(fake->calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Leds, TorchLevels,
    ::testing::Values(LevelCase{"OneStepLowest", 1, 0.01, "1", 1.0}, LevelCase{"OneStepFull", 1, 1.0, "1", 1.0},
                      LevelCase{"ByteLowest", 255, 0.01, "3", 3.0 / 255}, LevelCase{"ByteThird", 255, 0.3, "77", 77.0 / 255},
                      LevelCase{"ByteFull", 255, 1.0, "255", 1.0}, LevelCase{"ByteTiny", 255, 0.0001, "1", 1.0 / 255}),
    testsupport::nameFrom(&LevelCase::name));

// 0.5 × 255 = 127.5 is sent to logind as 128, and the file stays 0 until logind writes it. level()
// reports the requested 128/255 until the answer arrives, then rereads the file. A refused answer
// makes the torch unavailable, and later requests fail without another call, so the count stays at
// 2.
TEST_F(TorchTest, AFileNotOursToWriteGoesThroughLogindWithoutWaiting) {
    const std::string dir = makeLed(tree.path(), "white:torch", 255, 0444);
    auto fake = std::make_shared<FakeLogind>();
    LedClassTorch led(dir, fake);
    EXPECT_FALSE(led.writesDirectly());
    ASSERT_TRUE(led.setLevel(0.5));
    ASSERT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->calls[0].name, "white:torch");
    EXPECT_EQ(fake->calls[0].value, 128u);
    EXPECT_EQ(brightness(dir), "0");  // logind writes it, not us
    // Until logind answers, the torch shows what was asked.
    EXPECT_NEAR(led.level(), 128.0 / 255, 1e-9);
    // logind did it: the file is read again.
    writeFile(dir + "/brightness", "128\n");
    fake->answer(true);
    EXPECT_NEAR(led.level(), 128.0 / 255, 1e-9);
    EXPECT_TRUE(led.isAvailable());
    // Refused: the torch is not available any more.
    ASSERT_TRUE(led.setLevel(0));
    fake->answer(false);
    EXPECT_FALSE(led.isAvailable());
    EXPECT_FALSE(led.setLevel(1));
    EXPECT_EQ(fake->calls.size(), 2u);
}

// Availability is only lost when a request actually fails to reach logind. Before the first
// attempt the torch still reports available.
TEST_F(TorchTest, NoBusToReachLogindMakesTheTorchUnavailable) {
    const std::string dir = makeLed(tree.path(), "white:torch", 1, 0444);
    auto fake = std::make_shared<FakeLogind>();
    fake->reachable = false;
    LedClassTorch led(dir, fake);
    EXPECT_TRUE(led.isAvailable());
    EXPECT_FALSE(led.setLevel(1));
    EXPECT_FALSE(led.isAvailable());
}

TEST_F(TorchTest, AFailedWriteMakesTheTorchUnavailable) {
    const std::string dir = makeLed(tree.path(), "white:torch", 255);
    // A brightness that cannot be opened for writing, although its bits allow it.
    std::filesystem::remove(dir + "/brightness");
    // A directory in the file's place passes the permission check, so writesDirectly() stays true
    // and the failure only shows when the write is attempted.
    std::filesystem::create_directory(dir + "/brightness");
    auto fake = std::make_shared<FakeLogind>();
    LedClassTorch led(dir, fake);
    ASSERT_TRUE(led.writesDirectly());
    EXPECT_TRUE(led.isAvailable());
    EXPECT_FALSE(led.setLevel(1));
    // The failure clears availability, while hasTorch() still reports an LED being present.
    EXPECT_FALSE(led.isAvailable());
    EXPECT_TRUE(led.hasTorch());
    EXPECT_TRUE(fake->calls.empty());

    // Through the manager: no line for a change that did not happen.
    Torch::shared().setBackend(std::make_shared<LedClassTorch>(dir, fake));
    EXPECT_FALSE(Torch::shared().setTorchModeOn());
    EXPECT_FALSE(Torch::shared().isTorchAvailable());
    EXPECT_TRUE(torchLines().empty());
}

// With the Led choice and the fake root, reset picks the torch LED. Switching off for exit writes
// 0 and logs "torch off". emergencyOff then writes 0 straight to the file, outside the manager,
// and after it the manager no longer reports the torch as on.
TEST_F(TorchTest, ExitSwitchesALitLedOffAndEmergencyOffWritesZero) {
    const std::string dir = makeLed(tree.path(), "white:torch", 255);
    Torch::setSysfsRoot(tree.path());
    Torch::setBackendChoice(TorchBackendChoice::Led);
    Torch::shared().reset();
    ASSERT_EQ(Torch::shared().backend().name(), "led:white:torch");
    ASSERT_TRUE(Torch::shared().setTorchModeOn());
    EXPECT_EQ(brightness(dir), "255");
    Torch::shared().switchOffForExit();
    EXPECT_EQ(brightness(dir), "0");
    EXPECT_EQ(torchLines(), (std::vector<std::string>{"torch on 1.00", "torch off"}));

    // What a signal handler does: the file written without the manager.
    ASSERT_TRUE(Torch::shared().setTorchModeOnWithLevel(0.5));
    EXPECT_EQ(brightness(dir), "128");
    Torch::emergencyOff();
    EXPECT_EQ(brightness(dir), "0");
    EXPECT_FALSE(Torch::shared().isTorchOn());
}

// The file holds 1 as if lit by an earlier run. Switching off for exit uses the blocking logind
// call, so the request is sent before the process ends.
TEST_F(TorchTest, ExitThroughLogindWaitsForItsAnswer) {
    const std::string dir = makeLed(tree.path(), "white:torch", 1, 0444);
    writeFile(dir + "/brightness", "1\n");  // lit by an earlier run
    auto fake = std::make_shared<FakeLogind>();
    LedClassTorch led(dir, fake);
    led.switchOffForExit();
    EXPECT_TRUE(fake->waited);
    ASSERT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->calls[0].value, 0u);
}

// Automatic takes the simulator while no LED exists and the flash LED once one does. Absent leaves
// no torch, and lighting it fails.
TEST_F(TorchTest, AutomaticChoiceTakesTheLedWhereThereIsOneElseTheSimulator) {
    Torch::setSysfsRoot(tree.path());
    Torch::setBackendChoice(TorchBackendChoice::Automatic);
    Torch::shared().reset();
    EXPECT_EQ(Torch::shared().backend().name(), "simulated");
    makeLed(tree.path(), "white:flash", 1);
    Torch::shared().reset();
    EXPECT_EQ(Torch::shared().backend().name(), "led:white:flash");
    Torch::setBackendChoice(TorchBackendChoice::Absent);
    Torch::shared().reset();
    EXPECT_FALSE(Torch::shared().hasTorch());
    EXPECT_FALSE(Torch::shared().setTorchModeOn());
}

// Only changes produce a line. The first off, on while lit, on again at 0.3 and 7 (clamped to 1.0,
// the level already lit) add none. NaN counts as the maximum and does change 0.30 to 1.00. Zero
// and negative levels are refused, and turning off twice logs once. The level is written with two
// decimals.
TEST_F(TorchTest, EachChangeIsOneLogLineAndARequestThatChangesNothingWritesNone) {
    Torch& t = Torch::shared();
    ASSERT_TRUE(t.hasTorch());
    EXPECT_TRUE(t.setTorchModeOff());  // already dark
    EXPECT_TRUE(t.setTorchModeOn());   // the maximum
    EXPECT_EQ(Simulator::shared().torchLevel, 1.0);
    EXPECT_TRUE(t.setTorchModeOn());   // lit already
    EXPECT_TRUE(t.setTorchModeOnWithLevel(0.3));
    EXPECT_TRUE(t.setTorchModeOn());   // keeps 0.30
    EXPECT_NEAR(t.torchLevel(), 0.3, 1e-12);
    EXPECT_TRUE(t.setTorchModeOnWithLevel(0.3));
    EXPECT_TRUE(t.setTorchModeOnWithLevel(std::nan("")));  // the maximum
    EXPECT_TRUE(t.setTorchModeOnWithLevel(7));             // limited to the maximum
    EXPECT_FALSE(t.setTorchModeOnWithLevel(0));
    EXPECT_FALSE(t.setTorchModeOnWithLevel(-1));
    EXPECT_TRUE(t.setTorchModeOff());
    EXPECT_TRUE(t.setTorchModeOff());
    EXPECT_EQ(torchLines(), (std::vector<std::string>{"torch on 1.00", "torch on 0.30", "torch on 1.00", "torch off"}));
    EXPECT_EQ(Simulator::shared().torchLevel, 0.0);
}

// A busy torch is present but cannot be lit, an absent one is not present, and neither attempt
// writes a log line.
TEST_F(TorchTest, ABusyTorchCannotBeLitAndAnAbsentOneIsNotThere) {
    Torch& t = Torch::shared();
    Simulator::shared().torchPresence = Simulator::TorchPresence::Busy;
    EXPECT_TRUE(t.hasTorch());
    EXPECT_FALSE(t.isTorchAvailable());
    EXPECT_FALSE(t.setTorchModeOn());
    EXPECT_FALSE(t.isTorchOn());
    Simulator::shared().torchPresence = Simulator::TorchPresence::Absent;
    EXPECT_FALSE(t.hasTorch());
    EXPECT_FALSE(t.setTorchModeOn());
    EXPECT_TRUE(torchLines().empty());
}

// Entering the background turns the torch off, logged as "torch off", and refuses to light it
// until the app returns. setTorchModeOn then lights at 1.00, not the earlier 0.50, because the
// torch was off.
TEST_F(TorchTest, TheBackgroundDarkensTheTorchAndKeepsItDark) {
    Torch& t = Torch::shared();
    ASSERT_TRUE(t.setTorchModeOnWithLevel(0.5));
    t.setApplicationInBackground(true);
    EXPECT_FALSE(t.isTorchOn());
    EXPECT_FALSE(t.isTorchAvailable());
    EXPECT_FALSE(t.setTorchModeOn());
    EXPECT_FALSE(t.isTorchOn());
    t.setApplicationInBackground(false);
    EXPECT_TRUE(t.setTorchModeOn());
    EXPECT_EQ(torchLines(), (std::vector<std::string>{"torch on 0.50", "torch off", "torch on 1.00"}));
}

// ---- logind over a real bus ----

// Stands in for logind's session object on its own connection to the session bus.
class FakeLogindService : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return QString(); }
    // Only SetBrightness is handled, and its arguments are recorded when there are exactly three.
    // Every call is counted and answered, with an AccessDenied error while refuse is set and an
    // empty reply otherwise. Returning true claims the message.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != "SetBrightness") return false;
        const QList<QVariant> args = message.arguments();
        if (args.size() == 3) {
            subsystem = args[0].toString();
            name = args[1].toString();
            value = args[2].toUInt();
            signature = message.signature();
        }
        ++calls;
        connection.send(refuse ? message.createErrorReply("org.freedesktop.DBus.Error.AccessDenied", "not the active session")
                               : message.createReply());
        return true;
    }
    QString subsystem, name, signature;
    // The starting value 99 cannot be mistaken for any value the test expects.
    uint value = 99;
    int calls = 0;
    bool refuse = false;
};

TEST_F(TorchTest, TheLogindCallReachesTheSessionObjectWithItsArguments) {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no D-Bus session bus";
    QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-logind");
    ASSERT_TRUE(service.isConnected());
    // The name may already be owned or refused on this bus, and then the test is skipped rather
    // than failed.
    if (!service.registerService("org.freedesktop.login1")) {
        QDBusConnection::disconnectFromBus("fake-logind");
        GTEST_SKIP() << "the session bus refused the stand-in's name";
    }
    FakeLogindService fake;
    ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/login1/session/auto", &fake));

    const std::string dir = makeLed(tree.path(), "white:torch", 255, 0444);
    LedClassTorch led(dir, makeDBusLogindBrightness("session"));
    // 0.01 of 255 is 2.55, sent as 3 with the signature "ssu": subsystem "leds", the LED name and
    // a 32-bit unsigned value.
    ASSERT_TRUE(led.setLevel(0.01));
    // The reply travels through the bus daemon: let Qt deliver it.
    QElapsedTimer clock;
    clock.start();
    while (fake.calls < 1 && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(fake.calls, 1);
    EXPECT_EQ(fake.subsystem, "leds");
    EXPECT_EQ(fake.name, "white:torch");
    EXPECT_EQ(fake.value, 3u);
    EXPECT_EQ(fake.signature, "ssu");
    while (clock.elapsed() < 5000 && led.level() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(led.isAvailable());

    // A refusal arrives later and ends the torch's availability.
    fake.refuse = true;
    ASSERT_TRUE(led.setLevel(1));
    while (clock.elapsed() < 10000 && led.isAvailable()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(fake.calls, 2);
    EXPECT_FALSE(led.isAvailable());

    // Unregisters the object and the name and closes the named connection, so nothing stays
    // registered on the bus after the test.
    service.unregisterObject("/org/freedesktop/login1/session/auto");
    service.unregisterService("org.freedesktop.login1");
    QDBusConnection::disconnectFromBus("fake-logind");
}

}  // namespace
