// The simulator panel, a window of widgets (a program of its own, with a QApplication): it
// shows what really feeds each instrument, never a stand-in as the real thing, and position
// fields that hold the fix the instruments get, or nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "support/TestNames.h"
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

// ---- Placement ----

void PrintTo(const QRect& r, std::ostream* os) { *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height(); }

struct Beside {
    const char* name;
    QRect window, available;
    QSize panel;
    QRect want;
};

void PrintTo(const Beside& c, std::ostream* os) { *os << c.name; }

class PanelFrameBeside : public ::testing::TestWithParam<Beside> {};

TEST_P(PanelFrameBeside, StaysWithinTheRoom) {
    const Beside& c = GetParam();
    const QRect got = panelFrameBeside(c.window, c.panel, c.available);
    EXPECT_EQ(got, c.want);
    EXPECT_TRUE(c.available.contains(got)) << ::testing::PrintToString(got);
}

// A 1600 x 1200 screen, a phone's window of 375 x 695 with its title bar, a panel of 540 x 1100.
INSTANTIATE_TEST_SUITE_P(
    Placement, PanelFrameBeside,
    ::testing::Values(
        // Centred by the window manager: to its right, moved up until its bottom is on the screen.
        Beside{"centred", QRect(612, 252, 375, 695), QRect(0, 0, 1600, 1200), QSize(540, 1100), QRect(1003, 100, 540, 1100)},
        Beside{"at_the_left", QRect(0, 0, 375, 695), QRect(0, 0, 1600, 1200), QSize(540, 1100), QRect(391, 0, 540, 1100)},
        // No room to the right: to the left.
        Beside{"at_the_right_edge", QRect(1225, 300, 375, 695), QRect(0, 0, 1600, 1200), QSize(540, 1100),
               QRect(669, 100, 540, 1100)},
        // Room on neither side: over the window at the side with more room, no taller than the screen.
        Beside{"no_room_beside", QRect(212, 0, 375, 695), QRect(0, 0, 800, 600), QSize(540, 1100), QRect(260, 0, 540, 600)},
        Beside{"no_room_more_at_the_left", QRect(220, 0, 375, 695), QRect(0, 0, 800, 600), QSize(540, 1100),
               QRect(0, 0, 540, 600)},
        // A bar along the top; a window partly above it.
        Beside{"below_a_bar", QRect(100, -40, 375, 695), QRect(0, 30, 1600, 1170), QSize(540, 600), QRect(491, 30, 540, 600)},
        // The second of two screens.
        Beside{"second_screen", QRect(1700, 200, 375, 695), QRect(1600, 0, 1280, 1024), QSize(540, 1100),
               QRect(2091, 0, 540, 1024)},
        // A panel wider than the screen starts at its left.
        Beside{"wider_than_the_screen", QRect(0, 0, 375, 695), QRect(0, 0, 400, 300), QSize(540, 1100), QRect(0, 0, 400, 300)}),
    testsupport::nameFrom(&Beside::name));

// The panel beside a window on the screen the tests run on (offscreen 800 x 600 or as configured,
// or a virtual X display): where the window first lands and where the window manager then moves
// it, the panel's frame lies within the screen's room, beside the window where there is room, and
// its density box and two buttons can be scrolled to.
struct Landing {
    const char* name;
    double first, then;  // the window's place across the room: 0 at the left, 1 at the right edge
};

void PrintTo(const Landing& c, std::ostream* os) { *os << c.name; }

class PanelPlacement : public Panel, public ::testing::WithParamInterface<Landing> {
protected:
    // What the window system says back (an X server's answers come on its own connection).
    // Waits for the answer itself; the bound (30 s) only keeps a lost one from hanging the run,
    // so a loaded machine never fails it.
    static void settle(const std::function<bool()>& done) {
        for (int round = 0; round < 6000 && !done(); ++round) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    QPoint spot(double across) const {
        const QRect room = window.screen()->availableGeometry();
        const QSize outer = window.frameGeometry().size();
        return QPoint(room.left() + int(across * (room.width() - outer.width())),
                      room.top() + std::max(0, (room.height() - outer.height()) / 2));
    }
    void moveWindowTo(double across) {
        const QPoint to = spot(across);
        window.setFramePosition(to);
        settle([&] { return window.framePosition() == to; });
    }
    void expectOnTheScreen(const char* when) {
        SCOPED_TRACE(when);
        const QRect room = window.screen()->availableGeometry();
        const QRect frame = panel->frameGeometry();
        EXPECT_TRUE(room.contains(frame)) << ::testing::PrintToString(frame) << " in " << ::testing::PrintToString(room);
        const QRect beside = window.frameGeometry();
        EXPECT_EQ(frame, panelFrameBeside(beside, frame.size(), room));
        const bool roomBeside = beside.left() - room.left() >= frame.width() + 16 ||
                                room.right() - beside.right() >= frame.width() + 16;
        if (roomBeside) EXPECT_FALSE(frame.intersects(beside)) << ::testing::PrintToString(frame);
        auto* scroll = panel->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        for (const char* name : {"screen", "background", "foreground"}) {
            QWidget* w = child<QWidget>(name);
            ASSERT_NE(w, nullptr);
            scroll->ensureWidgetVisible(w, 0, 0);
            QCoreApplication::processEvents();
            const QRect shown(w->mapToGlobal(QPoint(0, 0)), w->size());
            const QRect view(scroll->viewport()->mapToGlobal(QPoint(0, 0)), scroll->viewport()->size());
            EXPECT_TRUE(view.contains(shown)) << name << " at " << ::testing::PrintToString(shown);
            EXPECT_TRUE(room.contains(shown)) << name << " at " << ::testing::PrintToString(shown);
        }
    }
    // Where the panel belongs now.
    bool placed() const {
        const QRect frame = panel->frameGeometry();
        return frame == panelFrameBeside(window.frameGeometry(), frame.size(), window.screen()->availableGeometry());
    }
    QWindow window;
};

TEST_P(PanelPlacement, ItsFrameStaysOnTheScreenWhereverTheWindowGoes) {
    ASSERT_NE(window.screen(), nullptr);
    window.resize(375, 667);
    window.setFramePosition(spot(GetParam().first));
    window.show();
    settle([&] { return window.isExposed(); });
    panel = std::make_unique<SimulatorPanel>();
    panel->keepBeside(&window);
    panel->show();
    settle([&] { return placed(); });
    expectOnTheScreen("where the window landed");

    moveWindowTo(GetParam().then);
    settle([&] { return placed(); });
    expectOnTheScreen("after the window manager moved the window");
}

INSTANTIATE_TEST_SUITE_P(Placement, PanelPlacement,
                         ::testing::Values(Landing{"centre_then_left", 0.5, 0}, Landing{"left_then_right_edge", 0, 1},
                                           Landing{"right_edge_then_centre", 1, 0.5}),
                         testsupport::nameFrom(&Landing::name));

}  // namespace

int main(int argc, char** argv) {
    testsupport::prepareTestEnvironment();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
