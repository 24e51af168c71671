#pragma once
// The help overlay of an instrument view as a person sees it: every bubble's drawn outline inside
// the screen with a gap to its edges, its box and arrow off the readouts (the LED screens, and the
// texts and digits of the other readout screens), its body a gap off the other bubbles and its
// arrow a narrower one, its arrow on the side asked for and pointing at the control asked for, or
// turned to another side of that control, no longer than a short reach unless it bridges the
// bubbles beside it; one bubble for each hint that applies, and none pointing at a control that
// cannot be used now.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Common/BaseView.h"
#include "Common/Globals.h"
#include "Common/HelpLayout.h"
#include "Common/HoleScreenView.h"
#include "Common/TooltipView.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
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

// What a label shows of its bounds (its text, aligned), else the view's bounds; window points.
inline Rect shownRectOf(View* w) {
    Rect r = w->bounds();
    if (auto* l = dynamic_cast<Label*>(w)) {
        const Rect t = l->textRectForBounds(r, l->numberOfLines());
        double x = r.x();
        if (l->textAlignment() == TextAlignment::Center) x += (r.width() - t.width()) / 2;
        if (l->textAlignment() == TextAlignment::Right) x += r.width() - t.width();
        r = Rect(x, r.y(), t.width(), r.height());
    }
    return w->convertRect(r, nullptr);
}

// The readouts a person reads over `v` (window points): every LED screen whole, and in the
// other readout screens every text and digit shown (also given in `readings`). `screens` gets
// the readout screens.
inline std::vector<Rect> readoutsOf(View* v, std::vector<Rect>* screens = nullptr, std::vector<Rect>* readings = nullptr) {
    std::vector<Rect> out;
    std::vector<std::pair<View*, bool>> stack{{v, false}};  // the view, inside a readout screen
    while (!stack.empty()) {
        auto [w, inScreen] = stack.back();
        stack.pop_back();
        if (w->isHidden() || dynamic_cast<TooltipView*>(w)) continue;
        if (dynamic_cast<LedScreenView*>(w)) {
            out.push_back(w->convertRect(w->bounds(), nullptr));
            if (screens) screens->push_back(out.back());
            continue;
        }
        const bool screen = dynamic_cast<HoleScreenView*>(w) != nullptr;
        if (screen && screens) screens->push_back(w->convertRect(w->bounds(), nullptr));
        if (inScreen) {
            auto* l = dynamic_cast<Label*>(w);
            if (l ? !l->text().empty() : !w->debugText().empty()) {
                out.push_back(shownRectOf(w));
                if (readings) readings->push_back(out.back());
            }
        }
        for (const ViewPtr& s : w->subviews()) stack.push_back({s.get(), inScreen || screen});
    }
    return out;
}

// The view a tip points at, found as the instrument finds its control: the smallest shown view
// whose side (the arrow's) has the tip at its middle; null when none.
inline View* helpTargetView(BaseView* v, const BaseView::HelpTip& tip) {
    View* container = v->helpContainer();
    View* best = nullptr;
    double bestArea = 0;
    std::vector<View*> stack{v};
    while (!stack.empty()) {
        View* w = stack.back();
        stack.pop_back();
        if (w->isHidden() || dynamic_cast<TooltipView*>(w)) continue;
        for (const ViewPtr& s : w->subviews()) stack.push_back(s.get());
        if (w == v || w == container) continue;
        const Rect r = container->convertRectFrom(w->bounds(), w);
        if (r.isEmpty()) continue;
        const Point at = helplayout::tipOnSide(r, tip.anchorType);
        if (std::fabs(at.x - tip.position.x) > 0.5 || std::fabs(at.y - tip.position.y) > 0.5) continue;
        if (!best || r.width() * r.height() < bestArea) {
            best = w;
            bestArea = r.width() * r.height();
        }
    }
    return best;
}

// Whether a person can use `w` now: it and what holds it take touches, and a control is enabled.
inline bool usableNow(View* w) {
    if (auto* c = dynamic_cast<Control*>(w); c && !c->isEnabled()) return false;
    for (View* up = w; up; up = up->superview())
        if (!up->isUserInteractionEnabled() || up->isHidden()) return false;
    return true;
}

