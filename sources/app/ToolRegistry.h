#pragma once
// The instrument index and what stands behind each index: the names of its classes and the
// factory of its controller. Instruments, the menu and the settings screen register their
// factories here as they are built; an index (or screen) without one gets a plain stand-in,
// so every instrument can be chosen from the start.
//
// Registering: a file of the instrument defines, at namespace scope,
//     static ToolRegistrar gRegistrar(kToolCompass, {
//         .makeController = [] { return make<CompassViewController>(); },
//         .isToolView = [](View* v) { return dynamic_cast<CompassView*>(v) != nullptr; }});
// (the program links every object of the application, so such registrars always run).
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"

class View;
class ViewController;

enum ToolIndex : int {
    kToolProtractor = 0,
    kToolRuler = 1,
    kToolSpiritLevel = 2,
    kToolSurfaceLevel = 3,
    kToolPlumbBob = 4,
    kToolSeismometer = 5,
    kToolStopWatch = 6,
    kToolTimers = 7,
    kToolMetronome = 8,
    kToolDecibel = 9,
    kToolTeslameter = 10,
    kToolCompass = 11,
    kToolAltimeter = 12,
    kToolBarometer = 13,
    kToolFlashlight = 14,
    // gCurrentTool while the settings screen is shown: the index after the last instrument, so
    // a new instrument takes this place and the marker moves on.
    kToolSettingsShown,
};
inline constexpr int kToolCount = kToolSettingsShown;

inline bool isToolIndex(int index) { return index >= 0 && index < kToolCount; }

struct ToolInfo {
    int index;
    const char* name;               // shown by the stand-in screen
    const char* titleKey;           // its name's localisation key: the menu's plate, its settings page's title
    const char* controllerClass;
    const char* viewClass;
    const char* settingsViewClass;  // the settings page, opened by class name
};
// One row an instrument, in index order (checked). The settings pages' classes and titles are
// taken from here (app/Settings/SettingsPages.h).
inline constexpr std::array<ToolInfo, kToolCount> kTools = {{
    {0, "Protractor", "Protractor", "ProtractorViewController", "ProtractorView", "ProtractorSettingsView"},
    {1, "Ruler", "Ruler", "RulerViewController", "RulerView", "RulerSettingsView"},
    {2, "Spirit Level", "Spirit Level", "SpiritLevelViewController", "SpiritLevelView", "SpiritLevelSettingsView"},
    {3, "Surface Level", "Surface Level", "SurfaceLevelViewController", "SurfaceLevelView", "SurfaceLevelSettingsView"},
    {4, "Plumb Bob", "Plumb Bob", "PlumbBobViewController", "PlumbBobView", "PlumbBobSettingsView"},
    {5, "Seismometer", "Seismometer", "SeismometerViewController", "SeismometerView", "SeismometerSettingsView"},
    {6, "Stopwatch", "Stopwatch", "StopWatchViewController", "StopWatchView", "StopWatchSettingsView"},
    {7, "Timers", "Timers", "TimerViewController", "TimerView", "TimerSettingsView"},
    {8, "Metronome", "Metronome", "MetronomeViewController", "MetronomeView", "MetronomeSettingsView"},
    {9, "Sound Level Meter", "Decibel", "DecibelViewController", "DecibelView", "DecibelSettingsView"},
    {10, "Teslameter", "Teslameter", "TeslameterViewController", "TeslameterView", "TeslameterSettingsView"},
    {11, "Compass", "Compass", "CompassViewController", "CompassView", "CompassSettingsView"},
    {12, "Altimeter", "Altimeter", "AltimeterViewController", "AltimeterView", "AltimeterSettingsView"},
    {13, "Barometer", "Barometer", "BarometerViewController", "BarometerView", "BarometerSettingsView"},
    {14, "Flashlight", "Flashlight", "FlashlightViewController", "FlashlightView", "FlashlightSettingsView"},
}};
// A row left out would leave an index without its names and classes.
constexpr bool toolRowsInIndexOrder() {
    for (int i = 0; i < kToolCount; ++i) {
        const ToolInfo& t = kTools[i];
        if (t.index != i || !t.name || !t.titleKey || !t.controllerClass || !t.viewClass || !t.settingsViewClass)
            return false;
    }
    return true;
}
static_assert(toolRowsInIndexOrder(), "kTools holds one whole row for each instrument index, in index order");
// The instruments in index order.
const std::array<ToolInfo, kToolCount>& toolTable();
// nullptr outside 0..kToolCount - 1.
const ToolInfo* toolInfo(int index);

