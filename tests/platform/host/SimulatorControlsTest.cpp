/*
 * Tests the simulator's control layer: named pose and tilt actions, microphone input choice,
 * sensor and torch presence, the feed each instrument reports, and the position fields. Each test
 * checks the shared Simulator's fields, and listeners count change events by name, so only
 * accepted changes may notify. The Controls fixture resets both shared singletons around each test
 * so no state leaks between tests. Feeds builds on it: it switches backends to automatic choice
 * with a temporary directory as the sysfs root, so machine devices exist only once a test writes
 * their files, and it restores the simulated backends and /sys afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/devices/Camera.h"
#include "platform/devices/DeviceFeed.h"
#include "platform/devices/Microphone.h"
#include "platform/devices/MotionManager.h"
#include "platform/devices/Simulator.h"
#include "platform/devices/Torch.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/host/SimulatorControls.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"

namespace {

// A short 16-bit mono WAV at 44.1 kHz: `frames` frames of silence.
void writeSilentWav(const std::string& path, uint32_t frames) {
    // Builds the standard RIFF/WAVE header as bytes in a string; all multi-byte fields are
    // little-endian, which both lambdas emit byte by byte.
    std::string h = "RIFF";
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) h.push_back(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](uint16_t v) {
        h.push_back(char(v & 0xFF));
        h.push_back(char(v >> 8));
    };
    // RIFF chunk size is everything after this field: 4 for "WAVE", 24 for the fmt chunk, 8 for
    // the data header, plus the samples. For 441 frames that is 36 + 882 = 918.
    u32(36 + frames * 2);
    h += "WAVEfmt ";
    // fmt chunk of 16 bytes: PCM format 1, one channel, 44100 Hz, byte rate 44100 × 2 = 88200,
    // block align 2, 16 bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    u32(88200);
    u16(2);
    u16(16);
    h += "data";
    // Data size is two bytes per mono 16-bit frame, so 441 frames give 882 zero bytes, a hundredth
    // of a second of silence.
    u32(frames * 2);
    testsupport::writeFile(path, h + std::string(size_t(frames) * 2, '\0'));
}

class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        // Both singletons start from their defaults in every test; teardown resets only the
        // Simulator.
        Simulator::shared().reset();
        SimulatorControls::shared().reset();
    }
    void TearDown() override { Simulator::shared().reset(); }
};

void expectGravity(double x, double y, double z) {
    const Vector3& g = Simulator::shared().gravity;
    // A tolerance of 1e-9 absorbs the rounding from the sin and cos used to build the vector.
    EXPECT_NEAR(g.x, x, 1e-9);
    EXPECT_NEAR(g.y, y, 1e-9);
    EXPECT_NEAR(g.z, z, 1e-9);
}

TEST_F(Controls, PosesSetGravityAndOrientation) {
    SimulatorControls& c = SimulatorControls::shared();
    ASSERT_TRUE(c.perform("upright"));
    expectGravity(0, -1, 0);
    // The orientation codes are the values these poses must produce; they are checked as they
    // stand.
    EXPECT_EQ(Simulator::shared().deviceOrientation, 1);
    ASSERT_TRUE(c.perform("upside-down"));
    expectGravity(0, 1, 0);
    EXPECT_EQ(Simulator::shared().deviceOrientation, 2);
    ASSERT_TRUE(c.perform("flat"));
    expectGravity(0, 0, -1);
    EXPECT_EQ(Simulator::shared().deviceOrientation, 5);
}

TEST_F(Controls, ArrowStepsTiltFiveDegreesAndStopAtNinety) {
    SimulatorControls& c = SimulatorControls::shared();
    c.perform("flat");
    c.perform("tilt-right");
    // One arrow step is 5 degrees: tilt-right from flat gives gravity (sin 5°, 0, −cos 5°). Two
    // tilt-left steps then pass through zero to −5°.
    double s = std::sin(5 * M_PI / 180), k = std::cos(5 * M_PI / 180);
    expectGravity(s, 0, -k);
    c.perform("tilt-left");
    c.perform("tilt-left");
    expectGravity(-s, 0, -k);
    // Forty 5° steps would reach 200°, so pitch must clamp at 90.
    for (int i = 0; i < 40; ++i) c.perform("tilt-up");
    EXPECT_EQ(c.pitch(), 90);
    // Length stays one g whatever the tilt.
    const Vector3& g = Simulator::shared().gravity;
    EXPECT_NEAR(std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z), 1, 1e-9);
}

TEST_F(Controls, TiltingAnUprightDeviceOnItsSidesTurnsToLandscape) {
    SimulatorControls& c = SimulatorControls::shared();
    c.perform("upright");
    c.setTilt(80, 0);  // turned like a steering wheel almost onto its right edge
    // At 80° the x component is sin 80° ≈ 0.985, above 0.9.
    EXPECT_GT(Simulator::shared().gravity.x, 0.9);
    // Right edge down: the top points right and the home button is on the left.
    EXPECT_EQ(Simulator::shared().deviceOrientation, 4);
    // The mirror tilt onto the left edge gives the other landscape code.
    c.setTilt(-80, 0);
    EXPECT_EQ(Simulator::shared().deviceOrientation, 3);
}

TEST_F(Controls, OrientationKeysAndUnknownActions) {
    SimulatorControls& c = SimulatorControls::shared();
    EXPECT_TRUE(c.perform("orientation-4"));
    EXPECT_EQ(Simulator::shared().deviceOrientation, 4);
    // An out-of-range orientation key and an unknown action both return false and leave the
    // orientation as it was.
    EXPECT_FALSE(c.perform("orientation-9"));
    EXPECT_FALSE(c.perform("spin"));
    EXPECT_EQ(Simulator::shared().deviceOrientation, 4);
}

TEST_F(Controls, TheMicrophoneHearsTheInputTheSliderAFileOrNothing) {
    SimulatorControls& c = SimulatorControls::shared();
    Simulator& sim = Simulator::shared();
    int changes = 0;
    auto listener = sim.addListener([&](const std::string& what) { changes += what == "mic"; });
    EXPECT_EQ(c.micInput(), MicInput::Microphone);
    // A missing path is refused and the input stays on the microphone.
    EXPECT_FALSE(c.setMicFile("/no/such/file.wav"));
    testsupport::TempDir dir;
    const std::string wav = dir.file("quiet.wav");
    writeSilentWav(wav, 441);
    // Choosing File before any file has been accepted is ignored and sends no "mic" event.
    c.setMicInput(MicInput::File);  // no file yet: nothing changes
    EXPECT_EQ(c.micInput(), MicInput::Microphone);
    EXPECT_EQ(changes, 0);

    // Setting a level switches the input to Level and stores the decibels.
    c.setMicLevel(82);
    EXPECT_EQ(c.micInput(), MicInput::Level);
    EXPECT_EQ(sim.micDecibels, 82);
    ASSERT_TRUE(c.setMicFile(wav));
    EXPECT_EQ(c.micInput(), MicInput::File);
    c.setMicInput(MicInput::None);
    EXPECT_FALSE(sim.micAvailable);
    EXPECT_EQ(c.micInput(), MicInput::None);
    // The file chosen before comes back with its choice.
    c.setMicInput(MicInput::File);
    EXPECT_EQ(sim.micWavFile, wav);
    // Returning to the microphone clears the file and the simulated flag and makes the mic
    // available.
    c.setMicInput(MicInput::Microphone);
    EXPECT_TRUE(sim.micAvailable);
    EXPECT_FALSE(sim.micSimulated);
    EXPECT_TRUE(sim.micWavFile.empty());
    // Five events: level, file, None, File again, Microphone. The ignored File choice and the
    // refused paths sent none.
    EXPECT_EQ(changes, 5);
}

// A file the microphone or the cameras cannot use is refused with the reason, at once (a FIFO
// is never waited on), and what they had stays.
TEST_F(Controls, AFileThatIsNoSoundOrNoPictureIsRefusedWithTheReason) {
    Log::setQuiet(true);
    SimulatorControls& c = SimulatorControls::shared();
    Simulator& sim = Simulator::shared();
    testsupport::TempDir dir;
    const std::string fifo = dir.file("pipe"), text = dir.file("notes.txt"), png = dir.file("card.png");
    // A named pipe would block a plain open for reading, so refusing it must come from checking
    // the file type first.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    testsupport::writeFile(text, "just words");
    // A 4 × 4 solid PNG serves as a valid picture for the camera.
    ASSERT_TRUE(Image::solid(Size(4, 4), Color::rgb255(1, 2, 3))->writePNG(png));
    c.setMicLevel(60);
    std::string why;
    EXPECT_FALSE(c.setMicFile(fifo, &why));
    EXPECT_EQ(why, "cannot hear " + fifo + ": not a regular file");
    EXPECT_FALSE(c.setMicFile(text, &why));
    // rfind(prefix, 0) == 0 checks only that the reason starts with the prefix; the parser's
    // detail after it may vary.
    EXPECT_EQ(why.rfind("cannot hear " + text + ": ", 0), 0u) << why;
    EXPECT_FALSE(c.setMicFile("/proc/self/status", &why));
    // After three refusals the earlier Level choice is still in place and no file was recorded.
    EXPECT_EQ(c.micInput(), MicInput::Level);
    EXPECT_TRUE(sim.micWavFile.empty());

    EXPECT_TRUE(c.setCamera("none"));
    EXPECT_FALSE(c.setCamera(fifo, &why));
    EXPECT_EQ(why, "cannot show " + fifo + ": not a regular file");
    EXPECT_FALSE(c.setCamera(text, &why));
    EXPECT_EQ(why.rfind("cannot show " + text + ": not a picture", 0), 0u) << why;
    // Refused camera files leave the camera on the "none" it had.
    EXPECT_EQ(sim.camera, "none");
    EXPECT_TRUE(c.setCamera(png));
    EXPECT_EQ(sim.camera, png);
}

TEST_F(Controls, SensorsComeAndGoByName) {
    SimulatorControls& c = SimulatorControls::shared();
    std::vector<std::string> changes;
    auto listener = Simulator::shared().addListener([&](const std::string& what) { changes.push_back(what); });
    EXPECT_TRUE(c.setSensorPresent("magnet", false));
    EXPECT_FALSE(Simulator::shared().headingAvailable);
    EXPECT_TRUE(Simulator::shared().accelerometerAvailable);
    EXPECT_TRUE(c.setSensorPresent("accel", false));
    EXPECT_FALSE(Simulator::shared().accelerometerAvailable);
    EXPECT_TRUE(c.setSensorPresent("magnet", true));
    EXPECT_TRUE(Simulator::shared().headingAvailable);
    // An unknown sensor name returns false and sends no event, so three accepted changes give
    // three "sensor" events.
    EXPECT_FALSE(c.setSensorPresent("barometer", false));
    EXPECT_EQ(changes, (std::vector<std::string>{"sensor", "sensor", "sensor"}));
}

TEST_F(Controls, TheTorchIsPresentBusyOrAbsentAndGoesDarkWhenTakenAway) {
    SimulatorControls& c = SimulatorControls::shared();
    Simulator& sim = Simulator::shared();
    std::vector<std::string> changes;
    auto listener = sim.addListener([&](const std::string& what) { changes.push_back(what); });
    sim.torchLevel = 0.5;
    // Making the torch busy also drops its level from 0.5 to zero.
    EXPECT_TRUE(c.setTorchPresence("busy"));
    EXPECT_EQ(sim.torchPresence, Simulator::TorchPresence::Busy);
    EXPECT_EQ(sim.torchLevel, 0.0);
    EXPECT_TRUE(c.setTorchPresence("absent"));
    EXPECT_EQ(sim.torchPresence, Simulator::TorchPresence::Absent);
    EXPECT_TRUE(c.setTorchPresence("present"));
    EXPECT_EQ(sim.torchPresence, Simulator::TorchPresence::Present);
    // An unknown presence word is refused without an event.
    EXPECT_FALSE(c.setTorchPresence("lit"));
    EXPECT_EQ(changes, (std::vector<std::string>{"torch", "torch", "torch"}));
}

}  // namespace

// ---- What feeds the instruments ----

namespace {

// The machine's audio input, as the media module would make it.
class FakeInput : public MicrophoneBackend {
public:
    // Always available and marked as a machine input, so automatic choice picks it; start succeeds
    // without delivering any audio.
    bool isAvailable() const override { return true; }
    // The "input:" prefix is not shown in the feed text, which reads "Test Microphone".
    std::string name() const override { return "input:Test Microphone"; }
    bool start(MicrophoneBlockHandler, std::function<void()>) override { return true; }
    void stop() override {}
    bool isRunning() const override { return false; }
    bool isMachineInput() const override { return true; }
};

// The window's choices: the machine's devices where there are some, else the simulator's.
class Feeds : public Controls {
protected:
    void SetUp() override {
        Controls::SetUp();
        Log::setQuiet(true);
        Log::clear();
        // Feeds, microphone and torch state are reset before choices change, so earlier probes are
        // not reused.
        DeviceFeeds::reset();
        Microphone::reset();
        Microphone::setBackendChoice(MicrophoneBackendChoice::Automatic);
        MotionManager::setBackendChoice(MotionBackendChoice::Automatic);
        // With sysfs pointed at an empty temporary directory, no machine accelerometer or torch
        // LED is found until a test creates one.
        MotionManager::setSysfsRoot(sysfs.path());
        Torch::shared().reset();
        Torch::setBackendChoice(TorchBackendChoice::Automatic);
        Torch::setSysfsRoot(sysfs.path());
    }
    void TearDown() override {
        Microphone::reset();
        Microphone::setBackendChoice(MicrophoneBackendChoice::Simulated);
        MotionManager::setBackendChoice(MotionBackendChoice::Simulated);
        // Restores the simulated backends and the real /sys so later tests see the defaults.
        MotionManager::setSysfsRoot("/sys");
        Torch::shared().reset();
        Torch::setBackendChoice(TorchBackendChoice::Simulated);
        Torch::setSysfsRoot("/sys");
        DeviceFeeds::reset();
        Controls::TearDown();
    }
    static std::string feedText(const std::string& device) {
        for (const SimulatorControls::Feed& f : SimulatorControls::shared().feeds())
            if (f.device == device) return f.feed.text();
        // An unmatched device yields this text, so the comparison fails instead of reading past
        // the list.
        return "(no such device)";
    }
    static size_t loggedLines(const std::string& fragment) {
        size_t n = 0;
        // Counts lines containing the fragment, which tests use to check that a message is logged
        // only once.
        for (const std::string& l : Log::lines()) n += l.find(fragment) != std::string::npos;
        return n;
    }
    testsupport::TempDir sysfs;
};

}  // namespace

// Without an audio input the level slider stands in: the panel shows the slider and why, not
// the input; the log says it once.
TEST_F(Feeds, TheMicrophoneShowsTheSliderThatFeedsItWhenThereIsNoAudioInput) {
    SimulatorControls& c = SimulatorControls::shared();
    // The probe returns an empty pointer, so no audio input exists and the slider feeds the meter.
    Microphone::setMachineInputProbe([] { return std::shared_ptr<MicrophoneBackend>(); });
    EXPECT_EQ(c.micInput(), MicInput::Microphone);  // what was chosen
    EXPECT_EQ(c.micSource(), MicInput::Level);      // what feeds the meter
    EXPECT_EQ(Microphone::feed().why, "no audio input found");
    EXPECT_EQ(feedText("Microphone"), "the simulator's level slider (no audio input found)");
    // Building the backend twice still logs the feed line once, as the count below requires.
    Microphone::makeBackend();
    Microphone::makeBackend();
    EXPECT_EQ(loggedLines("Microphone: fed by the simulator's level slider (no audio input found)"), 1u);

    // The slider chosen: no reason to give.
    c.setMicLevel(30);
    EXPECT_EQ(c.micSource(), MicInput::Level);
    EXPECT_EQ(feedText("Microphone"), "the simulator's level slider");
    // With the microphone removed the feed is "nothing", with the simulator as the reason.
    c.setMicInput(MicInput::None);
    EXPECT_EQ(c.micSource(), MicInput::None);
    EXPECT_EQ(feedText("Microphone"), "nothing (no microphone in the simulator)");

    // An input appears and is chosen: it is what feeds the meter.
    Microphone::setMachineInputProbe([] { return std::make_shared<FakeInput>(); });
    // The probe now yields FakeInput, so choosing the microphone makes the machine input the
    // source.
    c.setMicInput(MicInput::Microphone);
    EXPECT_EQ(c.micSource(), MicInput::Microphone);
    EXPECT_EQ(feedText("Microphone"), "the machine's audio input Test Microphone");
    Microphone::makeBackend();
    EXPECT_EQ(loggedLines("Microphone: fed by the machine's audio input Test Microphone"), 1u);
}

// Each sensor says whether the machine's own or the simulator's values reach the instruments.
TEST_F(Feeds, EverySensorSaysWhetherTheMachineOrTheSimulatorFeedsIt) {
    // With the empty sysfs root every sensor falls back to the simulator and gives the
    // missing-device reason.
    EXPECT_EQ(feedText("Accelerometer"), "the simulator's tilt (no accelerometer found)");
    EXPECT_EQ(feedText("Magnetometer"), "the simulator's field and heading (no magnetometer found)");
    EXPECT_EQ(feedText("Pressure sensor"), "the simulator's pressure (no pressure sensor found)");
    EXPECT_EQ(feedText("Torch"), "the simulator's lamp (no torch LED found)");
    EXPECT_EQ(feedText("Location"), "the simulator's position, no fix yet");
    EXPECT_EQ(feedText("Camera"), "the simulator's test card");
    SimulatorControls::shared().setSensorPresent("accel", false);
    // A sensor switched off reports "nothing" instead of the simulator's values.
    EXPECT_EQ(feedText("Accelerometer"), "nothing (switched off in the simulator)");
    SimulatorControls::shared().setSensorPresent("accel", true);

    // The machine's accelerometer and torch LED.
    const std::string accel = sysfs.path() + "/bus/iio/devices/iio:device3";
    std::filesystem::create_directories(accel);
    for (const char* axis : {"x", "y", "z"}) testsupport::writeFile(accel + "/in_accel_" + axis + "_raw", "0");
    const std::string led = sysfs.path() + "/class/leds/white:torch";
    std::filesystem::create_directories(led);
    // The LED needs both max_brightness and brightness files to be recognised as a torch.
    testsupport::writeFile(led + "/max_brightness", "255\n");
    testsupport::writeFile(led + "/brightness", "0\n");
    // The feed text changes once the files exist, without any reset of the feeds.
    EXPECT_EQ(feedText("Accelerometer"), "the machine's IIO accelerometer iio:device3");
    EXPECT_EQ(feedText("Torch"), "the machine's LED white:torch");
    MotionManager::makeBackend();
    EXPECT_EQ(loggedLines("Accelerometer: fed by the machine's IIO accelerometer iio:device3"), 1u);
}

// The position fields hold the simulator's fix, and nothing while there is none: what they
// show is what the compass and the altimeter get.
TEST_F(Controls, ThePositionFieldsAreEmptyUntilAFixIsSetAndThenHoldIt) {
    SimulatorControls& c = SimulatorControls::shared();
    Simulator& sim = Simulator::shared();
    int changes = 0;
    auto listener = sim.addListener([&](const std::string& what) { changes += what == "location"; });
    // Before any fix all three fields are empty.
    EXPECT_EQ(c.locationFields(), (std::array<std::string, 3>{"", "", ""}));
    // Each refusal leaves hasLocation false and sends no event: missing longitude, a non-number,
    // latitude 91 beyond ±90, and a non-numeric altitude.
    EXPECT_FALSE(c.setLocationFields("48.8584", "", ""));   // no longitude
    EXPECT_FALSE(c.setLocationFields("north", "2.2945", ""));
    EXPECT_FALSE(c.setLocationFields("91", "2.2945", ""));
    EXPECT_FALSE(c.setLocationFields("48.8584", "2.2945", "high"));
    EXPECT_FALSE(sim.hasLocation);
    EXPECT_EQ(changes, 0);

    ASSERT_TRUE(c.setLocationFields("48.8584", "2.2945", ""));
    EXPECT_TRUE(sim.hasLocation);
    EXPECT_DOUBLE_EQ(sim.latitude, 48.8584);
    EXPECT_DOUBLE_EQ(sim.longitude, 2.2945);
    // An empty altitude gives a fix with vertical accuracy −1.
    EXPECT_EQ(sim.verticalAccuracy, -1);  // no altitude given: the fix has none
    // Latitude and longitude come back with five decimals; an empty altitude stays empty.
    EXPECT_EQ(c.locationFields(), (std::array<std::string, 3>{"48.85840", "2.29450", ""}));
    ASSERT_TRUE(c.setLocationFields("-33.5", "-0.5", "35.5"));
    EXPECT_GT(sim.verticalAccuracy, 0);
    // A given altitude comes back as typed, and a positive vertical accuracy is set.
    EXPECT_EQ(c.locationFields(), (std::array<std::string, 3>{"-33.50000", "-0.50000", "35.5"}));
    // Blank latitude and longitude, even a single space, clear the fix instead of being refused.
    ASSERT_TRUE(c.setLocationFields("", " ", ""));
    EXPECT_FALSE(sim.hasLocation);
    EXPECT_EQ(c.locationFields(), (std::array<std::string, 3>{"", "", ""}));
    // Three events: two fixes set and one cleared; the refused inputs sent none.
    EXPECT_EQ(changes, 3);
}
