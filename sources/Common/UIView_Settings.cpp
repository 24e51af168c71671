/*
 * Provides the shared look of settings pages: a grouped, separator-free table inset by half a
 * layout margin on each side, over a tiled background. It gives the table its row counts from
 * sectionRows. Header and footer heights come from layout constants, and the row height comes from
 * an image.
 */
#include "Common/UIView_Settings.h"

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"

namespace {
Color settingsBackground() {
    const ImagePtr tile = loadImageWithName("settings_background.png");
    // Black when the tile image does not load.
    return tile ? Color::patternImage(tile) : Color::black();
}
}  // namespace

bool UIView_Settings::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(settingsBackground());
    return true;
}

void UIView_Settings::initSubviews() {
    mSettingsTable = make<TableView>(Rect(), TableViewStyle::Grouped);
    mSettingsTable->setBackgroundColor(settingsBackground());
    mSettingsTable->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    mSettingsTable->setBackgroundView(nullptr);
    addSubview(mSettingsTable);
}

void UIView_Settings::layoutSubviews() {
    View::layoutSubviews();
    if (!mSettingsTable) return;
    // Half the margin on each side, so the table is one full margin narrower than the view.
    const int margin = dimenInt("SLIDER_ROW_WITH_ICONS_HMARGIN") / 2;
    const Size s = bounds().size;
    mSettingsTable->setFrame(Rect(margin, 0, s.width - 2 * margin, s.height));
}

int UIView_Settings::numberOfRowsInSection(TableView& tableView, int section) {
    // Sections outside sectionRows have no rows.
    if (section < 0 || section >= kMaxSections) return 0;
    return sectionRows[section];
}

double UIView_Settings::heightForHeaderInSection(TableView& tableView, int section) {
    double h = dimenInt("TABLEVIEW_SECTION_HEADER_HEIGHT");
    // The first section gets extra top space: 20 when gIsIpad is set, 10 otherwise.
    if (section == 0) h += gIsIpad ? 20 : 10;
    return h;
}

double UIView_Settings::heightForFooterInSection(TableView& tableView, int section) {
    // Asked while the table builds its geometry: the data source knows the count.
    TableViewDataSource* source = tableView.dataSource();
    const int sections = source ? source->numberOfSectionsInTableView(tableView) : tableView.numberOfSections();
    // Only the last section has a footer: with 3 sections, only section 2 gets one.
    if (section == sections - 1) return dimenInt("TABLEVIEW_SECTION_FOOTER_HEIGHT");
    return 0;
}

double UIView_Settings::getRowHeightWithIndexPath(const IndexPath&) const {
    const ImagePtr item = loadImageWithName("settings_list_item.png");
    return item ? item->size().height / 2 : 0;
}

int UIView_Settings::rowPosition(int row, int rowsInSection) {
    // 3 rows give 0, 1, 2; 2 rows give 0, 2; a lone row gives 3.
    if (rowsInSection == 1) return 3;
    if (row == 0) return 0;
    if (row == rowsInSection - 1) return 2;
    return 1;
}
