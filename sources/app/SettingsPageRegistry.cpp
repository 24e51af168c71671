/*
 * Holds one map from page class name to factory, shared by registration, lookup and listing.
 * Because it is a std::map, settingsPageClasses returns the names sorted, and registering a name
 * again replaces its factory.
 */
#include "app/SettingsPageRegistry.h"

#include <map>

#include "platform/foundation/Log.h"
#include "platform/ui/View.h"

namespace {
// Function-local so registrars in other files may run before this file's statics.
std::map<std::string, SettingsPageFactory>& pages() {
    static std::map<std::string, SettingsPageFactory> m;
    return m;
}
}  // namespace

void registerSettingsPage(const std::string& className, SettingsPageFactory factory) {
    // A second registration under the same name overwrites the first.
    if (factory)
        pages()[className] = std::move(factory);
    else
        pages().erase(className);
}

bool hasSettingsPage(const std::string& className) { return pages().count(className) != 0; }

std::shared_ptr<View> makeSettingsPage(const std::string& className, const Rect& frame) {
    auto it = pages().find(className);
    if (it == pages().end()) {
        Log::printf("Settings: no page of class %s", className.c_str());
        return nullptr;
    }
    // The factory may return null; that is logged and passed on to the caller.
    auto page = it->second(frame);
    if (!page) Log::printf("Settings: the page %s could not be made", className.c_str());
    return page;
}

std::vector<std::string> settingsPageClasses() {
    std::vector<std::string> names;
    for (const auto& [name, factory] : pages()) names.push_back(name);
    return names;
}
