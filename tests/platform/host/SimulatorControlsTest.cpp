#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/host/SimulatorControls.h"
#include "support/TestSupport.h"

namespace {

// A short 16-bit mono WAV at 44.1 kHz: `frames` frames of silence.
void writeSilentWav(const std::string& path, uint32_t frames) {
    std::string h = "RIFF";
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) h.push_back(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](uint16_t v) {
        h.push_back(char(v & 0xFF));
        h.push_back(char(v >> 8));
    };
    u32(36 + frames * 2);
    h += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    u32(88200);
    u16(2);
    u16(16);
    h += "data";
    u32(frames * 2);
    testsupport::writeFile(path, h + std::string(size_t(frames) * 2, '\0'));
}

class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        Simulator::shared().reset();
        SimulatorControls::shared().reset();
    }
    void TearDown() override { Simulator::shared().reset(); }
};

void expectGravity(double x, double y, double z) {
    const Vector3& g = Simulator::shared().gravity;
    EXPECT_NEAR(g.x, x, 1e-9);
    EXPECT_NEAR(g.y, y, 1e-9);
    EXPECT_NEAR(g.z, z, 1e-9);
}

TEST_F(Controls, PosesSetGravityAndOrientation) {
    SimulatorControls& c = SimulatorControls::shared();
    ASSERT_TRUE(c.perform("upright"));
    expectGravity(0, -1, 0);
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
    double s = std::sin(5 * M_PI / 180), k = std::cos(5 * M_PI / 180);
    expectGravity(s, 0, -k);
    c.perform("tilt-left");
    c.perform("tilt-left");
    expectGravity(-s, 0, -k);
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
    EXPECT_GT(Simulator::shared().gravity.x, 0.9);
    // Right edge down: the top points right and the home button is on the left.
    EXPECT_EQ(Simulator::shared().deviceOrientation, 4);
    c.setTilt(-80, 0);
    EXPECT_EQ(Simulator::shared().deviceOrientation, 3);
}

TEST_F(Controls, OrientationKeysAndUnknownActions) {
    SimulatorControls& c = SimulatorControls::shared();
    EXPECT_TRUE(c.perform("orientation-4"));
    EXPECT_EQ(Simulator::shared().deviceOrientation, 4);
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
    EXPECT_FALSE(c.setMicFile("/no/such/file.wav"));
    testsupport::TempDir dir;
    const std::string wav = dir.file("quiet.wav");
    writeSilentWav(wav, 441);
    c.setMicInput(MicInput::File);  // no file yet: nothing changes
    EXPECT_EQ(c.micInput(), MicInput::Microphone);
    EXPECT_EQ(changes, 0);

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
    c.setMicInput(MicInput::Microphone);
    EXPECT_TRUE(sim.micAvailable);
    EXPECT_FALSE(sim.micSimulated);
    EXPECT_TRUE(sim.micWavFile.empty());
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
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    testsupport::writeFile(text, "just words");
    ASSERT_TRUE(Image::solid(Size(4, 4), Color::rgb255(1, 2, 3))->writePNG(png));
    c.setMicLevel(60);
    std::string why;
    EXPECT_FALSE(c.setMicFile(fifo, &why));
    EXPECT_EQ(why, "cannot hear " + fifo + ": not a regular file");
    EXPECT_FALSE(c.setMicFile(text, &why));
    EXPECT_EQ(why.rfind("cannot hear " + text + ": ", 0), 0u) << why;
    EXPECT_FALSE(c.setMicFile("/proc/self/status", &why));
    EXPECT_EQ(c.micInput(), MicInput::Level);
    EXPECT_TRUE(sim.micWavFile.empty());

    EXPECT_TRUE(c.setCamera("none"));
    EXPECT_FALSE(c.setCamera(fifo, &why));
    EXPECT_EQ(why, "cannot show " + fifo + ": not a regular file");
    EXPECT_FALSE(c.setCamera(text, &why));
    EXPECT_EQ(why.rfind("cannot show " + text + ": not a picture", 0), 0u) << why;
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
    EXPECT_FALSE(c.setSensorPresent("barometer", false));
    EXPECT_EQ(changes, (std::vector<std::string>{"sensor", "sensor", "sensor"}));
}

TEST_F(Controls, TheTorchIsPresentBusyOrAbsentAndGoesDarkWhenTakenAway) {
    SimulatorControls& c = SimulatorControls::shared();
    Simulator& sim = Simulator::shared();
    std::vector<std::string> changes;
    auto listener = sim.addListener([&](const std::string& what) { changes.push_back(what); });
    sim.torchLevel = 0.5;
    EXPECT_TRUE(c.setTorchPresence("busy"));
    EXPECT_EQ(sim.torchPresence, Simulator::TorchPresence::Busy);
    EXPECT_EQ(sim.torchLevel, 0.0);
    EXPECT_TRUE(c.setTorchPresence("absent"));
    EXPECT_EQ(sim.torchPresence, Simulator::TorchPresence::Absent);
    EXPECT_TRUE(c.setTorchPresence("present"));
    EXPECT_EQ(sim.torchPresence, Simulator::TorchPresence::Present);
    EXPECT_FALSE(c.setTorchPresence("lit"));
    EXPECT_EQ(changes, (std::vector<std::string>{"torch", "torch", "torch"}));
}

}  // namespace
