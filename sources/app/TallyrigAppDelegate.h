#pragma once
// The application delegate: the launch, the lifecycle and the save points; the process-wide
// state and the settings store; the stage with instrument switching and the flips to and from
// the settings screen; the advertising and analytics hooks. One instance, kept in gAppDelegate
// from the launch until termination.
#include <array>
#include <memory>
#include <string>

#include "Common/Globals.h"
#include "app/ToolRegistry.h"
#include "app/TransitionViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/services/Advertising.h"
#include "platform/ui/Application.h"

class BaseView;
class Timer;
class Window;

class TallyrigAppDelegate : public ApplicationDelegate,
                            public AppDelegateInterface,
                            public TransitionViewDelegate,
                            public BannerViewDelegate,
                            public InterstitialDelegate,
                            public NativeAdViewDelegate,
                            public std::enable_shared_from_this<TallyrigAppDelegate> {
public:
    TallyrigAppDelegate() = default;
    ~TallyrigAppDelegate() override;

    // ---- Lifecycle (platform callbacks) ----
    bool didFinishLaunching(const Value& launchOptions) override;
    void willEnterForeground() override;
    void didEnterBackground() override;
    void willTerminate() override;
    void didReceiveLocalNotification(const Value& notification) override;
    int supportedInterfaceOrientations() override;

    // The launch sequence; `notification` is the local notification the launch came from.
    void workAfterLaunching(const Value& notification);
    void initSubviews();
    // Marks documents items outside the kept prefixes, and every library item, as excluded
    // from device backup.
    void excludeFilesFromiCloudBackup();

    // ---- Process state and settings store ----
    void loadDimens();
    void initGlobalInfo();
    int getDefaultLastTool() const;

    // ---- Stage and instrument switching ----
    void precreateTool(const Value& index) override;
    void releaseAllToolsExcept(int keep);
    void pause();
    void resume() override;
    void hideCurrentTool() override;
    void showMenu() override;
    void switchToSettingsFromTool(ViewController* controller) override;
    void switchFromSettingsToTool() override;
    void animationStopped(const std::string& animationId, bool finished, void* context);
    ViewController* getTransitionViewController() override { return mTransitionViewController.get(); }
    Window* getMainWindow() override { return mainWindow.get(); }
    int currentTool() override { return mCurrentTool; }
    int currentToolOrientation() override;

    // ---- Advertising and analytics ----
    void initBannerAd();
    AdSize adSizeForOrientation(int orientation) const;
    int getLastToolOrientation();
    std::vector<std::string> getTestDevices() const;
    std::shared_ptr<BannerView> mAdBannerView() override { return mBanner; }
    void setMAdBannerView(std::shared_ptr<BannerView> banner);
    void bringAdViewToTop() override {}
    void createAndLoadInterstitial();
    void showInterstialAdAfter3ToolSwitches() override;
    void showInterstitialAd() override;
    void initNativeAd();
    Size getNativeAdSize() const;
    std::shared_ptr<View> menuNativeAdView() override;
    void initAnalyticsTracker();
    // A screen view named after the class of what is shown.
    void sendScreenView(const std::string& screenName);

    void adViewDidReceiveAd(BannerView* view) override;
    void adViewDidFailToReceiveAd(BannerView* view, const std::string& error) override;
    void adViewWillLeaveApplication(BannerView* view) override;
    void interstitialDidReceiveAd(Interstitial* ad) override {}
    void interstitialDidFailToReceiveAd(Interstitial* ad, const std::string& error) override;
    void interstitialDidDismissScreen(Interstitial* ad) override;
    void interstitialWillLeaveApplication(Interstitial* ad) override;
    void nativeAdViewDidReceiveAd(NativeAdView* view) override;
    void nativeAdViewDidFailToReceiveAd(NativeAdView* view, const std::string& error) override;
    void nativeAdViewWillLeaveApplication(NativeAdView* view) override;

    // ---- For tests and the stand-in screens ----
    std::shared_ptr<ViewController> toolController(int index) const;
    std::shared_ptr<View> menuView() const { return mMenuView; }
    std::shared_ptr<ViewController> settingsViewController() const { return mSettingsViewController; }
    std::shared_ptr<Interstitial> interstitial() const { return mInterstitial; }
    TransitionView* stageView() const;
    // The instrument view of the index's controller (nullptr when there is none).
    View* toolView(int index) const;

private:
    BaseView* toolBaseView(int index) const;
    // The menu is on its way in, open, or on its way out.
    bool menuIsShown() const;
    // The saves of entering the background and of termination.
    void saveForBackground();
    void resetAudioSessionForPlayback();
    void loadNativeAdRequest();

    std::shared_ptr<Window> mainWindow;
    std::shared_ptr<TransitionViewController> mTransitionViewController;
    // The instrument controllers by index (nil while not created).
    std::array<std::shared_ptr<ViewController>, kToolCount> mTools;
    std::shared_ptr<View> mMenuView;
    std::shared_ptr<ViewController> mSettingsViewController;
    int32_t mCurrentTool = 0;
    std::shared_ptr<BannerView> mBanner;
    std::shared_ptr<Interstitial> mInterstitial;
    std::shared_ptr<NativeAdView> mMenuNativeAdView;

    std::shared_ptr<Timer> mInterstitialRetry;
    bool mLaunched = false;
    bool mTerminated = false;

public:
    static constexpr double kInterstitialRetry = 3.0;
    static constexpr double kFlipDuration = 0.5;
};

// The documents name prefixes that stay in device backups.
extern const char* const kBackupKeptPrefixes[5];
