#pragma once
// Settings pages by class name. The settings screen opens a page from the "class" of a
// kNotifyOpenSettings dictionary; each instrument's page registers its factory here from a
// file of its own:
//     static SettingsPageRegistrar gPage("SpiritLevelSettingsView",
//         [](const Rect& frame) { return make<SpiritLevelSettingsView>(frame); });
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

class View;

using SettingsPageFactory = std::function<std::shared_ptr<View>(const Rect& frame)>;

// An empty factory removes the class.
void registerSettingsPage(const std::string& className, SettingsPageFactory factory);
bool hasSettingsPage(const std::string& className);
// The page made with `frame`; nullptr (with a log line) for an unknown class or a failed page.
std::shared_ptr<View> makeSettingsPage(const std::string& className, const Rect& frame);
// Registered class names, sorted.
std::vector<std::string> settingsPageClasses();

struct SettingsPageRegistrar {
    SettingsPageRegistrar(const std::string& className, SettingsPageFactory factory) {
        registerSettingsPage(className, std::move(factory));
    }
};
