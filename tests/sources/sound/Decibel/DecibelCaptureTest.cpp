// The engine on a real audio input: a PulseAudio server of the test's own, whose only source
// is a 1 kHz sine of amplitude 0.5, captured through Qt Multimedia on the capture thread and
// polled on the system clock; then the source is unloaded and loaded again. Skipped (with the
// reason) where no such server can run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/Microphone.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "sound/Decibel/DecibelCore.h"
#include "support/TestSupport.h"

namespace {

// pulseaudio in the foreground, private to a temporary folder, stopped with the object.
class PulseServer {
public:
    ~PulseServer() {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            int status = 0;
            waitpid(mPid, &status, 0);
        }
    }

    // False, with the reason, when the server cannot be started here.
    bool start(std::string* why) {
        const std::string runtime = mDir.file("runtime");
        mkdir(runtime.c_str(), 0700);
        mSocket = mDir.file("native");
        const std::string protocol = "module-native-protocol-unix auth-anonymous=1 socket=" + mSocket;
        const std::string source = "module-sine-source source_name=sine rate=44100 frequency=1000";
        const std::string log = mDir.file("pulse.log");
        mPid = fork();
        if (mPid < 0) {
            *why = "fork failed";
            return false;
        }
        if (mPid == 0) {
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            setenv("HOME", mDir.path().c_str(), 1);
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
                   "--use-pid-file=no", "--log-target=stderr", "-L", protocol.c_str(), "-L", source.c_str(), nullptr);
            _exit(127);
        }
        // The server is ready once its socket exists; it may also give up at once.
        for (int i = 0; i < 500; ++i) {
            int status = 0;
            if (waitpid(mPid, &status, WNOHANG) == mPid) {
                mPid = -1;
                *why = WIFEXITED(status) && WEXITSTATUS(status) == 127
                           ? "pulseaudio is not installed"
                           : "pulseaudio exited: " + testsupport::readFile(log).substr(0, 400);
                return false;
            }
            struct stat st {};
            if (stat(mSocket.c_str(), &st) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        *why = "pulseaudio did not open its socket within 10 s";
        return false;
    }
    const std::string& socket() const { return mSocket; }

private:
    testsupport::TempDir mDir;
    std::string mSocket;
    pid_t mPid = -1;
};

class Levels : public DecibelDelegate {
public:
    void onMicrophoneInitSuccessful() override { granted = true; }
    void updateWithCurrentValue(float c, float, float, float m) override {
        current.push_back(c);
        max.push_back(m);
    }
    bool granted = false;
    std::vector<float> current, max;
};

TEST(DecibelCapture, ASineOfAmplitudeOneHalfReadsNearNinetySevenPointSevenDecibels) {
    PulseServer server;
    std::string why;
    if (!server.start(&why)) GTEST_SKIP() << "no private PulseAudio server: " << why;
    setenv("PULSE_SERVER", ("unix:" + server.socket()).c_str(), 1);

    Log::setQuiet(true);
    RunLoop::main().reset();
    RunLoop::main().setClock(std::make_shared<SystemClock>());
    Simulator::shared().reset();
    Microphone::setBackendChoice(MicrophoneBackendChoice::Real);
    gSettings = Value::dictionary();
    gSettings.set(kSettingDecibelSensitivity, Value(0.1f));
    gSettings.set(kSettingDecibelCalibration, Value(0.0f));
    gIsIpad = false;

    auto levels = std::make_shared<Levels>();
    auto core = DecibelCore::sharedInstance();
    core->initWithDelegate(levels);
    RunLoop::main().runPending();
    ASSERT_TRUE(levels->granted) << "the server's sine source is not the default input";
    core->startDecibel();
    EXPECT_TRUE(core->isCapturing());
    // Real time: the server delivers as fast as it plays.
    RunLoop::main().runUntil([&] { return levels->current.size() >= 8; }, 15.0);
    // The source goes away: the capture stops and the audio session is interrupted; when it
    // comes back the interruption ends and the engine captures again.
    std::vector<int> interruptions;
    ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        kAudioSessionInterruptionNotification,
        [&](const Notification& n) { interruptions.push_back(n.object[kAudioSessionInterruptionTypeKey].intValue()); });
    const std::string pactl = "pactl -s unix:" + server.socket() + " ";
    const bool unloaded = std::system((pactl + "unload-module module-sine-source >/dev/null 2>&1").c_str()) == 0;
    if (unloaded) {
        RunLoop::main().runUntil([&] { return !interruptions.empty(); }, 5.0);
        EXPECT_EQ(interruptions, (std::vector<int>{kAudioSessionInterruptionBegan}));
        EXPECT_FALSE(core->isRunning());
        EXPECT_FALSE(core->isCapturing());
        ASSERT_EQ(std::system((pactl + "load-module module-sine-source source_name=sine rate=44100 frequency=1000 >/dev/null 2>&1").c_str()), 0);
        RunLoop::main().runUntil([&] { return interruptions.size() >= 2; }, 5.0);
        EXPECT_EQ(interruptions, (std::vector<int>{kAudioSessionInterruptionBegan, kAudioSessionInterruptionEnded}));
        EXPECT_TRUE(core->isRunning());
        EXPECT_TRUE(core->isCapturing());
    }
    DecibelCore::destroyInstance();
    Microphone::setBackendChoice(MicrophoneBackendChoice::Simulated);
    RunLoop::main().reset();
    resetGlobals();

    ASSERT_GE(levels->current.size(), 8u);
    // The first polls may see the stream's first, partly silent blocks. (The peak is cleared
    // every 21 polls and the server delivers in bursts, so the maximum stands for it.)
    for (size_t i = 3; i < levels->current.size(); ++i) {
        EXPECT_GE(levels->current[i], 97.6f) << i;
        EXPECT_LE(levels->current[i], 97.8f) << i;
        EXPECT_GE(levels->max[i], 97.6f) << i;
        EXPECT_LE(levels->max[i], 97.85f) << i;
    }
}

}  // namespace
