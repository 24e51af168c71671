/*
 * Implements the application singleton: setters that store a value and report a short tag to the
 * installed change handler only when the value really changes, URL opening through the installed
 * opener, and the lifecycle the host drives. Each lifecycle step checks the launched and
 * terminated flags, calls the delegate, then posts the matching notification. Work handed to
 * performAfterFirstFrame waits in a queue while deferring is on and runs from firstFrameShown.
 */
#include "platform/ui/Application.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

const char* const kApplicationDidFinishLaunchingNotification = "ApplicationDidFinishLaunchingNotification";
const char* const kApplicationWillEnterForegroundNotification = "ApplicationWillEnterForegroundNotification";
const char* const kApplicationDidEnterBackgroundNotification = "ApplicationDidEnterBackgroundNotification";
const char* const kApplicationDidBecomeActiveNotification = "ApplicationDidBecomeActiveNotification";
const char* const kApplicationWillResignActiveNotification = "ApplicationWillResignActiveNotification";
const char* const kApplicationWillTerminateNotification = "ApplicationWillTerminateNotification";
const char* const kApplicationLaunchOptionsLocalNotificationKey = "ApplicationLaunchOptionsLocalNotificationKey";

// A function-local static is built on the first call, and the private constructor leaves it the
// only instance.
Application& Application::shared() {
    static Application app;
    return app;
}

void Application::changed(const std::string& what) {
    if (mChangeHandler) mChangeHandler(what);
}

void Application::setKeyWindow(Window* w) {
    if (mKeyWindow == w) return;
    mKeyWindow = w;
    changed("keyWindow");
}

void Application::setIdleTimerDisabled(bool disabled) {
    if (mIdleTimerDisabled == disabled) return;
    mIdleTimerDisabled = disabled;
    changed("idleTimer");
}

void Application::setApplicationIconBadgeNumber(int n) {
    // Clamped before the comparison, so setting -3 while the badge is already 0 reports no change.
    if (n < 0) n = 0;
    if (mBadge == n) return;
    mBadge = n;
    changed("badge");
}

void Application::setStatusBarOrientation(int orientation, bool) {
    // Values such as 0 or 5 are dropped silently; the equality test keeps an unchanged value from
    // reporting "statusBarOrientation".
    if (orientation < 1 || orientation > 4 || orientation == mStatusBarOrientation) return;
    mStatusBarOrientation = orientation;
    changed("statusBarOrientation");
}

bool Application::canOpenURL(const std::string& url) const {
    // Only checks for a colon: "mailto:x" passes and "example" fails; the opener's own answer
    // decides the rest.
    return !url.empty() && url.find(':') != std::string::npos && static_cast<bool>(mURLOpener);
}

bool Application::openURL(const std::string& url) {
    if (!canOpenURL(url)) {
        Log::write("openURL: cannot open \"" + url + "\"");
        return false;
    }
    return mURLOpener(url);
}

bool Application::launch(const Value& launchOptions) {
    // A second launch returns true without calling the delegate again, even when the first launch
    // was declined.
    if (mLaunched) return true;
    mLaunched = true;
    mTerminated = false;
    mState = ApplicationState::Inactive;
    bool ok = true;
    if (auto d = mDelegate) {
        ok = d->didFinishLaunching(launchOptions);
        if (!ok) Log::write("Application: the delegate declined the launch");
    }
    NotificationCenter::defaultCenter().post(kApplicationDidFinishLaunchingNotification, launchOptions);
    // Runs even when the delegate declined, so the state always ends Active.
    becomeActive();
    return ok;
}

void Application::becomeActive() {
    mState = ApplicationState::Active;
    if (auto d = mDelegate) d->didBecomeActive();
    NotificationCenter::defaultCenter().post(kApplicationDidBecomeActiveNotification);
}

void Application::resignActive() {
    if (auto d = mDelegate) d->willResignActive();
    NotificationCenter::defaultCenter().post(kApplicationWillResignActiveNotification);
    mState = ApplicationState::Inactive;
}

void Application::enterBackground() {
    // Repeated calls are ignored; an Inactive application skips willResignActive and goes straight
    // to Background.
    if (!mLaunched || mTerminated || mState == ApplicationState::Background) return;
    if (mState == ApplicationState::Active) resignActive();
    mState = ApplicationState::Background;
    if (auto d = mDelegate) d->didEnterBackground();
    NotificationCenter::defaultCenter().post(kApplicationDidEnterBackgroundNotification);
    changed("background");
    // A program in the background may be killed without warning: pending defaults go now.
    UserDefaults::standardUserDefaults().synchronize();
}

void Application::enterForeground() {
    if (!mLaunched || mTerminated || mState != ApplicationState::Background) return;
    // Before the delegate: what it resumes may need the devices back (the torch).
    changed("foreground");
    if (auto d = mDelegate) d->willEnterForeground();
    NotificationCenter::defaultCenter().post(kApplicationWillEnterForegroundNotification);
    mState = ApplicationState::Inactive;
    becomeActive();
}

void Application::terminate() {
    // Covers every state: Inactive and Background skip resigning and go straight to willTerminate.
    if (!mLaunched || mTerminated) return;
    if (mState == ApplicationState::Active) resignActive();
    if (auto d = mDelegate) d->willTerminate();
    NotificationCenter::defaultCenter().post(kApplicationWillTerminateNotification);
    UserDefaults::standardUserDefaults().synchronize();
    // Set only after the delegate and the save, so what they trigger still sees a running
    // application; afterwards the lifecycle calls and deliverLocalNotification do nothing.
    mTerminated = true;
    changed("terminate");
}

bool Application::deliverLocalNotification(const Value& notification) {
    // Also delivered in the background; returns true even when no delegate is set.
    if (!mLaunched || mTerminated) return false;
    if (auto d = mDelegate) d->didReceiveLocalNotification(notification);
    return true;
}

void Application::performAfterFirstFrame(std::function<void()> fn) {
    if (!fn) return;
    // With deferring off, the work runs synchronously inside the caller.
    if (mDeferring) mAfterFirstFrame.push_back(std::move(fn));
    else fn();
}

void Application::firstFrameShown() {
    mDeferring = false;
    // Work may ask for more; what it adds runs at once, as deferring is over.
    auto work = std::move(mAfterFirstFrame);
    // A moved-from vector's contents are unspecified; clearing makes the queue reliably empty.
    mAfterFirstFrame.clear();
    for (auto& fn : work) fn();
}

void Application::reset() {
    mDeferring = false;
    // Pending work is discarded without running.
    mAfterFirstFrame.clear();
    mDelegate.reset();
    mKeyWindow = nullptr;
    mState = ApplicationState::Inactive;
    mLaunched = false;
    mTerminated = false;
    mIdleTimerDisabled = false;
    mBadge = 0;
    mStatusBarOrientation = 1;
    mURLOpener = nullptr;
    mChangeHandler = nullptr;
}
