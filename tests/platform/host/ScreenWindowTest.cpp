// The desktop window's input, delivered as Qt delivers it (offscreen): a touchscreen's fingers
// are touches, several at once, and two of them pinch the scroll view under them; the mouse is
// still one finger; the wheel scrolls, Ctrl + wheel and the touchpad's pinch zoom.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QtGui/qtestsupport_gui.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/ScreenWindow.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

namespace {

// Counts the touches the view itself is given.
class Pad : public View {
public:
    // Counts are summed per touch, so one event carrying two touches adds 2.
    int began = 0, moved = 0, ended = 0, cancelled = 0;
    void touchesBegan(const std::vector<Touch*>& t, Event*) override { began += int(t.size()); }
    void touchesMoved(const std::vector<Touch*>& t, Event*) override { moved += int(t.size()); }
    void touchesEnded(const std::vector<Touch*>& t, Event*) override { ended += int(t.size()); }
    void touchesCancelled(const std::vector<Touch*>& t, Event*) override { cancelled += int(t.size()); }
};

// Returning zoomed tells the scroll view which of its subviews to zoom.
class Zoomable : public ScrollViewDelegate {
public:
    View* zoomed = nullptr;
    View* viewForZoomingInScrollView(ScrollView&) override { return zoomed; }
};

class ScreenWindowInput : public ::testing::Test {
protected:
    // A manual clock means runFor moves time forward only when a test asks.
    void SetUp() override {
        Log::setQuiet(true);
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>());
        Screen::main().setBounds(Size(320, 480));
        Screen::main().setScale(2);
        window = make<Window>(Rect(0, 0, 320, 480));
        window->makeKeyAndVisible();
        // A pad above, a zooming picture window below it (320 x 240 showing a 320 x 640 picture).
        pad = make<Pad>(Rect(0, 0, 320, 200));
        window->addSubview(pad);
        scroller = make<ScrollView>(Rect(0, 200, 320, 240));
        picture = make<View>(Rect(0, 0, 320, 640));
        // The picture does not take touches, so fingers over it act on the scroll view.
        picture->setUserInteractionEnabled(false);
        scroller->addSubview(picture);
        // The content is twice the visible height, which leaves 400 points to scroll and room to
        // zoom up to the maximum of 4.
        scroller->setContentSize(Size(320, 640));
        zoom.zoomed = picture.get();
        scroller->setDelegate(&zoom);
        scroller->setMaximumZoomScale(4);
        window->addSubview(scroller);
        screen = std::make_unique<ScreenWindow>(1.0, Size(320, 480));
        screen->show();
        // Processes events, for at most 100 passes, until the window is exposed.
        for (int i = 0; i < 100 && !screen->isExposed(); ++i) QGuiApplication::processEvents();
        touchscreen = touchscreenDevice();
    }
    void TearDown() override {
        screen.reset();
        window.reset();
        RunLoop::main().reset();
        Application::shared().reset();
    }
    static QPointingDevice* touchscreenDevice() {
        // Kept static, so one device of each kind serves every test in the process.
        static QPointingDevice* d = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
        return d;
    }
    static QPointingDevice* touchpadDevice() {
        static QPointingDevice* d = QTest::createTouchDevice(QInputDevice::DeviceType::TouchPad);
        return d;
    }
    // One touch event of the window system with these fingers (id, state, window position).
    struct Finger {
        int id;
        QEventPoint::State state;
        QPointF at;
    };
    // Builds one window-system touch event from the fingers, mapping each window position to a
    // global one, and delivers it through Qt's test hook. It then lets Qt and the app's run loop
    // process the event, with 0.02 s of manual time passing.
    void touches(const std::vector<Finger>& fingers, QPointingDevice* device = nullptr) {
        QList<QEventPoint> points;
        for (const Finger& f : fingers) points.append(QEventPoint(f.id, f.state, f.at, screen->mapToGlobal(f.at)));
        qt_handleTouchEvent(screen.get(), device ? device : touchscreen, points);
        QCoreApplication::processEvents();
        RunLoop::main().runFor(0.02);
    }
    // Maps a window point into picture coordinates. Comparing the result before and after a zoom
    // checks that the zoom stayed anchored at that point.
    Point pictureUnder(Point windowPoint) const { return picture->convertPointFrom(windowPoint, nullptr); }

    std::shared_ptr<Window> window;
    std::shared_ptr<Pad> pad;
    std::shared_ptr<ScrollView> scroller;
    std::shared_ptr<View> picture;
    Zoomable zoom;
    std::unique_ptr<ScreenWindow> screen;
    QPointingDevice* touchscreen = nullptr;
};

using S = QEventPoint::State;

// The fingers start 100 apart, at x 110 and 210, and spread 5 each way per step for 10 steps,
// ending at 60 and 260, 200 apart. That doubles the scale, and the picture point under their
// middle (160, 320) must not move.
TEST_F(ScreenWindowInput, TwoFingersOnTheTouchscreenPinchTheScrollViewAboutTheirMiddle) {
    const Point middle(160, 320);
    const Point under = pictureUnder(middle);
    touches({{7, S::Pressed, {110, 320}}});
    // Finger 7 is reported as Stationary while finger 9 lands, as a window system reports a finger
    // that did not move.
    touches({{7, S::Stationary, {110, 320}}, {9, S::Pressed, {210, 320}}});
    for (int i = 1; i <= 10; ++i)
        touches({{7, S::Updated, {110.0 - 5 * i, 320}}, {9, S::Updated, {210.0 + 5 * i, 320}}});
    EXPECT_TRUE(scroller->isZooming());
    touches({{7, S::Released, {60, 320}}, {9, S::Released, {260, 320}}});
    EXPECT_FALSE(scroller->isZooming());
    EXPECT_NEAR(scroller->zoomScale(), 2, 1e-9);
    const Point now = pictureUnder(middle);
    EXPECT_NEAR(now.x, under.x, 1e-6);
    EXPECT_NEAR(now.y, under.y, 1e-6);
    // After the release, no touch is still being tracked.
    EXPECT_FALSE(window->isTracking());
}

