#pragma once
// The settings screen's fixed set of page classes. A page is opened by class name (from the
// root list, or the instrument the user came from); only the names below are ever created.
// Each instrument registers its page's factory with the shell's registry, from a file of its
// own (app/SettingsPageRegistry.h):
//     static SettingsPageRegistrar gPage("CompassSettingsView",
//         [](const Rect& frame) { return make<CompassSettingsView>(frame); });
// A known class without a factory yet opens as an empty settings page.
#include <array>
#include <memory>
#include <string>

#include "Common/UIView_Settings.h"
#include "app/ToolRegistry.h"
#include "platform/graphics/Geometry.h"

class View;

// Page 0 is General, instrument index + 1 the instrument's, the last About.
inline constexpr int kSettingsPageCount = kToolCount + 2;
inline constexpr int kSettingsPageAbout = kSettingsPageCount - 1;

// By page index: General's, then one field of each instrument's row of kTools, then About's.
constexpr std::array<const char*, kSettingsPageCount> settingsPagesTable(const char* general,
                                                                          const char* ToolInfo::*field,
                                                                          const char* about) {
    std::array<const char*, kSettingsPageCount> pages{};
    pages[0] = general;
    for (int i = 0; i < kToolCount; ++i) pages[i + 1] = kTools[i].*field;
    pages[kSettingsPageAbout] = about;
    return pages;
}
inline constexpr auto kSettingsPageClasses =
    settingsPagesTable("GeneralSettingsView", &ToolInfo::settingsViewClass, "AboutView");
// Localisation keys of the pages' titles.
inline constexpr auto kSettingsPageTitles = settingsPagesTable("General", &ToolInfo::titleKey, "About");
// The page of one countdown-timer slot, opened from the timers' page.
inline constexpr const char* kTimerCellSettingsClass = "TimerCellSettingsView";

// One of the page classes above or the timer slot's page.
bool isKnownSettingsPageClass(const std::string& className);
// The page of a known class made with `frame`: the registered one, else an empty page.
// nullptr (with a log line) for any other name.
std::shared_ptr<View> createSettingsPage(const std::string& className, const Rect& frame);

// What a known page without its own class shows: an empty grouped list.
class PlaceholderSettingsView : public UIView_Settings {
public:
    bool initWithFrame(const Rect& frame) override;
    int numberOfSectionsInTableView(TableView& tableView) override { return 0; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override {
        return nullptr;
    }
    // The class it stands in for.
    const std::string& standsFor() const { return mStandsFor; }
    void setStandsFor(std::string name) { mStandsFor = std::move(name); }

private:
    std::string mStandsFor;
};
