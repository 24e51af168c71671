#pragma once
// The help overlay of an instrument view as a person sees it: every bubble's drawn outline inside
// the screen with a gap to its edges, its box and arrow off the readouts (the LED screens, and the
// texts and digits of the other readout screens), its body a gap off the other bubbles and its
// arrow a narrower one, its arrow on the side asked for and pointing at the control asked for, or
// turned to another side of that control (anywhere on the middle half of that side), crossing no
// other control, no longer than a short reach unless it bridges the bubbles or the LED screen
// beside it, and then with no nearer place free; one bubble for each hint that applies, and none
// pointing at a control that cannot be used now. Nothing a person must read or press now is under
// a bubble: no key it does not point at, no alarm, alert, popup or keypad, and no reading (what a
// screen shows, what the instrument reads out) whose middle it hides, but where a case allows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "Common/BaseActionView.h"
#include "Common/BaseView.h"
#include "Common/Globals.h"
#include "Common/HelpLayout.h"
#include "Common/HoleScreenView.h"
#include "Common/NumpadView.h"
#include "Common/TooltipView.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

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

// The drawn body of a bubble in window points, a hair in (bodies that only meet do not overlap).
inline Rect body0(TooltipView* t) { return t->convertRect(t->bodyRect(), nullptr).insetBy(0.01, 0.01); }

// What comes over an instrument to be read or used at once: an alarm (a timer's bubble, the
// seismometer's countdown and Stop face), an alert, a popup panel or list, a keypad.
inline bool comesOverTheHelp(View* w) {
    if (dynamic_cast<HelpOverlay*>(w) || dynamic_cast<NumpadView*>(w) || dynamic_cast<BaseActionView*>(w)) return true;
    const std::string name = w->className();
    return name == "TimerAlertView" || name == "SubdivisionListView" || name == "AlertRootView";
}

// Whether `a` is drawn over `b`: after it in the window's drawing order, and not inside it.
inline bool drawnOver(View* a, View* b) {
    auto chain = [](View* w) {
        std::vector<View*> up;
        for (; w; w = w->superview()) up.insert(up.begin(), w);
        return up;
    };
    const std::vector<View*> ca = chain(a), cb = chain(b);
    size_t k = 0;
    while (k < ca.size() && k < cb.size() && ca[k] == cb[k]) ++k;
    if (k == 0) return false;      // in different windows
    if (k == cb.size()) return true;   // inside `b`: drawn over its own picture
    if (k == ca.size()) return false;  // `b` inside `a`
    View* parent = ca[k - 1];
    return parent->indexOfSubview(ca[k]) > parent->indexOfSubview(cb[k]);
}

// The alarms, alerts, popups and keypads a person sees in `v`'s window (hidden ones and what
// they hold left out, and those covered).
inline std::vector<View*> comingOverTheHelp(View* v) {
    std::vector<View*> out;
    Window* window = v->window();
    if (!window) return out;
    const auto seen = window->seenParts();
    std::vector<View*> stack{window};
    while (!stack.empty()) {
        View* w = stack.back();
        stack.pop_back();
        if (w->isHidden() || w->alpha() <= 0) continue;
        if (comesOverTheHelp(w) && seen.count(w)) out.push_back(w);
        for (const ViewPtr& s : w->subviews()) stack.push_back(s.get());
    }
    return out;
}

// A reading is read by its middle: a bubble over that (the reading inset by a quarter of its size
// each way) leaves it unreadable, one over its edge does not.
inline Rect middleOf(const Rect& r) { return r.insetBy(r.width() / 4, r.height() / 4); }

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

