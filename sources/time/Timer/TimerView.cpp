/*
 * Builds and runs the timers screen. initWithFrame withdraws pending timer notifications,
 * subscribes to settings and foreground notices, and calls initSubviews, which lays out the header
 * buttons, the LED mode display and one TimerCell per slot on a nine-patch plate. Header taps
 * reach the view through a weak pointer, so a tap after the view is gone does nothing. The mode
 * switch flips a global setting and tells every row; reset all goes through a confirmation alert
 * whose answer comes back in alertView. Shell messages, redraws and the help overlay's tips and
 * reading rectangles are passed to or taken from the rows in mTimerCell, and empty slots are
 * skipped everywhere.
 */
#include "time/Timer/TimerView.h"

#include <algorithm>
#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/InterfaceSounds.h"
#include "Common/LocalNotificationManager.h"
#include "Common/NinePatchImageView.h"
#include "Common/QXMultiStateButton.h"
#include "Common/SettingsKeys.h"
#include "Common/TopRowLayout.h"
#include "Common/Utilities.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/Device.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "time/Timer/TimerAlertView.h"

namespace {
// Registers the timers tool so the registry can build its controller and recognise its view by
// dynamic type; no release hook is given.
ToolRegistrar gRegistrar(kToolTimers, {
    .makeController = [] { return std::static_pointer_cast<ViewController>(std::make_shared<TimerViewController>()); },
    .isToolView = [](View* v) { return dynamic_cast<TimerView*>(v) != nullptr; },
    .beforeRelease = {},
});

const Color kLedBlue = Color::rgb255(109, 160, 226);

// Callers get null when the image is absent and fall back to zero or default sizes, so a missing
// asset only logs.
ImagePtr loadLogged(const std::string& name) {
    ImagePtr image = loadImageWithName(name);
    if (!image) TR_LOG("Timers: image %s is missing", name.c_str());
    return image;
}
}  // namespace

// The alert may outlive this view; clearing its delegate keeps it from calling back into a
// destroyed object.
TimerView::~TimerView() {
    if (auto a = mResetAlert.lock()) a->setDelegate(nullptr);
}

bool TimerView::initWithFrame(const Rect& frame) {
    if (!BaseView::initWithFrame(frame)) return false;
    setTile(true);
    setTag(kToolViewTag);
    // The rows watch their timers themselves while the screen exists.
    LocalNotificationManager::sharedInstance().removeAllNotifications();
    registerInstrumentObservers();
    observe(kNotifyUpdateSettingsChanged, [this](const Notification&) { updateSettingsChanged(); });
    observe(kApplicationWillEnterForegroundNotification, [this](const Notification&) { willEnterForeground(); });
    initInfo();
    initSubviews();
    // Starts upright: orientation 1 gives the identity transform and 2 a half turn, and this first
    // call is not animated.
    mViewOrientation = 1;
    rotateViewToOrientation(1, false);
    return true;
}

