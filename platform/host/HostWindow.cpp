// The windowed program: the device's screen (ScreenWindow) and the simulator panel.
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "platform/devices/Camera.h"
#include "platform/devices/Device.h"
#include "platform/devices/Mixer.h"
#include "platform/devices/PhotoLibrary.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/QtBridge.h"
#include "platform/host/ExitSignals.h"
#include "platform/host/Host.h"
#include "platform/host/ScreenDensityProbe.h"
#include "platform/host/ScreenWindow.h"
#include "platform/host/SimulatorControls.h"
#include "platform/services/Services.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace {

// The simulated torch's lamp: dark, or lit as bright as its level.
class TorchLamp : public QWidget {
public:
    TorchLamp() { setFixedSize(28, 28); }
    void setLevel(double level, bool present) {
        if (level == mLevel && present == mPresent) return;
        mLevel = level;
        mPresent = present;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QRectF r(3, 3, width() - 6, height() - 6);
        p.setPen(QPen(QColor(60, 60, 64), 1.5));
        if (mLevel > 0) {
            QRadialGradient g(r.center(), r.width() / 2);
            const int a = static_cast<int>(std::lround(90 + 165 * std::clamp(mLevel, 0.0, 1.0)));
            g.setColorAt(0, QColor(255, 255, 240, 255));
            g.setColorAt(1, QColor(255, 230, 140, a));
            p.setBrush(g);
        } else {
            p.setBrush(mPresent ? QColor(70, 72, 78) : QColor(200, 200, 200));
        }
        p.drawEllipse(r);
    }

private:
    double mLevel = 0;
    bool mPresent = true;
};

QDoubleSpinBox* spin(double lo, double hi, double value, double step, int decimals) {
    auto* s = new QDoubleSpinBox;
    s->setRange(lo, hi);
    s->setDecimals(decimals);
    s->setSingleStep(step);
    s->setValue(value);
    s->setKeyboardTracking(false);
    return s;
}