// Where along its side a bubble may point: on the middle half of that side of the control it
// points at (the tip asked, or the middle of another side it turned to), else at the tip asked
// alone. Window points, along the side.
inline std::pair<double, double> helpTipRun(BaseView* v, const BaseView::HelpTip& tip, int side) {
    View* container = v->helpContainer();
    const Rect target = v->helpTargetFor(tip);
    const Point asked = container->convertPoint(tip.position, nullptr);
    const bool along = side == 2 || side == 4;
    if (target.isEmpty()) return {along ? asked.x : asked.y, along ? asked.x : asked.y};
    const Rect t = container->convertRect(target, nullptr);
    const Point middle = container->convertPoint(helplayout::tipOnSide(target, side), nullptr);
    if (side == tip.anchorType && (std::fabs(middle.x - asked.x) > 0.5 || std::fabs(middle.y - asked.y) > 0.5))
        return {along ? asked.x : asked.y, along ? asked.x : asked.y};
    const double m = along ? middle.x : middle.y, q = (along ? t.width() : t.height()) / 4;
    return {m - q, m + q};
}

// A place nearer its control for a bubble shown on an arrow drawn out past its limit (window
// points: its drawn body), if one is free as the others stand: its arrow shorter, its tip
// anywhere it may point, in the size shown, inside the screen, off the readouts and what the
// screens show, the other controls and the other bubbles and their arrows.
inline std::optional<Rect> shortPlaceFor(BaseView* v, TooltipView* t, const BaseView::HelpTip& tip, const std::vector<TooltipView*>& tips,
                                         const Rect& screen, const std::vector<Rect>& readouts, const std::vector<Rect>& readings) {
    const int side = t->getAnchorType();
    const bool along = side == 2 || side == 4;
    const Rect frame = t->convertRect(t->bounds(), nullptr);
    const double e0 = t->arrowLength();
    const double W = along ? frame.width() : frame.width() - e0, H = along ? frame.height() - e0 : frame.height();
    const double L = along ? W : H, K = t->getCornerCapSize(), A = t->getArrowCapSize(), I = t->getBodyInset();
    const Point shownTip = t->superview()->convertPoint(t->getAnchorPosition(), nullptr);
    const double across = along ? shownTip.y : shownTip.x;
    const auto [run0, run1] = helpTipRun(v, tip, side);
    View* container = v->helpContainer();
    const Rect target = v->helpTargetFor(tip).isEmpty() ? Rect() : container->convertRect(v->helpTargetFor(tip), nullptr);
    const Point asked = container->convertPoint(tip.position, nullptr);
    std::vector<Rect> controls;
    for (const Rect& c : v->helpControlRects()) {
        const Rect r = container->convertRect(c, nullptr);
        if (!(r == target) && !r.contains(asked)) controls.push_back(r.insetBy(0.01, 0.01));
    }
    // What the instrument reads out besides its screens' texts (the timers' digits and names).
    std::vector<Rect> read = readings;
    for (const Rect& r : v->helpReadingRects()) read.push_back(container->convertRect(r, nullptr));
    std::vector<std::pair<Rect, Rect>> others;
    for (TooltipView* o : tips)
        if (o != t) others.push_back({o->convertRect(o->bodyRect(), nullptr), o->convertRect(helpArrowOf(*o), nullptr)});
    const Rect inside = screen.insetBy(helplayout::kScreenGap - 0.01, helplayout::kScreenGap - 0.01);
    const double gap = helplayout::kBubbleGap - 0.01, arrowGap = helplayout::kArrowGap - 0.01;
    for (double e = 0; e < e0 - 1.5; e += 1)
        for (double a = run0; a <= run1 + 1e-9; a += 1)
            for (double o = a - L + K + A / 2; o <= a - K - A / 2 + 1e-9; o += 1) {
                Rect box, stem;
                switch (side) {
                case 2: box = Rect(o, across + e, W, H); stem = Rect(a - A / 2, across, A, e + I); break;
                case 4: box = Rect(o, across - e - H, W, H); stem = Rect(a - A / 2, across - e - I, A, e + I); break;
                case 1: box = Rect(across + e, o, W, H); stem = Rect(across, a - A / 2, e + I, A); break;
                case 3: box = Rect(across - e - W, o, W, H); stem = Rect(across - e - I, a - A / 2, e + I, A); break;
                default: return std::nullopt;
                }
                const Rect body = box.insetBy(I, I);
                if (!inside.contains(body)) continue;
                const Rect stemIn = stem.insetBy(0.01, 0.01);
                bool free = true;
                for (const auto& [ob, oa] : others)
                    free = free && !body.insetBy(-gap, -gap).intersects(ob) && !stemIn.insetBy(-arrowGap, -arrowGap).intersects(ob) &&
                           !oa.insetBy(-arrowGap, -arrowGap).intersects(body);
                for (const Rect& r : readouts) free = free && !box.insetBy(0.01, 0.01).intersects(r) && !stemIn.intersects(r);
                for (const Rect& c : controls) free = free && !body.intersects(c) && !stemIn.intersects(c);
                for (const Rect& r : read) free = free && !body.intersects(r) && !stemIn.intersects(r);
                if (free) return body;
            }
    return std::nullopt;
}