void TimerView::initSubviews() {
    createLayoutView();
    View& layout = *mLayoutView;
    const double W = layout.bounds().width(), H = layout.bounds().height();
    // R is the gap between header buttons and S their top margin, both taken from the dimension
    // table.
    const int R = dimenInt("GENERAL_BUTTON_SPACE"), S = dimenInt("GENERAL_BUTTON_VMARGIN");
    std::weak_ptr<View> weak = weak_from_this();
    // Wraps a member function in a control handler that keeps only a weak pointer, so the buttons
    // do not keep the view alive.
    auto action = [weak](void (TimerView::*fn)()) {
        return [weak, fn](Control*) {
            if (auto self = std::static_pointer_cast<TimerView>(weak.lock())) ((*self).*fn)();
        };
    };

    mMenuButton = makeMenuButton();
    Size b = mMenuButton->bounds().size;
    // The header is packed from the right edge: menu at W − (w + R), settings at W − 2(w + R). For
    // W = 320, w = 40 and R = 5 they sit at x = 275 and 230.
    mMenuButton->setFrame(Rect(W - (b.width + R), S, b.width, b.height));
    layout.addSubview(mMenuButton);
    mInfoButton = makeSettingsButton();
    b = mInfoButton->bounds().size;
    mInfoButton->setFrame(Rect(W - 2 * (b.width + R), S, b.width, b.height));
    layout.addSubview(mInfoButton);
    mResetButton = Button::buttonWithType(ButtonType::Custom);
    mResetButton->setBackgroundColor(Color::clear());
    const ImagePtr resetImage = loadLogged("button_timer_reset.png");
    ::setBackgroundImage(*mResetButton, resetImage);
    const Size rs = resetImage ? resetImage->size() : Size(0, 0);
    // The reset button uses its own image's width for the packing and half the image's height,
    // rounded; without the image it has zero size.
    mResetButton->setFrame(Rect(W - 3 * (rs.width + R), S, rs.width, std::round(rs.height / 2)));
    mResetButton->addTarget(ControlEvent::TouchUpInside, action(&TimerView::onResetAllTimers));
    layout.addSubview(mResetButton);

    // The mode display: a small LED screen with the direction in glowing letters.
    const ImagePtr holeSmall = loadLogged("led_screen_hole_small_ninepatch.png");
    // Two pixels are converted to points with this scale, which falls back to 2 when the screen
    // reports none.
    const double scale = Screen::main().scale() > 0 ? Screen::main().scale() : 2;
    const double modeX = dimenInt("TIMER_LED_SCREEN_LEFT_MARGIN");
    // The width comes from topRowReadoutWidth, given the left margin, five times the image's inner
    // width, the reset button's x and the gap, and is floored to whole points. The height is the
    // image's height less two pixels.
    const Size labelSize = holeSmall ? Size(std::floor(topRowReadoutWidth(modeX, (holeSmall->size().width - 2) * 5, mResetButton->frame().x(), R)),
                                            holeSmall->size().height - 2 / scale)
                                     : Size(0, 0);
    const ImagePtr labelBackground = holeSmall ? createBitmapFrom9PatchBitmap(holeSmall, labelSize) : nullptr;
    mSwitchModeTitleButton = Button::buttonWithType(ButtonType::Custom);
    // Centred vertically on the row of the settings button.
    mSwitchModeTitleButton->setFrame(Rect(modeX, S + (mInfoButton->frame().height() - labelSize.height) / 2, labelSize.width, labelSize.height));
    mSwitchModeTitleButton->setBackgroundColor(Color::clear());
    mSwitchModeTitleButton->setBackgroundImage(labelBackground, ControlState::Normal);
    mSwitchModeTitleButton->setBackgroundImage(labelBackground, ControlState::Highlighted);
    mSwitchModeTitleButton->setAdjustsImageWhenHighlighted(false);
    mSwitchModeTitleButton->setTitleColor(kLedBlue, ControlState::Normal);
    mSwitchModeTitleButton->setTitleColor(kLedBlue, ControlState::Highlighted);
    if (Label* title = mSwitchModeTitleButton->titleLabel()) {
        title->setFont(Font::named(gDigitFontName, dimenInt("STOPWATCH_MODE_TITLE_FONT_SIZE")));
        Layer& glow = title->layer();
        glow.setShadowColor(kLedBlue);
        glow.setShadowOffset(Size(0, 0));
        glow.setShadowRadius(5);
        glow.setShadowOpacity(0.8);
        glow.setMasksToBounds(false);
    }
    mSwitchModeTitleButton->addTarget(ControlEvent::TouchUpInside, action(&TimerView::onSwitchTimerMode));
    layout.addSubview(mSwitchModeTitleButton);
    updateModeTitle();
    const NinePatchSizes hc = holeSmall ? getNinePatchContentSizes(holeSmall) : NinePatchSizes{};
    const Rect lf = mSwitchModeTitleButton->frame();
    // Inset by half the nine-patch's left and top content margins on each side. With a left margin
    // of 10 the dots start 5 points in and are 10 points narrower than the label.
    mModeDotsView = make<View>(Rect(lf.x() + hc[kNinePatchLeft] / 2, lf.y() + hc[kNinePatchTop] / 2, lf.width() - hc[kNinePatchLeft],
                                    lf.height() - hc[kNinePatchTop]));
    if (const ImagePtr dots = loadLogged("tile_dot.png")) mModeDotsView->setBackgroundColor(Color::patternImage(dots));
    mModeDotsView->setUserInteractionEnabled(false);
    // A faint white strip over the top half of the dots.
    auto strip = make<View>(Rect(0, 0, mModeDotsView->bounds().width(), mModeDotsView->bounds().height() / 2));
    strip->setBackgroundColor(Color::white(128 / 255.0, 0.1));
    strip->setUserInteractionEnabled(false);
    mModeDotsView->addSubview(strip);
    layout.addSubview(mModeDotsView);
    // Placed beneath the layout's other subviews; with interaction off, taps go to the mode
    // button.
    sendToBack(*mModeDotsView);

    // The rows' plate and the rows, spread evenly with half a gap above the first and below the last.
    const double top = mInfoButton->frame().height() + 2 * S;
    mFrameView = make<NinePatchImageView>(Rect(0, top, W, H - top));
    mFrameView->setImageName("tile_base.png");
    mFrameView->setBackgroundColor(Color::clear());
    mFrameView->setOpaque(false);
    layout.addSubview(mFrameView);
    const NinePatchSizes fc = mFrameView->contentSizes();
    const ImagePtr cellImage = loadLogged("timer_cell_background_ninepatch.png");
    // A row's height is the cell image's height less two pixels, or 60 without the image.
    const double A = cellImage ? cellImage->size().height - 2 / scale : 60;
    // Clamped so that indexing mTimerCell always stays within its kMaxTimerSlots entries.
    const int N = std::clamp(gTimerCount, 0, kMaxTimerSlots);
    const double CH = mFrameView->bounds().height(), CW = mFrameView->bounds().width();
    // g is the plate's spare height per row. For CH = 400, top and bottom content margins of 10, A
    // = 60 and N = 5, g = (400 − 20 − 300) / 5 = 16. Row 0 is then at round(8 + 10) = 18 and row 4
    // ends at 382, leaving 8 plus the margin below.
    const double g = N > 0 ? (CH - fc[kNinePatchTop] - fc[kNinePatchBottom] - A * N) / N : 0;
    for (int i = 0; i < N; ++i) {
        // On whole points, so every row lays out its readout and name alike.
        const Rect f(fc[kNinePatchLeft], std::round(g * (i + 0.5) + A * i + fc[kNinePatchTop]), CW - 2 * fc[kNinePatchLeft], A);
        // Rows are tagged kTagBase plus their slot. A row that fails to initialise leaves its slot
        // null, so cellCount can be below N.
        auto cell = makeWith<TimerCell>(&TimerCell::initWithFrameAndTag, f, TimerCell::kTagBase + i);
        if (!cell) continue;
        mTimerCell[static_cast<size_t>(i)] = cell;
        mFrameView->addSubview(cell);
    }
    // When the general help setting is on, the tips appear as soon as the screen is built.
    if (gSettings[kGeneralShowHelp].boolValue()) showHelp();
}

