/*
 * One timer row: it owns the CTimer of its slot (its tag), shows its time on the LED view and
 * turns touches into start, pause, resume, duration edits, resets and the preset list.
 * initWithFrameAndTag restores the saved session when retention is on, otherwise it makes a fresh
 * timer with the slot's default duration. It then becomes the timer's delegate, so polls feed the
 * LED and timerDone raises the alarm and bubble. A user change saves the slot's session file, and
 * most changes also withdraw the slot's pending notification; saveSession schedules a notification
 * for a run still counting. Editing works only while the timer is not running.
 */
#include "time/Timer/TimerCell.h"

#include <cmath>
#include <cstdio>

#include "Common/BaseView.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/LocalNotificationManager.h"
#include "Common/QXMultiStateButton.h"
#include "Common/SettingsKeys.h"
#include "platform/devices/AudioSession.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Canvas.h"
#include "time/Timer/TimerAlertView.h"

namespace {
constexpr const char* kCellFrame = "timer_cell_background_ninepatch.png";
constexpr const char* kDots = "tile_dot.png";
constexpr double kPi = 3.14159265358979323846;

// Keeps the result in 0..range-1 for negative input too: wrap(-1, 60) gives 59 and wrap(61, 60)
// gives 1.
int wrap(int value, int range) { return ((value % range) + range) % range; }

ImagePtr loadLogged(const std::string& name) {
    ImagePtr image = loadImageWithName(name);
    if (!image) TR_LOG("Timers: image %s is missing", name.c_str());
    return image;
}
}  // namespace

// The preset list is told to forget this row before removal, since it may outlive it.
TimerCell::~TimerCell() {
    if (auto list = mDurationListView.lock()) {
        list->forgetCell();
        list->removeFromSuperview();
    }
    if (mTimer) {
        mTimer->setDelegate(nullptr);
        // The screen goes: a notification left by saveSession stands in for the row.
        mTimer->preRelease();
    }
}

bool TimerCell::initWithFrameAndTag(const Rect& frame, int tag) {
    if (!BaseView::initWithFrame(frame)) return false;
    setTag(tag);
    setBackgroundColor(Color::clear());
    setOpaque(false);
    // The session ID is the row's tag, the same one saveOwnSession writes with.
    if (gSettings[kSettingTimerRetainEnable].boolValue()) mTimer = CTimer::loadLastSessionWithID(tag);
    if (!mTimer) {
        mTimer = CTimer::create();
        mTimer->setTimeInterval(TimerPresets::getIntervalFromIndex(slotSettings()[kSettingTimerDefaultDuration].intValue()));
    }
    // The title and the rows always agree on the direction.
    mTimer->setCountdownMode(gSettings[kSettingTimerModeCountdown].boolValue());
    initSubviews();
    updateLED();
    // A loaded run keeps counting from its stored start; one that ended meanwhile ends at the first poll.
    if (mTimer->isRunning()) mTimer->resume();
    // The delegate is set last, after the LED exists, because with a delegate a running timer
    // polls and reports to it.
    mTimer->setDelegate(this);
    return true;
}

Value TimerCell::slotSettings() const {
    const int s = slot();
    // A slot outside 0..kMaxTimerSlots-1 yields an empty Value instead of indexing past the
    // settings table.
    return s >= 0 && s < kMaxTimerSlots ? gTimerSettings[static_cast<size_t>(s)] : Value();
}

std::string TimerCell::timerName() const { return slotSettings()[kSettingTimerName].stringValue(); }

std::string TimerCell::timerMessage() const {
    const std::string message = slotSettings()[kSettingTimerMessage].stringValue();
    return message.empty() ? LocalizedString("Timer done!") : message;
}

