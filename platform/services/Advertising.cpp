// Banner, native and interstitial ads without a network: loads fail unless house ads are on,
// in which case a locally drawn house ad "loads" after a short time on the clock.
#include "platform/services/Advertising.h"

#include <algorithm>

#include "platform/devices/Device.h"
#include "platform/devices/EventLog.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace Advertising {
// Counts one request; both AdView and Interstitial loads call it before scheduling their answer.
void noteRequest();  // AdvertisingSettings.cpp
// When the next interstitial answer may come, and each answer's outcome (AdvertisingSettings.cpp).
double interstitialAnswerDue();
// Given each interstitial answer's outcome and time, from the answer scheduled in
// Interstitial::loadRequest.
void noteInterstitialResult(bool loaded, double now);
}

namespace {

// How long a house ad takes to "arrive".
constexpr double kHouseAdLoadTime = 0.5;
// The error text that every failed banner, native or interstitial load passes to its delegate.
const char* const kNoFillError = "No ad to show (no network; house ads are off)";

// A screen whose shorter side is at least 700 points counts as a tablet even when the model does
// not, e.g. 768 x 1024 in either orientation.
bool isTablet() {
    Rect b = Screen::main().bounds();
    return Device::current().model() == "iPad" || std::min(b.size.width, b.size.height) >= 700;
}

void recordAd(const std::string& text) { EventLog::shared().record("ad " + text); }

// The house ad: the program's own name and a line about it, on a dark panel.
void drawHouseAd(Canvas& c, const Rect& r) {
    c.fillLinearGradient(r, Color::rgb255(38, 52, 74), Color::rgb255(18, 24, 36), false);
    c.setStrokeColor(Color::rgb255(240, 180, 60));
    c.setLineWidth(1);
    // Inset by half a point and shrunk by one, so that the 1-point stroke stays within r.
    c.strokeRect(Rect(r.origin.x + 0.5, r.origin.y + 0.5, r.size.width - 1, r.size.height - 1));
    // The font sizes follow the height, clamped, and the small line is also held to a twentieth of
    // the width. Example for 320 x 50: big = 18, small = min(11, 16) = 11, total = 33, so the text
    // block starts 8.5 points below the top.
    const double big = std::clamp(r.size.height * 0.36, 10.0, 40.0);
    const double small = std::clamp(std::min(r.size.height * 0.22, r.size.width / 20), 8.0, 20.0);
    const double total = big + small + 4;
    const double top = r.origin.y + (r.size.height - total) / 2;
    c.drawText("Tallyrig", Rect(r.origin.x, top, r.size.width, big + 4), Font::boldSystem(big),
               Color::rgb255(240, 180, 60), LineBreak::TruncateTail, TextAlignment::Center);
    c.drawText("Fifteen instruments in one toolbox", Rect(r.origin.x, top + big + 4, r.size.width, small + 4),
               Font::system(small), Color::whiteColor(), LineBreak::TruncateTail, TextAlignment::Center);
}

// Following a house ad opens its address (from the settings file), if one is set.
void openHouseAdTarget() {
    // HouseAdURL wins over StoreURL; with neither set, a tap is still logged and reported but
    // opens nothing.
    std::string url = Advertising::setting("HouseAdURL");
    if (url.empty()) url = Advertising::setting("StoreURL");
    if (!url.empty()) Application::shared().openURL(url);
}

// The interstitial's full-screen view: black, with the house ad in a 200-point band centred
// vertically and 20 points in from each side.
class InterstitialScreen : public View {
public:
    void drawRect(Canvas& canvas, const Rect& rect) override {
        Rect b = bounds();
        canvas.fillRect(b, Color::black());
        drawHouseAd(canvas, Rect(b.origin.x + 20, b.origin.y + b.size.height / 2 - 100, b.size.width - 40, 200));
    }
    bool hasCustomDrawing() const override { return true; }
    std::string debugText() const override { return "Tallyrig house ad"; }
    // Any touch that ends on this view calls onTap; where it ended is not checked.
    void touchesEnded(const std::vector<Touch*>& touches, Event* event) override {
        if (onTap) onTap();
    }
    std::function<void()> onTap;
};

}  // namespace

// Smart sizes use the screen's shorter side as the portrait width and its longer side as the
// landscape width, whatever the current orientation: a 320 x 480 phone gives 320 x 50 portrait and
// 480 x 32 landscape.
AdSize adSizeSmartBannerPortrait() {
    Rect b = Screen::main().bounds();
    double w = std::min(b.size.width, b.size.height);
    return {Size(w, isTablet() ? 90 : 50), true, false};
}

AdSize adSizeSmartBannerLandscape() {
    Rect b = Screen::main().bounds();
    double w = std::max(b.size.width, b.size.height);
    return {Size(w, isTablet() ? 90 : 32), true, true};
}

AdSize adSizeBanner() { return adSizeFromSize(Size(320, 50)); }
AdSize adSizeLargeBanner() { return adSizeFromSize(Size(320, 100)); }
AdSize adSizeMediumRectangle() { return adSizeFromSize(Size(300, 250)); }
AdSize adSizeFullBanner() { return adSizeFromSize(Size(468, 60)); }
AdSize adSizeLeaderboard() { return adSizeFromSize(Size(728, 90)); }

