#pragma once
// Process-wide state shared by every screen. Only the main thread touches it. The shell fills
// it at launch (settings store, timer slots, layout constants, screen size, device class);
// these are the definitions and their initial values.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"

class BannerView;
class View;
class ViewController;
class Window;

// The view tag of every instrument view; the shell finds the current instrument by it.
inline constexpr int kToolViewTag = 7282;
// Help tooltips carry the tags 9981 .. 9990.
inline constexpr int kHelpTooltipFirstTag = 9981;
inline constexpr int kHelpTooltipLastTag = 9990;
// Storage for the countdown-timer slots.
inline constexpr int kMaxTimerSlots = 10;

// What the screens ask of the application delegate. Every message has a harmless default,
// so a screen can be built and tested without the shell.
class AppDelegateInterface {
public:
    virtual ~AppDelegateInterface() = default;

    // Stage and instrument switching.
    virtual void showMenu() {}
    virtual void switchToSettingsFromTool(ViewController* controller) {}
    virtual void switchFromSettingsToTool() {}
    virtual void precreateTool(const Value& index) {}
    virtual void hideCurrentTool() {}
    virtual void resume() {}
    virtual ViewController* getTransitionViewController() { return nullptr; }
    virtual Window* getMainWindow() { return nullptr; }
    virtual int currentTool() { return 0; }
    virtual int currentToolOrientation() { return 0; }

    // Advertising: the one banner shared by all screens (nullptr when there is none).
    virtual std::shared_ptr<BannerView> mAdBannerView() { return nullptr; }
    virtual void bringAdViewToTop() {}
    virtual void showInterstialAdAfter3ToolSwitches() {}
    virtual void showInterstitialAd() {}
    virtual std::shared_ptr<View> menuNativeAdView() { return nullptr; }
};

extern std::shared_ptr<AppDelegateInterface> gAppDelegate;  // nil until launch
extern int32_t gCurrentTool;               // instrument index, kToolSettingsShown on the settings screen
extern Value gSettings;                    // settings store (a dictionary), null until loaded
extern int32_t gTimerCount;                // timer slots in use, 0..kMaxTimerSlots
extern std::array<Value, kMaxTimerSlots> gTimerSettings;  // one dictionary per slot, null when unused
extern int32_t gCurrentTimerIndex;         // the slot whose settings page is open
extern bool gUseLedFont;                   // YES
extern std::string gDigitFontName;         // "MyLed-Digital"
extern bool gLocationServicesUsable;       // YES before the first check
extern int32_t gToolSwitchCount;           // -1
extern bool gIsIpad;
extern int32_t gScreenWidth;               // points
extern int32_t gScreenHeight;
extern Value gDimens;                      // layout constants (a dictionary), null until loaded
extern bool gBannerAdLoaded;
extern bool gNativeAdLoaded;

// A layout constant (0 when missing).
int dimenInt(const std::string& key);
float dimenFloat(const std::string& key);

// Puts every global back to its initial value (tests).
void resetGlobals();
