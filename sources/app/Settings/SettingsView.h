#pragma once
// The root settings list: "General", the instruments in index order and "About", each
// row with its icon and an arrow. Choosing a row posts kNotifyOpenSettings with the row's page
// class, title and index path ({"section", "row"}); the settings screen opens the page.
#include <string>

#include "Common/UIView_Settings.h"
#include "app/ToolRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"

class SettingsView : public UIView_Settings {
public:
    bool initWithFrame(const Rect& frame) override;
    void initSubviews() override;
    void refreshData();

    // Page index of a row: {0, 1, kSettingsPageAbout}[section] + row; -1 outside the list.
    static int pageIndex(const IndexPath& indexPath);
    // "" outside the list.
    static std::string classFromIndex(const IndexPath& indexPath);
    static std::string titleFromIndex(const IndexPath& indexPath);
    // The index path as a notification carries it, and back.
    static Value indexPathValue(const IndexPath& indexPath);
    static IndexPath indexPathFromValue(const Value& value);
    // Column of the icon strip "settings_icon_tools.png" for a page index.
    static Rect iconRect(int column, Size stripSize);

    int numberOfSectionsInTableView(TableView& tableView) override { return 3; }
    double heightForHeaderInSection(TableView& tableView, int section) override;
    ViewPtr viewForHeaderInSection(TableView& tableView, int section) override;
    ViewPtr viewForFooterInSection(TableView& tableView, int section) override;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;

private:
    int32_t mToolCount = kToolCount;
    ObserverBag mObservers;
};