// Negative sides become 0; a fixed size is neither smart nor landscape.
AdSize adSizeFromSize(Size s) { return {Size(std::max(0.0, s.width), std::max(0.0, s.height)), false, false}; }

// ---- AdView ----

bool AdView::initWithFrame(const Rect& frame) {
    // Clear and clipped: nothing shows until an ad loads, and the house ad never draws outside the
    // view.
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setClipsToBounds(true);
    return true;
}

void AdView::loadRequest(const AdRequest& request) {
    mRequest = request;
    Advertising::noteRequest();
    // Each request takes a new generation; an earlier answer still pending carries an older
    // number, and finishLoad drops it.
    const unsigned long long generation = ++mGeneration;
    recordAd(kind() + " request " + eventWord(mAdUnit));
    // The scheduled answer holds the view only weakly, so a view released before then gets no
    // callback.
    std::weak_ptr<View> weak = weak_from_this();
    auto finish = [weak, generation] {
        if (auto self = weak.lock()) static_cast<AdView*>(self.get())->finishLoad(generation);
    };
    RunLoop& loop = RunLoop::main();
    // With house ads on, the answer always comes after kHouseAdLoadTime, with no backoff.
    if (Advertising::houseAdsEnabled()) {
        loop.performAfter(kHouseAdLoadTime, finish, RunLoopMode::Common);
        return;
    }
    // A caller that reloads on every failure must not spin: failures come further apart.
    const double now = loop.now();
    // Before the first failure mLastFailure lies far in the past, so answers come on the next
    // pass. Example: after 2 failures in a row, with the 30 s retry delay, the next answer waits
    // until 60 s after the last failure.
    const double due = mLastFailure + Advertising::backoffAfter(mFailures);
    if (due <= now)
        loop.performLater(finish);
    else
        loop.performAfter(due - now, finish, RunLoopMode::Common);
}

void AdView::finishLoad(unsigned long long generation) {
    if (generation != mGeneration) return;  // a newer request took over
    // House ads are checked again when the answer comes, so turning them on or off between request
    // and answer decides the outcome.
    if (Advertising::houseAdsEnabled()) {
        mLoaded = true;
        // Success resets the failure count, so the backoff starts over.
        mFailures = 0;
        setNeedsDisplay();
        recordAd(kind() + " loaded");
        reportReceived();
        return;
    }
    mLoaded = false;
    // The time of this failure is the base of the next request's wait.
    mLastFailure = RunLoop::main().now();
    ++mFailures;
    setNeedsDisplay();
    recordAd(kind() + " failed");
    reportFailed(kNoFillError);
}

// Draws only while loaded; a failure after a success clears mLoaded, so the next draw leaves the
// view blank.
void AdView::drawRect(Canvas& canvas, const Rect& rect) {
    if (mLoaded) drawHouseAd(canvas, bounds());
}

std::string AdView::debugText() const { return mLoaded ? "Tallyrig house ad" : ""; }

// A press counts only if an ad was loaded when it began.
void AdView::touchesBegan(const std::vector<Touch*>& touches, Event* event) { mPressed = mLoaded; }

void AdView::touchesEnded(const std::vector<Touch*>& touches, Event* event) {
    bool inside = true;
    // With no touches, the release counts as inside.
    if (!touches.empty()) inside = bounds().contains(touches.front()->locationInView(this));
    // The tap is ignored unless the press began on a loaded ad, the ad is still loaded and the
    // touch ended within the bounds; mPressed is cleared either way.
    if (!mPressed || !mLoaded || !inside) {
        mPressed = false;
        return;
    }
    mPressed = false;
    recordAd(kind() + " click");
    reportLeave();
    openHouseAdTarget();
}

// ---- BannerView ----

bool BannerView::initWithAdSize(const AdSize& size) {
    mSize = size;
    return AdView::initWithFrame(Rect(Point(0, 0), size.size));
}

bool BannerView::initWithFrame(const Rect& frame) {
    mSize = adSizeSmartBannerPortrait();
    Rect f = frame;
    // A zero or negative side takes the portrait smart banner's size; a given size keeps the
    // frame's, though mSize still records the smart banner.
    if (f.size.width <= 0 || f.size.height <= 0) f.size = mSize.size;
    return AdView::initWithFrame(f);
}

// Keeps the origin and resizes the frame to the new size.
void BannerView::setAdSize(const AdSize& size) {
    mSize = size;
    Rect f = frame();
    f.size = size.size;
    setFrame(f);
    setNeedsDisplay();
}

// Each report is dropped when no delegate is set.
void BannerView::reportReceived() {
    if (mDelegate) mDelegate->adViewDidReceiveAd(this);
}
void BannerView::reportFailed(const std::string& error) {
    if (mDelegate) mDelegate->adViewDidFailToReceiveAd(this, error);
}
void BannerView::reportLeave() {
    if (mDelegate) mDelegate->adViewWillLeaveApplication(this);
}

// ---- NativeAdView ----

