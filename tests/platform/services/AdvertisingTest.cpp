/*
 * Exercises the ad services against a run loop on a manual clock, so every answer time is exact.
 * Banner, native and interstitial views all report to one recorder of delegate calls, each stamped
 * with the seconds since set-up. Without house ads every request fails; with them a fresh request
 * succeeds half a second later. Repeated failures are answered further apart, from 30 s doubling
 * to 600 s, even across newly made views, and a success starts the spacing over. Ad sizes follow
 * the screen bounds, and unit identifiers come from a bundle settings file that a library file
 * overrides key by key.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "platform/devices/EventLog.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Advertising.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"

using testsupport::TempDir;

namespace {

// One recorder for all three delegate kinds, so the tests compare a single ordered log across
// views.
struct Calls : BannerViewDelegate, NativeAdViewDelegate, InterstitialDelegate {
    void adViewDidReceiveAd(BannerView*) override { add("banner received"); }
    void adViewDidFailToReceiveAd(BannerView*, const std::string&) override { add("banner failed"); }
    void adViewWillLeaveApplication(BannerView*) override { add("banner leave"); }
    void nativeAdViewDidReceiveAd(NativeAdView*) override { add("native received"); }
    void nativeAdViewDidFailToReceiveAd(NativeAdView* v, const std::string&) override {
        add("native failed");
        // With reloadNative set, every failure asks again at once from inside the callback, so the
        // spacing of the answers seen here is the one the ad service imposes.
        if (reloadNative) v->loadRequest(AdRequest::request());  // as the shell does
    }
    void interstitialDidReceiveAd(Interstitial*) override { add("interstitial received"); }
    void interstitialDidFailToReceiveAd(Interstitial*, const std::string&) override { add("interstitial failed"); }
    void interstitialWillPresentScreen(Interstitial*) override { add("interstitial will present"); }
    void interstitialWillDismissScreen(Interstitial*) override { add("interstitial will dismiss"); }
    void interstitialDidDismissScreen(Interstitial*) override { add("interstitial did dismiss"); }
    // Stamps the time relative to start with one decimal, e.g. an answer delivered 30 s after
    // set-up is logged as "30.0 native failed".
    void add(const std::string& s) { log.push_back(stringWithFormat("%.1f %s", RunLoop::main().now() - start, s.c_str())); }
    std::vector<std::string> log;
    double start = 0;
    bool reloadNative = false;
};

class AdvertisingTest : public ::testing::Test {
protected:
    // The run loop is reset before its clock is replaced so no timed work from an earlier test
    // survives; start is read after the swap so stamps begin at 0.0. Advertising state is cleared
    // so the failure spacing and request count start fresh, and the screen is fixed at 375 by 667
    // because ad sizes depend on it.
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>());
        calls.start = RunLoop::main().now();
        ASSERT_TRUE(Paths::setHome(home.path()));
        Paths::setBundle(bundle.path());
        Advertising::reset();
        EventLog::shared().clear();
        Log::setQuiet(true);
        Screen::main().setBounds(Size(375, 667));
    }
    // Advertising is reset before the loop so no pending answer is left to reach a recorder of a
    // finished test.
    void TearDown() override {
        Advertising::reset();
        RunLoop::main().reset();
    }
    // Each banner reports to the fixture's recorder, which lives as long as the fixture.
    std::shared_ptr<BannerView> banner() {
        auto b = makeWith<BannerView>(&BannerView::initWithAdSize, adSizeSmartBannerPortrait());
        b->setDelegate(&calls);
        b->setAdUnitID("banner-unit");
        return b;
    }
    TempDir home, bundle;
    Calls calls;
};

}  // namespace

TEST_F(AdvertisingTest, SizesFollowTheScreen) {
    // On a 375 by 667 screen the portrait banner spans the width at 50 high, and the landscape one
    // spans the screen's height (667) at 32 high; a custom size passes through unchanged.
    EXPECT_EQ(adSizeSmartBannerPortrait().size, Size(375, 50));
    EXPECT_EQ(adSizeSmartBannerLandscape().size, Size(667, 32));
    EXPECT_EQ(adSizeFromSize(Size(343, 132)).size, Size(343, 132));
    EXPECT_EQ(adSizeMediumRectangle().size, Size(300, 250));
    // On a 768-wide screen both orientations are 90 high, and the banner's frame takes the size of
    // its ad size, including when it is changed later.
    Screen::main().setBounds(Size(768, 1024));
    EXPECT_EQ(adSizeSmartBannerPortrait().size, Size(768, 90));
    EXPECT_EQ(adSizeSmartBannerLandscape().size, Size(1024, 90));
    auto b = banner();
    EXPECT_EQ(b->frame().size, Size(768, 90));
    b->setAdSize(adSizeSmartBannerLandscape());
    EXPECT_EQ(b->frame().size, Size(1024, 90));
}

TEST_F(AdvertisingTest, WithoutHouseAdsNothingLoads) {
    ASSERT_FALSE(Advertising::houseAdsEnabled());
    auto b = banner();
    b->loadRequest(AdRequest::request());
    // The failure is delivered on a later turn of the loop, so a caller can finish setting up
    // before any callback runs.
    EXPECT_TRUE(calls.log.empty());  // never from inside loadRequest
    RunLoop::main().runFor(5);
    EXPECT_EQ(calls.log, std::vector<std::string>{"0.0 banner failed"});
    EXPECT_FALSE(b->isLoaded());
    EXPECT_EQ(b->debugText(), "");

    auto i = Interstitial::make("interstitial-unit");
    i->setDelegate(&calls);
    i->loadRequest(AdRequest::request());
    RunLoop::main().runFor(5);
    // The interstitial's request at 5 s fails at once: the banner's earlier failure did not delay
    // it.
    EXPECT_EQ(calls.log.back(), "5.0 interstitial failed");
    EXPECT_FALSE(i->isReady());
    EXPECT_FALSE(i->presentFromRootViewController(nullptr));
    // Each loadRequest counts as one request whether or not it is answered.
    EXPECT_EQ(Advertising::requestCount(), 2);
    EXPECT_EQ(EventLog::shared().textsWithPrefix("ad "),
              (std::vector<std::string>{"ad banner request banner-unit", "ad banner failed",
                                        "ad interstitial request interstitial-unit", "ad interstitial failed"}));
}

// Reloaded on every failure, as the shell does, a native ad's answers come as an
// interstitial's do: from 30 s, doubling, up to ten minutes; a load that succeeds starts over.
TEST_F(AdvertisingTest, ReloadingOnEveryFailureBacksOff) {
    // Failures come at 0, 30, 90, 210, 450, 930, 1530 and 2130 s: gaps of 30, 60, 120, 240 and
    // 480, then capped at 600. The 2130 failure's reload is the ninth request, still unanswered at
    // 2200.
    auto n = makeWith<NativeAdView>(&NativeAdView::initWithAdSize, adSizeFromSize(Size(343, 132)));
    n->setDelegate(&calls);
    calls.reloadNative = true;
    n->loadRequest(AdRequest::request());
    RunLoop::main().runFor(2200);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"0.0 native failed", "30.0 native failed", "90.0 native failed",
                                                   "210.0 native failed", "450.0 native failed", "930.0 native failed",
                                                   "1530.0 native failed", "2130.0 native failed"}));
    EXPECT_EQ(Advertising::requestCount(), 9);

    // The request waiting since 2130 is answered at 2730; with house ads on by then it succeeds.
    Advertising::setHouseAdsEnabled(true);
    RunLoop::main().runFor(600);
    ASSERT_EQ(calls.log.back(), "2730.0 native received");
    Advertising::setHouseAdsEnabled(false);
    calls.log.clear();
    // The clock is at 2800: after the success the next failure comes at once, and the reload after
    // it waits only 30 s again.
    n->loadRequest(AdRequest::request());
    RunLoop::main().runFor(40);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"2800.0 native failed", "2830.0 native failed"}));
    // Detached so answers still pending after the test cannot call into the recorder.
    n->setDelegate(nullptr);
}

// A caller that makes a new interstitial 3 s after every failure, as the shell does: the answers
// come further apart each time, up to ten minutes, and a load that succeeds starts over.
TEST_F(AdvertisingTest, AnInterstitialThatKeepsFailingBacksOff) {
    // Each retry makes a brand new interstitial, so the spacing must come from state shared across
    // interstitials rather than from one object.
    struct Retrier : InterstitialDelegate {
        std::shared_ptr<Interstitial> ad;
        std::vector<double> failures, received;
        void load() {
            ad = Interstitial::make("interstitial-unit");
            ad->setDelegate(this);
            ad->loadRequest(AdRequest::request());
        }
        void interstitialDidFailToReceiveAd(Interstitial*, const std::string&) override {
            failures.push_back(RunLoop::main().now());
            // The 3 s pause is absorbed: gaps between failures are exactly 30, 60 and so on,
            // measured from the previous failure, not from the request.
            RunLoop::main().performAfter(3, [this] { load(); });
        }
        void interstitialDidReceiveAd(Interstitial*) override { received.push_back(RunLoop::main().now()); }
    } retrier;
    const double t0 = RunLoop::main().now();
    retrier.load();
    RunLoop::main().runFor(3600);
    std::vector<double> gaps;
    for (size_t i = 1; i < retrier.failures.size(); ++i) gaps.push_back(retrier.failures[i] - retrier.failures[i - 1]);
    EXPECT_EQ(retrier.failures.front(), t0);
    // Ten failures at 0, 30, 90, 210, 450, 930, 1530, 2130, 2730 and 3330 s; the retry made at
    // 3333 is the eleventh request, still waiting when the hour ends.
    EXPECT_EQ(gaps, (std::vector<double>{30, 60, 120, 240, 480, 600, 600, 600, 600}));
    EXPECT_EQ(Advertising::requestCount(), 11);
    // Eleven requests plus ten failures make 21 entries, within the bound; a retry every 3 s
    // without spacing would far exceed it.
    EXPECT_LE(EventLog::shared().textsWithPrefix("ad interstitial").size(), 24u);  // was one pair every 3 s

    // Once an ad loads, the next failure comes at once again.
    Advertising::setHouseAdsEnabled(true);
    // The request waiting since 3333 is answered at 3930, and with house ads on it is received.
    RunLoop::main().runFor(600);
    ASSERT_FALSE(retrier.received.empty());
    Advertising::setHouseAdsEnabled(false);
    const size_t before = retrier.failures.size();
    retrier.load();
    RunLoop::main().runFor(1);
    ASSERT_EQ(retrier.failures.size(), before + 1);
    // Detached and the loop reset so the retrier, a local of this test, is never called after it
    // goes out of scope.
    retrier.ad->setDelegate(nullptr);
    RunLoop::main().reset();
}

TEST_F(AdvertisingTest, HouseAdsLoadOnTheClock) {
    Advertising::setHouseAdsEnabled(true);
    auto b = banner();
    b->loadRequest(AdRequest::request());
    // House ads answer 0.5 s after the request: nothing at 0.4, received by 0.6.
    RunLoop::main().runFor(0.4);
    EXPECT_TRUE(calls.log.empty());
    RunLoop::main().runFor(0.2);
    EXPECT_EQ(calls.log, std::vector<std::string>{"0.5 banner received"});
    EXPECT_TRUE(b->isLoaded());
    EXPECT_EQ(b->debugText(), "Tallyrig house ad");

    // A newer request replaces one still on its way: one answer only.
    b->loadRequest(AdRequest::request());
    // The first of these requests would be answered at 1.1 s but is replaced at 0.8; only the
    // second answers, at 1.3, so the log grows by one.
    RunLoop::main().runFor(0.2);
    b->loadRequest(AdRequest::request());
    RunLoop::main().runFor(1);
    EXPECT_EQ(calls.log.size(), 2u);

    // A view released before its answer is simply not called.
    auto gone = banner();
    gone->loadRequest(AdRequest::request());
    // Releasing the view drops its pending answer; the recorder sees nothing new.
    gone.reset();
    RunLoop::main().runFor(1);
    EXPECT_EQ(calls.log.size(), 2u);
}

TEST_F(AdvertisingTest, InterstitialReadyShownDismissedAndUsedUp) {
    Advertising::setHouseAdsEnabled(true);
    auto i = Interstitial::make("interstitial-unit");
    i->setDelegate(&calls);
    i->loadRequest(AdRequest::request());
    // Not ready until its answer arrives at 0.5 s.
    EXPECT_FALSE(i->isReady());
    RunLoop::main().runFor(1);
    ASSERT_TRUE(i->isReady());
    ASSERT_TRUE(i->presentFromRootViewController(nullptr));
    EXPECT_TRUE(i->isPresented());
    // Presenting uses it up: it is no longer ready and a second present is refused.
    EXPECT_FALSE(i->isReady());
    EXPECT_TRUE(i->hasBeenUsed());
    EXPECT_FALSE(i->presentFromRootViewController(nullptr));
    // The close button dismisses it.
    Button* close = nullptr;
    // The close control is found as the only Button among the screen view's subviews; the last one
    // found wins if there were more.
    for (auto& v : i->screenView()->subviews())
        if (auto b = dynamic_cast<Button*>(v.get())) close = b;
    ASSERT_NE(close, nullptr);
    // Dismissal runs synchronously, so will dismiss and did dismiss are both stamped 1.0.
    close->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_FALSE(i->isPresented());
    EXPECT_EQ(calls.log, (std::vector<std::string>{"0.5 interstitial received", "1.0 interstitial will present",
                                                   "1.0 interstitial will dismiss", "1.0 interstitial did dismiss"}));
    EXPECT_EQ(EventLog::shared().textsWithPrefix("ad interstitial "),
              (std::vector<std::string>{"ad interstitial request interstitial-unit", "ad interstitial ready",
                                        "ad interstitial shown", "ad interstitial dismissed"}));
}

TEST_F(AdvertisingTest, IdentifiersComeFromTheSettingsFile) {
    // With no settings file anywhere, settings are an empty dictionary and a missing key reads as
    // an empty string.
    EXPECT_TRUE(Advertising::settings().isDictionary());
    EXPECT_EQ(Advertising::setting("BannerAdUnitID"), "");
    ASSERT_TRUE(PropertyList::write(bundle.file("ads.plist"),
                                    Value{{"BannerAdUnitID", "bundle-banner"}, {"InterstitialAdUnitID", "bundle-int"}}));
    // The library file sets only the banner unit, so the interstitial unit still comes from the
    // bundle file.
    ASSERT_TRUE(PropertyList::write(Paths::library() + "/ads.plist", Value{{"BannerAdUnitID", "local-banner"}}));
    Advertising::reloadSettings();
    EXPECT_EQ(Advertising::setting("BannerAdUnitID"), "local-banner");
    EXPECT_EQ(Advertising::setting("InterstitialAdUnitID"), "bundle-int");
    // A corrupt override is ignored, not fatal.
    testsupport::writeFile(Paths::library() + "/ads.plist", "\x01\x02 not a plist");
    // The unreadable library file is dropped as a whole, and the banner unit falls back to the
    // bundle's value.
    Advertising::reloadSettings();
    EXPECT_EQ(Advertising::setting("BannerAdUnitID"), "bundle-banner");
}