// ---- The menu wheel ----
// The wheel's items in turning order, each an instrument index: item i shows the icon and name
// of instrument kWheelTools[i] and opens it. The flashlight is on no item: the menu's own
// button chooses it. Stored indices are instrument indices, never items.
inline constexpr auto kWheelTools = std::to_array<int>({
    kToolProtractor, kToolRuler, kToolSpiritLevel, kToolSurfaceLevel, kToolPlumbBob, kToolSeismometer,
    kToolStopWatch, kToolTimers, kToolMetronome, kToolDecibel, kToolTeslameter, kToolCompass, kToolAltimeter,
    kToolBarometer,
});
inline constexpr int kWheelItemCount = static_cast<int>(kWheelTools.size());
// Every instrument is on one item, but the flashlight, which is on none.
constexpr bool eachInstrumentOnTheWheelOnce() {
    for (int tool : kWheelTools)
        if (tool < 0 || tool >= kToolCount) return false;
    for (int tool = 0; tool < kToolCount; ++tool) {
        int items = 0;
        for (int t : kWheelTools) items += t == tool ? 1 : 0;
        if (items != (tool == kToolFlashlight ? 0 : 1)) return false;
    }
    return true;
}
static_assert(eachInstrumentOnTheWheelOnce(),
              "kWheelTools: every instrument but the flashlight on one wheel item (a new one needs its item)");
// The item that shows an instrument; -1 for one on no item (the flashlight) or no instrument.
constexpr int wheelItemOfTool(int tool) {
    for (int item = 0; item < kWheelItemCount; ++item)
        if (kWheelTools[item] == tool) return item;
    return -1;
}
// The instrument an item opens; -1 outside 0..kWheelItemCount - 1.
constexpr int toolOfWheelItem(int item) { return item >= 0 && item < kWheelItemCount ? kWheelTools[item] : -1; }

// ---- Messages the shell sends to instrument views beyond pause and resume ----
// An instrument view implements the ones its index receives.
class ToolTimerStopping {        // spirit level, surface level, plumb bob: before release
public:
    virtual ~ToolTimerStopping() = default;
    virtual void stopTimer() = 0;
};
class ToolSessionSaving {        // stopwatch and timers
public:
    virtual ~ToolSessionSaving() = default;
    virtual void saveSession() = 0;
};
class ToolSwitchToggling {       // flashlight
public:
    virtual ~ToolSwitchToggling() = default;
    virtual void toggleSwitch(bool on) = 0;
};

// ---- Instruments ----
// Every field has its default (none), so a registration names only what it has.
struct ToolRegistration {
    // A controller made with plain init; its view (tagged kToolViewTag) is made on first use.
    std::function<std::shared_ptr<ViewController>()> makeController{};
    // Whether a view is of the instrument's view class or a subclass; without it, the view's
    // class name must equal the table's.
    std::function<bool(View*)> isToolView{};
    // Run before the controller is released (the sound-level meter's engine teardown).
    std::function<void()> beforeRelease{};
};
void registerTool(int index, ToolRegistration registration);
void unregisterTool(int index);  // tests
bool hasRegisteredTool(int index);
// The registered controller, else the stand-in for the index; nullptr outside the indices.
std::shared_ptr<ViewController> makeToolController(int index);
// True when `view` is the instrument's view (or the stand-in's for the index).
bool isToolView(int index, View* view);
// Runs the registered beforeRelease of the index, if any.
void runBeforeRelease(int index);

struct ToolRegistrar {
    ToolRegistrar(int index, ToolRegistration registration) { registerTool(index, std::move(registration)); }
};

// ---- The menu screen ----
// What the shell sends the menu view.
class MenuScreen {
public:
    virtual ~MenuScreen() = default;
    // Runs the opening animation; when the shutter has opened, the menu sends hideCurrentTool.
    virtual void show() = 0;
    // True while the menu covers the instrument and will resume it itself when its close has
    // ended; a menu without chains (the stand-in) never holds the instrument back.
    virtual bool isShown() const { return false; }
};
// Makes the menu view (a MenuScreen) with its frame and second rectangle.
using MenuViewFactory = std::function<std::shared_ptr<View>(const Rect& frame, const Rect& bounds)>;
void registerMenuView(MenuViewFactory factory);  // an empty factory restores the stand-in
std::shared_ptr<View> makeMenuView(const Rect& frame, const Rect& bounds);

// ---- The settings screen ----
class SettingsScreen {
public:
    virtual ~SettingsScreen() = default;
    // The stage controller, from which the settings screen presents its own screens.
    virtual void setRootViewController(ViewController* root) = 0;
};
// Makes the settings screen's controller (a SettingsScreen) with plain init.
using SettingsControllerFactory = std::function<std::shared_ptr<ViewController>()>;
void registerSettingsViewController(SettingsControllerFactory factory);  // empty: the stand-in
std::shared_ptr<ViewController> makeSettingsViewController();

struct MenuRegistrar {
    explicit MenuRegistrar(MenuViewFactory f) { registerMenuView(std::move(f)); }
};
struct SettingsRegistrar {
    explicit SettingsRegistrar(SettingsControllerFactory f) { registerSettingsViewController(std::move(f)); }
};
