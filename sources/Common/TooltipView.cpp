/*
 * Builds the help bubble's single label and sizes the bubble around it. The size is the text's
 * bounding size plus the bubble image's content inset on each side. The view is then moved so the
 * arrow tip lies on the given point.
 */
#include "Common/TooltipView.h"

#include "Common/Globals.h"
#include "Common/Utilities.h"

bool TooltipView::initWithMessage(const std::string& message, int anchorType, float anchorPos, Point position) {
    if (!UIBorderView::initWithFrame(Rect(), anchorType, anchorPos)) return false;
    setUserInteractionEnabled(false);

    int fontSize = dimenInt("TOOLTIP_MESSAGE_FONT_SIZE");
    // A missing or non-positive dimension falls back to 12 points.
    if (fontSize <= 0) fontSize = 12;
    mMessageLabel = make<Label>(Rect());
    mMessageLabel->setBackgroundColor(Color::clear());
    mMessageLabel->setFont(Font("EurostileLT", fontSize));
    mMessageLabel->setTextColor(Color::whiteColor());
    mMessageLabel->setNumberOfLines(0);
    mMessageLabel->setLineBreakMode(LineBreak::WordWrap);
    mMessageLabel->setTextAlignment(TextAlignment::Left);
    mMessageLabel->setText(message);
    // Lines break only where the message has line breaks.
    const Size text = Utilities::textBoundingSizeWithFont(message, mMessageLabel->font());
    // For example, a 100×30 text with an inset of 8 puts the label at (8, 8) and gives the bubble
    // a 116×46 frame.
    const double inset = getContentCapSize();
    mMessageLabel->setFrame(Rect(inset, inset, text.width, text.height));
    addSubview(mMessageLabel);
    setFrame(Rect(0, 0, text.width + 2 * inset, text.height + 2 * inset));
    // Must follow setFrame, because the anchor placement reads the bounds size to put the tip on
    // position.
    setAnchorPosition(position);
    return true;
}

Size TooltipView::sizeForMessage(const std::string& message) const {
    // Without a label, for example when init failed early, the size is zero.
    if (!mMessageLabel) return Size();
    const Size text = Utilities::textBoundingSizeWithFont(message, mMessageLabel->font());
    const double inset = getContentCapSize();
    return Size(text.width + 2 * inset, text.height + 2 * inset);
}

std::string TooltipView::debugText() const { return mMessageLabel ? mMessageLabel->text() : ""; }