// A small window of the simulated device's values.
class SimulatorPanel : public QWidget {
public:
    SimulatorPanel() {
        setWindowTitle("Tallyrig simulator");
        Simulator& sim = Simulator::shared();
        auto* top = new QVBoxLayout(this);

        auto* motion = new QGroupBox("Position (arrow keys tilt)");
        auto* mf = new QFormLayout(motion);
        mPose = new QComboBox;
        mPose->addItems({"Flat", "Upright", "Upside down"});
        QObject::connect(mPose, &QComboBox::activated, this, [](int i) {
            SimulatorControls::shared().setPose(static_cast<DevicePose>(i));
        });
        mf->addRow("Pose", mPose);
        mRoll = spin(-90, 90, 0, 5, 0);
        mPitch = spin(-90, 90, 0, 5, 0);
        auto tiltChanged = [this](double) {
            if (mUpdating) return;
            SimulatorControls::shared().setTilt(mRoll->value(), mPitch->value());
        };
        QObject::connect(mRoll, &QDoubleSpinBox::valueChanged, this, tiltChanged);
        QObject::connect(mPitch, &QDoubleSpinBox::valueChanged, this, tiltChanged);
        mf->addRow("Roll (°)", mRoll);
        mf->addRow("Pitch (°)", mPitch);
        mGravity = new QLabel;
        mf->addRow("Gravity (g)", mGravity);
        auto* orient = new QComboBox;
        orient->addItems({"1 portrait", "2 upside down", "3 landscape left", "4 landscape right", "5 face up",
                          "6 face down"});
        orient->setCurrentIndex(std::max(0, sim.deviceOrientation - 1));
        QObject::connect(orient, &QComboBox::activated, this,
                         [](int i) { Simulator::shared().setDeviceOrientation(i + 1); });
        mOrientation = orient;
        mf->addRow("Orientation", orient);
        top->addWidget(motion);

        auto* field = new QGroupBox("Field, heading, air, place");
        auto* ff = new QFormLayout(field);
        auto* mx = spin(-2000, 2000, sim.magneticField.x, 5, 1);
        auto* my = spin(-2000, 2000, sim.magneticField.y, 5, 1);
        auto* mz = spin(-2000, 2000, sim.magneticField.z, 5, 1);
        auto magnet = [mx, my, mz](double) {
            Simulator::shared().magneticField = {mx->value(), my->value(), mz->value()};
            Simulator::shared().changed("magnet");
        };
        for (auto* s : {mx, my, mz}) QObject::connect(s, &QDoubleSpinBox::valueChanged, this, magnet);
        auto* mrow = new QHBoxLayout;
        mrow->addWidget(mx);
        mrow->addWidget(my);
        mrow->addWidget(mz);
        ff->addRow("Field (µT)", mrow);
        auto* hm = spin(0, 359.9, sim.magneticHeading, 5, 1);
        auto* ht = spin(0, 359.9, sim.trueHeading, 5, 1);
        auto heading = [hm, ht](double) {
            Simulator::shared().magneticHeading = hm->value();
            Simulator::shared().trueHeading = ht->value();
            Simulator::shared().changed("heading");
        };
        QObject::connect(hm, &QDoubleSpinBox::valueChanged, this, heading);
        QObject::connect(ht, &QDoubleSpinBox::valueChanged, this, heading);
        auto* hrow = new QHBoxLayout;
        hrow->addWidget(hm);
        hrow->addWidget(ht);
        ff->addRow("Heading mag/true (°)", hrow);
        auto* pr = spin(30, 120, sim.pressureKPa, 0.1, 3);
        QObject::connect(pr, &QDoubleSpinBox::valueChanged, this, [](double v) {
            Simulator::shared().pressureKPa = v;
            Simulator::shared().changed("pressure");
        });
        ff->addRow("Pressure (kPa)", pr);
        auto* lat = spin(-90, 90, sim.latitude, 0.001, 5);
        auto* lon = spin(-180, 180, sim.longitude, 0.001, 5);
        auto* alt = spin(-500, 9000, sim.altitude, 1, 1);
        auto location = [lat, lon, alt](double) {
            Simulator& s = Simulator::shared();
            s.latitude = lat->value();
            s.longitude = lon->value();
            s.altitude = alt->value();
            if (s.horizontalAccuracy < 0) s.horizontalAccuracy = 5;
            if (s.verticalAccuracy < 0) s.verticalAccuracy = 10;
            s.hasLocation = true;
            s.changed("location");
        };
        for (auto* s : {lat, lon, alt}) QObject::connect(s, &QDoubleSpinBox::valueChanged, this, location);
        auto* lrow = new QHBoxLayout;
        lrow->addWidget(lat);
        lrow->addWidget(lon);
        lrow->addWidget(alt);
        ff->addRow("Lat/lon/alt", lrow);
        // What the user answered the location prompt, an error to raise, the place name.
        auto* auth = new QComboBox;
        auth->addItems({"not asked", "restricted", "denied", "always", "when in use"});
        auth->setCurrentIndex(sim.locationAuthorizationStatus);
        QObject::connect(auth, &QComboBox::currentIndexChanged, this, [](int i) {
            Simulator::shared().locationAuthorizationStatus = i;
            Simulator::shared().changed("location-auth");
        });
        auto* locError = new QComboBox;
        locError->addItems({"raise error…", "1 denied", "2 network", "3 heading"});
        QObject::connect(locError, &QComboBox::activated, this, [locError](int i) {
            if (i <= 0) return;
            Simulator::shared().locationErrorCode = i;
            Simulator::shared().changed("location-error");
            locError->setCurrentIndex(0);
        });
        auto* arow = new QHBoxLayout;
        arow->addWidget(auth);
        arow->addWidget(locError);
        ff->addRow("Location", arow);
        auto* place = new QLineEdit(QString::fromStdString(sim.placeName));
        place->setPlaceholderText("no place found");
        QObject::connect(place, &QLineEdit::editingFinished, this, [place] {
            Simulator::shared().placeName = place->text().toStdString();
            Simulator::shared().changed("place");
        });
        ff->addRow("Place name", place);
        // Simulated sensors present or absent; instruments opened afterwards see the change.
        auto* sensors = new QHBoxLayout;
        for (const char* name : {"accel", "magnet", "pressure", "location"}) {
            auto* box = new QCheckBox(name);
            const std::string n = name;
            box->setChecked(n == "accel"      ? sim.accelerometerAvailable
                            : n == "pressure" ? sim.pressureAvailable
                            : n == "location" ? sim.locationServicesEnabled
                                              : sim.headingAvailable);
            QObject::connect(box, &QCheckBox::toggled, this,
                             [name](bool on) { SimulatorControls::shared().setSensorPresent(name, on); });
            sensors->addWidget(box);
        }
        ff->addRow("Sensors", sensors);
        top->addWidget(field);

        auto* sound = new QGroupBox("Sound");
        auto* sf = new QFormLayout(sound);
        auto* mic = new QSlider(Qt::Horizontal);
        mic->setRange(0, 120);
        mic->setValue(static_cast<int>(sim.micDecibels));
        auto* micLabel = new QLabel(QString::number(sim.micDecibels) + " dB");
        QObject::connect(mic, &QSlider::valueChanged, this, [micLabel](int v) {
            SimulatorControls::shared().setMicLevel(v);
            micLabel->setText(QString::number(v) + " dB");
        });
        auto* micRow = new QHBoxLayout;
        micRow->addWidget(mic);
        micRow->addWidget(micLabel);
        // What the microphone hears: the machine's input, the slider, a WAV file, or nothing.
        mMicInput = new QComboBox;
        mMicInput->addItems({"Audio input", "Level slider", "WAV file", "None"});
        QObject::connect(mMicInput, &QComboBox::activated, this, [this](int i) {
            if (static_cast<MicInput>(i) == MicInput::File && Simulator::shared().micWavFile.empty()) chooseWav();
            else SimulatorControls::shared().setMicInput(static_cast<MicInput>(i));
            refresh();
        });
        auto* wav = new QPushButton("WAV…");
        QObject::connect(wav, &QPushButton::clicked, this, [this] { chooseWav(); });
        auto* inputRow = new QHBoxLayout;
        inputRow->addWidget(mMicInput);
        inputRow->addWidget(wav);
        sf->addRow("Microphone", inputRow);
        sf->addRow("Level", micRow);
        auto* vol = new QSlider(Qt::Horizontal);
        vol->setRange(0, 100);
        vol->setValue(static_cast<int>(std::lround(sim.outputVolume * 100)));
        QObject::connect(vol, &QSlider::valueChanged, this,
                         [](int v) { Simulator::shared().setOutputVolume(v / 100.0); });
        sf->addRow("Volume", vol);
        top->addWidget(sound);

        // The torch: its lamp and level, and whether the device has one free.
        auto* torch = new QGroupBox("Torch");
        auto* tf = new QFormLayout(torch);
        auto* torchRow = new QHBoxLayout;
        mTorchLamp = new TorchLamp;
        mTorchLabel = new QLabel;
        mTorchPresence = new QComboBox;
        mTorchPresence->addItems({"present", "busy", "absent"});
        QObject::connect(mTorchPresence, &QComboBox::activated, this, [this](int) {
            SimulatorControls::shared().setTorchPresence(mTorchPresence->currentText().toStdString());
        });
        torchRow->addWidget(mTorchLamp);
        torchRow->addWidget(mTorchLabel, 1);
        torchRow->addWidget(mTorchPresence);
        tf->addRow("Lamp", torchRow);
        top->addWidget(torch);

        // The cameras the photo mode opens next: the machine's, or simulated ones showing a
        // test card or a picture, none, or refused access.
        auto* camera = new QGroupBox("Camera");
        auto* cf = new QFormLayout(camera);
        auto* cameraChoice = new QComboBox;
        cameraChoice->addItems({"Webcam", "Test card", "Picture…", "None", "Access refused"});
        QObject::connect(cameraChoice, &QComboBox::activated, this, [this](int i) {
            if (i == 0) {
                CaptureSession::setBackendChoice(CameraBackendChoice::Automatic);
                return;
            }
            CaptureSession::setBackendChoice(CameraBackendChoice::Simulated);
            std::string source = i == 1 ? "testcard" : i == 3 ? "none" : "denied";
            if (i == 2) {
                const QString file = QFileDialog::getOpenFileName(this, "Picture for the cameras", QString(),
                                                                  "Pictures (*.jpg *.jpeg *.png);;All files (*)");
                if (file.isEmpty()) return;
                source = file.toStdString();
            }
            std::string why;
            if (!SimulatorControls::shared().setCamera(source, &why))
                QMessageBox::warning(this, "Camera", QString::fromStdString(why));
        });
        cf->addRow("Cameras", cameraChoice);
        top->addWidget(camera);

        auto* screen = new QGroupBox("Screen");
        auto* scf = new QFormLayout(screen);
        mDensity = new QLabel;
        scf->addRow("Density", mDensity);
        // 0 follows the display; anything else stands for the display's dots per inch.
        mDpi = spin(0, 1000, Device::current().densityOverride(), 1, 1);
        mDpi->setSpecialValueText("from the display");
        QObject::connect(mDpi, &QDoubleSpinBox::valueChanged, this, [](double v) {
            Device::current().setDensityOverride(v >= 20 ? v : 0);
            logScreenDensity("simulator panel");
        });
        scf->addRow("Display dpi by hand", mDpi);
        top->addWidget(screen);
        mDensityObserver.observe(kDeviceScreenDensityDidChangeNotification, [this](const Notification&) { refreshDensity(); });
        refreshDensity();

        auto* life = new QHBoxLayout;
        auto* bg = new QPushButton("Background (F9)");
        auto* fg = new QPushButton("Foreground (F10)");
        QObject::connect(bg, &QPushButton::clicked, this, [] { SimulatorControls::shared().perform("background"); });
        QObject::connect(fg, &QPushButton::clicked, this, [] { SimulatorControls::shared().perform("foreground"); });
        life->addWidget(bg);
        life->addWidget(fg);
        top->addLayout(life);

        mListener = Simulator::shared().addListener([this](const std::string&) { refresh(); });
        refresh();
    }

