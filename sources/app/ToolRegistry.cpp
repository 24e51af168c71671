#include "app/ToolRegistry.h"

#include <map>

#include "app/StandInScreens.h"
#include "platform/foundation/Log.h"
#include "platform/ui/View.h"

namespace {

constexpr std::array<ToolInfo, kToolCount> kTools = {{
    {0, "Protractor", "ProtractorViewController", "ProtractorView", "ProtractorSettingsView"},
    {1, "Ruler", "RulerViewController", "RulerView", "RulerSettingsView"},
    {2, "Spirit Level", "SpiritLevelViewController", "SpiritLevelView", "SpiritLevelSettingsView"},
    {3, "Surface Level", "SurfaceLevelViewController", "SurfaceLevelView", "SurfaceLevelSettingsView"},
    {4, "Plumb Bob", "PlumbBobViewController", "PlumbBobView", "PlumbBobSettingsView"},
    {5, "Seismometer", "SeismometerViewController", "SeismometerView", "SeismometerSettingsView"},
    {6, "Stopwatch", "StopWatchViewController", "StopWatchView", "StopWatchSettingsView"},
    {7, "Timers", "TimerViewController", "TimerView", "TimerSettingsView"},
    {8, "Metronome", "MetronomeViewController", "MetronomeView", "MetronomeSettingsView"},
    {9, "Sound Level Meter", "DecibelViewController", "DecibelView", "DecibelSettingsView"},
    {10, "Teslameter", "TeslameterViewController", "TeslameterView", "TeslameterSettingsView"},
    {11, "Compass", "CompassViewController", "CompassView", "CompassSettingsView"},
    {12, "Altimeter", "AltimeterViewController", "AltimeterView", "AltimeterSettingsView"},
    {13, "Barometer", "BarometerViewController", "BarometerView", "BarometerSettingsView"},
    {14, "Flashlight", "FlashlightViewController", "FlashlightView", "FlashlightSettingsView"},
}};

// A row left out would leave an index without a name and classes.
constexpr bool rowsInIndexOrder() {
    for (int i = 0; i < kToolCount; ++i)
        if (kTools[i].index != i || !kTools[i].name) return false;
    return true;
}
static_assert(rowsInIndexOrder(), "kTools holds one row for each instrument index, in index order");

// Function-local so registrars in other files may run before this file's statics.
struct Registry {
    std::array<ToolRegistration, kToolCount> tools;
    MenuViewFactory menu;
    SettingsControllerFactory settings;
};
Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

const std::array<ToolInfo, kToolCount>& toolTable() { return kTools; }

const ToolInfo* toolInfo(int index) { return isToolIndex(index) ? &kTools[index] : nullptr; }

void registerTool(int index, ToolRegistration registration) {
    if (!isToolIndex(index)) {
        Log::printf("ToolRegistry: no instrument %d to register", index);
        return;
    }
    registry().tools[index] = std::move(registration);
}

void unregisterTool(int index) {
    if (isToolIndex(index)) registry().tools[index] = ToolRegistration{};
}

bool hasRegisteredTool(int index) { return isToolIndex(index) && registry().tools[index].makeController != nullptr; }

std::shared_ptr<ViewController> makeToolController(int index) {
    if (!isToolIndex(index)) return nullptr;
    if (auto& make = registry().tools[index].makeController) {
        if (auto c = make()) return c;
        Log::printf("ToolRegistry: %s could not be made; showing a stand-in", kTools[index].controllerClass);
    }
    return std::make_shared<StandInToolViewController>(index);
}

bool isToolView(int index, View* view) {
    if (!isToolIndex(index) || !view) return false;
    const ToolRegistration& r = registry().tools[index];
    // The stand-in counts only while the instrument has no class of its own.
    if (auto* standIn = dynamic_cast<StandInToolView*>(view)) return !r.makeController && standIn->toolIndex() == index;
    if (r.isToolView) return r.isToolView(view);
    return view->className() == kTools[index].viewClass;
}

void runBeforeRelease(int index) {
    if (!isToolIndex(index)) return;
    if (auto& fn = registry().tools[index].beforeRelease) fn();
}

void registerMenuView(MenuViewFactory factory) { registry().menu = std::move(factory); }

std::shared_ptr<View> makeMenuView(const Rect& frame, const Rect& bounds) {
    if (auto& make = registry().menu)
        if (auto v = make(frame, bounds)) return v;
    auto menu = ::make<StandInMenuView>(frame);
    menu->build();
    return menu;
}

void registerSettingsViewController(SettingsControllerFactory factory) { registry().settings = std::move(factory); }

std::shared_ptr<ViewController> makeSettingsViewController() {
    if (auto& make = registry().settings)
        if (auto c = make()) return c;
    return std::make_shared<StandInSettingsViewController>();
}