// The tooltips shown over `v`, checked against `screen` (window coordinates). Returns how many.
// `overScreens` gets how many stand over a readout screen, `overReadings` how many over what
// one shows (texts and digits in a screen other than an LED one), `overControls` how many over
// another control than the one they point at. An overlay read now (a countdown)
// may hide some of the bubbles (`every` false).
inline size_t expectReadableHelp(BaseView* v, const Rect& screen, size_t* overScreens = nullptr,
                                 size_t* overReadings = nullptr, size_t* overControls = nullptr, bool every = true) {
    std::vector<TooltipView*> tips;
    std::vector<View*> stack{v};
    while (!stack.empty()) {
        View* w = stack.back();
        stack.pop_back();
        if (w->isHidden()) continue;
        if (auto* t = dynamic_cast<TooltipView*>(w)) tips.push_back(t);
        for (const ViewPtr& s : w->subviews()) stack.push_back(s.get());
    }
    std::vector<Rect> screens, readings;
    const std::vector<Rect> all = readoutsOf(v, &screens, &readings);
    // The LED screens always; what the other screens show is counted into `overReadings`.
    std::vector<Rect> readouts;
    for (const Rect& r : all)
        if (std::find(readings.begin(), readings.end(), r) == readings.end()) readouts.push_back(r);
    if (overScreens) *overScreens = 0;
    if (overReadings) *overReadings = 0;
    if (overControls) *overControls = 0;
    const std::vector<BaseView::HelpTip> asked = v->helpTips();
    // One bubble for every hint that applies now (none for a control off the screen).
    const Rect shownArea = v->helpScreen();
    const size_t applying = static_cast<size_t>(std::count_if(
        asked.begin(), asked.end(), [&](const BaseView::HelpTip& t) { return t.applies && shownArea.contains(t.position); }));
    if (every)
        EXPECT_EQ(tips.size(), applying);
    else
        EXPECT_LE(tips.size(), applying);
    for (TooltipView* t : tips) {
        SCOPED_TRACE("tooltip " + std::to_string(t->tag()) + " \"" + t->debugText() + "\"");
        const size_t index = static_cast<size_t>(t->tag() - kHelpTooltipFirstTag);
        if (index >= asked.size()) {
            ADD_FAILURE() << "no tip asked for this tag";
            continue;
        }
        const BaseView::HelpTip& tip = asked[index];
        EXPECT_TRUE(tip.applies) << "a bubble for a hint that does not apply now";
        // A hint about a control is shown only while the control can be used.
        if (View* control = helpTargetView(v, tip); control && dynamic_cast<Control*>(control))
            EXPECT_TRUE(usableNow(control)) << "points at a " << control->className() << " that cannot be used now";
        // The tip asked for, or the middle of another side of the control it points at.
        Point expected = tip.position;
        if (t->getAnchorType() != tip.anchorType) {
            const Rect target = v->helpTargetFor(tip);
            EXPECT_FALSE(target.isEmpty()) << "turned from side " << tip.anchorType << " without a control to turn round";
            expected = helplayout::tipOnSide(target, t->getAnchorType());
        }
        const Point shownTip = v->helpContainer()->convertPointFrom(t->getAnchorPosition(), t->superview());
        EXPECT_NEAR(shownTip.x, expected.x, 1e-6);
        EXPECT_NEAR(shownTip.y, expected.y, 1e-6);
        const Rect frame = t->convertRect(t->bounds(), nullptr);
        const Rect box = t->convertRect(t->boxRect(), nullptr);
        const Rect arrow = t->convertRect(helpArrowOf(*t), nullptr);
        // The drawn bubble, border and all, inside the screen with a gap to its edges; only its
        // clear band may leave it.
        const double band = t->getBodyInset();
        EXPECT_TRUE(screen.insetBy(-band, -band).contains(frame.insetBy(0.01, 0.01))) << rectText(frame) << " outside " << rectText(screen);
        const Rect drawnBody = t->convertRect(t->bodyRect(), nullptr);
        EXPECT_TRUE(screen.insetBy(helplayout::kScreenGap - 0.01, helplayout::kScreenGap - 0.01).contains(drawnBody))
            << rectText(drawnBody) << " at the edge of " << rectText(screen);
        // Shown whole: no clipping view it sits in cuts the drawn bubble.
        for (View* up = t->superview(); up; up = up->superview())
            if (up->clipsToBounds()) {
                const Rect seen = up->convertRect(up->bounds(), nullptr);
                EXPECT_TRUE(seen.contains(t->convertRect(t->bodyRect(), nullptr).insetBy(0.01, 0.01)))
                    << "clipped by " << up->className() << " " << rectText(seen);
            }
        // A readout the arrow points into counts from the tip on: the box meets it there. Only
        // the tip asked for points into one: turned, the tip is the middle of a side of its
        // control, and every readout counts whole.
        const int side = t->getAnchorType();
        const bool turned = side != tip.anchorType;
        auto fromTip = [&](Rect r) {
            if (turned) return r;
            const Point q = t->superview()->convertPoint(t->getAnchorPosition(), nullptr);
            if (!(q.x > r.minX() && q.x < r.maxX() && q.y > r.minY() && q.y < r.maxY())) return r;
            if (side == 2) return Rect(r.x(), r.y(), r.width(), q.y - r.y());
            if (side == 4) return Rect(r.x(), q.y, r.width(), r.maxY() - q.y);
            if (side == 1) return Rect(r.x(), r.y(), q.x - r.x(), r.height());
            if (side == 3) return Rect(q.x, r.y(), r.maxX() - q.x, r.height());
            return r;
        };
        for (const Rect& whole : readouts) {
            // A box may meet the readout its arrow points at, edge to edge.
            const Rect r = fromTip(whole);
            EXPECT_FALSE(box.insetBy(0.01, 0.01).intersects(r)) << rectText(box) << " over the readout " << rectText(r);
            EXPECT_FALSE(arrow.insetBy(0.01, 0.01).intersects(r)) << rectText(arrow) << " over the readout " << rectText(r);
        }
        // What a screen shows is hidden by the drawn bubble, its body and arrow (the clear band
        // round the body hides nothing); the arrow alone reaches into what it points at.
        if (overReadings) {
            const Rect drawn = t->convertRect(t->bodyRect(), nullptr);
            bool overReading = false;
            for (const Rect& whole : readings)
                overReading = overReading || drawn.insetBy(0.01, 0.01).intersects(whole) || arrow.insetBy(0.01, 0.01).intersects(fromTip(whole));
            if (overReading) ++*overReadings;
        }
        // Another control (not the one pointed at) under the drawn bubble.
        if (overControls) {
            const Rect drawn = t->convertRect(t->bodyRect(), nullptr).insetBy(0.01, 0.01);
            const Rect target = v->helpTargetFor(tip);
            const Point asked = v->helpContainer()->convertPoint(tip.position, nullptr);
            bool overControl = false;
            for (const Rect& c : v->helpControlRects()) {
                const Rect control = v->helpContainer()->convertRect(c, nullptr);
                if (c == target || control.contains(asked)) continue;
                overControl = overControl || drawn.intersects(control) || arrow.insetBy(0.01, 0.01).intersects(control);
            }
            if (overControl) ++*overControls;
        }
        bool over = false;
        for (const Rect& r : screens)
            over = over || box.insetBy(0.01, 0.01).intersects(r) || arrow.insetBy(0.01, 0.01).intersects(r);
        if (over && overScreens) ++*overScreens;
        // Off the other bubbles: the bodies a gap apart (their borders never touch), the arrow a
        // narrower one off their bodies.
        const Rect body = t->convertRect(t->bodyRect(), nullptr);
        const double gap = helplayout::kBubbleGap - 0.01, arrowGap = helplayout::kArrowGap - 0.01;
        bool bridges = false;
        const Point tipAt = t->superview()->convertPoint(t->getAnchorPosition(), nullptr);
        const bool vertical = side == 2 || side == 4;
        for (TooltipView* other : tips) {
            if (other == t) continue;
            const Rect otherBody = other->convertRect(other->bodyRect(), nullptr);
            EXPECT_FALSE(body.insetBy(-gap, -gap).intersects(otherBody)) << rectText(body) << " at " << other->tag() << " " << rectText(otherBody);
            EXPECT_FALSE(arrow.insetBy(-arrowGap, -arrowGap).intersects(otherBody))
                << "arrow " << rectText(arrow) << " at " << other->tag() << " " << rectText(otherBody);
            // A bubble beside the arrow (within an arrow's breadth of it, on the far side of the
            // tip) that this one stands just past.
            const double along0 = vertical ? otherBody.minX() : otherBody.minY(), along1 = vertical ? otherBody.maxX() : otherBody.maxY();
            const double at = vertical ? tipAt.x : tipAt.y, breadth = t->getArrowCapSize();
            if (along0 - (at + breadth / 2) > breadth || (at - breadth / 2) - along1 > breadth) continue;
            const double farEdge = side == 2 ? otherBody.maxY() : side == 4 ? -otherBody.minY() : side == 1 ? otherBody.maxX() : -otherBody.minX();
            const double nearEdge = side == 2 ? body.minY() : side == 4 ? -body.maxY() : side == 1 ? body.minX() : -body.maxX();
            const double tipEdge = side == 2 ? tipAt.y : side == 4 ? -tipAt.y : side == 1 ? tipAt.x : -tipAt.x;
            if (farEdge > tipEdge && nearEdge <= farEdge + helplayout::kBubbleGap + 0.01) bridges = true;
        }
        // A pointer no longer than a short reach, unless it bridges the bubbles beside it.
        if (!bridges)
            EXPECT_LE(t->arrowLength(), helplayout::kMaxArrowLength + 1e-6) << "a spike of " << t->arrowLength() << " points";
    }
    return tips.size();
}

}  // namespace testsupport
