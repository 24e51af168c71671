#include "platform/host/ScreenWindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <iostream>

#include "platform/foundation/RunLoop.h"
#include "platform/host/FramePresenter.h"
#include "platform/host/QuitRequest.h"
#include "platform/host/ScriptDriver.h"
#include "platform/host/SimulatorControls.h"
#include "platform/services/Services.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace {

// Keys that drive the simulator rather than the application.
const char* simulatorAction(int key) {
    switch (key) {
        case Qt::Key_Left: return "tilt-left";
        case Qt::Key_Right: return "tilt-right";
        case Qt::Key_Up: return "tilt-up";
        case Qt::Key_Down: return "tilt-down";
        case Qt::Key_F1: return "flat";
        case Qt::Key_F2: return "upright";
        case Qt::Key_F3: return "upside-down";
        case Qt::Key_F5: return "orientation-1";
        case Qt::Key_F6: return "orientation-2";
        case Qt::Key_F7: return "orientation-3";
        case Qt::Key_F8: return "orientation-4";
        case Qt::Key_F9: return "background";
        case Qt::Key_F10: return "foreground";
        default: return nullptr;
    }
}

const char* namedKey(int key) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return "Return";
        case Qt::Key_Backspace: return "Backspace";
        case Qt::Key_Delete: return "Delete";
        case Qt::Key_Escape: return "Escape";
        case Qt::Key_Tab: return "Tab";
        default: return nullptr;
    }
}

// Mouse events a touchscreen's touches were turned into: the touches themselves came first.
bool fromTouchscreen(const QInputEvent* e) {
    const QInputDevice* d = e->device();
    return d && d->type() == QInputDevice::DeviceType::TouchScreen;
}

}  // namespace

ScreenWindow::ScreenWindow(double zoom, Size points) : mZoom(zoom), mPoints(points) {
    setSurfaceType(QSurface::RasterSurface);
    setTitle("Tallyrig");
    QSize size(static_cast<int>(std::lround(points.width * zoom)), static_cast<int>(std::lround(points.height * zoom)));
    resize(size);
    setMinimumSize(size);
    setMaximumSize(size);
    mPresenter = std::make_unique<FramePresenter>(this);
    mStats = qEnvironmentVariableIsSet("TALLYRIG_FRAME_STATS");
    mExitAfterFirstFrame = qEnvironmentVariableIsSet("TALLYRIG_EXIT_AFTER_FIRST_FRAME");
}

ScreenWindow::~ScreenWindow() = default;

void ScreenWindow::hookWindow() {
    ::Window* w = ScriptDriver::window();
    if (w == mHooked) return;
    mHooked = w;
    if (w) w->setNeedsRenderHandler([this] { scheduleFrame(); });
    mWhole = true;
    scheduleFrame();
}

// The frame runs at the end of the run loop's pass: right after the change (a sensor sample, a
// tick), with no wake-up of its own, and after every other timer due in that pass, so a pass
// that changes several things (a sample and a step of a pulse) shows them in one frame. Changes
// coming faster than the display refreshes (a stopwatch's hundredths) wait for the next
// refresh: a frame no display shows costs CPU for nothing.
void ScreenWindow::scheduleFrame() {
    if (mFramePending || QuitRequest::requested()) return;
    mFramePending = true;
    QPointer<ScreenWindow> self(this);
    auto run = [self] {
        if (!self) return;
        self->mFramePending = false;
        if (self->isExposed()) self->frame();
    };
    const double wait = mLastFrameAt + refreshInterval() - RunLoop::main().now();
    if (wait > 2e-3)
        Timer::scheduled(wait, false, [run](Timer&) { RunLoop::main().performAtEndOfPass(run); }, RunLoopMode::Common);
    else
        RunLoop::main().performAtEndOfPass(run);
}

double ScreenWindow::refreshInterval() const {
    const QScreen* s = screen();
    const double hz = s ? s->refreshRate() : 60;
    return 1.0 / std::clamp(hz > 1 ? hz : 60, 30.0, 240.0);
}

