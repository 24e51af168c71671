// The services in a launched program, driven by script commands as a person would.
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/Host.h"
#include "platform/services/Advertising.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/MailComposer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

using testsupport::TempDir;

namespace {

class App : public ApplicationDelegate, public MailComposeDelegate, public BannerViewDelegate {
public:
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
        c->addAttachmentData("abc", "application/zip", "SeismometerData.zip");
        c->setMailComposeDelegate(&a);
        c->presentOverKeyWindow();
    });
    ASSERT_NE(s, nullptr);
    std::string dump = run(*s, "dump");
    EXPECT_NE(dump.find("Send"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Attachment: SeismometerData.zip (application/zip, 3 bytes)"), std::string::npos) << dump;
    run(*s, "tap-view \"Send\"");
    EXPECT_EQ(app->results, std::vector<MailComposeResult>{MailComposeResult::Sent});
    EXPECT_NE(run(*s, "log").find("mail sent Outbox/20260101-120000-1.eml"), std::string::npos);
    EXPECT_TRUE(Files::exists(home.file("Outbox/20260101-120000-1.eml")));
    // The sheet is gone.
    EXPECT_EQ(run(*s, "dump").find("Send"), std::string::npos);
}

TEST_F(HeadlessServices, NotificationsOutliveTheProgram) {
    {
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
    run(*s, "wait 59");
    EXPECT_TRUE(app->received.empty());
    run(*s, "wait 2");
    EXPECT_EQ(app->received, std::vector<std::string>{"Timer done!"});
    EXPECT_NE(run(*s, "log").find("notify fire \"Timer done!\""), std::string::npos);
}

TEST_F(HeadlessServices, AdsLoadOnlyWithTheAdsOption) {
    auto load = [](App& a) {
        a.banner = makeWith<BannerView>(&BannerView::initWithAdSize, adSizeSmartBannerPortrait());
        a.banner->setDelegate(&a);
        a.window->addSubview(a.banner);
        a.banner->loadRequest(AdRequest::request());
    };
    {
        auto s = start(load);
        run(*s, "wait 1");
        EXPECT_EQ(app->ads, std::vector<std::string>{"failed"});
        EXPECT_FALSE(app->banner->isLoaded());
    }
    auto s = start(load, true);
    run(*s, "wait 1");
    EXPECT_EQ(app->ads, std::vector<std::string>{"received"});
    EXPECT_NE(run(*s, "dump").find("Tallyrig house ad"), std::string::npos);
    run(*s, "expect \"Tallyrig house ad\"");
}