void TimerCell::initSubviews() {
    const double W = bounds().width(), H = bounds().height();
    const ImagePtr frameImage = loadLogged(kCellFrame);
    mFrameContentSizes = frameImage ? getNinePatchContentSizes(frameImage) : NinePatchSizes{};
    const double l = mFrameContentSizes[kNinePatchLeft], r = mFrameContentSizes[kNinePatchRight];

    mLEDDigitViews = make<TimerLEDView>(Rect());
    mLEDDigitViews->setTime(0);
    const Size fit = mLEDDigitViews->getFitSize();
    // The LED is centred between the frame's left and right content insets and vertically in the
    // row; trunc keeps the origin whole. Example: W 320, insets 10 and 20, fit width 200 gives x =
    // trunc(10 + 145 - 100) = 55.
    mLEDDigitViews->setFrame(Rect(std::trunc(l + (W - r - l) / 2 - fit.width / 2), std::trunc((H - fit.height) / 2), fit.width, fit.height));
    addSubview(mLEDDigitViews);

    mStartStopButton = Button::buttonWithType(ButtonType::Custom);
    mStartStopButton->setBackgroundColor(Color::clear());
    const ImagePtr img = loadLogged(startStopImageName());
    ::setBackgroundImage(*mStartStopButton, img);
    const Size s = img ? img->size() : Size(0, 0);
    // The button sits at the top-right corner, as wide as its image and half its height, rounded.
    mStartStopButton->setFrame(Rect(W - s.width, 0, s.width, std::round(s.height / 2)));
    mStartStopButton->setShowsTouchWhenHighlighted(false);
    std::weak_ptr<View> weak = weak_from_this();
    // A weak capture keeps the button's handler from holding the row alive.
    mStartStopButton->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto self = std::static_pointer_cast<TimerCell>(weak.lock())) self->onStartStop();
    });
    addSubview(mStartStopButton);
}

void TimerCell::drawRect(Canvas& canvas, const Rect& rect) {
    const double W = bounds().width(), H = bounds().height();
    // Half insets place the dot pattern under the frame's border, and the frame is drawn over the
    // dots next.
    const int l2 = static_cast<int>(mFrameContentSizes[kNinePatchLeft]) / 2, t2 = static_cast<int>(mFrameContentSizes[kNinePatchTop]) / 2,
              r2 = static_cast<int>(mFrameContentSizes[kNinePatchRight]) / 2, b2 = static_cast<int>(mFrameContentSizes[kNinePatchBottom]) / 2;
    if (const ImagePtr dots = loadImageWithName(kDots)) drawWithPatternBitmap(canvas, dots, Rect(l2, t2, W - l2 - r2, H - t2 - b2));
    if (const ImagePtr frame = loadImageWithName(kCellFrame)) drawWith9PatchBitmap(canvas, frame, bounds());
    const std::string name = drawnName();
    if (name.empty()) return;
    canvas.drawText(name, nameRect(), nameFont(), Color::rgb255(84, 143, 239, 0.7), LineBreak::Clip, TextAlignment::Center);
}

Rect TimerCell::nameRect() const {
    if (!mLEDDigitViews) return Rect();
    const double W = bounds().width();
    const int t2 = static_cast<int>(mFrameContentSizes[kNinePatchTop]) / 2;
    const Rect led = mLEDDigitViews->frame();
    // The name band runs from half the top inset down to the LED's top; with no room, it is empty
    // and no name is drawn.
    const double h = std::trunc(led.minY()) - t2;
    if (h <= 0) return Rect();
    // The name starts at the right edge of LED unit 2, the seconds digits, which addValue treats
    // as unit 2.
    const double x0 = std::trunc(led.minX() + mLEDDigitViews->getRightOfUnit(2));
    double right = std::trunc(W - mFrameContentSizes[kNinePatchRight]);
    // The band runs beside the start/pause button: the name ends before it.
    if (mStartStopButton) right = std::min(right, std::trunc(mStartStopButton->frame().minX()) - kNameGap);
    return Rect(x0, t2 + 0.2 * h, std::max(0.0, right - x0), h);
}

// The font is 80% of the band height, truncated to a whole size.
Font TimerCell::nameFont() const { return Font::system(std::trunc(0.8 * nameRect().height())); }

std::string TimerCell::drawnName() const {
    const std::string name = timerName();
    const Rect r = nameRect();
    if (name.empty() || r.height() <= 0) return "";
    return nameFont().truncate(name, r.width(), LineBreak::TruncateTail);
}

// ---- Start, pause, resume ----

void TimerCell::playIfAudible(void (*sound)(float)) {
    // Plays at full level only when app sounds are on and the output volume is above 0.
    if (gSettings[kGeneralSoundEnable].boolValue() && AudioSession::shared().outputVolume() > 0) sound(1.0f);
}

