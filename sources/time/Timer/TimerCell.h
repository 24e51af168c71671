#pragma once
// One row of the timers screen: a timer slot with its engine, an LED readout with unit arrows,
// a start/pause button in the top-right corner and the slot's name above the readout.
//
// Setting the duration: drag the hours, minutes or seconds up or down (one step per 10 points,
// each unit wrapping in its own range), tap the digits for the preset list, swipe sideways for
// the slot's default; the mouse wheel over a unit steps it a notch. All of it only while the
// timer does not run.
//
// At the end: the readout shows the duration again, a repeating slot starts again at once, the
// slot's alarm sounds and a bubble shows the slot's message (one more bubble at every end).
//
// Sessions and notifications: the row writes its session after each of its own changes (start,
// pause, resume, reset, new duration, end), so a kill loses nothing. saveSession (the shell,
// before the screen goes away) also leaves one notification for a running timer, replacing
// the slot's earlier one; any change of the run, the row's end, resumeTimer and the return to
// the foreground withdraw it, since the row watches its timer itself again.
#include <memory>
#include <string>

#include "Common/BaseView.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Font.h"
#include "platform/ui/WheelSteps.h"
#include "time/Common/TimerLEDView.h"
#include "time/Timer/CTimer.h"
#include "time/Timer/TimerDurationListView.h"

class TimerAlertView;

class TimerCell : public BaseView, public CTimerDelegate, public TimerDurationListViewDelegate {
public:
    static constexpr int kTagBase = 4000;

    ~TimerCell() override;
    // tag = 4000 + slot.
    bool initWithFrameAndTag(const Rect& frame, int tag);
    void initSubviews() override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
    // The slot's name, drawn above the readout (for dumps and the script's expect).
    std::string debugText() const override { return timerName(); }

    int slot() const { return tag() - kTagBase; }
    // The slot's settings (a null value outside the slots).
    Value slotSettings() const;
    std::string timerName() const;
    // Where the name is drawn: above the readout, from the dot after the seconds to the right
    // inset or, short of that, kNameGap before the start/pause button; its font and the name as
    // drawn there (shortened with an ellipsis when it does not fit).
    static constexpr double kNameGap = 2;
    Rect nameRect() const;
    Font nameFont() const;
    std::string drawnName() const;
    // The notification text: the slot's message, or "Timer done!" when it has none.
    std::string timerMessage() const;

    // ---- Start, pause, resume ----
    void onStartStop();
    void updateStartStopButtonState();
    std::string startStopImageName() const;

    // ---- Engine ----
    void timerElapsedSeconds(CTimer* timer, double seconds) override;
    void timerRemainedSeconds(CTimer* timer, double seconds) override;
    void timerDone(CTimer* timer) override;
    void updateLED();
    void switchTimerMode();
    void reset();
    // The screen's pause: nobody listens, the alarm stops; resume: listens again.
    void stopTimer();
    void resumeTimer();
    bool isListening() const { return mListening; }
    // Saves the session and, for a running timer, leaves the slot's one notification.
    void saveSession();
    // Withdraws the slot's pending notification.
    void withdrawNotification();

    // ---- Bubble ----
    void showAlertWithIndex(int slot);
    // Sent by a bubble at the end of its hide.
    void alertDidDismiss(TimerAlertView* alert);
    TimerAlertView* alertView() const { return mAlertView.lock().get(); }

    // ---- Touch editing ----
    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;
    void touchesMoved(const std::vector<Touch*>& touches, Event* event) override;
    void touchesEnded(const std::vector<Touch*>& touches, Event* event) override;
    void touchesCancelled(const std::vector<Touch*>& touches, Event* event) override;
    void onMovePoint(Point point);
    // Over a unit's digits of a timer that does not run, a notch of the mouse wheel steps that unit
    // as a 10-point drag does: toward the user up, as a finger moving up.
    bool scrollWheel(Point delta, Point location) override;
    // The unit whose digits lie under x (the cell's coordinates): 0 hours, 1 minutes, 2 seconds, -1 none.
    int unitAt(double x) const;
    // The origin with one unit (0 hours, 1 minutes, 2 seconds) raised or lowered by `steps`,
    // wrapping within 0..99 hours or 0..59; fractions of a second dropped; no carry.
    static double addValue(int steps, int unit, double originInterval);
    static double subValue(int steps, int unit, double originInterval);
    int editUnit() const { return mEditUnit; }

    // ---- Presets ----
    void openDurationListView();
    void closeDurationListView();
    void timerDurationListViewDidChangedValue(TimerDurationListView* list, const Value& value) override;
    TimerDurationListView* durationListView() const { return mDurationListView.lock().get(); }

    // ---- Read by the screen and tests ----
    CTimer* timer() const { return mTimer.get(); }
    TimerLEDView* led() const { return mLEDDigitViews.get(); }
    Button* startStopButton() const { return mStartStopButton.get(); }
    // The view the preset list covers: the timers screen's content.
    View* screenView() const;

private:
    void applyDuration(double seconds);
    void saveOwnSession();
    void playIfAudible(void (*sound)(float));

    std::shared_ptr<TimerLEDView> mLEDDigitViews;
    std::shared_ptr<CTimer> mTimer;
    Point mPointDown;
    NinePatchSizes mFrameContentSizes{};
    double mOriginInterval = 0;
    std::weak_ptr<TimerDurationListView> mDurationListView;
    int mEditUnit = -1;
    std::weak_ptr<TimerAlertView> mAlertView;
    std::shared_ptr<Button> mStartStopButton;
    bool mTouchOnCell = false;
    bool mDurationEdited = false;
    bool mListening = true;
    WheelSteps mWheelSteps;
};
