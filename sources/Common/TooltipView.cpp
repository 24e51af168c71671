#include "Common/TooltipView.h"

#include <cmath>

#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "Common/Utilities.h"
#include "platform/graphics/Canvas.h"

namespace {
bool hasArrow(int type) { return type >= TooltipView::kAnchorLeft && type <= TooltipView::kAnchorBottom; }
}  // namespace

double TooltipView::getContentCapSize() const { return kCornerSize + (hasArrow(mAnchorType) ? kArrowSize : 0); }

bool TooltipView::initWithMessage(const std::string& message, int anchorType, float anchorPos, Point position) {
    if (!View::initWithFrame(Rect())) return false;
    mAnchorType = anchorType;
    mAnchorPos = anchorPos;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setUserInteractionEnabled(false);

    int fontSize = dimenInt("TOOLTIP_MESSAGE_FONT_SIZE");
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
    const double inset = getContentCapSize();
    mMessageLabel->setFrame(Rect(inset, inset, text.width, text.height));
    addSubview(mMessageLabel);
    setFrame(Rect(0, 0, text.width + 2 * inset, text.height + 2 * inset));
    setAnchorPosition(position);
    return true;
}

void TooltipView::setAnchorPosition(Point p) {
    const Size s = bounds().size;
    const double k = kCornerSize, a = kArrowSize;
    const double fh = s.width - 2 * k - a, fv = s.height - 2 * k - a;
    Point origin = p;
    switch (mAnchorType) {
    case kAnchorLeft: origin = Point(p.x, p.y - k - fv * mAnchorPos - a / 2); break;
    case kAnchorTop: origin = Point(p.x - k - fh * mAnchorPos - a / 2, p.y); break;
    case kAnchorRight: origin = Point(p.x - s.width, p.y - k - fv * mAnchorPos - a / 2); break;
    case kAnchorBottom: origin = Point(p.x - k - fh * mAnchorPos - a / 2, p.y - s.height); break;
    default: break;
    }
    setPos(*this, origin);
    mAnchorPosition = p;
}

void TooltipView::drawRect(Canvas& canvas, const Rect& rect) {
    const Size s = bounds().size;
    const double k = kCornerSize, a = kArrowSize;
    // The box leaves the arrow's side free for the arrow.
    Rect box(0, 0, s.width, s.height);
    if (mAnchorType == kAnchorLeft) box = Rect(a, 0, s.width - a, s.height);
    if (mAnchorType == kAnchorTop) box = Rect(0, a, s.width, s.height - a);
    if (mAnchorType == kAnchorRight) box = Rect(0, 0, s.width - a, s.height);
    if (mAnchorType == kAnchorBottom) box = Rect(0, 0, s.width, s.height - a);
    Path path = Path::roundedRect(box, k);
    const double sh = std::round((s.width - 2 * k - a) * mAnchorPos);
    const double sv = std::round((s.height - 2 * k - a) * mAnchorPos);
    Path arrow;
    switch (mAnchorType) {
    case kAnchorLeft:
        arrow.addLines({Point(a, k + sv), Point(0, k + sv + a / 2), Point(a, k + sv + a)});
        break;
    case kAnchorTop:
        arrow.addLines({Point(k + sh, a), Point(k + sh + a / 2, 0), Point(k + sh + a, a)});
        break;
    case kAnchorRight:
        arrow.addLines({Point(s.width - a, k + sv), Point(s.width, k + sv + a / 2), Point(s.width - a, k + sv + a)});
        break;
    case kAnchorBottom:
        arrow.addLines({Point(k + sh, s.height - a), Point(k + sh + a / 2, s.height), Point(k + sh + a, s.height - a)});
        break;
    default: break;
    }
    if (!arrow.isEmpty()) {
        arrow.close();
        path.addPath(arrow);
    }
    canvas.setFillColor(Color(0.1, 0.1, 0.1, 0.85));
    canvas.fillPath(path);
    canvas.setStrokeColor(Color(1, 1, 1, 0.6));
    canvas.setLineWidth(1);
    canvas.strokePath(Path::roundedRect(box.insetBy(0.5, 0.5), k));
}

std::string TooltipView::debugText() const { return mMessageLabel ? mMessageLabel->text() : ""; }
