/*
 * Builds the simulator's control panel: Qt widgets that write into the shared Simulator and
 * SimulatorControls, and that are redrawn from them whenever they change. A widget's handler
 * changes the simulator. The simulator's listener and the feed and density notifications then call
 * refreshControls, refreshLocationFields and refreshFeeds, which put the real state back into the
 * widgets. mUpdating is raised while refreshControls writes values in, so the tilt boxes and
 * position fields do not send those values back. Separately, keepBeside follows another window and
 * its screen. placeSoon folds many moves into one placeBeside per event loop turn, which sizes the
 * panel with fitInto and positions it with panelFrameBeside.
 */
#include "platform/host/SimulatorPanel.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "platform/devices/Camera.h"
#include "platform/devices/Device.h"
#include "platform/devices/DeviceFeed.h"
#include "platform/devices/Simulator.h"
#include "platform/host/QuitRequest.h"
#include "platform/host/ScreenDensityProbe.h"
#include "platform/host/SimulatorControls.h"

namespace {

// The simulated torch's lamp: dark, or lit as bright as its level.
class TorchLamp : public QWidget {
public:
    // The painted circle is inset 3 px on each side, so the lamp itself is 22 by 22 within the 28
    // by 28 widget.
    TorchLamp() { setFixedSize(28, 28); }
    void setLevel(double level, bool present) {
        // Repaints only on a real change, since refreshControls calls this on every simulator
        // change.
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
        // Lit whenever the level is above 0, whatever the presence. The rim's alpha runs from 90
        // to 255: level 0.5 gives lround(172.5) = 173, and levels above 1 are clamped to 255.
        if (mLevel > 0) {
            QRadialGradient g(r.center(), r.width() / 2);
            const int a = static_cast<int>(std::lround(90 + 165 * std::clamp(mLevel, 0.0, 1.0)));
            g.setColorAt(0, QColor(255, 255, 240, 255));
            g.setColorAt(1, QColor(255, 230, 140, a));
            p.setBrush(g);
        } else {
            // Dark grey for a torch that is there but off (present or busy), light grey for an
            // absent one.
            p.setBrush(mPresent ? QColor(70, 72, 78) : QColor(200, 200, 200));
        }
        p.drawEllipse(r);
    }

private:
    double mLevel = 0;
    bool mPresent = true;
};

// Keyboard tracking off: typing sends valueChanged only when the number is committed (Enter or
// focus leaving), not at each keystroke. setValue runs before any handler is connected, so the
// starting value triggers nothing.
QDoubleSpinBox* spin(double lo, double hi, double value, double step, int decimals) {
    auto* s = new QDoubleSpinBox;
    s->setRange(lo, hi);
    s->setDecimals(decimals);
    s->setSingleStep(step);
    s->setValue(value);
    s->setKeyboardTracking(false);
    return s;
}

// A number field read in the C locale, empty until set.
QLineEdit* numberField(const char* name, const char* placeholder, double lo, double hi) {
    // The validator belongs to the field and goes with it. Six decimals, no exponent, and the C
    // locale's '.' match the text SimulatorControls::locationFields gives and setLocationFields
    // reads, whatever the user's locale.
    auto* f = new QLineEdit;
    f->setObjectName(name);
    f->setPlaceholderText(placeholder);
    auto* v = new QDoubleValidator(lo, hi, 6, f);
    v->setNotation(QDoubleValidator::StandardNotation);
    v->setLocale(QLocale::c());
    f->setValidator(v);
    return f;
}

// The cameras' choices, in the combo's order.
enum CameraRow { kWebcam, kTestCard, kPicture, kNoCamera, kRefused };

}  // namespace