// One frame: render, then present what changed (everything after an expose or a new window).
void ScreenWindow::frame() {
    // The program is ending: its loop stops after the event at hand, and shows nothing more.
    if (QuitRequest::requested()) return;
    mLastFrameAt = RunLoop::main().now();
    // Work put off past the first frame is done before a second one shows what it prepares.
    if (mPresenter->presented() > 0 && Application::shared().hasWorkAfterFirstFrame())
        Application::shared().firstFrameShown();
    hookWindow();
    if (mWhole) mPresenter->presentAll(mHooked);
    else mPresenter->renderAndPresent(mHooked);
    mWhole = !isExposed();
    if (mExitAfterFirstFrame && mPresenter->presented() > 0) {
        // The start-up benchmark's mark (TALLYRIG_EXIT_AFTER_FIRST_FRAME): the first frame
        // has just been flushed to the display, so say so now (before any work queued behind
        // it), then close as the window's close button does.
        mExitAfterFirstFrame = false;
        std::fputs("tallyrig: first frame\n", stdout);
        std::fflush(stdout);
        QTimer::singleShot(0, this, [] { QuitRequest::request("the first frame is on screen"); });
    }
    if (mPresenter->presented() > 0) startStepsAfterFirstFrame();
    if (mStats) {
        // The developer's frame log (TALLYRIG_FRAME_STATS): counts since the start, a line every
        // frame, so the last line holds them all whenever frames stop (scripts/measure-cpu).
        unsigned long composed = mHooked ? mHooked->frameStats().composed : 0;
        std::cerr << "tallyrig: frames composed " << composed << " presented " << mPresenter->presented()
                  << " pixels " << mPresenter->presentedPixels() << std::endl;
    }
}

// Posted, as the frame reaches the display first. The application's work put off until now goes
// first, whole: it wakes no frame before it is all done. Each step after it is posted once the
// one before has run: events that came meanwhile (a close) are taken between them.
void ScreenWindow::startStepsAfterFirstFrame() {
    if (mStepsStarted) return;
    mStepsStarted = true;
    QPointer<ScreenWindow> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || QuitRequest::requested()) return;
        Application::shared().firstFrameShown();
        self->runNextStep();
    });
}

void ScreenWindow::runNextStep() {
    if (stepsAfterFirstFrame.empty()) return;
    QPointer<ScreenWindow> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || QuitRequest::requested() || self->stepsAfterFirstFrame.empty()) return;
        auto step = std::move(self->stepsAfterFirstFrame.front());
        self->stepsAfterFirstFrame.erase(self->stepsAfterFirstFrame.begin());
        step();
        if (self) self->runNextStep();
    });
}

Point ScreenWindow::toPoints(QPointF pos) const {
    Point p(pos.x() / mZoom, pos.y() / mZoom);
    p.x = std::clamp(p.x, 0.0, mPoints.width);
    p.y = std::clamp(p.y, 0.0, mPoints.height);
    return p;
}

void ScreenWindow::touch(TouchPhase phase, Point p, int id) {
    ::Window* w = ScriptDriver::window();
    if (!w) return;
    w->sendTouch(phase, p, RunLoop::main().now(), id);
    RunLoop::main().runPending();
}

// ---- The mouse: one finger ----

void ScreenWindow::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || fromTouchscreen(e) || mDown) return;
    mDown = true;
    mMouseTouchId = mNextTouchId++;
    touch(TouchPhase::Began, toPoints(e->position()), mMouseTouchId);
}

void ScreenWindow::mouseMoveEvent(QMouseEvent* e) {
    if (mDown && !fromTouchscreen(e)) touch(TouchPhase::Moved, toPoints(e->position()), mMouseTouchId);
}

void ScreenWindow::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !mDown || fromTouchscreen(e)) return;
    mDown = false;
    touch(TouchPhase::Ended, toPoints(e->position()), mMouseTouchId);
}

// ---- A touchscreen: every finger a touch ----

void ScreenWindow::touchEvent(QTouchEvent* e) {
    // Taken, so no mouse is made of them. A touchpad's fingers are no places on the screen: the
    // pointer, the wheel events and the zoom gesture it sends come on their own.
    e->accept();
    const QInputDevice* device = e->device();
    if (!device || device->type() != QInputDevice::DeviceType::TouchScreen) return;
    if (e->type() == QEvent::TouchCancel) {
        cancelFingers();
        return;
    }
    for (const QEventPoint& point : e->points()) {
        const Point p = toPoints(point.position());
        auto it = mFingers.find(point.id());
        switch (point.state()) {
            case QEventPoint::State::Pressed: {
                // A finger the desktop never lifted is let go first.
                if (it != mFingers.end()) touch(TouchPhase::Cancelled, it->second.last, it->second.id);
                const int id = mNextTouchId++;
                mFingers[point.id()] = Finger{id, p};
                touch(TouchPhase::Began, p, id);
                break;
            }
            case QEventPoint::State::Updated:
                if (it == mFingers.end()) break;
                it->second.last = p;
                touch(TouchPhase::Moved, p, it->second.id);
                break;
            case QEventPoint::State::Released:
                if (it == mFingers.end()) break;
                {
                    const int id = it->second.id;
                    mFingers.erase(it);
                    touch(TouchPhase::Ended, p, id);
                }
                break;
            default:  // stationary: nothing moved
                break;
        }
    }
}