// The tooltips shown over `v`, checked against `screen` (window coordinates). Returns how many.
// `overScreens` gets how many stand over a readout screen (off what it shows). At most
// `hidingReadings` of them may hide the middle of a reading they do not point at (a text or the
// digits of a screen other than an LED one, or what the instrument reads out, its
// `helpReadingRects`): only where no place leaves every reading in sight. One over a key it does
// not point at, or drawn over an alarm, an alert, a popup or a keypad, fails always, and so
// does one over any of a reading kept in sight (`helpKeptReadingRects`). An overlay
// read now (a countdown, a timer's alarm) may hide some of the bubbles (`every` false). The
// hints `leftOut` (their keys) find no room off what is kept in sight: exactly those show no
// bubble.
inline size_t expectReadableHelp(BaseView* v, const Rect& screen, size_t* overScreens = nullptr, size_t hidingReadings = 0,
                                 bool every = true, const std::vector<std::string>& leftOut = {}) {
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
    // The LED screens always; what the other screens show is a reading.
    std::vector<Rect> readouts;
    for (const Rect& r : all)
        if (std::find(readings.begin(), readings.end(), r) == readings.end()) readouts.push_back(r);
    if (overScreens) *overScreens = 0;
    // Every reading: what the screens show and what the instrument reads out besides.
    std::vector<Rect> read = readings;
    for (const Rect& r : v->helpReadingRects()) {
        const Rect w = v->helpContainer()->convertRect(r, nullptr);
        if (std::find(read.begin(), read.end(), w) == read.end()) read.push_back(w);
    }
    size_t hiding = 0;
    std::string hidden;
    const std::vector<View*> over = comingOverTheHelp(v);
    const std::vector<BaseView::HelpTip> asked = v->helpTips();
    // One bubble for every hint that applies now (none for a control off the screen).
    const Rect shownArea = v->helpScreen();
    const size_t applying = static_cast<size_t>(std::count_if(
        asked.begin(), asked.end(), [&](const BaseView::HelpTip& t) { return t.applies && shownArea.contains(t.position); }));
    if (every) {
        EXPECT_EQ(tips.size(), applying - std::min(applying, leftOut.size()));
        // Exactly the hints left out have no bubble.
        for (size_t i = 0; i < asked.size(); ++i) {
            const BaseView::HelpTip& tip = asked[i];
            if (!tip.applies || !shownArea.contains(tip.position)) continue;
            const bool out = std::any_of(leftOut.begin(), leftOut.end(), [&](const std::string& key) { return LocalizedString(key) == tip.message; });
            const bool shown = std::any_of(tips.begin(), tips.end(), [&](TooltipView* t) { return t->tag() == kHelpTooltipFirstTag + static_cast<int>(i); });
            EXPECT_NE(out, shown) << "\"" << tip.message << "\" " << (shown ? "has a bubble, though left out" : "has no bubble");
        }
    } else {
        EXPECT_LE(tips.size(), applying);
    }
    // The readings kept in sight, whatever the bubbles.
    std::vector<Rect> kept;
    for (const Rect& r : v->helpKeptReadingRects()) kept.push_back(v->helpContainer()->convertRect(r, nullptr));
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
        // Anywhere on the middle half of that side of the control (the tip asked where it names none).
        const Point shownTip = v->helpContainer()->convertPointFrom(t->getAnchorPosition(), t->superview());
        const bool alongX = t->getAnchorType() == 2 || t->getAnchorType() == 4;
        EXPECT_NEAR(alongX ? shownTip.y : shownTip.x, alongX ? expected.y : expected.x, 1e-6);
        const auto [run0, run1] = helpTipRun(v, tip, t->getAnchorType());
        const double shownAlong = alongX ? t->superview()->convertPoint(t->getAnchorPosition(), nullptr).x
                                         : t->superview()->convertPoint(t->getAnchorPosition(), nullptr).y;
        EXPECT_GE(shownAlong, run0 - 1e-6) << "points off its control's side";
        EXPECT_LE(shownAlong, run1 + 1e-6) << "points off its control's side";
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
        // (Cut where the bubble stands, its sides those of a face turned with the device.)
        auto fromTip = [&](const Rect& whole) {
            if (turned) return whole;
            View* up = t->superview();
            const Rect r = up->convertRectFrom(whole, nullptr);
            const Point q = t->getAnchorPosition();
            if (!(q.x > r.minX() && q.x < r.maxX() && q.y > r.minY() && q.y < r.maxY())) return whole;
            if (side == 2) return up->convertRect(Rect(r.x(), r.y(), r.width(), q.y - r.y()), nullptr);
            if (side == 4) return up->convertRect(Rect(r.x(), q.y, r.width(), r.maxY() - q.y), nullptr);
            if (side == 1) return up->convertRect(Rect(r.x(), r.y(), q.x - r.x(), r.height()), nullptr);
            if (side == 3) return up->convertRect(Rect(q.x, r.y(), r.maxX() - q.x, r.height()), nullptr);
            return whole;
        };
        for (const Rect& whole : readouts) {
            // A box may meet the readout its arrow points at, edge to edge.
            const Rect r = fromTip(whole);
            EXPECT_FALSE(box.insetBy(0.01, 0.01).intersects(r)) << rectText(box) << " over the readout " << rectText(r);
            EXPECT_FALSE(arrow.insetBy(0.01, 0.01).intersects(r)) << rectText(arrow) << " over the readout " << rectText(r);
        }
        // A reading is hidden by the drawn bubble, its body and arrow (the clear band round the
        // body hides nothing); the arrow alone reaches into what it points at. A bubble pointing
        // into a readout screen points at what it shows (the stopwatch's list of results).
        {
            const Rect drawn = t->convertRect(t->bodyRect(), nullptr).insetBy(0.01, 0.01);
            const Point askedTip = v->helpContainer()->convertPoint(tip.position, nullptr);
            std::vector<Rect> into;
            for (const Rect& sc : screens)
                if (askedTip.x > sc.minX() && askedTip.x < sc.maxX() && askedTip.y > sc.minY() && askedTip.y < sc.maxY()) into.push_back(sc);
            std::string which;
            for (const Rect& whole : read) {
                if (std::any_of(into.begin(), into.end(), [&](const Rect& sc) { return sc.contains(whole); })) continue;
                if (drawn.intersects(middleOf(whole)) || arrow.insetBy(0.01, 0.01).intersects(fromTip(whole).intersection(middleOf(whole))))
                    which += " " + rectText(whole);
            }
            if (!which.empty()) {
                ++hiding;
                hidden += "\n  \"" + t->debugText() + "\" hides the middle of" + which;
            }
            for (const Rect& k : kept)
                EXPECT_FALSE(drawn.intersects(k) || arrow.insetBy(0.01, 0.01).intersects(k)) << "over " << rectText(k) << ", kept in sight";
        }
        // Nothing that came over the instrument to be read or used now lies under it.
        for (View* w : over) {
            // What it shows to be read (the countdown's ring), else all of it.
            const auto* overlay = dynamic_cast<HelpOverlay*>(w);
            const Rect shows = overlay && !overlay->helpOverlayRect().isEmpty() ? overlay->helpOverlayRect() : w->bounds();
            const Rect r = w->convertRect(shows, nullptr).insetBy(0.01, 0.01);
            if (drawnOver(t, w) && (body0(t).intersects(r) || arrow.insetBy(0.01, 0.01).intersects(r)))
                ADD_FAILURE() << "drawn over the " << w->className() << " " << rectText(r) << " \"" << w->debugText() << "\"";
        }
        // Its arrow crosses no other control: it would seem to point at that one. Its own is the
        // one it names, or one its tip asked lies in or on the edge of, on the far side from the
        // bubble (a key just beside the tip on the bubble's side is another one).
        {
            const Rect target = v->helpTargetFor(tip);
            const Point asked = tip.position;
            for (const Rect& c : v->helpControlRects()) {
                const bool own = c == target || (c.contains(asked) && (tip.anchorType == 2   ? c.minY() < asked.y
                                                                       : tip.anchorType == 4 ? c.maxY() > asked.y
                                                                       : tip.anchorType == 1 ? c.minX() < asked.x
                                                                       : tip.anchorType == 3 ? c.maxX() > asked.x
                                                                                             : true));
                if (own) continue;
                const Rect control = v->helpContainer()->convertRect(c, nullptr);
                EXPECT_FALSE(arrow.insetBy(0.01, 0.01).intersects(control)) << "arrow " << rectText(arrow) << " across the control " << rectText(control);
            }
        }
        // No key under the drawn bubble but the one it points at.
        {
            const Rect drawn = body0(t);
            const Rect target = v->helpTargetFor(tip);
            const Point asked = v->helpContainer()->convertPoint(tip.position, nullptr);
            for (const Rect& c : v->helpControlRects()) {
                const Rect control = v->helpContainer()->convertRect(c, nullptr);
                if (c == target || control.contains(asked)) continue;
                EXPECT_FALSE(drawn.intersects(control) || arrow.insetBy(0.01, 0.01).intersects(control))
                    << rectText(drawn) << " over the key " << rectText(control);
            }
        }
        // (An arrow reaches into the screen it points into; an LED screen counts from the tip on,
        // as above.)
        bool over = false;
        for (const Rect& r : screens) {
            const bool led = std::find(readouts.begin(), readouts.end(), r) != readouts.end();
            over = over || box.insetBy(0.01, 0.01).intersects(led ? fromTip(r) : r) || arrow.insetBy(0.01, 0.01).intersects(fromTip(r));
        }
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
        // Or the readout beside it, its box just past the readout's far edge.
        for (const Rect& r : readouts) {
            const double along0 = vertical ? r.minX() : r.minY(), along1 = vertical ? r.maxX() : r.maxY();
            const double at = vertical ? tipAt.x : tipAt.y, breadth = t->getArrowCapSize();
            if (along0 - (at + breadth / 2) > breadth || (at - breadth / 2) - along1 > breadth) continue;
            const double farEdge = side == 2 ? r.maxY() : side == 4 ? -r.minY() : side == 1 ? r.maxX() : -r.minX();
            const double nearEdge = side == 2 ? box.minY() : side == 4 ? -box.maxY() : side == 1 ? box.minX() : -box.maxX();
            const double tipEdge = side == 2 ? tipAt.y : side == 4 ? -tipAt.y : side == 1 ? tipAt.x : -tipAt.x;
            if (farEdge > tipEdge && nearEdge <= farEdge + 2.01) bridges = true;
        }
        // A pointer no longer than a short reach, unless it bridges the bubbles or the readout
        // beside it, and then only as long as it must: no nearer place is free.
        if (!bridges)
            EXPECT_LE(t->arrowLength(), helplayout::kMaxArrowLength + 1e-6) << "a spike of " << t->arrowLength() << " points";
        else if (t->arrowLength() > helplayout::kMaxArrowLength + 1e-6)
            if (const std::optional<Rect> free = shortPlaceFor(v, t, tip, tips, screen, readouts, readings))
                ADD_FAILURE() << "a spike of " << t->arrowLength() << " points where it stands free nearer at " << rectText(*free);
    }
    EXPECT_LE(hiding, hidingReadings) << "bubbles hiding what is read:" << hidden;
    return tips.size();
}

}  // namespace testsupport

