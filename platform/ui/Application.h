#pragma once
// The running application: its delegate, key window, badge, idle timer, status-bar orientation,
// URL opening and the lifecycle (launch, active, background, foreground, terminate, local
// notifications). The host drives the lifecycle; the application only reacts to it through its
// delegate and the notifications below. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

class Window;

// Posted on the default NotificationCenter, after the delegate's matching call.
extern const char* const kApplicationDidFinishLaunchingNotification;
extern const char* const kApplicationWillEnterForegroundNotification;
extern const char* const kApplicationDidEnterBackgroundNotification;
extern const char* const kApplicationDidBecomeActiveNotification;
extern const char* const kApplicationWillResignActiveNotification;
extern const char* const kApplicationWillTerminateNotification;

// Key of the launch options holding the local notification that launched the application.
extern const char* const kApplicationLaunchOptionsLocalNotificationKey;

// The portrait interface-orientation mask (one bit per orientation 1..4: 1 << orientation).
constexpr int kInterfaceOrientationMaskPortrait = 2;

enum class ApplicationState { Active, Inactive, Background };

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    // The launch: builds the window and the first screen. Returning false is logged, not fatal.
    virtual bool didFinishLaunching(const Value& launchOptions) = 0;
    virtual void willResignActive() {}
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}
    virtual void didBecomeActive() {}
    virtual void willTerminate() {}
    // A local notification that fired while the application was running.
    virtual void didReceiveLocalNotification(const Value& notification) {}
    virtual int supportedInterfaceOrientations() { return kInterfaceOrientationMaskPortrait; }
};

class Application {
public:
    static Application& shared();

    std::shared_ptr<ApplicationDelegate> delegate() const { return mDelegate; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> d) { mDelegate = std::move(d); }

    // The window that receives keys and is shown; set by Window::makeKeyAndVisible.
    Window* keyWindow() const { return mKeyWindow; }
    void setKeyWindow(Window* w);

    ApplicationState applicationState() const { return mState; }
    bool isTerminated() const { return mTerminated; }
    bool isLaunched() const { return mLaunched; }

    // While disabled, the host keeps the desktop's screensaver away.
    bool isIdleTimerDisabled() const { return mIdleTimerDisabled; }
    void setIdleTimerDisabled(bool disabled);

    int applicationIconBadgeNumber() const { return mBadge; }
    void setApplicationIconBadgeNumber(int n);  // negative values count as 0

    // 1 portrait, 2 upside down, 3 landscape left, 4 landscape right; other values are ignored.
    int statusBarOrientation() const { return mStatusBarOrientation; }
    void setStatusBarOrientation(int orientation, bool animated = false);

    // Hands the URL to the opener the platform installed (recorded and passed to the desktop);
    // false when no opener is installed or the URL is empty or refused.
    bool openURL(const std::string& url);
    bool canOpenURL(const std::string& url) const;

    // --- installed by the platform (host, services) ---
    using URLOpener = std::function<bool(const std::string&)>;
    void setURLOpener(URLOpener fn) { mURLOpener = std::move(fn); }
    // Called when the badge, idle timer, key window or status-bar orientation changes, with
    // what changed ("badge", "idleTimer", "keyWindow", "statusBarOrientation"), and on the way
    // into the background (after the delegate), out of it (before the delegate) and at
    // termination ("background", "foreground", "terminate").
    void setChangeHandler(std::function<void(const std::string&)> fn) { mChangeHandler = std::move(fn); }

    // --- the lifecycle, driven by the host ---
    // didFinishLaunching(options) then becomes active. Returns the delegate's answer.
    bool launch(const Value& launchOptions = Value());
    // Active -> Inactive (willResignActive) -> Background (didEnterBackground).
    void enterBackground();
    // Background -> Inactive (willEnterForeground) -> Active (didBecomeActive).
    void enterForeground();
    // Resigns active when active, then willTerminate; afterwards nothing more is delivered.
    void terminate();
    // A local notification fired: delivered to the delegate while running (any state but
    // terminated); returns whether it was delivered.
    bool deliverLocalNotification(const Value& notification);

    // Work the first frame does not need (pictures of a screen that fades in from nothing).
    // Where the host defers it, it runs once the first frame is on screen, in the order given;
    // otherwise (headless, tests, after the first frame) at once.
    void performAfterFirstFrame(std::function<void()> fn);
    // --- the host's side ---
    // The window host turns deferring on before the launch.
    void deferUntilFirstFrame() { mDeferring = true; }
    // The first frame is on screen, or a second frame is about to be drawn: runs what waited.
    void firstFrameShown();
    bool hasWorkAfterFirstFrame() const { return !mAfterFirstFrame.empty(); }

    // Forgets delegate, window and state (tests, host teardown).
    void reset();

private:
    Application() = default;
    void becomeActive();
    void resignActive();
    void changed(const std::string& what);

    std::shared_ptr<ApplicationDelegate> mDelegate;
    Window* mKeyWindow = nullptr;
    ApplicationState mState = ApplicationState::Inactive;
    bool mLaunched = false;
    bool mTerminated = false;
    bool mIdleTimerDisabled = false;
    int mBadge = 0;
    int mStatusBarOrientation = 1;
    URLOpener mURLOpener;
    std::function<void(const std::string&)> mChangeHandler;
    bool mDeferring = false;
    std::vector<std::function<void()>> mAfterFirstFrame;
};

// The application's entry: hands control to the platform (the host: options, window or
// headless script) with the delegate the factory makes. Returns the process exit status.
// Defined by the host layer (platform/host), which every program links.
int ApplicationMain(int argc, char** argv, std::function<std::shared_ptr<ApplicationDelegate>()> makeDelegate);
