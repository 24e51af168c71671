/*
 * Defines the shared globals with their starting values, reads layout constants out of gDimens,
 * and restores every global for tests.
 */
#include "Common/Globals.h"

std::shared_ptr<AppDelegateInterface> gAppDelegate;
int32_t gCurrentTool = 0;
Value gSettings;
int32_t gTimerCount = 0;
std::array<Value, kMaxTimerSlots> gTimerSettings;
int32_t gCurrentTimerIndex = 0;
bool gUseLedFont = true;
std::string gDigitFontName = "MyLed-Digital";
bool gLocationServicesUsable = true;
int32_t gToolSwitchCount = -1;
bool gIsIpad = false;
int32_t gScreenWidth = 0;
int32_t gScreenHeight = 0;
Value gDimens;
bool gBannerAdLoaded = false;
bool gNativeAdLoaded = false;

int dimenInt(const std::string& key) { return gDimens[key].intValue(); }
float dimenFloat(const std::string& key) { return gDimens[key].floatValue(); }

// Each assignment repeats its global's initializer above; a new global needs a matching line here
// or tests inherit its last value.
void resetGlobals() {
    gAppDelegate.reset();
    gCurrentTool = 0;
    gSettings = Value();
    gTimerCount = 0;
    for (auto& slot : gTimerSettings) slot = Value();
    gCurrentTimerIndex = 0;
    gUseLedFont = true;
    gDigitFontName = "MyLed-Digital";
    gLocationServicesUsable = true;
    gToolSwitchCount = -1;
    gIsIpad = false;
    gScreenWidth = 0;
    gScreenHeight = 0;
    gDimens = Value();
    gBannerAdLoaded = false;
    gNativeAdLoaded = false;
}