SimulatorPanel::SimulatorPanel() {
    setWindowTitle("Tallyrig simulator");
    // Ctrl+Q here too ends the program, as in the screen's window (closing the panel only hides it).
    QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this), &QShortcut::activated,
                     [] { QuitRequest::request("Ctrl+Q"); });
    // Read only for the widgets' starting values; later values come through refreshControls and
    // refreshFeeds.
    Simulator& sim = Simulator::shared();
    // The controls scroll when the screen is shorter than they are.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    mScroll = new QScrollArea;
    mScroll->setFrameShape(QFrame::NoFrame);
    // Resizable, so the content takes the full width. The sideways bar stays off until fitInto
    // finds the controls wider than the room.
    mScroll->setWidgetResizable(true);
    mScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(mScroll);
    mContent = new QWidget;
    auto* top = new QVBoxLayout(mContent);

    // What feeds each device: a value the simulator stands in with is said to be one.
    auto* fed = new QGroupBox("What the instruments get");
    auto* fedForm = new QFormLayout(fed);
    // One label per feed, in the feeds' order, keyed by device name so refreshFeeds can find it. A
    // device name refreshFeeds later meets that is not here is simply not shown.
    for (const SimulatorControls::Feed& f : SimulatorControls::shared().feeds()) {
        auto* label = new QLabel;
        label->setObjectName(QString::fromStdString("feed:" + f.device));
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        fedForm->addRow(QString::fromStdString(f.device), label);
        mFeedLabels[f.device] = label;
    }
    top->addWidget(fed);

    auto* motion = new QGroupBox("Position (arrow keys tilt)");
    auto* mf = new QFormLayout(motion);
    mPose = new QComboBox;
    // The row index is cast straight to DevicePose, so these items follow that enum's order.
    // activated fires only for the user's picks, so refreshControls setting the row does not come
    // back here.
    mPose->addItems({"Flat", "Upright", "Upside down"});
    QObject::connect(mPose, &QComboBox::activated, this, [](int i) {
        SimulatorControls::shared().setPose(static_cast<DevicePose>(i));
    });
    mf->addRow("Pose", mPose);
    // Whole degrees, 5 per step, within the same -90..90 that SimulatorControls keeps each tilt
    // in.
    mRoll = spin(-90, 90, 0, 5, 0);
    mPitch = spin(-90, 90, 0, 5, 0);
    // Sends both boxes' values as the absolute tilt, whichever box changed. Skipped while
    // refreshControls fills the boxes, since its setValue calls also emit valueChanged.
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
    // Orientations are numbered 1 to 6 and rows 0 to 5: orientation 3 shows row 2, "3 landscape
    // left". std::max keeps an orientation of 0 on the first row.
    orient->setCurrentIndex(std::max(0, sim.deviceOrientation - 1));
    QObject::connect(orient, &QComboBox::activated, this,
                     [](int i) { Simulator::shared().setDeviceOrientation(i + 1); });
    mOrientation = orient;
    mf->addRow("Orientation", orient);
    // Widgets that refreshFeeds disables while the device's feed is the machine's own.
    mFedBy["Accelerometer"] = {mPose, mRoll, mPitch};
    top->addWidget(motion);

    auto* field = new QGroupBox("Field, heading, air, place");
    auto* ff = new QFormLayout(field);
    auto* mx = spin(-2000, 2000, sim.magneticField.x, 5, 1);
    auto* my = spin(-2000, 2000, sim.magneticField.y, 5, 1);
    auto* mz = spin(-2000, 2000, sim.magneticField.z, 5, 1);
    // Any one box changing writes all three components at once, then announces "magnet" so
    // listeners hear of it.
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
    // Both headings run from 0 to 359.9 in steps of 5, one decimal.
    auto* hm = spin(0, 359.9, sim.magneticHeading, 5, 1);
    auto* ht = spin(0, 359.9, sim.trueHeading, 5, 1);
    hm->setObjectName("magneticHeading");
    hm->setAccessibleName("Magnetic heading");
    ht->setObjectName("trueHeading");
    ht->setAccessibleName("True heading");
    // Either box sends both headings and one "heading" change.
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
    // Alt+H reaches the magnetic heading wherever the panel's other boxes are (scripts/measure-cpu
    // turns the compass from there).
    auto* headingLabel = new QLabel("&Heading mag/true (°)");
    headingLabel->setObjectName("headingLabel");
    headingLabel->setBuddy(hm);
    ff->addRow(headingLabel, hrow);
    mFedBy["Magnetometer"] = {mx, my, mz, hm, ht};
    // Pressure from 30 to 120 kPa, 0.1 per step, three decimals.
    auto* pr = spin(30, 120, sim.pressureKPa, 0.1, 3);
    QObject::connect(pr, &QDoubleSpinBox::valueChanged, this, [](double v) {
        Simulator::shared().pressureKPa = v;
        Simulator::shared().changed("pressure");
    });
    ff->addRow("Pressure (kPa)", pr);
    mFedBy["Pressure sensor"] = {pr};
    // The fix: empty ("no fix") until set, as the instruments have none until then.
    mLatitude = numberField("latitude", "no fix", -90, 90);
    mLongitude = numberField("longitude", "no fix", -180, 180);
    mAltitude = numberField("altitude", "no altitude", -100000, 100000);
    // Each field sends all three texts when editing finishes (Return or focus leaving), so a
    // position is only delivered once it has been typed out.
    for (QLineEdit* f : {mLatitude, mLongitude, mAltitude})
        QObject::connect(f, &QLineEdit::editingFinished, this, [this] { deliverLocation(); });
    auto* lrow = new QHBoxLayout;
    lrow->addWidget(mLatitude);
    lrow->addWidget(mLongitude);
    lrow->addWidget(mAltitude);
    ff->addRow("Lat/lon/alt", lrow);
    // What the user answered the location prompt, an error to raise, the place name.
    auto* auth = new QComboBox;
    auth->addItems({"not asked", "restricted", "denied", "always", "when in use"});
    // The row index is the simulator's status number itself, so the items follow its numbering.
    // The row is set before the connection, so the starting state is not sent back.
    auth->setCurrentIndex(sim.locationAuthorizationStatus);
    QObject::connect(auth, &QComboBox::currentIndexChanged, this, [](int i) {
        Simulator::shared().locationAuthorizationStatus = i;
        Simulator::shared().changed("location-auth");
    });
    auto* locError = new QComboBox;
    locError->addItems({"raise error…", "1 denied", "2 network", "3 heading"});
    // Row 0 is only a prompt. Picking row i raises error code i, e.g. "2 network" gives 2. The
    // combo then goes back to the prompt, so the same error can be raised again.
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
    mFedBy["Location"] = {mLatitude, mLongitude, mAltitude, auth, locError};
    auto* place = new QLineEdit(QString::fromStdString(sim.placeName));
    place->setPlaceholderText("no place found");
    // Sent when editing finishes. An empty text is sent as it is, which the placeholder shows as
    // no place found.
    QObject::connect(place, &QLineEdit::editingFinished, this, [place] {
        Simulator::shared().placeName = place->text().toStdString();
        Simulator::shared().changed("place");
    });
    ff->addRow("Place name", place);
    // Simulated sensors present or absent; instruments opened afterwards see the change.
    auto* sensors = new QHBoxLayout;
    // Each box starts from the simulator's flag: "magnet" falls to the last branch and shows
    // headingAvailable. toggled is connected after setChecked, so starting states are not sent.
    // The name is passed as it stands, and the result is not checked.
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
    // The slider holds whole decibels from 0 to 120, so the starting value is truncated. The label
    // shows the simulator's own value until the slider first moves.
    mic->setValue(static_cast<int>(sim.micDecibels));
    auto* micLabel = new QLabel(QString::number(sim.micDecibels) + " dB");
    QObject::connect(mic, &QSlider::valueChanged, this, [micLabel](int v) {
        SimulatorControls::shared().setMicLevel(v);
        micLabel->setText(QString::number(v) + " dB");
    });
    auto* micRow = new QHBoxLayout;
    micRow->addWidget(mic);
    micRow->addWidget(micLabel);
    // What the microphone hears: the machine's input, the slider, a WAV file, or nothing. The
    // choice shows what really feeds it, and the note why when that is not what was chosen.
    mMicInput = new QComboBox;
    mMicInput->setObjectName("micInput");
    mMicInput->addItems({"Audio input", "Level slider", "WAV file", "None"});
    QObject::connect(mMicInput, &QComboBox::activated, this, [this](int i) {
        // Choosing the file with none set yet opens the file dialog instead. The refreshFeeds that
        // follows sets the combo to what really feeds the microphone, so a cancelled dialog puts
        // the old choice back.
        if (static_cast<MicInput>(i) == MicInput::File && Simulator::shared().micWavFile.empty()) chooseWav();
        else SimulatorControls::shared().setMicInput(static_cast<MicInput>(i));
        refreshFeeds({"Microphone"});
    });
    auto* wav = new QPushButton("WAV…");
    // The button always opens the dialog, even when a file is already set.
    QObject::connect(wav, &QPushButton::clicked, this, [this] { chooseWav(); });
    auto* inputRow = new QHBoxLayout;
    inputRow->addWidget(mMicInput);
    inputRow->addWidget(wav);
    sf->addRow("Microphone", inputRow);
    mMicNote = new QLabel;
    mMicNote->setObjectName("micNote");
    sf->addRow("", mMicNote);
    sf->addRow("Level", micRow);
    auto* vol = new QSlider(Qt::Horizontal);
    vol->setRange(0, 100);
    // The slider is in hundredths of the volume: a volume of 0.755 starts at lround(75.5) = 76,
    // and 76 is sent back as 0.76.
    vol->setValue(static_cast<int>(std::lround(sim.outputVolume * 100)));
    QObject::connect(vol, &QSlider::valueChanged, this,
                     [](int v) { Simulator::shared().setOutputVolume(v / 100.0); });
    sf->addRow("Volume", vol);
    top->addWidget(sound);

    // The torch: its lamp and level, and whether the device has one free.
    auto* torch = new QGroupBox("Torch");
    auto* tf = new QFormLayout(torch);
    auto* torchRow = new QHBoxLayout;
    auto* lamp = new TorchLamp;
    mTorchLamp = lamp;
    mTorchLabel = new QLabel;
    mTorchPresence = new QComboBox;
    // The words are sent as they are to setTorchPresence. refreshControls sets the row from
    // Simulator::TorchPresence cast to int, so the order must match that enum's.
    mTorchPresence->addItems({"present", "busy", "absent"});
    QObject::connect(mTorchPresence, &QComboBox::activated, this, [this](int) {
        SimulatorControls::shared().setTorchPresence(mTorchPresence->currentText().toStdString());
    });
    torchRow->addWidget(lamp);
    torchRow->addWidget(mTorchLabel, 1);
    torchRow->addWidget(mTorchPresence);
    tf->addRow("Lamp", torchRow);
    mFedBy["Torch"] = {lamp, mTorchLabel, mTorchPresence};
    top->addWidget(torch);

    // The cameras the photo mode opens next: the machine's, or simulated ones showing a test
    // card or a picture, none, or refused access. Shows what really feeds them.
    auto* camera = new QGroupBox("Camera");
    auto* cf = new QFormLayout(camera);
    mCamera = new QComboBox;
    mCamera->setObjectName("cameras");
    mCamera->addItems({"Webcam", "Test card", "Picture…", "None", "Access refused"});
    QObject::connect(mCamera, &QComboBox::activated, this, [this](int i) {
        // The webcam row only hands the choice back to the automatic backend. No source is set,
        // and refreshFeeds shows what that backend really gives.
        if (i == kWebcam) {
            CaptureSession::setBackendChoice(CameraBackendChoice::Automatic);
            refreshFeeds({"Camera"});
            return;
        }
        // Every other row switches to the simulated cameras first, then names a source word. The
        // picture row replaces the word with the chosen file.
        CaptureSession::setBackendChoice(CameraBackendChoice::Simulated);
        std::string source = i == kTestCard ? "testcard" : i == kNoCamera ? "none" : "denied";
        if (i == kPicture) {
            const QString file = QFileDialog::getOpenFileName(this, "Picture for the cameras", QString(),
                                                              "Pictures (*.jpg *.jpeg *.png);;All files (*)");
            // A cancelled dialog leaves the backend simulated with its earlier source.
            // refreshFeeds resets the combo to match that source.
            if (file.isEmpty()) {
                refreshFeeds({"Camera"});
                return;
            }
            source = file.toStdString();
        }
        std::string why;
        // A source that is refused keeps the earlier one. The warning gives why, and the combo is
        // set back to what really feeds the cameras.
        if (!SimulatorControls::shared().setCamera(source, &why)) {
            QMessageBox::warning(this, "Camera", QString::fromStdString(why));
            refreshFeeds({"Camera"});
        }
    });
    cf->addRow("Cameras", mCamera);
    mCameraNote = new QLabel;
    mCameraNote->setObjectName("cameraNote");
    cf->addRow("", mCameraNote);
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
    // The feed notification names its device in the object, so only that device's feed is asked
    // again.
    mObservers.observe(kDeviceScreenDensityDidChangeNotification, [this](const Notification&) { refreshDensity(); });
    mObservers.observe(kDeviceFeedDidChangeNotification,
                       [this](const Notification& n) { refreshFeeds({n.object.stringValue()}); });
    refreshDensity();

    auto* life = new QHBoxLayout;
    auto* bg = new QPushButton("Background (F9)");
    auto* fg = new QPushButton("Foreground (F10)");
    screen->setObjectName("screen");
    bg->setObjectName("background");
    fg->setObjectName("foreground");
    QObject::connect(bg, &QPushButton::clicked, this, [] { SimulatorControls::shared().perform("background"); });
    QObject::connect(fg, &QPushButton::clicked, this, [] { SimulatorControls::shared().perform("foreground"); });
    life->addWidget(bg);
    life->addWidget(fg);
    top->addLayout(life);
    mScroll->setWidget(mContent);
    // The wheel scrolls the panel; it changes a value only in the control being edited.
    for (QWidget* w : mContent->findChildren<QWidget*>())
        if (qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractSlider*>(w) || qobject_cast<QComboBox*>(w)) {
            w->setFocusPolicy(Qt::StrongFocus);
            w->installEventFilter(this);
        }

    // Each change asks again only for the feeds it may alter (tilting alters none).
    mListener = Simulator::shared().addListener([this](const std::string& what) {
        // devicesChangedBy turns the change's name into device names. The check below matters: an
        // empty list would make refreshFeeds ask again for every feed.
        const std::vector<std::string> devices = SimulatorControls::devicesChangedBy(what);
        refreshControls();
        // A half-typed position stays until the fix itself changes.
        if (what == "location") refreshLocationFields();
        if (!devices.empty()) refreshFeeds(devices);
    });
    // Fills every control, the position fields and all feeds from the current state.
    refresh();
}