void TimerCell::onStartStop() {
    playIfAudible(playBeepSound);
    // The beep plays even when the tap does nothing; a zero duration cannot be started.
    if (!mTimer || mTimer->timeInterval() <= 0) return;
    // One button cycles the states: running pauses, paused resumes, stopped starts.
    if (mTimer->isRunning())
        mTimer->pause();
    else if (mTimer->isPaused())
        mTimer->resume();
    else
        mTimer->start();
    // After each change the old notification goes, the session is saved, and the button image
    // follows the new state.
    withdrawNotification();
    saveOwnSession();
    updateStartStopButtonState();
}

std::string TimerCell::startStopImageName() const {
    if (mTimer && mTimer->isRunning()) return "timer_button_pause.png";
    return (!mTimer || mTimer->isCountdownMode()) ? "timer_button_countdown.png" : "timer_button_countup.png";
}

void TimerCell::updateStartStopButtonState() {
    if (!mStartStopButton) return;
    ::setBackgroundImage(*mStartStopButton, loadLogged(startStopImageName()));
    // A running row takes neither drags nor taps on its digits: the help says so.
    for (View* up = superview(); up; up = up->superview())
        if (auto* owner = dynamic_cast<BaseView*>(up)) {
            owner->refreshHelp();
            break;
        }
}

// ---- Engine ----

void TimerCell::timerElapsedSeconds(CTimer*, double seconds) {
    if (mLEDDigitViews) mLEDDigitViews->setTime(seconds);
}

void TimerCell::timerRemainedSeconds(CTimer*, double seconds) {
    if (mLEDDigitViews) mLEDDigitViews->setTime(seconds);
}

void TimerCell::timerDone(CTimer* timer) {
    // Reports from any timer other than this row's own are ignored.
    if (!mTimer || timer != mTimer.get()) return;
    // A late end reports far past the duration: the duration is what the row shows, both ways.
    if (mLEDDigitViews) mLEDDigitViews->setTime(mTimer->timeInterval());
    updateStartStopButtonState();
    const Value settings = slotSettings();
    // With repeat on, the new run starts before the save, so the session file holds the new run
    // and the button shows pause again.
    if (settings[kSettingTimerRepeat].boolValue()) mTimer->start();
    withdrawNotification();
    saveOwnSession();
    // The alarm starts after the save, so a failing sound still leaves the session stored.
    startTimerAlarmSound(slot(), settings[kSettingTimerAlarmSound].stringValue(), settings[kSettingTimerAlarmSoundRepeat].boolValue());
    updateStartStopButtonState();
    showAlertWithIndex(slot());
}

void TimerCell::updateLED() {
    if (!mTimer || !mLEDDigitViews) return;
    // lastElapsedSeconds is 0 unless paused, so a stopped row shows the full duration counting
    // down, or 0 counting up.
    const double e = mTimer->lastElapsedSeconds();
    mLEDDigitViews->setTime(mTimer->isCountdownMode() ? mTimer->timeInterval() - e : e);
}

void TimerCell::switchTimerMode() {
    if (!mTimer) return;
    mTimer->setCountdownMode(!mTimer->isCountdownMode());
    updateLED();
    updateStartStopButtonState();
}

void TimerCell::reset() {
    if (!mTimer) return;
    mTimer->reset();
    applyDuration(TimerPresets::getIntervalFromIndex(slotSettings()[kSettingTimerDefaultDuration].intValue()));
    saveOwnSession();
    updateStartStopButtonState();
}

void TimerCell::applyDuration(double seconds) {
    // Resetting first drops both stamps and stops the timer, so the new duration never applies to
    // a half-run.
    mTimer->reset();
    mTimer->setTimeInterval(seconds);
    if (mLEDDigitViews) mLEDDigitViews->setTime(mTimer->isCountdownMode() ? mTimer->timeInterval() : 0);
    withdrawNotification();
}

void TimerCell::stopTimer() {
    // Without a delegate the timer stops polling but keeps counting on the wall clock; resumeTimer
    // reattaches it, and a run that ended meanwhile ends at the first poll.
    mListening = false;
    if (mTimer) mTimer->setDelegate(nullptr);
    stopTimerAlarmSound(slot());
}

void TimerCell::resumeTimer() {
    mListening = true;
    withdrawNotification();
    if (mTimer) mTimer->setDelegate(this);
}

void TimerCell::saveOwnSession() {
    if (mTimer) mTimer->saveLastSessionWithID(tag());
}

