// The services in a launched program, driven by script commands as a person would.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cstdlib>

#include "support/TestNames.h"
#include "support/TestSupport.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/Host.h"
#include "platform/services/Advertising.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/MailComposer.h"
#include "platform/services/Services.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

using testsupport::TempDir;

namespace {

// The launched program's delegate: it builds a window, runs the test's hook, and records what the
// mail sheet, local notifications and banner report, so each test can inspect its own program.
class App : public ApplicationDelegate, public MailComposeDelegate, public BannerViewDelegate {
public:
    // The window is key and visible before the hook runs, so a hook can present over the key
    // window or add views to it.
    bool didFinishLaunching(const Value&) override {
        window = make<Window>(Screen::main().bounds());
        window->setRootViewController(std::make_shared<ViewController>());
        window->makeKeyAndVisible();
        if (onLaunch) onLaunch(*this);
        return true;
    }
    void didReceiveLocalNotification(const Value& n) override { received.push_back(n["alertBody"].stringValue()); }
    void mailComposeControllerDidFinish(MailComposeViewController*, MailComposeResult r, const std::string&) override {
        results.push_back(r);
    }
    void adViewDidReceiveAd(BannerView*) override { ads.push_back("received"); }
    void adViewDidFailToReceiveAd(BannerView*, const std::string&) override { ads.push_back("failed"); }

    std::shared_ptr<Window> window;
    std::function<void(App&)> onLaunch;
    std::vector<std::string> received, ads;
    std::vector<MailComposeResult> results;
    std::shared_ptr<BannerView> banner;
};

class HeadlessServices : public ::testing::Test {
protected:
    void SetUp() override { Log::setQuiet(true); }
    // The factory hands back the fixture's own App, so the test keeps a handle to the launched
    // delegate. EXPECT is used instead of ASSERT because ASSERT cannot return from a function with
    // a value; callers check for null themselves.
    std::unique_ptr<HostSession> start(std::function<void(App&)> onLaunch, bool ads = false) {
        HostConfig config;
        config.headless = true;
        config.home = home.path();
        config.bundle = bundle.path();
        config.ads = ads;
        app = std::make_shared<App>();
        app->onLaunch = std::move(onLaunch);
        std::string error;
        auto s = launch(config, [a = app] { return a; }, &error);
        EXPECT_NE(s, nullptr) << error;
        return s;
    }
    // Returns the command's output; a failing command is reported together with the line that was
    // run.
    std::string run(HostSession& s, const std::string& line) {
        std::string out;
        EXPECT_TRUE(s.run(line, &out)) << line << ": " << out;
        return out;
    }
    TempDir home, bundle;
    std::shared_ptr<App> app;
};

}  // namespace