    void refreshDensity() {
        const Device& d = Device::current();
        const ScreenDensitySource source = d.screenDensitySource();
        mDensity->setText(source == ScreenDensitySource::Table
                              ? QString("device table")
                              : QString::asprintf("%.2f points per inch (%s)", d.screenDensity(),
                                                  Device::screenDensitySourceName(source)));
    }

    void refresh() {
        mUpdating = true;
        SimulatorControls& c = SimulatorControls::shared();
        mPose->setCurrentIndex(static_cast<int>(c.pose()));
        mRoll->setValue(c.roll());
        mPitch->setValue(c.pitch());
        const Vector3& g = Simulator::shared().gravity;
        mGravity->setText(QString::asprintf("%.3f  %.3f  %.3f", g.x, g.y, g.z));
        int o = Simulator::shared().deviceOrientation;
        if (o >= 1 && o <= 6) mOrientation->setCurrentIndex(o - 1);
        if (mMicInput) mMicInput->setCurrentIndex(static_cast<int>(c.micInput()));
        const Simulator& sim = Simulator::shared();
        if (mTorchLamp) mTorchLamp->setLevel(sim.torchLevel, sim.torchPresence != Simulator::TorchPresence::Absent);
        if (mTorchLabel)
            mTorchLabel->setText(sim.torchLevel > 0 ? QString::asprintf("on %.2f", sim.torchLevel) : QString("off"));
        if (mTorchPresence) mTorchPresence->setCurrentIndex(static_cast<int>(sim.torchPresence));
        mUpdating = false;
    }