int TimerView::cellCount() const {
    int n = 0;
    // Counts only filled slots.
    for (const auto& c : mTimerCell) n += c ? 1 : 0;
    return n;
}

TimerCell* TimerView::cell(int slot) const {
    // An out-of-range slot gives null instead of an index past the array.
    return slot >= 0 && slot < kMaxTimerSlots ? mTimerCell[static_cast<size_t>(slot)].get() : nullptr;
}

void TimerView::playIfAudible(void (*sound)(float)) {
    // Plays at full level, but only when sounds are enabled and the output volume is above zero.
    if (gSettings[kGeneralSoundEnable].boolValue() && AudioSession::shared().outputVolume() > 0) sound(1.0f);
}

// ---- Mode, reset ----

void TimerView::updateModeTitle() {
    // Does nothing until the button exists.
    if (!mSwitchModeTitleButton) return;
    const bool countdown = gSettings[kSettingTimerModeCountdown].boolValue();
    mSwitchModeTitleButton->setTitle(LocalizedString(countdown ? "Count Down" : "Count Up"), ControlState::Normal);
    // Without the LED font, the title label is sized to fit the button's bounds.
    if (!gUseLedFont)
        if (Label* title = mSwitchModeTitleButton->titleLabel()) Utilities::sizeLabel(*title, mSwitchModeTitleButton->bounds(), false);
}

