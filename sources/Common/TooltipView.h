#pragma once
// The help bubble: a speech bubble with its arrow pointing at a control, holding a white text.
// It lets touches through to what lies below. Its owner tags it, adds it and removes it when
// the help overlay closes.
#include <memory>
#include <string>

#include "Common/UIBorderView.h"
#include "platform/ui/Label.h"

class TooltipView : public UIBorderView {
public:
    // A bubble sized to the message, its arrow tip on `position` (in the superview to be).
    // The anchor types are the bubble's: the side that carries the arrow.
    bool initWithMessage(const std::string& message, int anchorType, float anchorPos, Point position);

    Label* messageLabel() const { return mMessageLabel.get(); }
    // The size a bubble of this one's font and insets takes for `message`.
    Size sizeForMessage(const std::string& message) const;

    View* hitTest(Point p, const Event* event) override { return nullptr; }
    std::string debugText() const override;

private:
    std::shared_ptr<Label> mMessageLabel;
};