void TimerCell::saveSession() {
    if (!mTimer) return;
    mTimer->saveLastSessionWithID(tag());
    // A paused or stopped timer needs no notification, so any pending one is withdrawn.
    if (!mTimer->isRunning()) {
        withdrawNotification();
        return;
    }
    // A run that ran out unheard was announced by its notification already (or ends in view):
    // one in the past would only fire a second time.
    if (mTimer->remainedSeconds() <= 0) return;
    // The action label is the localized "%@..." pattern with its first "%@" replaced by the
    // localized "More".
    std::string action = LocalizedString("%@...");
    const size_t at = action.find("%@");
    if (at != std::string::npos) action.replace(at, 2, LocalizedString("More"));
    const std::string sound = "/timer_alarm/" + slotSettings()[kSettingTimerAlarmSound].stringValue();
    // Fires at now plus the time left, replacing any earlier notification of this slot.
    LocalNotificationManager::sharedInstance().replaceNotificationOn(RunLoop::main().now() + mTimer->remainedSeconds(), timerMessage(),
                                                                     action, sound, "", LocalNotificationManager::timerInfo(slot()));
}

void TimerCell::withdrawNotification() { LocalNotificationManager::sharedInstance().removeNotificationsWithInfo(LocalNotificationManager::timerInfo(slot())); }

// ---- Bubble ----

void TimerCell::showAlertWithIndex(int index) {
    View* container = superview();
    if (!container) return;
    // The bubble goes into the row's container rather than the row, so it can span the container's
    // full width.
    auto alert = makeWith<TimerAlertView>(&TimerAlertView::initWithTimerIDAndTimerCell, index, this);
    if (!alert) return;
    container->addSubview(alert);
    mAlertView = alert;
    alert->show();
}

void TimerCell::alertDidDismiss(TimerAlertView* alert) {
    auto current = mAlertView.lock();
    // Only the current bubble is removed here; a call from an older one leaves the current one in
    // place.
    if (!current || current.get() != alert) return;
    current->removeFromSuperview();
    mAlertView.reset();
}

// ---- Touch editing ----

void TimerCell::touchesBegan(const std::vector<Touch*>& touches, Event*) {
    mTouchOnCell = false;
    // A running timer takes no edits, and only touches that land on the row itself, not a subview,
    // start one.
    if (touches.empty() || !mTimer || mTimer->isRunning()) return;
    Touch* t = touches.front();
    if (t->view() != this) return;
    mTouchOnCell = true;
    mIsMoved = 0;
    mDurationEdited = false;
    mPointDown = t->locationInView(this);
    mOriginInterval = mTimer->timeInterval();
    // The unit under the finger decides which field the drag changes; -1 means no field.
    mEditUnit = unitAt(mPointDown.x);
}

int TimerCell::unitAt(double x) const {
    if (mLEDDigitViews)
        for (int u = 0; u < 3; ++u)
            if (x < std::trunc(mLEDDigitViews->frame().minX() + mLEDDigitViews->getRightOfUnit(u))) return u;
    return -1;
}

void TimerCell::touchesMoved(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty() || !mTouchOnCell || !mTimer || mTimer->isRunning() || mEditUnit < 0) return;
    const Point p = touches.front()->locationInView(this);
    mIsMoved = 1;
    const double dx = p.x - mPointDown.x, dy = p.y - mPointDown.y;
    // atan2(|dx|, |dy|) <= pi/4 means the move is at least as vertical as horizontal: dx 5 and dy
    // 20 give about 0.24 and edit, while dx 30 and dy 10 give about 1.25 and do not.
    if (std::atan2(std::fabs(dx), std::fabs(dy)) <= kPi / 4) {
        if (mLEDDigitViews) mLEDDigitViews->startAnimate(mEditUnit);
        onMovePoint(p);
    }
}

void TimerCell::onMovePoint(Point point) {
    // One step per 10 points of vertical travel from touch-down, applied to the duration held at
    // touch-down, so steps never pile up; 35 points up gives 3 steps.
    const int n = static_cast<int>(std::trunc(std::fabs(point.y - mPointDown.y) / 10));
    const double value = point.y < mPointDown.y ? addValue(n, mEditUnit, mOriginInterval) : subValue(n, mEditUnit, mOriginInterval);
    applyDuration(value);
    mDurationEdited = true;
    updateStartStopButtonState();
}

