/*
 * Turns a page class name into a page view. A name must be one of the fixed page classes or the
 * timer slot's page. If a factory is registered for it, that factory builds the page; otherwise an
 * empty placeholder stands in and records the name it replaces. The placeholder makes itself the
 * data source and delegate of its own list.
 */
#include "app/Settings/SettingsPages.h"

#include <algorithm>

#include "app/SettingsPageRegistry.h"
#include "platform/foundation/Log.h"

// A name left out of a table would be a null page class or title.
static_assert(std::none_of(kSettingsPageClasses.begin(), kSettingsPageClasses.end(), [](const char* c) { return !c; }) &&
                  std::none_of(kSettingsPageTitles.begin(), kSettingsPageTitles.end(), [](const char* t) { return !t; }),
              "every settings page has its class and its title");

bool isKnownSettingsPageClass(const std::string& className) {
    if (className == kTimerCellSettingsClass) return true;
    return std::any_of(kSettingsPageClasses.begin(), kSettingsPageClasses.end(),
                       [&](const char* name) { return className == name; });
}

std::shared_ptr<View> createSettingsPage(const std::string& className, const Rect& frame) {
    if (!isKnownSettingsPageClass(className)) {
        Log::printf("Settings: %s is not a settings page; nothing opened", className.c_str());
        return nullptr;
    }
    // A registered factory that returns null also falls through to the placeholder. So a known
    // name yields a page unless making the placeholder fails too.
    if (hasSettingsPage(className))
        if (auto page = makeSettingsPage(className, frame)) return page;
    auto page = make<PlaceholderSettingsView>(frame);
    if (page) page->setStandsFor(className);
    return page;
}

bool PlaceholderSettingsView::initWithFrame(const Rect& frame) {
    if (!UIView_Settings::initWithFrame(frame)) return false;
    initSubviews();
    // The table is checked before wiring, so a base setup that made no table still gives a usable,
    // empty page.
    if (mSettingsTable) {
        mSettingsTable->setDataSource(this);
        mSettingsTable->setDelegate(this);
    }
    return true;
}