void TimerView::onSwitchTimerMode() {
    playIfAudible(playClickSound);
    // The setting is flipped first, so the title and each row's switchTimerMode read the new mode.
    gSettings.set(kSettingTimerModeCountdown, Value(!gSettings[kSettingTimerModeCountdown].boolValue()));
    updateModeTitle();
    for (auto& c : mTimerCell)
        if (c) c->switchTimerMode();
}

void TimerView::onResetAllTimers() {
    playIfAudible(playTickSound);
    const std::string message =
        LocalizedString("This will reset all the timers to their default values.") + "\n\n" + LocalizedString("Do you want to continue?");
    auto alert = CustomAlertView::alertWith(message, {LocalizedString("OK"), LocalizedString("Cancel")});
    // If no alert can be made, the tap does nothing.
    if (!alert) return;
    alert->setDelegate(this);
    // Held weakly; the alert's lifetime is not tied to this view.
    mResetAlert = alert;
    alert->show();
}

void TimerView::alertView(CustomAlertView* alertView, int buttonIndex) {
    // Ignores answers from any other alert, and any that arrive after the reference was cleared.
    if (!alertView || alertView != mResetAlert.lock().get()) return;
    // Button 0 is OK, the first in the list, and resets every row; Cancel leaves them as they are.
    if (buttonIndex == 0)
        for (auto& c : mTimerCell)
            if (c) c->reset();
    // Cleared after either answer, so a later answer cannot reset the rows again.
    mResetAlert.reset();
}

void TimerView::bringTimerAlertViewToFront() {
    if (!mFrameView) return;
    // Keeps each row's alert above the other rows on the plate, for example after the help overlay
    // is shown.
    for (auto& c : mTimerCell)
        if (c)
            if (TimerAlertView* a = c->alertView()) mFrameView->bringSubviewToFront(a);
}

void TimerView::updateSettingsChanged() {
    // A settings change only needs the rows redrawn.
    for (auto& c : mTimerCell)
        if (c) c->setNeedsDisplay();
}

// ---- The shell ----

void TimerView::pause() {
    // Stops each row's timer; resume resumes them.
    for (auto& c : mTimerCell)
        if (c) c->stopTimer();
}

void TimerView::resume() {
    for (auto& c : mTimerCell)
        if (c) c->resumeTimer();
}

void TimerView::saveSession() {
    for (auto& c : mTimerCell)
        if (c) c->saveSession();
}

void TimerView::willEnterForeground() {
    // Rows that watch their timers need no stand-ins; rows behind the menu keep theirs.
    for (auto& c : mTimerCell)
        if (c && c->isListening()) c->withdrawNotification();
}

// ---- Help, orientation ----

Point TimerView::digitsTipOf(TimerCell& row) {
    // Under the row's digits, beside its start key: the digits are kept in sight, the arrow stops
    // at their foot.
    View* layout = mLayoutView.get();
    // The row's bounds in layout coordinates; x is its centre moved left by half the width of its
    // start key.
    const Rect cf = row.convertRect(row.bounds(), layout);
    const double x = cf.midX() - row.startStopButton()->frame().width() / 2;
    TimerLEDView* led = row.led();
    // y is the bottom of the LED in layout coordinates, or the row's middle when the row has no
    // LED.
    return Point(x, led ? led->convertRect(led->bounds(), layout).maxY() : cf.midY());
}

