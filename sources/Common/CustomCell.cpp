/*
 * Sets up the popup list cell once at init: the style asked for is dropped for value-1, two drawn
 * backgrounds are sized to the cell's bounds, and one check-mark view is built to be reused.
 */
#include "Common/CustomCell.h"

#include "Common/ExtentionClasses/ImageExtensions.h"

bool CustomCell::initWithStyle(TableViewCellStyle style, const std::string& reuseIdentifier) {
    if (!TableViewCell::initWithStyle(TableViewCellStyle::Value1, reuseIdentifier)) return false;
    const ImagePtr check = loadImageWithName("settings_check_mark.png");
    // A missing image leaves the mark view 0 by 0.
    mCheckmark = make<ImageView>(Rect(0, 0, check ? check->size().width : 0, check ? check->size().height : 0));
    mCheckmark->setImage(check);
    const Size s = bounds().size;
    mCellBackground = make<CellBackgroundView>(Rect(0, 0, s.width, s.height), false);
    mSelectedBackground = make<CellBackgroundView>(Rect(0, 0, s.width, s.height), true);
    setBackgroundView(mCellBackground);
    setSelectedBackgroundView(mSelectedBackground);
    return true;
}

void CustomCell::setCheckMark() { setAccessoryView(mCheckmark); }

void CustomCell::setUnCheck() { setAccessoryView(nullptr); }
