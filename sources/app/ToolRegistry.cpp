#include "app/ToolRegistry.h"

#include <map>

#include "app/StandInScreens.h"
#include "platform/foundation/Log.h"
#include "platform/ui/View.h"

namespace {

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
    // The registered predicate wins over the name check, so a subclass view, whose class name
    // differs from the table's viewClass, still counts.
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