TEST_F(HeadlessServices, TheMailSheetIsTappedLikeAnyScreen) {
    auto s = start([](App& a) {
        auto c = std::make_shared<MailComposeViewController>();
        c->setSubject("Seismometer data");
        // The attachment's data is the three bytes "abc", which is what the dump's byte count
        // reports.
        c->addAttachmentData("abc", "application/zip", "SeismometerData.zip");
        c->setMailComposeDelegate(&a);
        c->presentOverKeyWindow();
    });
    ASSERT_NE(s, nullptr);
    std::string dump = run(*s, "dump");
    EXPECT_NE(dump.find("Send"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Attachment: SeismometerData.zip (application/zip, 3 bytes)"), std::string::npos) << dump;
    // Tapping Send is what reports Sent to the delegate, writes the message into the Outbox under
    // home, and logs it.
    run(*s, "tap-view \"Send\"");
    EXPECT_EQ(app->results, std::vector<MailComposeResult>{MailComposeResult::Sent});
    EXPECT_NE(run(*s, "log").find("mail sent Outbox/20260101-120000-1.eml"), std::string::npos);
    EXPECT_TRUE(Files::exists(home.file("Outbox/20260101-120000-1.eml")));
    // The sheet is gone.
    EXPECT_EQ(run(*s, "dump").find("Send"), std::string::npos);
}

TEST_F(HeadlessServices, NotificationsOutliveTheProgram) {
    {
        // The notification is due 60 s after launch; the session ends at 10 s, before it fires.
        auto s = start([](App&) {
            LocalNotification n;
            n.fireDate = RunLoop::main().now() + 60;
            n.alertBody = "Timer done!";
            LocalNotificationCenter::shared().scheduleLocalNotification(n);
        });
        run(*s, "wait 10");
        EXPECT_TRUE(app->received.empty());
        run(*s, "terminate");
    }
    // The same home; the clock starts over at the same date, so it is due 60 s in.
    auto s = start(nullptr);
    // Still silent at 59 s; the next two seconds pass the due time.
    run(*s, "wait 59");
    EXPECT_TRUE(app->received.empty());
    run(*s, "wait 2");
    EXPECT_EQ(app->received, std::vector<std::string>{"Timer done!"});
    EXPECT_NE(run(*s, "log").find("notify fire \"Timer done!\""), std::string::npos);
}

TEST_F(HeadlessServices, AdsLoadOnlyWithTheAdsOption) {
    // The banner is built and added to the window inside the launch hook, so it loads in both
    // sessions in the same way.
    auto load = [](App& a) {
        a.banner = makeWith<BannerView>(&BannerView::initWithAdSize, adSizeSmartBannerPortrait());
        a.banner->setDelegate(&a);
        a.window->addSubview(a.banner);
        a.banner->loadRequest(AdRequest::request());
    };
    {
        auto s = start(load);
        run(*s, "wait 1");
        // Without the ads option the request fails within the first second.
        EXPECT_EQ(app->ads, std::vector<std::string>{"failed"});
        EXPECT_FALSE(app->banner->isLoaded());
    }
    // The same hook with ads on is answered with the house ad, which then shows in the dump and is
    // matched by expect.
    auto s = start(load, true);
    run(*s, "wait 1");
    EXPECT_EQ(app->ads, std::vector<std::string>{"received"});
    EXPECT_NE(run(*s, "dump").find("Tallyrig house ad"), std::string::npos);
    run(*s, "expect \"Tallyrig house ad\"");
}

// ---- Addresses nothing opens ----

namespace {

// The alert on screen now, if any.
AlertView* shownAlert() {
    // The last visible alert is taken as the one on top.
    const auto alerts = AlertView::visibleAlerts();
    return alerts.empty() ? nullptr : alerts.back();
}

// The five cases cover an address or a file, taken or refused, answered synchronously or on a
// later loop turn.
struct HandOffCase {
    const char* name;
    bool file;        // a file (Send to other apps) rather than an address
    bool taken;       // the desktop's answer
    bool later;       // answered on a later turn of the loop
};

class HandOff : public HeadlessServices, public ::testing::WithParamInterface<HandOffCase> {
protected:
    // The opener captures a test's locals by reference, so it is cleared before they go away.
    void TearDown() override { Services::setDesktopOpener(nullptr); }
};

}  // namespace

// Whatever the program hands to the desktop, an address or a file, the user is told in an
// alert showing it when nothing took it; taken, nothing more shows.
TEST_P(HandOff, NothingTakingItShowsTheAddressInAnAlert) {
    const HandOffCase& c = GetParam();
    std::vector<std::string> handed;
    // The opener records what was handed and answers either inside the call or on a later loop
    // turn; in the later case the callback and the answer are copied, because the call has
    // returned by then.
    Services::setDesktopOpener([&](const std::string& address, std::function<void(bool)> answer) {
        handed.push_back(address);
        if (!c.later) {
            answer(c.taken);
            return;
        }
        RunLoop::main().performLater([answer, taken = c.taken] { answer(taken); });
    });
    auto s = start(nullptr);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(shownAlert(), nullptr);
    const std::string file = home.file("tmp/Phonoshot.jpg");
    testsupport::writeFile(file, "jpeg");
    const std::string address = "https://example.com/store?id=1";
    const std::string shown = c.file ? file : address;
    // Both calls report success up front; a refusal only shows later, as the alert.
    EXPECT_TRUE(c.file ? Services::openFile(file) : Application::shared().openURL(address));
    run(*s, "wait 0.5");
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], c.file ? "file://" + file : address);
    AlertView* alert = shownAlert();
    // When taken, no alert is shown and nothing is logged as not opened.
    if (c.taken) {
        EXPECT_EQ(alert, nullptr);
        EXPECT_EQ(run(*s, "log").find("not opened"), std::string::npos);
        return;
    }
    ASSERT_NE(alert, nullptr);
    // The title depends on what was handed, and the message contains the exact path or address.
    EXPECT_EQ(alert->title(), c.file ? "Cannot Open the File" : "Cannot Open the Address");
    EXPECT_NE(alert->message().find(shown), std::string::npos) << alert->message();
    EXPECT_NE(run(*s, "log").find("not opened " + shown), std::string::npos);
    // The script can find the alert by its title, and tapping OK dismisses it within half a
    // second.
    run(*s, "expect \"" + alert->title() + "\"");
    run(*s, "tap-view \"OK\"");
    run(*s, "wait 0.5");
    EXPECT_EQ(shownAlert(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Answers, HandOff,
                         ::testing::Values(HandOffCase{"address_refused_at_once", false, false, false},
                                           HandOffCase{"address_refused_later", false, false, true},
                                           HandOffCase{"address_taken", false, true, true},
                                           HandOffCase{"file_refused", true, false, true},
                                           HandOffCase{"file_taken", true, true, false}),
                         testsupport::nameFrom(&HandOffCase::name));

namespace {

// A desktop whose only opener is a stand-in xdg-open ending with `status`.
class FakeXdgOpen : public HeadlessServices {
protected:
    // PATH is replaced by the temporary bin directory alone, so the only xdg-open found is the
    // script written there; the original is restored in TearDown.
    void SetUp() override {
        HeadlessServices::SetUp();
        const char* path = std::getenv("PATH");
        mPath = path ? path : "";
        setenv("PATH", bin.path().c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", mPath.c_str(), 1);
        Services::setDesktopIntegration(false);
    }
    // The script saves its first argument to the file named asked, then exits with status, so a
    // test sees both what was passed and how the opener ended.
    void writeOpener(int status) {
        const std::string opener = bin.file("xdg-open");
        testsupport::writeFile(opener, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + bin.file("asked") + "\"\nexit " +
                                           std::to_string(status) + "\n");
        // Without the execute bit the script could not be run as the opener.
        chmod(opener.c_str(), 0755);
    }
    // Lets Qt deliver the opener's end until the alert shows (or ten seconds pass).
    AlertView* waitForAlert() {
        QDeadlineTimer deadline(10000);
        while (!shownAlert() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            RunLoop::main().runPending();
        }
        return shownAlert();
    }
    TempDir bin;
    std::string mPath;
};

}  // namespace

TEST_F(FakeXdgOpen, AnOpenerThatFindsNothingForTheAddressEndsInTheAlert) {
    // A nonzero exit status (3 here) counts as nothing having opened the address.
    writeOpener(3);
    auto s = start(nullptr);
    ASSERT_NE(s, nullptr);
    // Integration is turned on after launch, so openURL goes through the desktop's opener.
    Services::setDesktopIntegration(true);
    const std::string address = "https://maps.example.com/maps?q=48.858400,2.294500";
    EXPECT_TRUE(Application::shared().openURL(address));
    AlertView* alert = waitForAlert();
    ASSERT_NE(alert, nullptr);
    // The opener received the address unchanged, including its query.
    EXPECT_EQ(testsupport::readFile(bin.file("asked")), address);
    EXPECT_NE(alert->message().find(address), std::string::npos) << alert->message();
    EXPECT_NE(run(*s, "log").find("not opened " + address), std::string::npos);
    run(*s, "tap-view \"OK\"");
    run(*s, "wait 0.5");
    EXPECT_EQ(shownAlert(), nullptr);
}
