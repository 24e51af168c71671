/*
 * Drives the shared Application through launch, background, foreground, termination and local
 * notifications, checking the exact order of delegate calls against the notifications posted to
 * observers. A Recorder delegate and the fixture's observers append to one events vector, so each
 * expected list interleaves both sources; take() returns and clears it between steps. Because
 * Application is a singleton, each test resets it before and after use. Further tests cover
 * property change reporting, URL opening through an installed opener, work deferred until the
 * first frame, and writing pending user defaults on backgrounding and termination.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "tests/support/TestSupport.h"

namespace {

// Records every call and every application notification, in order.
struct Recorder : ApplicationDelegate {
    // Not owned: it points into a vector of the fixture or test, which must outlive the delegate's
    // use by the application.
    std::vector<std::string>* events;
    bool answer = true;
    explicit Recorder(std::vector<std::string>* e) : events(e) {}
    bool didFinishLaunching(const Value& options) override {
        // With no such options key the lookup yields an empty string, so a plain launch records
        // "didFinishLaunching " with a trailing space.
        events->push_back("didFinishLaunching " + options[kApplicationLaunchOptionsLocalNotificationKey]["alertBody"].stringValue());
        // Becomes launch()'s return value; a false answer still leaves the application Active.
        return answer;
    }
    void willResignActive() override { events->push_back("willResignActive"); }
    void didEnterBackground() override { events->push_back("didEnterBackground"); }
    void willEnterForeground() override { events->push_back("willEnterForeground"); }
    void didBecomeActive() override { events->push_back("didBecomeActive"); }
    void willTerminate() override { events->push_back("willTerminate"); }
    void didReceiveLocalNotification(const Value& n) override {
        events->push_back("didReceiveLocalNotification " + n["alertBody"].stringValue());
    }
};

class ApplicationLifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts from a fresh singleton so state from an earlier test does not leak in.
        Application::shared().reset();
        for (const char* name : {kApplicationWillEnterForegroundNotification, kApplicationDidEnterBackgroundNotification,
                                 kApplicationDidBecomeActiveNotification, kApplicationWillResignActiveNotification,
                                 kApplicationWillTerminateNotification}) {
            std::string n = name;
            // n is copied into the lambda because name is only the loop variable; the handler
            // writes to the same vector as the Recorder, which is what lets the tests check their
            // relative order.
            observers.observe(n, [this, n](const Notification&) { events.push_back("posted " + n); });
        }
        Application::shared().setDelegate(std::make_shared<Recorder>(&events));
    }
    // The singleton outlives the fixture, so it is reset again before events and observers go
    // away.
    void TearDown() override { Application::shared().reset(); }
    // Returns everything recorded since the last call and leaves events empty.
    std::vector<std::string> take() { return std::exchange(events, {}); }

    std::vector<std::string> events;
    ObserverBag observers;
};

TEST_F(ApplicationLifecycle, LaunchThenBecomesActive) {
    Application& app = Application::shared();
    EXPECT_EQ(app.applicationState(), ApplicationState::Inactive);
    EXPECT_TRUE(app.launch());
    // The delegate hears of the change before observers are notified.
    EXPECT_EQ(take(), (std::vector<std::string>{"didFinishLaunching ", "didBecomeActive",
                                                std::string("posted ") + kApplicationDidBecomeActiveNotification}));
    EXPECT_EQ(app.applicationState(), ApplicationState::Active);
    // A second launch does nothing.
    app.launch();
    // Launching an already launched application records nothing.
    EXPECT_TRUE(take().empty());
}

TEST_F(ApplicationLifecycle, LaunchOptionsCarryTheNotification) {
    Value options;
    options.set(kApplicationLaunchOptionsLocalNotificationKey, Value{{"alertBody", "Timer done!"}});
    Application::shared().launch(options);
    EXPECT_EQ(take().front(), "didFinishLaunching Timer done!");
}

TEST_F(ApplicationLifecycle, BackgroundAndForegroundInThePlatformOrder) {
    Application& app = Application::shared();
    app.launch();
    // Discards the launch events so only the transition below is compared.
    take();
    app.enterBackground();
    EXPECT_EQ(take(), (std::vector<std::string>{"willResignActive",
                                                std::string("posted ") + kApplicationWillResignActiveNotification,
                                                "didEnterBackground",
                                                std::string("posted ") + kApplicationDidEnterBackgroundNotification}));
    EXPECT_EQ(app.applicationState(), ApplicationState::Background);
    app.enterBackground();  // already there
    EXPECT_TRUE(take().empty());
    app.enterForeground();
    EXPECT_EQ(take(), (std::vector<std::string>{"willEnterForeground",
                                                std::string("posted ") + kApplicationWillEnterForegroundNotification,
                                                "didBecomeActive",
                                                std::string("posted ") + kApplicationDidBecomeActiveNotification}));
    EXPECT_EQ(app.applicationState(), ApplicationState::Active);
    app.enterForeground();  // already there
    EXPECT_TRUE(take().empty());
}

TEST_F(ApplicationLifecycle, TerminateOnceAndNothingAfter) {
    Application& app = Application::shared();
    app.launch();
    take();
    app.terminate();
    EXPECT_EQ(take(), (std::vector<std::string>{"willResignActive",
                                                std::string("posted ") + kApplicationWillResignActiveNotification,
                                                "willTerminate",
                                                std::string("posted ") + kApplicationWillTerminateNotification}));
    // After terminate(), further transitions are ignored and notifications are refused, so nothing
    // more is recorded.
    EXPECT_TRUE(app.isTerminated());
    app.terminate();
    app.enterBackground();
    app.enterForeground();
    EXPECT_FALSE(app.deliverLocalNotification(Value{{"alertBody", "late"}}));
    EXPECT_TRUE(take().empty());
}

TEST_F(ApplicationLifecycle, TerminateFromTheBackgroundSkipsResigning) {
    Application& app = Application::shared();
    app.launch();
    app.enterBackground();
    take();
    app.terminate();
    // From Background there is no active state to resign, so only the termination steps appear.
    EXPECT_EQ(take(), (std::vector<std::string>{"willTerminate",
                                                std::string("posted ") + kApplicationWillTerminateNotification}));
}

TEST_F(ApplicationLifecycle, LocalNotificationsReachTheDelegateOnlyWhileRunning) {
    Application& app = Application::shared();
    // Before launch a notification is refused and nothing reaches the delegate.
    EXPECT_FALSE(app.deliverLocalNotification(Value{{"alertBody", "early"}}));
    app.launch();
    take();
    EXPECT_TRUE(app.deliverLocalNotification(Value{{"alertBody", "Timer done!"}}));
    app.enterBackground();
    // This take() drops the first delivery's record together with the background events; the next
    // list shows that delivery also works in the background.
    take();
    EXPECT_TRUE(app.deliverLocalNotification(Value{{"alertBody", "again"}}));
    EXPECT_EQ(take(), (std::vector<std::string>{"didReceiveLocalNotification again"}));
}

// A plain test with no fixture, so no delegate is set and the singleton is reset by hand at both
// ends.
TEST(Application, PropertiesReportChangesOnce) {
    Application& app = Application::shared();
    app.reset();
    std::vector<std::string> changes;
    app.setChangeHandler([&](const std::string& w) { changes.push_back(w); });
    app.setApplicationIconBadgeNumber(3);
    app.setApplicationIconBadgeNumber(3);
    app.setApplicationIconBadgeNumber(-2);
    // -2 is stored as 0; since 0 differs from 3 it is reported, which is why "badge" appears twice
    // while the repeated 3 adds nothing.
    EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
    app.setIdleTimerDisabled(true);
    app.setIdleTimerDisabled(true);
    app.setStatusBarOrientation(3);
    app.setStatusBarOrientation(9);  // not an orientation
    EXPECT_EQ(app.statusBarOrientation(), 3);
    // The repeated idle-timer call and the rejected orientation 9 add nothing.
    EXPECT_EQ(changes, (std::vector<std::string>{"badge", "badge", "idleTimer", "statusBarOrientation"}));
    app.reset();
}

TEST(Application, OpenURLGoesThroughTheInstalledOpener) {
    Application& app = Application::shared();
    app.reset();
    // With no opener installed the call fails.
    EXPECT_FALSE(app.openURL("mailto:someone@example.org"));  // nothing installed
    std::vector<std::string> opened;
    app.setURLOpener([&](const std::string& u) { opened.push_back(u); return true; });
    EXPECT_TRUE(app.openURL("mailto:someone@example.org"));
    // An empty string and a string without a scheme are refused before reaching the opener, which
    // only ever sees the mailto address.
    EXPECT_FALSE(app.openURL(""));
    EXPECT_FALSE(app.openURL("no scheme"));
    EXPECT_EQ(opened, (std::vector<std::string>{"mailto:someone@example.org"}));
    app.reset();
}

TEST(Application, ADeclinedLaunchStillRuns) {
    Application& app = Application::shared();
    app.reset();
    std::vector<std::string> events;
    auto d = std::make_shared<Recorder>(&events);
    d->answer = false;
    app.setDelegate(d);
    // The delegate's false answer comes back from launch(), but the state still becomes Active.
    EXPECT_FALSE(app.launch());
    EXPECT_EQ(app.applicationState(), ApplicationState::Active);
    app.reset();
}

// Work the first frame does not need: at once unless the host defers it; deferred, it runs in
// order when the first frame is shown, and what it (or anyone) adds afterwards runs at once.
TEST_F(ApplicationLifecycle, WorkAfterTheFirstFrameRunsOnceThereIsOne) {
    Application& app = Application::shared();
    std::vector<std::string> done;
    app.performAfterFirstFrame([&] { done.push_back("undeferred"); });
    // Without deferUntilFirstFrame() the work runs inside the call.
    EXPECT_EQ(done, (std::vector<std::string>{"undeferred"}));

    done.clear();
    app.deferUntilFirstFrame();
    app.performAfterFirstFrame([&] {
        done.push_back("a");
        app.performAfterFirstFrame([&] { done.push_back("added by a"); });
    });
    app.performAfterFirstFrame([&] { done.push_back("b"); });
    EXPECT_TRUE(done.empty());
    EXPECT_TRUE(app.hasWorkAfterFirstFrame());
    app.firstFrameShown();
    // "added by a" comes before "b": work added while the queue runs is run at once instead of
    // being queued behind b.
    EXPECT_EQ(done, (std::vector<std::string>{"a", "added by a", "b"}));
    EXPECT_FALSE(app.hasWorkAfterFirstFrame());
    app.firstFrameShown();  // a second call runs nothing again
    EXPECT_EQ(done.size(), 3u);

    // A reset forgets deferred work and the deferring.
    app.deferUntilFirstFrame();
    app.performAfterFirstFrame([&] { done.push_back("forgotten"); });
    app.reset();
    // reset() dropped the queued "forgotten" work and the deferral, so the next call runs at once.
    EXPECT_FALSE(app.hasWorkAfterFirstFrame());
    app.performAfterFirstFrame([&] { done.push_back("after reset"); });
    EXPECT_EQ(done.back(), "after reset");
    EXPECT_EQ(done.size(), 4u);
}

}  // namespace

// A program sent to the background may be killed without another word: the user's defaults
// must be on disk by then, not only after the next run-loop pass.
TEST_F(ApplicationLifecycle, BackgroundAndTerminateWritePendingDefaults) {
    // A temporary home directory keeps the defaults file out of any real user's files.
    testsupport::TempDir home;
    ASSERT_TRUE(Paths::setHome(home.path()));
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Clears defaults left by earlier tests so the file holds only this test's values.
    defaults.reset();
    Application& app = Application::shared();
    app.launch();

    defaults.setInteger(7, "launches");
    app.enterBackground();
    // value_or(Value()) lets a missing file produce an empty value instead of stopping the test,
    // so only a file written by enterBackground() itself passes.
    EXPECT_EQ(PropertyList::read(defaults.path()).value_or(Value())["launches"].intValue(), 7);

    app.enterForeground();
    defaults.setInteger(8, "launches");
    app.terminate();
    // terminate() must also write the newer value 8 before returning.
    EXPECT_EQ(PropertyList::read(defaults.path()).value_or(Value())["launches"].intValue(), 8);
    defaults.reset();
}