    void chooseWav() {
        const QString file = QFileDialog::getOpenFileName(this, "Sound file for the microphone", QString(),
                                                          "Sound files (*.wav *.flac *.ogg *.aiff *.mp3);;All files (*)");
        std::string why;
        if (!file.isEmpty() && !SimulatorControls::shared().setMicFile(file.toStdString(), &why))
            QMessageBox::warning(this, "Microphone", QString::fromStdString(why));
        refresh();
    }

private:
    QComboBox* mPose = nullptr;
    QComboBox* mOrientation = nullptr;
    QComboBox* mMicInput = nullptr;
    QComboBox* mTorchPresence = nullptr;
    TorchLamp* mTorchLamp = nullptr;
    QLabel* mTorchLabel = nullptr;
    QDoubleSpinBox* mRoll = nullptr;
    QDoubleSpinBox* mPitch = nullptr;
    QLabel* mGravity = nullptr;
    QLabel* mDensity = nullptr;
    QDoubleSpinBox* mDpi = nullptr;
    ObserverBag mDensityObserver;
    bool mUpdating = false;
    std::shared_ptr<void> mListener;
};

}  // namespace

namespace {

// While the QApplication is made, Qt's lines about its platform plugin are held back: when no
// plugin can start (a display that does not answer), Qt's fatal error becomes the program's own
// one line and exit status 2 instead of an abort; otherwise they are passed on afterwards.
struct HeldMessage {
    QtMsgType type;
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};
QtMessageHandler gQtHandler = nullptr;
std::vector<HeldMessage> gHeldMessages;

void startupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
        std::fprintf(stderr, "%s\n", kNoDisplayMessage);
        std::fflush(stderr);
        std::_Exit(2);
    }
    if (type != QtFatalMsg && context.category && std::strncmp(context.category, "qt.qpa", 6) == 0) {
        gHeldMessages.push_back({type, context.file, context.line, context.function, context.category, text});
        return;
    }
    gQtHandler(type, context, text);
}

