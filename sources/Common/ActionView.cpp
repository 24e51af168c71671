/*
 * Builds the titled-button popup on BaseActionView. The titles are stored before the base
 * initialiser runs, because the base initialiser calls initSubviewsOfBorderView, which makes one
 * stretchable button per title. Button taps go through onClick, and backdrop touches go through
 * touchesBegan, and both report an index to the delegate.
 */
#include "Common/ActionView.h"

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "platform/foundation/LocalizedStrings.h"

bool ActionView::initWithFrame(const Rect& frame, int leftMargin, int rightMargin, Point anchorPoint,
                               const std::vector<std::string>& titles) {
    // The base initialiser builds the bubble's contents, which read the titles.
    mDelegate = nullptr;
    mTitleList = titles;
    return BaseActionView::initWithFrame(frame, leftMargin, rightMargin, anchorPoint);
}

std::vector<std::string> ActionView::getStandardActionTitles() {
    return {LocalizedString("Export Data via Email"), LocalizedString("Clear Graph"), LocalizedString("Close")};
}

void ActionView::initSubviewsOfBorderView() {
    // Buttons are inset by the corner cap size on the left and top, and the border view's height
    // gets the same amount at the bottom.
    const int k = static_cast<int>(mBorderView->getCornerCapSize());
    const int fontSize = dimenInt("ACTION_VIEW_FONT_SIZE");
    const int gap = dimenInt("ACTION_VIEW_SPACE_BTW_BUTTONS");
    ImagePtr image = loadImageWithName("button_general.png");
    int buttonHeight = 0;
    if (image) {
        const Size s = image->size();
        // The stretch point is the image centre. Without the image, the buttons are 0 points high.
        image = image->stretchable(static_cast<int>(s.width / 2), static_cast<int>(s.height / 2));
        buttonHeight = static_cast<int>(s.height);
    }
    const int buttonWidth = mWidth - 2 * k - mLeftMargin - mRightMargin;
    // The handler captures a weak reference, so it does not keep the panel alive, and it does
    // nothing once the panel is gone.
    std::weak_ptr<View> weak = weak_from_this();
    for (size_t i = 0; i < mTitleList.size(); ++i) {
        // With k = 10, a button height of 40 and a gap of 8, button 1 starts at y = 10 + 48 = 58.
        auto button = make<Button>(Rect(k, k + static_cast<double>(i) * (buttonHeight + gap), buttonWidth, buttonHeight));
        // Tags start at 1; onClick subtracts 1 to recover the title's index.
        button->setTag(static_cast<int>(i) + 1);
        if (image) button->setBackgroundImage(image, ControlState::Normal);
        button->setTitle(mTitleList[i], ControlState::Normal);
        button->titleLabel()->setFont(Font::boldSystem(fontSize > 0 ? fontSize : 15));
        button->addTarget(ControlEvent::TouchUpInside, [weak](Control* sender) {
            if (auto self = std::static_pointer_cast<ActionView>(weak.lock())) self->onClick(static_cast<Button*>(sender));
        });
        mBorderView->addSubview(button);
    }
    setHeight(*mBorderView, getMaxYOfChildren() + k);
}

void ActionView::onClick(Button* button) {
    if (!button || !mDelegate) return;
    mDelegate->actionView(this, button->tag() - 1);
}

void ActionView::touchesBegan(const std::vector<Touch*>& touches, Event* event) {
    for (Touch* touch : touches) {
        // Only the backdrop: touches that began on the bubble come here along the chain.
        if (touch->view() != this) continue;
        // With no titles, this reports -1.
        if (mDelegate) mDelegate->actionView(this, static_cast<int>(mTitleList.size()) - 1);
        return;
    }
}
