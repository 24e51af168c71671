/*
 * Builds the root settings list in three sections: General, one row per instrument, and About.
 * Each row maps to a page index into the shared class and title tables. A row's cell is built once
 * per index path and shows the localized title, an icon cut from one strip image and an arrow.
 * Choosing a row deselects it and posts kNotifyOpenSettings for the settings screen to act on.
 * kNotifyCloseUnitPicker makes the list reload.
 */
#include "app/Settings/SettingsView.h"

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/UILabel_VerticalAlignmentSupported.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SettingsKeys.h"
#include "app/Settings/SettingsPages.h"
#include "app/Settings/UITableViewCellCustom.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/ui/ImageView.h"

bool SettingsView::initWithFrame(const Rect& frame) {
    if (!UIView_Settings::initWithFrame(frame)) return false;
    mToolCount = kToolCount;
    // These per-section row counts match kRows in pageIndex. cellForRowAtIndexPath uses them to
    // place a cell within its group.
    sectionRows[0] = 1;
    sectionRows[1] = mToolCount;
    sectionRows[2] = 1;
    // Weak capture: the observer does not keep the view alive, and a notification that arrives
    // after the view is gone does nothing.
    std::weak_ptr<View> weak = weak_from_this();
    mObservers.observe(kNotifyCloseUnitPicker, [weak](const Notification&) {
        if (auto self = std::static_pointer_cast<SettingsView>(weak.lock())) self->refreshData();
    });
    initSubviews();
    return true;
}

void SettingsView::initSubviews() {
    UIView_Settings::initSubviews();
    mSettingsTable->setDataSource(this);
    mSettingsTable->setDelegate(this);
    mSettingsTable->setFrame(Rect(Point(), bounds().size));
}

void SettingsView::refreshData() {
    if (mSettingsTable) mSettingsTable->reloadData();
}

int SettingsView::pageIndex(const IndexPath& ip) {
    // Example: section 1 row 3 gives 1 + 3 = 4, the fourth instrument's page, and section 2 row 0
    // gives kSettingsPageAbout. A section outside 0..2, or a row past its section's count, gives
    // -1, so the class and title lookups never index past their tables.
    static constexpr int kFirst[3] = {0, 1, kSettingsPageAbout};
    static constexpr int kRows[3] = {1, kToolCount, 1};
    if (ip.section < 0 || ip.section > 2 || ip.row < 0 || ip.row >= kRows[ip.section]) return -1;
    return kFirst[ip.section] + ip.row;
}

std::string SettingsView::classFromIndex(const IndexPath& ip) {
    const int index = pageIndex(ip);
    return index < 0 ? std::string() : kSettingsPageClasses[index];
}

std::string SettingsView::titleFromIndex(const IndexPath& ip) {
    const int index = pageIndex(ip);
    return index < 0 ? std::string() : LocalizedString(kSettingsPageTitles[index]);
}

Value SettingsView::indexPathValue(const IndexPath& ip) { return Value{{"section", ip.section}, {"row", ip.row}}; }

IndexPath SettingsView::indexPathFromValue(const Value& v) { return IndexPath(v["section"].intValue(), v["row"].intValue()); }

Rect SettingsView::iconRect(int column, Size strip) {
    // The strip is split into kSettingsPageCount equal columns, one per page index. For example, a
    // 400-wide strip with 10 pages gives 40-wide columns, and column 3 starts at x = 120.
    const double w = strip.width / kSettingsPageCount;
    return Rect(column * w, 0, w, strip.height);
}

double SettingsView::heightForHeaderInSection(TableView&, int section) {
    // Only the first section gets a fixed header height, 40 on iPad and 25 elsewhere. The others
    // use the untitled-header dimension.
    if (section == 0) return gIsIpad ? 40 : 25;
    return dimenFloat("TABLEVIEW_SECTION_HEADER_NO_TITLE_HEIGHT");
}

ViewPtr SettingsView::viewForHeaderInSection(TableView&, int) { return makeSettingsSectionTitleLabel(""); }

ViewPtr SettingsView::viewForFooterInSection(TableView& tableView, int section) {
    // Only the last section gets a footer, a clear spacer 20 high on iPad and 10 elsewhere.
    if (section != 2) return nullptr;
    auto footer = make<View>(Rect(0, 0, tableView.bounds().width(), gIsIpad ? 20 : 10));
    footer->setBackgroundColor(Color::clear());
    return footer;
}

std::shared_ptr<TableViewCell> SettingsView::cellForRowAtIndexPath(TableView& tableView, const IndexPath& ip) {
    const std::string identifier = "cellID_" + std::to_string(ip.section) + "_" + std::to_string(ip.row);
    // Every row has its own identifier: a dequeued cell is already complete.
    if (auto cell = tableView.dequeueReusableCellWithIdentifier(identifier)) return cell;
    const int index = pageIndex(ip);
    // An index path outside the three sections builds no cell.
    if (index < 0) return nullptr;

    auto cell = make<UITableViewCellCustom>(TableViewCellStyle::Value1, identifier);
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->setAccessoryType(TableViewCellAccessoryType::None);
    if (Label* detail = cell->detailTextLabel()) detail->setTextColor(Color::fromHex(kSettingsDetailColor));
    if (ImagePtr arrow = loadImageWithName("settings_list_item_arrow.png")) {
        auto arrowView = make<ImageView>(Rect(Point(), arrow->size()));
        arrowView->setImage(arrow);
        cell->setAccessoryView(arrowView);
    }
    // The row and its section's count from sectionRows decide the cell's position within its
    // grouped section.
    cell->setPosition(rowPosition(ip.row, sectionRows[ip.section]), true);

    cell->textLabel()->setText(LocalizedString(kSettingsPageTitles[index]));
    if (ImagePtr strip = loadImageWithName("settings_icon_tools.png"))
        cell->imageView()->setImage(imageInRect(strip, iconRect(index, strip->size())));
    return cell;
}

void SettingsView::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& ip) {
    // The cell is looked up only to read its selection style for the click decision.
    TableViewCell* cell = tableView.cellForRowAtIndexPath(ip);
    // The root list asks for the click whatever the output volume.
    if (gSettings[kGeneralSoundEnable].boolValue() && cell && cell->selectionStyle() != TableViewCellSelectionStyle::None)
        playClickSound(1.0f);
    tableView.deselectRowAtIndexPath(ip, true);
    const std::string className = classFromIndex(ip);
    // A path outside the list gives an empty class name, and nothing is posted.
    if (className.empty()) return;
    // The index path travels as the {"section", "row"} dictionary from indexPathValue, so
    // receivers can turn it back with indexPathFromValue.
    NotificationCenter::defaultCenter().post(
        kNotifyOpenSettings,
        Value{{"class", className}, {"title", titleFromIndex(ip)}, {"indexPath", indexPathValue(ip)}});
}