std::vector<BaseView::HelpTip> TimerView::helpTips() {
    std::vector<HelpTip> tips;
    // No tips are given until the header views exist.
    if (!mLayoutView || !mInfoButton || !mSwitchModeTitleButton || !mResetButton) return tips;
    View* layout = mLayoutView.get();
    const Rect info = mInfoButton->frame(), mode = mSwitchModeTitleButton->frame(), reset = mResetButton->frame();
    // The rows leave little room: the header's mode and reset bubbles say it in one line on the
    // phones, above the first row's digits (on the tablet the reset bubble, whose arrow would
    // cross the first row's name), and the start key's in two words, beside the second row's.
    const bool pad = gIsIpad;
    // Each header tip points at the bottom centre of its button; the phone and tablet entries
    // differ only in text and in the fractional field.
    tips.push_back({LocalizedString("Tap for info & settings"), 2, pad ? 0.1f : 0.23f, Point(info.midX(), info.maxY())});
    tips.push_back({LocalizedString(pad ? "Tap to switch between countdown & countup" : "Timers_iPhone: Tap to switch between countdown & countup"),
                    2, 0.5f, Point(mode.midX(), mode.maxY())});
    tips.push_back({LocalizedString(pad ? "Timers_iPad: Tap to reset all timers to default" : "Timers_iPhone: Tap to reset all timers to default"),
                    2, pad ? 0.9f : 0.7f, Point(reset.midX(), reset.maxY())});
    // The start-key and drag tips need a second row with a start key; without one they are left
    // out.
    TimerCell* second = cell(1);
    if (second && second->startStopButton()) {
        const Rect bf = second->convertRect(second->startStopButton()->frame(), layout);
        tips.push_back({LocalizedString(pad ? "Start/Pause this timer" : "Timers_iPhone: Start/Pause this timer"), 2, pad ? 0.6f : 0.5f,
                        Point(bf.midX(), bf.midY())});
        // A running row's digits take neither drags nor taps.
        tips.push_back({LocalizedString("Drag to change duration numbers"), 2, 0.5f, digitsTipOf(*second),
                        !(second->timer() && second->timer()->isRunning())});
    }
    TimerCell* third = cell(2);
    // The same rule applies to the third row's tip about preset durations.
    if (third && third->startStopButton())
        tips.push_back({LocalizedString("Tap to open up the preset durations"), 2, 0.5f, digitsTipOf(*third),
                        !(third->timer() && third->timer()->isRunning())});
    return tips;
}

std::vector<Rect> TimerView::helpReadingRects() {
    std::vector<Rect> out = BaseView::helpReadingRects();
    View* container = helpContainer();
    for (const auto& c : mTimerCell) {
        // Null and hidden rows add nothing.
        if (!c || c->isHidden()) continue;
        // The digits (the set arrows over and under them are only marks of where to drag).
        if (TimerLEDView* led = c->led(); led && !led->isHidden()) out.push_back(container->convertRectFrom(led->bounds(), led));
        // The name is drawn centred in its band.
        const std::string name = c->drawnName();
        // A row with no drawn name adds no name rectangle.
        if (name.empty()) continue;
        const Rect band = c->nameRect();
        // The name's measured width, capped at the band's width and centred in it. With a band 200
        // wide and a name 80 wide, the rectangle starts 60 points into the band; a name measuring
        // 250 gets the whole band.
        const double w = std::min(band.width(), c->nameFont().measure(name).width);
        out.push_back(container->convertRectFrom(Rect(band.x() + (band.width() - w) / 2, band.y(), w, band.height()), c.get()));
    }
    return out;
}

std::vector<Rect> TimerView::helpKeptReadingRects() {
    // Each row's time, set or running.
    std::vector<Rect> out;
    // Only the visible LEDs of visible rows are kept; the names are not.
    for (const auto& c : mTimerCell)
        if (TimerLEDView* led = c && !c->isHidden() ? c->led() : nullptr; led && !led->isHidden())
            out.push_back(helpContainer()->convertRectFrom(led->bounds(), led));
    return out;
}

void TimerView::showHelp() {
    BaseView::showHelp();
    // Run after the base overlay is shown, so the rows' alerts stay on top.
    bringTimerAlertViewToFront();
}

void TimerView::onOrientationChanged(const Notification&) {
    const int o = Device::current().orientation();
    // Only orientations 1 and 2 turn the view; any other value leaves it as it is.
    if (o == 1 || o == 2) rotateViewToOrientation(o, true);
}

void TimerView::rotateViewToOrientation(int orientation, bool animated) {
    if (orientation != 1 && orientation != 2) return;
    // When animated, the turn takes half a second and starts from the current state.
    if (animated) {
        View::beginAnimations("rotateTimers");
        View::setAnimationDuration(0.5);
        View::setAnimationBeginsFromCurrentState(true);
    }
    mViewOrientation = orientation;
    // Orientation 2 turns the whole view by half a turn (π radians).
    setTransform(orientation == 1 ? AffineTransform() : AffineTransform::rotation(3.1415927));
    if (animated) View::commitAnimations();
}
