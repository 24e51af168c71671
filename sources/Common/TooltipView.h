#pragma once
// The help bubble: a rounded box with an arrow on one side pointing at a control, holding a
// white text. It lets touches through to what lies below. Its owner tags it, adds it and
// removes it when the help overlay closes.
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class TooltipView : public View {
public:
    // Anchor types: the side that carries the arrow.
    enum AnchorType { kAnchorNone = 0, kAnchorLeft = 1, kAnchorTop = 2, kAnchorRight = 3, kAnchorBottom = 4 };

    // A bubble sized to the message, its arrow tip on `position` (in the superview to be).
    bool initWithMessage(const std::string& message, int anchorType, float anchorPos, Point position);

    int getAnchorType() const { return mAnchorType; }
    float getAnchorPos() const { return mAnchorPos; }
    Point getAnchorPosition() const { return mAnchorPosition; }
    // Moves the bubble so that the arrow's tip lies on the point.
    void setAnchorPosition(Point position);
    Label* messageLabel() const { return mMessageLabel.get(); }

    // Corner size, arrow length and content inset, in points.
    static constexpr double kCornerSize = 8;
    static constexpr double kArrowSize = 12;
    double getContentCapSize() const;

    View* hitTest(Point p, const Event* event) override { return nullptr; }
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
    std::string debugText() const override;

private:
    std::shared_ptr<Label> mMessageLabel;
    int mAnchorType = 0;
    float mAnchorPos = 0;
    Point mAnchorPosition;
};