bool NativeAdView::initWithAdSize(const AdSize& size) {
    mSize = size;
    return AdView::initWithFrame(Rect(Point(0, 0), size.size));
}

void NativeAdView::reportReceived() {
    if (mDelegate) mDelegate->nativeAdViewDidReceiveAd(this);
}
void NativeAdView::reportFailed(const std::string& error) {
    if (mDelegate) mDelegate->nativeAdViewDidFailToReceiveAd(this, error);
}
void NativeAdView::reportLeave() {
    if (mDelegate) mDelegate->nativeAdViewWillLeaveApplication(this);
}

// ---- Interstitial ----

std::shared_ptr<Interstitial> Interstitial::make(const std::string& adUnitID) {
    // Made inside a shared_ptr, which the weak_from_this and shared_from_this calls below need.
    auto i = std::shared_ptr<Interstitial>(new Interstitial());
    i->mAdUnit = adUnitID;
    return i;
}

void Interstitial::loadRequest(const AdRequest& request) {
    // One load per object, as the service allows; a used one stays used.
    if (mLoading || mReady || mUsed) return;
    // mLoading stays set until the answer comes, so another load in the meantime is ignored.
    mLoading = true;
    Advertising::noteRequest();
    recordAd("interstitial request " + eventWord(mAdUnit));
    std::weak_ptr<Interstitial> weak = weak_from_this();
    // Unlike AdView, house ads are read once, at request time, and that reading fixes the outcome.
    const bool house = Advertising::houseAdsEnabled();
    auto finish = [weak, house] {
        auto self = weak.lock();
        if (!self) return;
        self->mLoading = false;
        // Every answer, house ad or failure, goes to the shared interstitial bookkeeping before
        // the delegate hears of it.
        Advertising::noteInterstitialResult(house, RunLoop::main().now());
        if (house) {
            self->mReady = true;
            recordAd("interstitial ready");
            if (self->mDelegate) self->mDelegate->interstitialDidReceiveAd(self.get());
        } else {
            recordAd("interstitial failed");
            if (self->mDelegate) self->mDelegate->interstitialDidFailToReceiveAd(self.get(), kNoFillError);
        }
    };
    RunLoop& loop = RunLoop::main();
    if (house) {
        loop.performAfter(kHouseAdLoadTime, finish, RunLoopMode::Common);
        return;
    }
    // A caller that makes a new interstitial on every failure waits longer each time.
    const double due = Advertising::interstitialAnswerDue();
    // The due time comes from state shared by all interstitials, so a fresh object made after a
    // failure still waits.
    if (due <= loop.now())
        loop.performLater(finish);
    else
        loop.performAfter(due - loop.now(), finish, RunLoopMode::Common);
}

bool Interstitial::presentFromRootViewController(ViewController* vc) {
    if (!isReady()) return false;
    // Prefers the window of the controller's loaded view, then the key window; with neither, the
    // screen is built at the screen's size but added to nothing, yet the ad is still used up and
    // logged as shown.
    Window* window = nullptr;
    if (vc && vc->isViewLoaded()) window = vc->view()->window();
    if (!window) window = Window::keyWindow();
    // Marked used before the delegate runs, so isReady is already false inside
    // interstitialWillPresentScreen.
    mUsed = true;
    auto self = shared_from_this();  // the delegate may drop us from inside a callback
    if (mDelegate) mDelegate->interstitialWillPresentScreen(this);

    const Rect frame = window ? window->bounds() : Screen::main().bounds();
    auto screen = ::make<InterstitialScreen>(frame);
    std::weak_ptr<Interstitial> weak = weak_from_this();
    screen->onTap = [weak] {
        if (auto s = weak.lock()) s->leaveApplication();
    };
    auto close = Button::buttonWithType(ButtonType::Custom);
    // The 72-point Close button sits 12 points from the right edge and 24 from the top.
    close->setFrame(Rect(frame.size.width - 84, 24, 72, 32));
    close->setTitle("Close");
    close->setTitleColor(Color::whiteColor());
    close->setBackgroundColor(Color::white(0.2, 0.8));
    close->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto s = weak.lock()) s->dismiss();
    });
    screen->addSubview(close);
    // Whether mScreen is set is what isPresented, dismiss and leaveApplication check.
    mScreen = screen;
    if (window) window->addSubview(mScreen);
    recordAd("interstitial shown");
    return true;
}

void Interstitial::dismiss() {
    // Does nothing when not presented, so a second Close sends no second notification.
    if (!mScreen) return;
    auto self = shared_from_this();
    if (mDelegate) mDelegate->interstitialWillDismissScreen(this);
    // mScreen is cleared before the view is removed, so isPresented is already false inside
    // interstitialDidDismissScreen.
    ViewPtr screen = std::move(mScreen);
    screen->removeFromSuperview();
    recordAd("interstitial dismissed");
    if (mDelegate) mDelegate->interstitialDidDismissScreen(this);
}

void Interstitial::leaveApplication() {
    // A tap after dismissal does nothing.
    if (!mScreen) return;
    recordAd("interstitial click");
    if (mDelegate) mDelegate->interstitialWillLeaveApplication(this);
    openHouseAdTarget();
}