// ---- What stays in sight ----

namespace testsupport {

// Nothing of `readings` (window points) lies under a bubble, its body, arrow or shadow: the
// window shows the same there with the bubbles and without them. Returns the bubbles shown.
inline size_t expectDrawnAsWithoutHelp(BaseView* v, const std::vector<Rect>& readings) {
    Window* window = v->window();
    if (!window) {
        ADD_FAILURE() << "not on the screen";
        return 0;
    }
    std::vector<View*> bubbles;
    for (int tag = kHelpTooltipFirstTag; tag <= kHelpTooltipLastTag; ++tag)
        if (View* t = v->helpContainer()->viewWithTag(tag); t && !t->isHidden() && dynamic_cast<TooltipView*>(t)) bubbles.push_back(t);
    // (Each drawn afresh: composed from their damage, the frames may differ by a rounding.)
    const ImagePtr with = window->renderAfresh();
    for (View* t : bubbles) t->setHidden(true);
    const ImagePtr without = window->renderAfresh();
    for (View* t : bubbles) t->setHidden(false);
    const double scale = with->scale();
    for (const Rect& r : readings) {
        size_t differing = 0;
        Rect where;
        // (The pixels it covers, a rounding error in its edges left out.)
        const int x0 = std::max(0, int(std::floor(r.minX() * scale + 1e-3))), x1 = std::min(with->pixelWidth(), int(std::ceil(r.maxX() * scale - 1e-3)));
        const int y0 = std::max(0, int(std::floor(r.minY() * scale + 1e-3))), y1 = std::min(with->pixelHeight(), int(std::ceil(r.maxY() * scale - 1e-3)));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (!(with->pixel(x, y) == without->pixel(x, y))) {
                    ++differing;
                    const Rect px(x / scale, y / scale, 1 / scale, 1 / scale);
                    where = where.isEmpty() ? px : where.united(px);
                }
        EXPECT_EQ(differing, 0u) << "pixels of " << rectText(r) << " under a bubble, in " << rectText(where);
    }
    return bubbles.size();
}

// ---- Where a hint asks for a tap ----

// A view that answers a tap, on all of it or on a part (the part the instrument reads).
struct Answerer {
    Answerer(View* view, Rect area = {}) : view(view), area(area) {}
    View* view;
    Rect area;  // in the view's coordinates; empty: its bounds
    bool holds(Point p) const { return view && (area.isEmpty() ? view->bounds() : area).contains(view->convertPointFrom(p, nullptr)); }
};

// What answers a hint's tap: the views a tap on which does what the hint says (any one of them);
// none for a hint that asks for no tap (a drag, a turn, a slide).
struct HintAnswer {
    std::string key;  // the hint's key in the strings table
    std::vector<Answerer> answering;
    // What answers is no key: the instrument reads where the touch lands (and what it does shows
    // as something coming over it, or a setting changed).
    bool readWhereItLands = false;
};

// Where a person taps to do what a bubble says: the point of its arrow, a point on toward what it
// points at (the tip lies on that one's edge); window points.
inline Point helpTapPoint(const TooltipView& t) {
    Point p = t.getAnchorPosition();
    switch (t.getAnchorType()) {
    case 1: p.x -= 1; break;
    case 2: p.y -= 1; break;
    case 3: p.x += 1; break;
    case 4: p.y += 1; break;
    default: break;
    }
    return t.superview()->convertPoint(p, nullptr);
}

// Which of `answering` a tap at `p` (window points) on `v` reaches, null when none: one `p` lies
// in, which takes the tap. A control takes it itself: the view the window hit-tests there is the
// control or in it. A view whose instrument reads where the touch lands (a readout, a row) takes
// it when the view hit is that view, in it or one it lies in, and no control; where the
// instrument reads the touches of one view (its touch target), the view hit is that one. `why`
// says what the tap reaches instead.
inline View* answeringAt(BaseView* v, Point p, const std::vector<Answerer>& answering, std::string* why) {
    Window* window = v->window();
    View* hit = window ? window->hitTest(p, nullptr) : nullptr;
    const std::string hitName = hit ? std::string(hit->className()) + " " + rectText(hit->convertRect(hit->bounds(), nullptr)) : "nothing";
    *why = "a tap there reaches " + hitName;
    for (const Answerer& answerer : answering) {
        View* a = answerer.view;
        if (!answerer.holds(p)) continue;
        if (!hit) return nullptr;
        if (dynamic_cast<Control*>(a)) {
            if (hit->isDescendantOfView(a) && usableNow(a)) return a;
            continue;
        }
        View* control = nullptr;
        for (View* up = hit; up && !control; up = up->superview())
            if (dynamic_cast<Control*>(up) && !a->isDescendantOfView(up)) control = up;
        View* target = v->touchTarget();
        if (target && a->isDescendantOfView(target) && hit != target) continue;
        if (!control && (hit->isDescendantOfView(a) || a->isDescendantOfView(hit))) return a;
    }
    if (std::none_of(answering.begin(), answering.end(), [&](const Answerer& a) { return a.holds(p); }))
        *why = "it lies on none of what answers";
    return nullptr;
}

// The bubble shown for each hint of `v` that applies, by tag.
inline std::vector<std::pair<TooltipView*, BaseView::HelpTip>> shownHints(BaseView* v) {
    std::vector<std::pair<TooltipView*, BaseView::HelpTip>> out;
    const std::vector<BaseView::HelpTip> asked = v->helpTips();
    for (int tag = kHelpTooltipFirstTag; tag <= kHelpTooltipLastTag; ++tag) {
        auto* t = dynamic_cast<TooltipView*>(v->helpContainer()->viewWithTag(tag));
        const size_t index = static_cast<size_t>(tag - kHelpTooltipFirstTag);
        if (t && !t->isHidden() && index < asked.size()) out.push_back({t, asked[index]});
    }
    return out;
}

// The answer `answers` gives for a hint's text, null when it names none.
inline const HintAnswer* answerFor(const std::vector<HintAnswer>& answers, const std::string& message) {
    for (const HintAnswer& a : answers)
        if (LocalizedString(a.key) == message) return &a;
    return nullptr;
}

// Every bubble whose hint asks for a tap points at a place where that tap does what it says:
// a tap at its arrow's point reaches a view `answers` names for its hint. A bubble whose hint
// `answers` does not name fails: the table says of each hint whether it asks for a tap.
// Returns how many bubbles ask for a tap.
inline size_t expectTapsAnswered(BaseView* v, const std::vector<HintAnswer>& answers) {
    size_t taps = 0;
    for (const auto& [t, tip] : shownHints(v)) {
        SCOPED_TRACE("tooltip " + std::to_string(t->tag()) + " \"" + t->debugText() + "\"");
        const HintAnswer* answer = answerFor(answers, tip.message);
        if (!answer) {
            ADD_FAILURE() << "a hint whose answer the table does not name";
            continue;
        }
        if (answer->answering.empty()) continue;
        ++taps;
        const Point p = helpTapPoint(*t);
        std::string why;
        EXPECT_NE(answeringAt(v, p, answer->answering, &why), nullptr)
            << "points at (" << p.x << ", " << p.y << "), where a tap does not do what it says: " << why;
    }
    return taps;
}

}  // namespace testsupport