SimulatorPanel::~SimulatorPanel() = default;

// A wheel over an unfocused control goes to the scroll area's viewport and is consumed there. A
// focused control keeps its wheel and changes its value.
bool SimulatorPanel::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Wheel && w && !w->hasFocus()) {
        QCoreApplication::sendEvent(mScroll->viewport(), event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SimulatorPanel::fitInto(const QRect& available, const QMargins& frame) {
    // The layouts settle before the window is first shown (settling after would change its limits
    // under the window system's feet).
    if (!mSettled) {
        adjustSize();
        mContent->adjustSize();
        mSettled = true;
    }
    // The content's wish is widened by the vertical bar's width, so the bar, once it appears, does
    // not cover the controls. The room is the available area less the border, never below 1 by 1.
    // For example, a 420 by 900 wish on a 1920 by 800 screen with a 30 px title bar gets 420 by
    // 770, and the controls scroll.
    QSize want = mContent->sizeHint();
    want.rwidth() += mScroll->verticalScrollBar()->sizeHint().width();
    const QSize room(std::max(1, available.width() - frame.left() - frame.right()),
                     std::max(1, available.height() - frame.top() - frame.bottom()));
    // Narrower than its controls only on a very small screen: then they scroll sideways too.
    mScroll->setHorizontalScrollBarPolicy(want.width() > room.width() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const QSize size = want.boundedTo(room);
    if (size != this->size()) resize(size);
}

// Tries just right of the window, then just left of it. When neither fits, it takes the screen
// edge on the side with more room. Size is capped to the screen, and the top follows the window's
// but is clamped to keep the panel on screen. For example, on a 0..1920 screen beside a window
// spanning 1200..1800, a 400 wide panel fails on the right (1800+gap+400 > 1920), so it goes left
// at x = 800-gap.
QRect panelFrameBeside(const QRect& beside, const QSize& panel, const QRect& available, int gap) {
    const int w = std::min(panel.width(), available.width());
    const int h = std::min(panel.height(), available.height());
    const int roomLeft = available.left(), roomRight = available.left() + available.width();
    const int left = beside.left(), right = beside.left() + beside.width();
    int x;
    if (right + gap + w <= roomRight) x = right + gap;
    else if (left - gap - w >= roomLeft) x = left - gap - w;
    else x = roomRight - right >= left - roomLeft ? roomRight - w : roomLeft;
    const int y = std::clamp(beside.top(), available.top(), available.top() + available.height() - h);
    return QRect(std::clamp(x, roomLeft, roomRight - w), y, w, h);
}

void SimulatorPanel::keepBeside(QWindow* window) {
    // Earlier connections go first, so only the latest window is followed. A null window just
    // stops following.
    for (const QMetaObject::Connection& c : mBesideWatch) QObject::disconnect(c);
    mBesideWatch.clear();
    mBeside = window;
    if (!window) return;
    auto soon = [this] { placeSoon(); };
    mBesideWatch = {
        QObject::connect(window, &QWindow::xChanged, this, soon),
        QObject::connect(window, &QWindow::yChanged, this, soon),
        QObject::connect(window, &QWindow::widthChanged, this, soon),
        QObject::connect(window, &QWindow::heightChanged, this, soon),
        QObject::connect(window, &QWindow::screenChanged, this, [this](QScreen*) {
            // A new screen means a new available area to watch, before placing again.
            watchScreen();
            placeSoon();
        }),
    };
    watchScreen();
    // Places at once, not on the next turn.
    placeBeside();
}

void SimulatorPanel::watchScreen() {
    // Keeps one connection, to the followed window's current screen, so a change in that screen's
    // room, such as a taskbar moving, places the panel again.
    QObject::disconnect(mScreenWatch);
    if (QScreen* s = mBeside ? mBeside->screen() : nullptr)
        mScreenWatch = QObject::connect(s, &QScreen::availableGeometryChanged, this, [this](const QRect&) { placeSoon(); });
}

// A drag moves the window many times an event loop turn: the panel follows once a turn.
void SimulatorPanel::placeSoon() {
    // mPlacing stays raised until placeBeside runs. placeBeside lowers it itself, so a direct call
    // also lets the next placeSoon schedule again.
    if (mPlacing) return;
    mPlacing = true;
    QTimer::singleShot(0, this, [this] { placeBeside(); });
}

void SimulatorPanel::placeBeside() {
    mPlacing = false;
    QScreen* screen = mBeside ? mBeside->screen() : nullptr;
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    // The window system's border: the panel's own once it has one, else (not yet shown) taken to
    // be the window's, from the same window manager.
    QMargins frame = mBeside->frameMargins();
    // Each side takes the larger of the window's and the panel's own border once the panel is
    // shown, so neither frame is undercounted.
    if (QWindow* own = windowHandle(); own && isVisible()) {
        const QMargins m = own->frameMargins();
        frame = QMargins(std::max(frame.left(), m.left()), std::max(frame.top(), m.top()),
                         std::max(frame.right(), m.right()), std::max(frame.bottom(), m.bottom()));
    }
    fitInto(available, frame);
    const QRect beside = mBeside->frameGeometry();
    // The panel's size grown by the border is what must fit beside the window.
    const QSize outer = size().grownBy(frame);
    // A window's position is its frame's.
    const QPoint at = panelFrameBeside(beside, outer, available).topLeft();
    if (at != pos()) move(at);
}

void SimulatorPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown, it has a border of its own to count.
    if (mBeside) placeSoon();
}

// A density taken from the device table shows just that. Any other source shows the density to two
// decimals with the source's name.
void SimulatorPanel::refreshDensity() {
    const Device& d = Device::current();
    const ScreenDensitySource source = d.screenDensitySource();
    mDensity->setText(source == ScreenDensitySource::Table
                          ? QString("device table")
                          : QString::asprintf("%.2f points per inch (%s)", d.screenDensity(),
                                              Device::screenDensitySourceName(source)));
}

// An empty list asks for every feed. Otherwise each named device is asked on its own, and a name
// the panel has no label or controls for changes nothing.
void SimulatorPanel::refreshFeeds(const std::vector<std::string>& devices) {
    std::vector<SimulatorControls::Feed> feeds;
    if (devices.empty()) {
        feeds = SimulatorControls::shared().feeds();
    } else {
        for (const std::string& d : devices) feeds.push_back({d, SimulatorControls::feed(d)});
    }
    for (const SimulatorControls::Feed& f : feeds) {
        if (auto it = mFeedLabels.find(f.device); it != mFeedLabels.end())
            it->second->setText(QString::fromStdString(f.feed.text()));
        // The machine's own feeds it: the simulator's controls for it would reach nothing.
        if (auto it = mFedBy.find(f.device); it != mFedBy.end())
            for (QWidget* w : it->second) w->setEnabled(f.feed.kind != DeviceFeed::Kind::Real);
        if (f.device == "Microphone") {
            // Shows the source that really feeds the microphone, not the one chosen. The note with
            // the reason shows only when there is one.
            mMicInput->setCurrentIndex(static_cast<int>(SimulatorControls::shared().micSource()));
            mMicNote->setText(QString::fromStdString(f.feed.why));
            mMicNote->setVisible(!f.feed.why.empty());
        } else if (f.device == "Camera") {
            const std::string& shows = Simulator::shared().camera;
            // The machine's feed shows the webcam row. A simulated one shows the row for its
            // source word, and any other source is taken to be a picture file.
            int row = f.feed.kind == DeviceFeed::Kind::Real ? kWebcam
                      : shows == "testcard"                  ? kTestCard
                      : shows == "none"                      ? kNoCamera
                      : shows == "denied"                    ? kRefused
                                                             : kPicture;
            mCamera->setCurrentIndex(row);
            mCameraNote->setText(QString::fromStdString(f.feed.why));
            mCameraNote->setVisible(!f.feed.why.empty());
        }
    }
}

// A focused field keeps its half-typed text; the others show the fix, or empty for none.
void SimulatorPanel::refreshLocationFields() {
    const std::array<std::string, 3> shown = SimulatorControls::shared().locationFields();
    QLineEdit* fields[] = {mLatitude, mLongitude, mAltitude};
    for (int i = 0; i < 3; ++i)
        if (!fields[i]->hasFocus()) fields[i]->setText(QString::fromStdString(shown[size_t(i)]));
}

void SimulatorPanel::deliverLocation() {
    if (mUpdating) return;
    // SimulatorControls rejects text that is no number or out of range and then changes nothing,
    // so a bad field leaves the fix as it was.
    SimulatorControls::shared().setLocationFields(mLatitude->text().toStdString(), mLongitude->text().toStdString(),
                                                  mAltitude->text().toStdString());
}

void SimulatorPanel::refresh() {
    // Controls first, then position fields, then every feed, which also sets the microphone and
    // camera combos and notes.
    refreshControls();
    refreshLocationFields();
    refreshFeeds();
}

void SimulatorPanel::refreshControls() {
    // Raised so that the setValue calls below do not reach setTilt. The combos here are wired to
    // activated, which programmatic changes do not fire.
    mUpdating = true;
    SimulatorControls& c = SimulatorControls::shared();
    mPose->setCurrentIndex(static_cast<int>(c.pose()));
    mRoll->setValue(c.roll());
    mPitch->setValue(c.pitch());
    const Vector3& g = Simulator::shared().gravity;
    mGravity->setText(QString::asprintf("%.3f  %.3f  %.3f", g.x, g.y, g.z));
    const int o = Simulator::shared().deviceOrientation;
    // An orientation outside 1..6 leaves the combo on its last row.
    if (o >= 1 && o <= 6) mOrientation->setCurrentIndex(o - 1);
    const Simulator& sim = Simulator::shared();
    // The lamp was made as a TorchLamp, so the cast holds. A busy torch counts as present, so only
    // an absent one is drawn light grey.
    static_cast<TorchLamp*>(mTorchLamp)->setLevel(sim.torchLevel, sim.torchPresence != Simulator::TorchPresence::Absent);
    mTorchLabel->setText(sim.torchLevel > 0 ? QString::asprintf("on %.2f", sim.torchLevel) : QString("off"));
    mTorchPresence->setCurrentIndex(static_cast<int>(sim.torchPresence));
    mUpdating = false;
}

void SimulatorPanel::chooseWav() {
    const QString file = QFileDialog::getOpenFileName(this, "Sound file for the microphone", QString(),
                                                      "Sound files (*.wav *.flac *.ogg *.aiff *.mp3);;All files (*)");
    std::string why;
    // A cancelled dialog (empty name) changes nothing. A file that cannot be used keeps the
    // earlier one and warns with the reason. The refresh always runs, so the combo shows what
    // really feeds the microphone.
    if (!file.isEmpty() && !SimulatorControls::shared().setMicFile(file.toStdString(), &why))
        QMessageBox::warning(this, "Microphone", QString::fromStdString(why));
    refreshFeeds({"Microphone"});
}
