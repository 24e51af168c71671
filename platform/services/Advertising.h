#pragma once
// The advertising service without a network. By default every load fails (the failure
// callback comes on the next run-loop pass); with house ads on (the host's --ads) banners,
// interstitials and native ads load a locally drawn house ad, so the layouts can be tried.
// Ad units and test devices come from a settings file ("ads.plist" in the bundle, overridden
// by Library/ads.plist), not from code. Callbacks arrive on the main run loop. Delegates are
// not retained: clear them before the delegate goes away.
#include <memory>
#include <string>
#include <vector>
#include "platform/foundation/Value.h"
#include "platform/ui/View.h"

class ViewController;

struct AdSize {
    Size size;
    bool smart = false;       // full width of the screen in that orientation
    bool landscape = false;
};
// Full screen width (portrait) or height (landscape) x 50 points on phones (32 in landscape),
// 90 on tablets.
AdSize adSizeSmartBannerPortrait();
AdSize adSizeSmartBannerLandscape();
AdSize adSizeFromSize(Size s);   // a fixed size
// The standard fixed sizes: 320 x 50, 320 x 100, 300 x 250, 468 x 60, 728 x 90.
AdSize adSizeBanner();
AdSize adSizeLargeBanner();
AdSize adSizeMediumRectangle();
AdSize adSizeFullBanner();
AdSize adSizeLeaderboard();

struct AdRequest {
    std::vector<std::string> testDevices;
    static AdRequest request() { return {}; }
};

namespace Advertising {
void setHouseAdsEnabled(bool on);
bool houseAdsEnabled();
// The settings file's dictionary (keys "BannerAdUnitID", "InterstitialAdUnitID",
// "NativeAdUnitID", "TestDevices", "HouseAdURL", "StoreURL", "AnalyticsTrackingID", ...);
// an empty dictionary when there is none. Reread by reloadSettings().
const Value& settings();
std::string setting(const std::string& key);
void reloadSettings();
// An ad that keeps failing is asked for less and less often, every kind alike, so a caller
// that reloads on every failure does not spin: after n failures in a row the next answer
// comes no sooner than retryDelay() x 2^(n-1) after the last one (30 s, 60 s, 120 s ...), at
// most kMaxBackoff (10 minutes); a load that succeeds starts over. A banner or native ad view
// counts its own failures; interstitials, made anew for every load, count theirs together.
double retryDelay();
inline constexpr double kMaxBackoff = 600;
// The wait after `failuresInARow` failures (0 for none).
double backoffAfter(int failuresInARow);
double interstitialBackoff();
// How many ad requests were made (tests).
int requestCount();
void reset();   // tests: house ads off, settings reread, counters zero
}

class BannerView;
class BannerViewDelegate {
public:
    virtual ~BannerViewDelegate() = default;
    virtual void adViewDidReceiveAd(BannerView* view) {}
    virtual void adViewDidFailToReceiveAd(BannerView* view, const std::string& error) {}
    virtual void adViewWillLeaveApplication(BannerView* view) {}
};

// Shared base of the banner and the native ad: loading, the house ad drawing, the tap.
class AdView : public View {
public:
    bool initWithFrame(const Rect& frame) override;
    const std::string& adUnitID() const { return mAdUnit; }
    void setAdUnitID(const std::string& id) { mAdUnit = id; }
    ViewController* rootViewController() const { return mRoot; }
    void setRootViewController(ViewController* vc) { mRoot = vc; }
    void loadRequest(const AdRequest& request);
    bool isLoaded() const { return mLoaded; }
    const AdRequest& lastRequest() const { return mRequest; }

    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
    std::string debugText() const override;
    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;
    void touchesEnded(const std::vector<Touch*>& touches, Event* event) override;

protected:
    virtual void reportReceived() = 0;
    virtual void reportFailed(const std::string& error) = 0;
    virtual void reportLeave() = 0;
    virtual std::string kind() const = 0;   // "banner", "native"

private:
    void finishLoad(unsigned long long generation);
    std::string mAdUnit;
    ViewController* mRoot = nullptr;
    AdRequest mRequest;
    bool mLoaded = false;
    unsigned long long mGeneration = 0;
    double mLastFailure = -1e300;
    int mFailures = 0;  // in a row
    bool mPressed = false;
};

