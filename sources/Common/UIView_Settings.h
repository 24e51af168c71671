#pragma once
// The base of every settings page: a grouped list over the canvas texture, with side margins,
// header and footer heights from the layout constants and rows half as high as
// "settings_list_item.png". A page fills sectionRows, registers its observers, then sends
// itself initSubviews, whose override calls this one and becomes the table's delegate and data
// source.
#include <array>
#include <cstdint>
#include <memory>

#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

class UIView_Settings : public View, public TableViewDataSource, public TableViewDelegate {
public:
    static constexpr int kMaxSections = 32;

    bool initWithFrame(const Rect& frame) override;
    // Creates the grouped table and adds it.
    virtual void initSubviews();
    void layoutSubviews() override;

    // Rows of section s from sectionRows.
    int numberOfRowsInSection(TableView& tableView, int section) override;
    double heightForHeaderInSection(TableView& tableView, int section) override;
    double heightForFooterInSection(TableView& tableView, int section) override;
    double heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override {
        return getRowHeightWithIndexPath(indexPath);
    }
    // Half the height of the list-item image (0 when it does not load).
    double getRowHeightWithIndexPath(const IndexPath& indexPath) const;

    TableView* settingsTable() const { return mSettingsTable.get(); }

    // A row's background position as every page computes it: 3 alone, 0 first, 2 last, 1 else.
    static int rowPosition(int row, int rowsInSection);

protected:
    std::array<int32_t, kMaxSections> sectionRows{};
    std::shared_ptr<TableView> mSettingsTable;
};
