// The simulator panel, a window of widgets (a program of its own, with a QApplication): it
// shows what really feeds each instrument, never a stand-in as the real thing, and position
// fields that hold the fix the instruments get, or nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>

#include <memory>
#include <vector>

#include "support/TestSupport.h"
#include "platform/devices/LocationSource.h"
#include "platform/devices/Microphone.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/host/SimulatorControls.h"
#include "platform/host/SimulatorPanel.h"

namespace {

class FakeInput : public MicrophoneBackend {
public:
    bool isAvailable() const override { return true; }
    std::string name() const override { return "input:Test Microphone"; }
    bool start(MicrophoneBlockHandler, std::function<void()>) override { return true; }
    void stop() override {}
    bool isRunning() const override { return false; }
    bool isMachineInput() const override { return true; }
};

class Panel : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Simulator::shared().reset();
        SimulatorControls::shared().reset();
        Microphone::reset();
        // The window's choice: the machine's input where there is one.
        Microphone::setBackendChoice(MicrophoneBackendChoice::Automatic);
        Microphone::setMachineInputProbe([this] { return input; });
    }
    void TearDown() override {
        panel.reset();
        Microphone::reset();
        Microphone::setBackendChoice(MicrophoneBackendChoice::Simulated);
        Simulator::shared().reset();
    }
    template <class T>
    T* child(const char* name) {
        T* w = panel->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    std::shared_ptr<MicrophoneBackend> input;  // the machine's input, if any
    std::unique_ptr<SimulatorPanel> panel;
};

// No audio input: the meter hears the level slider, and the panel says so with the reason.
TEST_F(Panel, WithoutAnAudioInputTheMicrophoneShowsTheSliderAndWhy) {
    panel = std::make_unique<SimulatorPanel>();
    auto* mic = child<QComboBox>("micInput");
    auto* note = child<QLabel>("micNote");
    auto* fed = child<QLabel>("feed:Microphone");
    ASSERT_TRUE(mic && note && fed);
    EXPECT_EQ(mic->currentText().toStdString(), "Level slider");
    EXPECT_EQ(note->text().toStdString(), "no audio input found");
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(fed->text().toStdString(), "the simulator's level slider (no audio input found)");

    // Choosing the audio input that is not there changes nothing that feeds the meter.
    SimulatorControls::shared().setMicInput(MicInput::Microphone);
    EXPECT_EQ(mic->currentText().toStdString(), "Level slider");

    // Once there is one, choosing it shows it, without a note.
    input = std::make_shared<FakeInput>();
    Simulator::shared().changed("mic");
    EXPECT_EQ(mic->currentText().toStdString(), "Audio input");
    EXPECT_TRUE(note->isHidden());
    EXPECT_EQ(fed->text().toStdString(), "the machine's audio input Test Microphone");
}

// Every device has its line, saying what the instruments get.
TEST_F(Panel, EveryDeviceSaysWhatFeedsIt) {
    panel = std::make_unique<SimulatorPanel>();
    for (const char* device : {"Accelerometer", "Magnetometer", "Pressure sensor", "Location", "Microphone", "Torch", "Camera"}) {
        auto* label = child<QLabel>((std::string("feed:") + device).c_str());
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(label->text().isEmpty()) << device;
    }
    EXPECT_EQ(child<QLabel>("feed:Location")->text().toStdString(), "the simulator's position, no fix yet");
    SimulatorControls::shared().setSensorPresent("location", false);
    EXPECT_EQ(child<QLabel>("feed:Location")->text().toStdString(), "nothing (location services switched off in the simulator)");
}

// The position fields show no fix until one is set; what is typed is the fix delivered.
TEST_F(Panel, ThePositionFieldsShowNoFixUntilOneIsSet) {
    panel = std::make_unique<SimulatorPanel>();
    auto* lat = child<QLineEdit>("latitude");
    auto* lon = child<QLineEdit>("longitude");
    auto* alt = child<QLineEdit>("altitude");
    ASSERT_TRUE(lat && lon && alt);
    EXPECT_EQ(lat->text().toStdString(), "");
    EXPECT_EQ(lon->text().toStdString(), "");
    EXPECT_EQ(alt->text().toStdString(), "");
    EXPECT_EQ(lat->placeholderText().toStdString(), "no fix");
    EXPECT_FALSE(Simulator::shared().hasLocation);

    lat->setText("48.8584");
    emit lat->editingFinished();
    EXPECT_FALSE(Simulator::shared().hasLocation);  // a latitude alone is no fix
    lon->setText("2.2945");
    emit lon->editingFinished();
    EXPECT_TRUE(Simulator::shared().hasLocation);
    EXPECT_DOUBLE_EQ(Simulator::shared().latitude, 48.8584);
    EXPECT_DOUBLE_EQ(Simulator::shared().longitude, 2.2945);
    EXPECT_EQ(Simulator::shared().verticalAccuracy, -1);

    // A fix set elsewhere (a script) shows in the fields.
    Simulator& sim = Simulator::shared();
    sim.latitude = -33.5;
    sim.longitude = 151.25;
    sim.altitude = 12;
    sim.verticalAccuracy = 3;
    sim.changed("location");
    EXPECT_EQ(lat->text().toStdString(), "-33.50000");
    EXPECT_EQ(lon->text().toStdString(), "151.25000");
    EXPECT_EQ(alt->text().toStdString(), "12.0");
}

// Alt+H reaches the magnetic heading, whatever boxes come before it (scripts/measure-cpu turns
// the compass from there): the one label with that key, and the field it leads to sets the
// heading the compass gets, 5 degrees a step.
TEST_F(Panel, AltHReachesTheMagneticHeading) {
    panel = std::make_unique<SimulatorPanel>();
    auto* heading = child<QDoubleSpinBox>("magneticHeading");
    ASSERT_NE(heading, nullptr);
    const QKeySequence altH(Qt::ALT | Qt::Key_H);
    std::vector<QWidget*> leadTo;
    for (QLabel* label : panel->findChildren<QLabel*>())
        if (QKeySequence::mnemonic(label->text()) == altH) leadTo.push_back(label->buddy());
    for (QAbstractButton* button : panel->findChildren<QAbstractButton*>())
        if (QKeySequence::mnemonic(button->text()) == altH) leadTo.push_back(button);
    ASSERT_EQ(leadTo.size(), 1u);
    EXPECT_EQ(leadTo[0], heading);
    EXPECT_EQ(heading->accessibleName().toStdString(), "Magnetic heading");

    const double before = Simulator::shared().magneticHeading;
    heading->stepBy(1);
    EXPECT_DOUBLE_EQ(Simulator::shared().magneticHeading, before + 5);
    heading->stepBy(-2);
    EXPECT_DOUBLE_EQ(Simulator::shared().magneticHeading, before - 5 < 0 ? 0 : before - 5);
}

}  // namespace

int main(int argc, char** argv) {
    testsupport::prepareTestEnvironment();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