void passOnHeldMessages() {
    qInstallMessageHandler(gQtHandler);
    for (const HeldMessage& m : gHeldMessages)
        gQtHandler(m.type, QMessageLogContext(m.file, m.line, m.function, m.category), m.text);
    gHeldMessages.clear();
}

}  // namespace

int runWindow(const HostConfig& config, DelegateFactory factory) {
    int argc = 1;
    char name[] = "tallyrig";
    char* argv[] = {name, nullptr};
    gQtHandler = qInstallMessageHandler(startupMessageHandler);
    QApplication qapp(argc, argv);
    passOnHeldMessages();
    qapp.setApplicationName("tallyrig");
    qapp.setQuitOnLastWindowClosed(false);

    std::string error;
    // What the first frame does not show waits until it is on screen.
    Application::shared().deferUntilFirstFrame();
    auto session = launch(config, std::move(factory), &error);
    if (!session) {
        std::cerr << "tallyrig: " << error << "\n";
        return 2;
    }
    RunLoop::main().attachToQt();
    SimulatorControls::shared().reset();
    // A signal ends the program as closing the window does: dark torch, settings saved. From
    // here on, so that one arriving while the window opens is handled once the loop runs.
    ExitSignals exitSignals([] {
        Application::shared().terminate();
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });

    ScreenWindow screen(config.zoom, config.deviceProfile().screenPoints);
    // The simulator panel is made after the first frame (a window of widgets, and the first
    // widget wakes the accessibility bridge, which connects to the session bus).
    std::unique_ptr<SimulatorPanel> panel;
    auto makePanel = [&panel, &screen] {
        if (panel) return;
        panel = std::make_unique<SimulatorPanel>();
        // To the right of the screen, where there is room.
        panel->adjustSize();
        QPoint at = screen.position() + QPoint(screen.width() + 16, 0);
        if (QScreen* s = screen.screen(); s && at.x() + panel->width() > s->availableGeometry().right())
            at = QPoint(std::max(0, screen.x() - panel->width() - 16), screen.y());
        panel->move(at);
    };
    screen.onTogglePanel = [&] {
        makePanel();
        panel->setVisible(!panel->isVisible());
    };
    screen.onFirstFrame = [&] {
        // The audio device: sounds played before it opens wait for it.
        Mixer::shared().start(true);
        makePanel();
        panel->show();
        screen.requestActivate();
    };
    Application::shared().setChangeHandler([&screen](const std::string& what) {
        Services::applicationChanged(what);
        if (what == "keyWindow") screen.hookWindow();
    });
    screen.hookWindow();
    screen.show();
    // The image picker: a file chooser on the photo library's folder, answered after the
    // current event (the picker's owner may still be on the stack).
    ImagePicker::setPresenter([](const std::string& folder) {
        RunLoop::main().performLater([folder] {
            Files::makeDirectories(folder);
            const QString file = QFileDialog::getOpenFileName(nullptr, "Choose a photo", QString::fromStdString(folder),
                                                              "Pictures (*.jpg *.jpeg *.png *.bmp *.webp);;All files (*)");
            std::string why;
            if (file.isEmpty() || !ImagePicker::answer(file.toStdString(), &why)) {
                if (!why.empty()) QMessageBox::warning(nullptr, "Choose a photo", QString::fromStdString(why));
                ImagePicker::answer("cancel", nullptr);
            }
        });
    });
    ScreenDensityProbe density(&screen);
    screen.requestActivate();
    // A window that is not shown at once (started minimised) gets them all the same.
    QTimer::singleShot(3000, &screen, [&screen] {
        Application::shared().firstFrameShown();
        if (!screen.onFirstFrame) return;
        auto fn = std::move(screen.onFirstFrame);
        screen.onFirstFrame = nullptr;
        fn();
    });

    int status = qapp.exec();
    Services::setWindowShown(false);
    RunLoop::main().detachFromQt();
    session.reset();
    return status;
}
