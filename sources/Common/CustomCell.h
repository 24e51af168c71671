#pragma once
// The list cell of the popup lists: a value-1 cell with drawn normal and pressed backgrounds
// (CellBackgroundView) and an optional check mark.
#include <memory>
#include <string>

#include "Common/CellBackgroundView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableViewCell.h"

class CustomCell : public TableViewCell {
public:
    // Always a value-1 cell, whatever style is asked for.
    bool initWithStyle(TableViewCellStyle style, const std::string& reuseIdentifier) override;

    void setCheckMark();
    void setUnCheck();

    CellBackgroundView* cellBackground() const { return mCellBackground.get(); }
    CellBackgroundView* selectedCellBackground() const { return mSelectedBackground.get(); }
    ImageView* checkmark() const { return mCheckmark.get(); }

private:
    std::shared_ptr<CellBackgroundView> mCellBackground;
    std::shared_ptr<CellBackgroundView> mSelectedBackground;
    std::shared_ptr<ImageView> mCheckmark;
};