class BannerView : public AdView {
public:
    // make<BannerView>(adSize) sizes the view; initWithFrame makes a portrait smart banner.
    bool initWithAdSize(const AdSize& size);
    bool initWithFrame(const Rect& frame) override;
    const AdSize& adSize() const { return mSize; }
    void setAdSize(const AdSize& size);
    BannerViewDelegate* delegate() const { return mDelegate; }
    void setDelegate(BannerViewDelegate* d) { mDelegate = d; }
protected:
    void reportReceived() override;
    void reportFailed(const std::string& error) override;
    void reportLeave() override;
    std::string kind() const override { return "banner"; }
private:
    AdSize mSize;
    BannerViewDelegate* mDelegate = nullptr;
};

class NativeAdView;
class NativeAdViewDelegate {
public:
    virtual ~NativeAdViewDelegate() = default;
    virtual void nativeAdViewDidReceiveAd(NativeAdView* view) {}
    virtual void nativeAdViewDidFailToReceiveAd(NativeAdView* view, const std::string& error) {}
    virtual void nativeAdViewWillLeaveApplication(NativeAdView* view) {}
};

// A native ad of a fixed size.
class NativeAdView : public AdView {
public:
    bool initWithAdSize(const AdSize& size);
    const AdSize& adSize() const { return mSize; }
    NativeAdViewDelegate* delegate() const { return mDelegate; }
    void setDelegate(NativeAdViewDelegate* d) { mDelegate = d; }
protected:
    void reportReceived() override;
    void reportFailed(const std::string& error) override;
    void reportLeave() override;
    std::string kind() const override { return "native"; }
private:
    AdSize mSize;
    NativeAdViewDelegate* mDelegate = nullptr;
};

class Interstitial;
class InterstitialDelegate {
public:
    virtual ~InterstitialDelegate() = default;
    virtual void interstitialDidReceiveAd(Interstitial* ad) {}
    virtual void interstitialDidFailToReceiveAd(Interstitial* ad, const std::string& error) {}
    virtual void interstitialWillPresentScreen(Interstitial* ad) {}
    virtual void interstitialWillDismissScreen(Interstitial* ad) {}
    virtual void interstitialDidDismissScreen(Interstitial* ad) {}
    virtual void interstitialWillLeaveApplication(Interstitial* ad) {}
};

// A full-screen ad: load, isReady, present once over the key window, dismissed by its close
// button. A presented interstitial is used up (isReady false, hasBeenUsed true).
class Interstitial : public std::enable_shared_from_this<Interstitial> {
public:
    static std::shared_ptr<Interstitial> make(const std::string& adUnitID);
    const std::string& adUnitID() const { return mAdUnit; }
    InterstitialDelegate* delegate() const { return mDelegate; }
    void setDelegate(InterstitialDelegate* d) { mDelegate = d; }
    void loadRequest(const AdRequest& request);
    bool isReady() const { return mReady && !mUsed; }
    bool hasBeenUsed() const { return mUsed; }
    // Shows the ad over the key window (or the controller's view's window). False when not ready.
    bool presentFromRootViewController(ViewController* vc);
    bool isPresented() const { return mScreen != nullptr; }
    // The close button's action (also reached by tap-view).
    void dismiss();
    // The user followed the ad.
    void leaveApplication();
    View* screenView() const { return mScreen.get(); }

private:
    std::string mAdUnit;
    InterstitialDelegate* mDelegate = nullptr;
    bool mReady = false, mUsed = false, mLoading = false;
    ViewPtr mScreen;
};