TEST_F(ScreenWindowInput, OneFingerIsOneTouchAndTwoOnOnePadGiveItOnlyTheFirst) {
    touches({{3, S::Pressed, {50, 50}}});
    touches({{3, S::Updated, {60, 50}}});
    touches({{3, S::Released, {60, 50}}});
    // No mouse was made of the touches as well: each arrived once.
    EXPECT_EQ(pad->began, 1);
    EXPECT_EQ(pad->moved, 1);
    EXPECT_EQ(pad->ended, 1);
    EXPECT_EQ(pad->cancelled, 0);
    // Two fingers landing together on the pad give it only one touch, so began and ended each rise
    // by one.
    touches({{4, S::Pressed, {50, 50}}, {5, S::Pressed, {150, 50}}});
    touches({{4, S::Released, {50, 50}}, {5, S::Released, {150, 50}}});
    EXPECT_EQ(pad->began, 2);
    EXPECT_EQ(pad->ended, 2);
    // A cancelled sequence lets every finger go.
    touches({{6, S::Pressed, {50, 50}}});
    // A TouchCancel sent straight to the window cancels finger 6, which is still down.
    QTouchEvent cancel(QEvent::TouchCancel, touchscreen);
    QCoreApplication::sendEvent(screen.get(), &cancel);
    EXPECT_EQ(pad->cancelled, 1);
    EXPECT_FALSE(window->isTracking());
}

// Touch events from a touchpad are not turned into view touches.
TEST_F(ScreenWindowInput, ATouchpadsFingersAreNoTouches) {
    touches({{1, S::Pressed, {50, 50}}}, touchpadDevice());
    touches({{1, S::Released, {50, 50}}}, touchpadDevice());
    EXPECT_EQ(pad->began, 0);
}

TEST_F(ScreenWindowInput, TheMouseIsStillOneFinger) {
    // A left-button press, move and release count as one touch that begins, moves and ends.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, 40), screen->mapToGlobal(QPointF(40, 40)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(screen.get(), &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(45, 40), screen->mapToGlobal(QPointF(45, 40)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(screen.get(), &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(45, 40), screen->mapToGlobal(QPointF(45, 40)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(screen.get(), &release);
    EXPECT_EQ(pad->began, 1);
    EXPECT_EQ(pad->moved, 1);
    EXPECT_EQ(pad->ended, 1);
}

TEST_F(ScreenWindowInput, TheWheelScrollsAndCtrlWheelAndTheTouchpadPinchZoom) {
    // Sends a wheel event at a window point, carrying a pixel delta and an angle delta.
    auto wheel = [&](QPointF at, QPoint pixels, QPoint angle, Qt::KeyboardModifiers mods) {
        QWheelEvent e(at, screen->mapToGlobal(at), pixels, angle, Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(screen.get(), &e);
    };
    // A notch toward the user: 40 points further down; a touchpad's pixels as they come.
    wheel({160, 320}, {}, {0, -120}, Qt::NoModifier);
    EXPECT_EQ(scroller->contentOffset(), Point(0, 40));
    // When a pixel delta is present, it is used instead of the angle: 25 pixels up takes the
    // offset from 40 to 15.
    wheel({160, 320}, {0, 25}, {0, 200}, Qt::NoModifier);
    EXPECT_EQ(scroller->contentOffset(), Point(0, 15));
    // Over the pad nothing scrolls.
    wheel({160, 100}, {}, {0, -120}, Qt::NoModifier);
    EXPECT_EQ(scroller->contentOffset(), Point(0, 15));
    // Four notches away from the user with Ctrl double the zoom, about the pointer.
    const Point at(100, 300);
    const Point under = pictureUnder(at);
    // An angle of 480 is four notches; with Ctrl held, they take the zoom from 1 to 2.
    wheel({100, 300}, {}, {0, 480}, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(scroller->zoomScale(), 2);
    EXPECT_NEAR(pictureUnder(at).x, under.x, 1e-6);
    EXPECT_NEAR(pictureUnder(at).y, under.y, 1e-6);
    // The touchpad's pinch: its value is the change of scale.
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, touchpadDevice(), 2, QPointF(100, 300),
                              QPointF(100, 300), screen->mapToGlobal(QPointF(100, 300)), 0.5, QPointF());
    // 2 × (1 + 0.5) = 3, anchored at the gesture's point.
    QCoreApplication::sendEvent(screen.get(), &pinch);
    EXPECT_DOUBLE_EQ(scroller->zoomScale(), 3);
    EXPECT_NEAR(pictureUnder(at).x, under.x, 1e-6);
    EXPECT_NEAR(pictureUnder(at).y, under.y, 1e-6);
}

}  // namespace
