#include "MenuView/WheelView.h"

#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "MenuView/MenuSupport.h"
#include "MenuView/MenuWheel.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/ImageView.h"

namespace {
constexpr char kStripImage[] = "menu_items.png";
constexpr char kFaceImage[] = "menu_wheel_background.png";
// An icon's size when the strip did not load, so the slots still stand on the face.
constexpr double kFallbackIconSize = 56;

int wrap(int value, int period) { return ((value % period) + period) % period; }

// The visible list's entries stand in the slots these many pieces counter-clockwise from the
// current one: two on, one on, the current, one back, two back, and the bottom slot.
constexpr int kPieceOfEntry[WheelView::kSlotCount] = {2, 1, 0, 5, 4, 3};
}  // namespace

bool WheelView::initWithFrame(const Rect&) {
    if (!BaseView::initWithFrame(Rect())) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setUserInteractionEnabled(false);
    // The face is drawn from the cache when the wheel first shows; its size is in its header.
    const Size face = bundleImageSize(kFaceImage, "WheelView");
    const bool hasFace = face.width > 0 && face.height > 0;
    if (!hasFace) TR_LOG("WheelView: the face is left blank");
    setFrame(Rect(Point(0, 0), hasFace ? face : Size(270, 270)));
    if (hasFace)
        withMenuPicture(kFaceImage, sharedFromThis(), [this](const ImagePtr& image) {
            mFace = image;
            setNeedsDisplay();
        });
    initInfo();
    initSubviews();
    return true;
}

void WheelView::initImages() {
    const Size s = bundleImageSize(kStripImage, "WheelView");
    if (s.width <= 0 || s.height <= 0) {
        TR_LOG("WheelView: the slots stay empty");
        return;
    }
    mIconSize = Size(s.width / kStripCells, s.height / 2);
    withMenuPicture(kStripImage, sharedFromThis(), [this](const ImagePtr& strip) { cutIcons(strip); });
}

void WheelView::cutIcons(const ImagePtr& strip) {
    const Size s = strip->size();
    const double w = s.width / kStripCells, h = s.height / 2;
    for (int row = 0; row < 2; ++row)
        for (int item = 0; item < kItemCount; ++item) {
            const int cell = kWheelTools[item];
            ImagePtr icon = imageInRect(strip, Rect(w * cell, h * row, w, h));
            // Named after the strip and the cell, so a script can find the slot showing it.
            if (icon) icon->setName(stringWithFormat("%s:%d%s", kStripImage, cell, row ? ":lit" : ""));
            mMenuItemImages[row][item] = icon;
        }
    // The slots filled meanwhile show their icons now.
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (mSlots[slot].item >= 0) putItemInSlot(mSlots[slot].item, slot, mSlots[slot].highlighted);
}

void WheelView::initInfo() {
    mCurrentItem = 0;
    mCurrentPiece = 0;
    updateVisibleItems();
}

void WheelView::initSubviews() {
    Size icon(kFallbackIconSize, kFallbackIconSize);
    if (mIconSize.width > 0 && mIconSize.height > 0) icon = mIconSize;
    const Rect b = bounds();
    for (int k = 0; k < kSlotCount; ++k) {
        auto slot = make<ImageView>(Rect());
        slot->setBackgroundColor(Color::clear());
        slot->setOpaque(false);
        slot->setUserInteractionEnabled(false);
        // The anchor lies on the face's centre, so the slot turns about it.
        slot->layer().setAnchorPoint(Point(0.5, (b.height() / 2) / icon.height));
        slot->setFrame(Rect(b.midX() - icon.width / 2, b.minY(), icon.width, icon.height));
        const float angle = static_cast<float>(k * (-60.0) * M_PI / 180.0);
        slot->setLayerTransform(Transform3D::rotation(angle, 0, 0, 1));
        addSubview(slot);
        mMenuItems[k] = slot;
    }
    updateImagesToItems();
}

void WheelView::updateVisibleItems() {
    // The items a tap on each piece would turn to, so the bottom slot shows what a tap there
    // would count: the item three on.
    const int j = wrap(mCurrentItem, kItemCount);
    for (int n = 0; n < kSlotCount; ++n)
        mVisibleItems[n] = MenuWheel::updateMenuItemIndexWithPieceIndex(kPieceOfEntry[n], j);
}

void WheelView::putItemInSlot(int item, int slot, bool highlighted) {
    if (slot < 0 || slot >= kSlotCount || item < 0 || item >= kItemCount) return;
    mSlots[slot] = {item, highlighted};
    if (mMenuItems[slot]) mMenuItems[slot]->setImage(mMenuItemImages[highlighted ? 1 : 0][item]);
}

void WheelView::updateImagesToItems() {
    for (int n = 0; n < kSlotCount; ++n)
        putItemInSlot(mVisibleItems[n], wrap(mCurrentPiece + kPieceOfEntry[n], kSlotCount),
                      mVisibleItems[n] == mCurrentItem);
}

void WheelView::setSelectionWithItem(int item, int piece) {
    mCurrentItem = item;
    mCurrentPiece = piece;
    updateVisibleItems();
    updateImagesToItems();
}

void WheelView::changeHighlightIconWithCurrentItem(int item, int piece, int) {
    if (item == mCurrentItem) return;
    putItemInSlot(mCurrentItem, wrap(mCurrentPiece, kSlotCount), false);
    mCurrentItem = item;
    mCurrentPiece = piece;
    putItemInSlot(item, wrap(piece, kSlotCount), true);
    // Turning forwards, the slot coming to the bottom still shows the item two back: it stops
    // there showing the item three on, as the bottom slot always does at rest.
    putItemInSlot(MenuWheel::updateMenuItemIndexWithPieceIndex(3, item), wrap(piece + 3, kSlotCount), false);
}

void WheelView::preloadIconWithCurrentItem(int item, int piece, int direction) {
    putItemInSlot(wrap(item + 3 * direction, kItemCount), wrap(piece + 3, kSlotCount), false);
}

void WheelView::drawRect(Canvas& canvas, const Rect&) {
    // Nothing until the menu's pictures come: the wheel is off screen until then.
    if (mFace) canvas.drawImage(mFace, Point(0, 0));
}

WheelView::SlotContent WheelView::slotContent(int slot) const {
    return (slot >= 0 && slot < kSlotCount) ? mSlots[slot] : SlotContent();
}

ImageView* WheelView::slotView(int slot) const {
    return (slot >= 0 && slot < kSlotCount) ? mMenuItems[slot].get() : nullptr;
}
