#pragma once
// The desktop window showing the device's screen at a zoom, and the desktop's input turned into
// the device's: the mouse is one finger; a touchscreen's fingers are touches, several at once;
// the wheel and the touchpad scroll what a finger would drag; Ctrl + wheel and the touchpad's
// pinch zoom what two fingers would pinch; keys type text or drive the simulator. It renders
// only when the ui Window says a render is due, and presents only the pixels that render
// changed (the whole screen on expose).
#include <QPointF>
#include <QWindow>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/Responder.h"

class FramePresenter;
class Window;

class ScreenWindow : public QWindow {
public:
    ScreenWindow(double zoom, Size points);
    ~ScreenWindow() override;

    // F12: the host shows or hides the simulator panel.
    std::function<void()> onTogglePanel;
    // What the start can do without (the audio device, the simulator panel): run once the first
    // frame is on screen, after the application's work put off until then, one step a turn of
    // the loop, so that a close that comes meanwhile is taken before the next step; none runs
    // once the program is to end.
    std::vector<std::function<void()>> stepsAfterFirstFrame;
    // Starts those steps now when the first frame has not done so (a window not shown at once).
    void startStepsAfterFirstFrame();

    // Makes sure the current key window tells us when it needs a render.
    void hookWindow();

    // A window position (device pixels of this window) in screen points.
    Point toPoints(QPointF position) const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void touchEvent(QTouchEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void exposeEvent(QExposeEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;

private:
    void scheduleFrame();
    double refreshInterval() const;
    void frame();
    void touch(TouchPhase phase, Point p, int id);
    void cancelFingers();
    void runNextStep();

    double mZoom;
    Size mPoints;
    ::Window* mHooked = nullptr;
    std::unique_ptr<FramePresenter> mPresenter;
    bool mWhole = true;  // the next frame presents the whole screen
    bool mFramePending = false;
    double mLastFrameAt = -1e9;  // run-loop time of the last frame
    bool mStats = false;
    bool mExitAfterFirstFrame = false;
    bool mStepsStarted = false;
    bool mDown = false;
    int mNextTouchId = 1;  // the mouse's touch and every finger get ids of their own
    int mMouseTouchId = 0;
    struct Finger {
        int id;
        Point last;
    };
    std::map<int, Finger> mFingers;  // by the touchscreen's point id
};
