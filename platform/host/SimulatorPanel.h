#pragma once
// The simulator panel: a small window of widgets beside the device's screen that sets what
// the simulated sensors report and says, for every device, what really feeds the instruments:
// the machine's own (whose values the panel's controls then do not reach, so they are off), or
// the simulator's (and why, when the machine has none). A value the simulator only stands in
// for is never shown as a measured one. Widgets are named for tests (objectName).
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSlider;
class QWindow;

// Where a panel whose frame is `panel` big goes beside a window whose frame is `beside`, all of it
// within `available` (its screen less docks and bars): to the window's right where there is
// room, else to its left, else over the window at the side with more room; its top level with
// the window's, moved up as far as its bottom needs, never above the room. The panel's frame.
QRect panelFrameBeside(const QRect& beside, const QSize& panel, const QRect& available, int gap = 16);

class SimulatorPanel : public QWidget {
public:
    SimulatorPanel();
    ~SimulatorPanel() override;

    // Reads the simulator and the devices' feeds again (the panel does so on every change).
    void refresh();
    // Takes the size of its controls, its frame (`frame` the window system's border) no larger
    // than `available`: then they scroll.
    void fitInto(const QRect& available, const QMargins& frame = {});
    // Stays beside `window` on its screen (panelFrameBeside): placed now, and again whenever the
    // window moves or resizes (the window manager's placement, a drag), changes screen, or that
    // screen's room changes.
    void keepBeside(QWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The simulator's values into the controls.
    void refreshControls();
    // The named devices' feeds (all when none is named) into their lines and choices.
    void refreshFeeds(const std::vector<std::string>& devices = {});
    void refreshDensity();
    void refreshLocationFields();
    void chooseWav();
    void deliverLocation();
    void placeBeside();
    void placeSoon();
    void watchScreen();

    QScrollArea* mScroll = nullptr;
    QWidget* mContent = nullptr;
    QComboBox* mPose = nullptr;
    QComboBox* mOrientation = nullptr;
    QComboBox* mMicInput = nullptr;
    QLabel* mMicNote = nullptr;
    QComboBox* mCamera = nullptr;
    QLabel* mCameraNote = nullptr;
    QComboBox* mTorchPresence = nullptr;
    QWidget* mTorchLamp = nullptr;
    QLabel* mTorchLabel = nullptr;
    QDoubleSpinBox* mRoll = nullptr;
    QDoubleSpinBox* mPitch = nullptr;
    QLabel* mGravity = nullptr;
    QLineEdit* mLatitude = nullptr;
    QLineEdit* mLongitude = nullptr;
    QLineEdit* mAltitude = nullptr;
    QLabel* mDensity = nullptr;
    QDoubleSpinBox* mDpi = nullptr;
    // Each device's line in "What the instruments get", and the controls its feed reaches.
    std::map<std::string, QLabel*> mFeedLabels;
    std::map<std::string, std::vector<QWidget*>> mFedBy;
    ObserverBag mObservers;
    bool mUpdating = false;
    std::shared_ptr<void> mListener;
    bool mSettled = false;
    bool mPlacing = false;
    QPointer<QWindow> mBeside;
    std::vector<QMetaObject::Connection> mBesideWatch;
    QMetaObject::Connection mScreenWatch;
};