bool TimerCell::scrollWheel(Point delta, Point location) {
    if (!mTimer || mTimer->isRunning()) return false;
    const int unit = unitAt(location.x);
    if (unit < 0) return false;
    // A finger on the cell has it; a sideways scroll is no drag up or down.
    const Point d = WheelSteps::alongAxes(*this, delta);
    // Returns true so the wheel event is consumed even when nothing changes.
    if (mTouchOnCell || std::fabs(d.x) > std::fabs(d.y)) return true;
    // Scroll deltas build up until they make whole steps; 0 means not yet a full step.
    const int steps = mWheelSteps.add(d.y);
    if (steps == 0) return true;
    // Unlike a drag, the wheel adds to the current duration and saves at each step.
    applyDuration(addValue(steps, unit, mTimer->timeInterval()));
    saveOwnSession();
    updateStartStopButtonState();
    return true;
}

void TimerCell::touchesEnded(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty() || !mTouchOnCell || !mTimer || mTimer->isRunning()) return;
    mTouchOnCell = false;
    if (mLEDDigitViews) mLEDDigitViews->stopAnimation(mEditUnit);
    if (mIsMoved && mEditUnit >= 0) {
        const Point p = touches.front()->locationInView(this);
        const double dx = p.x - mPointDown.x, dy = p.y - mPointDown.y;
        // A sideways swipe of at least a third of the width, within 30 degrees of horizontal,
        // resets; with W 300 that needs |dx| >= 100 and |dy| at most about 0.58 |dx|.
        if (std::fabs(dx) >= bounds().width() / 3 && std::atan2(std::fabs(dy), std::fabs(dx)) <= kPi / 6)
            reset();
        else if (mDurationEdited)
            saveOwnSession();
        return;
    }
    // A tap with no move opens the preset list, unless one is already open.
    if (!mDurationListView.lock()) openDurationListView();
}

void TimerCell::touchesCancelled(const std::vector<Touch*>&, Event*) {
    if (mLEDDigitViews && mEditUnit >= 0) mLEDDigitViews->stopAnimation(mEditUnit);
    // A cancelled drag keeps and saves a duration it already changed.
    if (mTouchOnCell && mDurationEdited) saveOwnSession();
    mTouchOnCell = false;
}

double TimerCell::addValue(int steps, int unit, double t) {
    // A non-finite or negative duration is taken as 0.
    if (!std::isfinite(t) || t < 0) t = 0;
    int H = static_cast<int>(std::trunc(t / 60 / 60));
    int M = static_cast<int>(std::trunc(t / 60 - 60.0 * H));
    // Example: t 3725 splits into H 1, M 2, S 5; a fraction of a second is dropped, so 90.5 plus
    // one second step gives 91.
    int S = static_cast<int>(std::trunc(t - 3600.0 * H - 60.0 * M));
    switch (unit) {
    // Hours wrap within 0..99, the LED's range; minutes and seconds wrap within their field and
    // never carry into the next.
    case 0: H = wrap(H + steps, 100); break;
    case 1: M = wrap(M + steps, 60); break;
    case 2: S = wrap(S + steps, 60); break;
    default: break;
    }
    return 3600.0 * H + 60.0 * M + S;
}

double TimerCell::subValue(int steps, int unit, double t) { return addValue(-steps, unit, t); }

// ---- Presets ----

View* TimerCell::screenView() const {
    View* container = superview();
    // The screen is the container's own parent when there is one, otherwise the container.
    return container && container->superview() ? container->superview() : container;
}

void TimerCell::openDurationListView() {
    View* screen = screenView();
    if (!screen) return;
    playIfAudible(playClickSound);
    auto list = makeWith<TimerDurationListView>(&TimerDurationListView::initWithFrameAndTimerCell, screen->bounds(), this);
    if (!list) return;
    list->setDelegate(this);
    screen->addSubview(list);
    mDurationListView = list;
}

void TimerCell::closeDurationListView() {
    if (auto list = mDurationListView.lock()) {
        list->setDelegate(nullptr);
        list->removeFromSuperview();
    }
    mDurationListView.reset();
}

void TimerCell::timerDurationListViewDidChangedValue(TimerDurationListView*, const Value& value) {
    // Applies only a value for this row (timerID plus kTagBase equals the tag) while not running;
    // the list closes in every case.
    if (value.isDictionary() && value["timerID"].intValue() + kTagBase == tag() && mTimer && !mTimer->isRunning()) {
        applyDuration(value["timeInterval"].doubleValue());
        saveOwnSession();
        updateStartStopButtonState();
    }
    closeDurationListView();
}
