#pragma once
// The help overlay of an instrument view as a person sees it: every bubble inside the screen,
// its box and arrow off the LED screens, its body and arrow off the other bubbles, its arrow on
// the side asked for and pointing at the control asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Common/BaseView.h"
#include "Common/Globals.h"
#include "Common/HoleScreenView.h"
#include "Common/TooltipView.h"
#include "platform/ui/View.h"

namespace testsupport {

inline std::string rectText(const Rect& r) {
    return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " + std::to_string(r.width()) + ", " +
           std::to_string(r.height()) + ")";
}

// The drawn-out arrow of a bubble, in its own coordinates: from the tip to the box.
inline Rect helpArrowOf(const TooltipView& t) {
    const Rect box = t.boxRect(), b = t.bounds();
    const double A = t.getArrowCapSize();
    const Point tip = t.convertPointFrom(t.getAnchorPosition(), t.superview());
    switch (t.getAnchorType()) {
    case 2: return Rect(tip.x - A / 2, 0, A, box.minY() + t.getBodyInset());
    case 4: return Rect(tip.x - A / 2, box.maxY() - t.getBodyInset(), A, b.height() - box.maxY() + t.getBodyInset());
    case 1: return Rect(0, tip.y - A / 2, box.minX() + t.getBodyInset(), A);
    case 3: return Rect(box.maxX() - t.getBodyInset(), tip.y - A / 2, b.width() - box.maxX() + t.getBodyInset(), A);
    default: return Rect();
    }
}

// The tooltips shown over `v`, checked against `screen` (window coordinates). Returns how many.
inline size_t expectReadableHelp(BaseView* v, const Rect& screen) {
    std::vector<TooltipView*> tips;
    std::vector<Rect> leds;
    std::vector<View*> stack{v};
    while (!stack.empty()) {
        View* w = stack.back();
        stack.pop_back();
        if (w->isHidden()) continue;
        if (auto* t = dynamic_cast<TooltipView*>(w)) tips.push_back(t);
        if (dynamic_cast<LedScreenView*>(w)) leds.push_back(w->convertRect(w->bounds(), nullptr));
        for (const ViewPtr& s : w->subviews()) stack.push_back(s.get());
    }
    const std::vector<BaseView::HelpTip> asked = v->helpTips();
    EXPECT_EQ(tips.size(), asked.size());
    for (TooltipView* t : tips) {
        SCOPED_TRACE("tooltip " + std::to_string(t->tag()) + " \"" + t->debugText() + "\"");
        const size_t index = static_cast<size_t>(t->tag() - kHelpTooltipFirstTag);
        if (index >= asked.size()) {
            ADD_FAILURE() << "no tip asked for this tag";
            continue;
        }
        const BaseView::HelpTip& tip = asked[index];
        EXPECT_EQ(t->getAnchorType(), tip.anchorType);
        EXPECT_NEAR(t->getAnchorPosition().x, tip.position.x, 1e-6);
        EXPECT_NEAR(t->getAnchorPosition().y, tip.position.y, 1e-6);
        const Rect frame = t->convertRect(t->bounds(), nullptr);
        const Rect box = t->convertRect(t->boxRect(), nullptr);
        const Rect arrow = t->convertRect(helpArrowOf(*t), nullptr);
        // The drawn bubble inside the screen; only its clear band may leave it.
        const double band = t->getBodyInset();
        EXPECT_TRUE(screen.insetBy(-band, -band).contains(frame.insetBy(0.01, 0.01))) << rectText(frame) << " outside " << rectText(screen);
        EXPECT_TRUE(screen.contains(t->convertRect(t->bodyRect(), nullptr).insetBy(0.01, 0.01)));
        // Shown whole: no clipping view it sits in cuts the drawn bubble.
        for (View* up = t->superview(); up; up = up->superview())
            if (up->clipsToBounds()) {
                const Rect seen = up->convertRect(up->bounds(), nullptr);
                EXPECT_TRUE(seen.contains(t->convertRect(t->bodyRect(), nullptr).insetBy(0.01, 0.01)))
                    << "clipped by " << up->className() << " " << rectText(seen);
            }
        for (const Rect& led : leds) {
            // A box may meet the readout its arrow points at, edge to edge.
            EXPECT_FALSE(box.insetBy(0.01, 0.01).intersects(led)) << rectText(box) << " over the LED screen " << rectText(led);
            EXPECT_FALSE(arrow.insetBy(0.01, 0.01).intersects(led)) << rectText(arrow) << " over the LED screen " << rectText(led);
        }
        const Rect body = t->convertRect(t->bodyRect(), nullptr);
        for (TooltipView* other : tips) {
            if (other == t) continue;
            const Rect otherBody = other->convertRect(other->bodyRect(), nullptr);
            EXPECT_FALSE(body.intersects(otherBody)) << rectText(body) << " over " << other->tag() << " " << rectText(otherBody);
            EXPECT_FALSE(arrow.intersects(otherBody)) << "arrow " << rectText(arrow) << " over " << other->tag() << " " << rectText(otherBody);
        }
    }
    return tips.size();
}

}  // namespace testsupport