void ScreenWindow::cancelFingers() {
    const auto fingers = std::move(mFingers);
    mFingers.clear();
    for (const auto& [qtId, f] : fingers) touch(TouchPhase::Cancelled, f.last, f.id);
}

// ---- The wheel and the touchpad: scroll, or zoom with Ctrl ----

void ScreenWindow::wheelEvent(QWheelEvent* e) {
    e->accept();
    ::Window* w = ScriptDriver::window();
    if (!w) return;
    const Point at = toPoints(e->position());
    const QPoint angle = e->angleDelta(), pixels = e->pixelDelta();
    if (e->modifiers() & Qt::ControlModifier) {
        // Eighths of a degree: 120 to a notch; turned away from the user it zooms in.
        const double notches = (angle.y() != 0 ? angle.y() : angle.x()) / 120.0;
        if (notches != 0) w->sendMagnify(at, std::exp2(notches / ::Window::kWheelNotchesPerDoubling));
    } else {
        // A touchpad gives pixels, a mouse wheel notches; turned away from the user the content
        // shows what lies above (the delta's sign is the other way round).
        Point d = !pixels.isNull() ? Point(-pixels.x() / mZoom, -pixels.y() / mZoom)
                                   : Point(-angle.x() / 120.0 * ::Window::kWheelNotchPoints,
                                           -angle.y() / 120.0 * ::Window::kWheelNotchPoints);
        if ((e->modifiers() & Qt::ShiftModifier) && d.x == 0) d = Point(d.y, 0);
        if (d.x != 0 || d.y != 0) w->sendScroll(at, d);
    }
    RunLoop::main().runPending();
}

// ---- Keys ----

void ScreenWindow::keyPressEvent(QKeyEvent* e) {
    // Ctrl+Q ends the program as the close button does (the desktop's own quit keys too, where
    // its theme names others).
    const bool ctrlQ = e->key() == Qt::Key_Q && (e->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    if (ctrlQ || e->matches(QKeySequence::Quit)) {
        QuitRequest::request("Ctrl+Q");
        return;
    }
    if (e->key() == Qt::Key_F12) {
        if (onTogglePanel) onTogglePanel();
        return;
    }
    if (const char* action = simulatorAction(e->key())) {
        SimulatorControls::shared().perform(action);
        return;
    }
    ::Window* w = ScriptDriver::window();
    if (!w) return;
    if (const char* name = namedKey(e->key())) {
        w->sendKey(name);
    } else {
        QString text = e->text();
        if (!text.isEmpty() && text.at(0).isPrint()) w->sendText(text.toStdString());
    }
    RunLoop::main().runPending();
}

void ScreenWindow::exposeEvent(QExposeEvent*) {
    if (isExposed()) {
        mWhole = true;
        frame();
    }
    // After the frame: telling the desktop may mean connecting to its bus.
    Services::setWindowShown(isExposed());
}

void ScreenWindow::resizeEvent(QResizeEvent*) {
    mWhole = true;
    scheduleFrame();
}

bool ScreenWindow::event(QEvent* e) {
    if (e->type() == QEvent::Close) {
        QuitRequest::request("the window was closed");
    } else if (e->type() == QEvent::NativeGesture) {
        // The touchpad's pinch, where the desktop delivers it: the value is the change of scale.
        auto* g = static_cast<QNativeGestureEvent*>(e);
        if (g->gestureType() == Qt::ZoomNativeGesture) {
            const double factor = 1 + g->value();
            ::Window* w = ScriptDriver::window();
            if (w && factor > 0 && std::isfinite(factor)) w->sendMagnify(toPoints(g->position()), factor);
            RunLoop::main().runPending();
        }
        e->accept();
        return true;
    }
    return QWindow::event(e);
}
