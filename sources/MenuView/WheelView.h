#pragma once
// The turning face of the menu wheel: a drawn disc with six icon slots 60 degrees apart that
// show six of the wheel's items, the current one highlighted. The face turns past more items
// than it has slots, so the slot opposite the top is refilled as it turns. An item shows the
// icon of its instrument: the strip "menu_items.png" holds one cell for each instrument, in
// index order.
#include <array>
#include <memory>

#include "Common/BaseView.h"
#include "app/ToolRegistry.h"
#include "platform/graphics/Image.h"

class ImageView;

class WheelView : public BaseView {
public:
    static constexpr int kItemCount = kWheelItemCount;
    static constexpr int kSlotCount = 6;
    // Cells a row of the icon strip: one for each instrument, the flashlight's unused.
    static constexpr int kStripCells = kToolCount;

    // Sizes itself to "menu_wheel_background.png" whatever the rectangle.
    bool initWithFrame(const Rect& frame) override;
    void initImages() override;
    void initInfo() override;
    void initSubviews() override;

    // Shows `item` in `piece` with its neighbours, and the item three on in the bottom slot,
    // as a tap there would count (the wheel turned at once, or come to rest).
    void setSelectionWithItem(int item, int piece);
    // Moves the highlight to `item` in `piece`; the slot opposite gets the item three on.
    void changeHighlightIconWithCurrentItem(int item, int piece, int direction);
    // Refills the slot opposite `piece` with the item three steps ahead in `direction`.
    void preloadIconWithCurrentItem(int item, int piece, int direction);
    void updateVisibleItems();
    void updateImagesToItems();

    void drawRect(Canvas& canvas, const Rect& rect) override;

    int currentItem() const { return mCurrentItem; }
    int currentPiece() const { return mCurrentPiece; }
    const std::array<int, kSlotCount>& visibleItems() const { return mVisibleItems; }
    // What a slot shows now: the item (-1 for nothing yet) and whether it is the lit icon.
    struct SlotContent {
        int item = -1;
        bool highlighted = false;
    };
    SlotContent slotContent(int slot) const;
    ImageView* slotView(int slot) const;

private:
    void putItemInSlot(int item, int slot, bool highlighted);
    void cutIcons(const ImagePtr& strip);

    ImagePtr mFace;
    Size mIconSize;  // from the strip's header; the icons are cut once the first frame is drawn

    // Row 0 the normal icons, row 1 the highlighted ones, by item (cut from its instrument's cell).
    std::array<std::array<ImagePtr, kItemCount>, 2> mMenuItemImages;
    std::array<std::shared_ptr<ImageView>, kSlotCount> mMenuItems;
    int mCurrentItem = 0;
    int mCurrentPiece = 0;
    std::array<int, kSlotCount> mVisibleItems{};
    std::array<SlotContent, kSlotCount> mSlots{};
};
