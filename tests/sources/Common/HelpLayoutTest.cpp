// Where help bubbles go: each keeps its tip and arrow side, slides along that side into the
// screen and off readouts and other bubbles, and stands out on a longer arrow only when no
// slide clears them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Common/HelpLayout.h"

using namespace helplayout;

namespace {

constexpr double K = 16, A = 20, I = 10;
const Rect kPhone(0, 0, 375, 667);

Bubble bubble(double w, double h, int type, double pos, Point tip) { return Bubble{Size(w, h), type, pos, tip, K, A, I}; }

// The arrow's middle on its side, from the frame and the fraction placed: it must be the tip.
Point arrowPoint(const Bubble& b, const Place& p) {
    const Rect f = frameAt(b, p);
    const bool horizontal = b.anchorType == 2 || b.anchorType == 4;
    const double run = (horizontal ? b.size.width : b.size.height) - 2 * K - A;
    const double along = (horizontal ? f.minX() : f.minY()) + K + run * p.anchorPos + A / 2;
    switch (b.anchorType) {
    case 2: return Point(along, f.minY());
    case 4: return Point(along, f.maxY());
    case 1: return Point(f.minX(), along);
    default: return Point(f.maxX(), along);
    }
}

std::string text(const Rect& r) {
    return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " + std::to_string(r.width()) + ", " +
           std::to_string(r.height()) + ")";
}

void expectTipKept(const Bubble& b, const Place& p) {
    const Point at = arrowPoint(b, p);
    EXPECT_NEAR(at.x, b.tip.x, 1e-6);
    EXPECT_NEAR(at.y, b.tip.y, 1e-6);
}

// The bubbles placed are read whole: each drawn body a gap inside the screen, the bodies a gap
// apart, each arrow a narrower one off the other bodies.
void expectApart(const std::vector<Bubble>& bs, const std::vector<Place>& ps, const Rect& screen) {
    for (size_t i = 0; i < bs.size(); ++i) {
        if (!ps[i].fits) continue;
        SCOPED_TRACE("bubble " + std::to_string(i));
        const Rect body = bodyAt(bs[i], ps[i]);
        EXPECT_TRUE(screen.insetBy(kScreenGap - 1e-6, kScreenGap - 1e-6).contains(body)) << text(body);
        for (size_t j = 0; j < bs.size(); ++j) {
            if (j == i || !ps[j].fits) continue;
            const Rect other = bodyAt(bs[j], ps[j]);
            EXPECT_FALSE(body.insetBy(-(kBubbleGap - 1e-6), -(kBubbleGap - 1e-6)).intersects(other)) << text(body) << " and " << j;
            EXPECT_FALSE(stemAt(bs[i], ps[i]).insetBy(-(kArrowGap - 1e-6), -(kArrowGap - 1e-6)).intersects(other)) << "arrow at " << j;
        }
    }
}

struct EdgeCase {
    const char* name;
    Bubble b;
};

class HelpLayoutEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(HelpLayoutEdges, SlideAlongTheirSideJustIntoTheScreen) {
    const Bubble& b = GetParam().b;
    const Rect asked = frameAt(b, Place{b.anchorPos, 0, true});
    ASSERT_FALSE(kPhone.contains(asked)) << text(asked);
    const Place p = place({b}, kPhone, {})[0];
    EXPECT_TRUE(p.clear);
    EXPECT_EQ(p.arrowLength, 0);
    const Rect f = frameAt(b, p);
    EXPECT_TRUE(kPhone.contains(f)) << text(f);
    expectTipKept(b, p);
    // Just enough: it touches the edge it was over.
    const double gap = std::min({f.minX() - kPhone.minX(), kPhone.maxX() - f.maxX(), f.minY() - kPhone.minY(),
                                 kPhone.maxY() - f.maxY()});
    EXPECT_NEAR(gap, kScreenMargin, 1e-6) << text(f);
}

INSTANTIATE_TEST_SUITE_P(
    Sides, HelpLayoutEdges,
    ::testing::Values(EdgeCase{"ArrowOnTopNearTheLeftEdge", bubble(132, 60, 2, 0.1, Point(26, 48))},
                      EdgeCase{"ArrowOnTopNearTheRightEdge", bubble(150, 60, 2, 0.2, Point(340, 48))},
                      EdgeCase{"ArrowAtTheBottomNearTheLeftEdge", bubble(160, 74, 4, 0.5, Point(40, 600))},
                      EdgeCase{"ArrowOnTheRightNearTheBottom", bubble(60, 133, 3, 0.5, Point(320, 630))},
                      EdgeCase{"ArrowOnTheLeftNearTheTop", bubble(80, 120, 1, 0.5, Point(50, 30))},
                      // The arrow reaches a little into the corner for a control at the edge.
                      EdgeCase{"ArrowIntoTheCornerNearTheEdge", bubble(132, 60, 2, 0.1, Point(24, 46))}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

TEST(HelpLayout, BubblesWithRoomStayWhereTheyAreAsked) {
    const std::vector<Bubble> bs = {bubble(86, 74, 2, 0.4, Point(303, 48)), bubble(160, 74, 4, 0.14, Point(51, 589))};
    const std::vector<Place> ps = place(bs, kPhone, {Rect(10, 10, 119, 64)});
    for (size_t i = 0; i < bs.size(); ++i) {
        EXPECT_DOUBLE_EQ(ps[i].anchorPos, bs[i].anchorPos) << i;
        EXPECT_EQ(ps[i].arrowLength, 0) << i;
        EXPECT_TRUE(ps[i].clear) << i;
    }
}

TEST(HelpLayout, ABubbleSlidesOffAReadoutAlongItsSide) {
    const Rect led(10, 10, 119, 64);
    const Bubble b = bubble(136, 46, 2, 1.0, Point(211, 48));
    ASSERT_TRUE(frameAt(b, Place{1.0, 0, true}).intersects(led));
    const Place p = place({b}, kPhone, {led})[0];
    EXPECT_TRUE(p.clear);
    EXPECT_EQ(p.arrowLength, 0);
    EXPECT_LT(p.anchorPos, 1.0);
    EXPECT_FALSE(frameAt(b, p).intersects(led)) << text(frameAt(b, p));
    EXPECT_NEAR(frameAt(b, p).minX(), led.maxX(), 1.0);  // just enough
    expectTipKept(b, p);
}

// Three bubbles under three buttons beside a readout, as on a phone's top row: no row holds
// them, so some stand further out, their arrows passing between the others.
TEST(HelpLayout, ACrowdedRowStandsSomeOutOnLongerArrows) {
    for (const Rect& screen : {kPhone, Rect(0, 0, 320, 480)}) {
        const bool small = screen.width() < 375;
        const double d = small ? 44 : 46, first = small ? 164 : 211, y = small ? 46 : 48;
        const Rect led = small ? Rect(8, 8, 119, 64) : Rect(10, 10, 119, 64);
        const std::vector<Bubble> bs = {bubble(86, 74, 2, 0.4, Point(first + 2 * d, y)),
                                        bubble(105, 74, 2, 0.7, Point(first + d, y)),
                                        bubble(136, 46, 2, 1.0, Point(first, y)),
                                        bubble(157, 46, 2, 0.45, Point(led.midX(), led.maxY()))};
        const std::vector<Place> ps = place(bs, screen, {led});
        double longest = 0;
        for (size_t i = 0; i < bs.size(); ++i) {
            SCOPED_TRACE("bubble " + std::to_string(i) + (small ? " small" : " large"));
            EXPECT_TRUE(ps[i].clear);
            expectTipKept(bs[i], ps[i]);
            EXPECT_TRUE(screen.contains(frameAt(bs[i], ps[i]))) << text(frameAt(bs[i], ps[i]));
            EXPECT_FALSE(boxAt(bs[i], ps[i]).intersects(led)) << text(boxAt(bs[i], ps[i]));
            EXPECT_FALSE(stemAt(bs[i], ps[i]).intersects(led));
            for (size_t j = 0; j < bs.size(); ++j) {
                if (j == i) continue;
                EXPECT_FALSE(bodyAt(bs[i], ps[i]).intersects(bodyAt(bs[j], ps[j]))) << "and " << j;
                EXPECT_FALSE(stemAt(bs[i], ps[i]).intersects(bodyAt(bs[j], ps[j]))) << "arrow over " << j;
            }
            longest = std::max(longest, ps[i].arrowLength);
        }
        EXPECT_GT(longest, 0);
    }
}

// Four buttons 40 points apart under a narrow screen's top row, among six other tips: each
// body is wider than the spacing, so they stand out in steps, each leaving room for the arrows
// of those further out, or take their messages on other lines; too many tips for every order,
// yet every one is clear, none touching another.
TEST(HelpLayout, ACrowdedRowAmongManyTipsOnANarrowScreenClearsEveryOne) {
    const Rect screen(0, 0, 320, 480), led(4, 10, 115.5, 32);
    // Each message also on three lines (narrower) and on one.
    auto tip = [](double w, int type, double pos, double x, double y) {
        Bubble b{Size(w, 60), type, pos, Point(x, y), 16, 20, 10};
        b.others = {Size(std::round(w * 0.7), 74), Size(std::round(w * 1.8), 46)};
        return b;
    };
    const std::vector<Bubble> bs = {tip(108, 2, 0.07, 260, 46),  tip(95, 2, 0.48, 220, 46),   tip(99, 2, 0.7, 180, 46),
                                    tip(81, 2, 0.98, 140, 46),   tip(127, 4, 0.9, 270, 422),  tip(150, 4, 0.1, 50, 422),
                                    tip(127, 2, 0.21, 36, 211),  tip(130, 4, 0.8, 213, 321),  tip(137, 2, 0.5, 276, 175),
                                    tip(76, 2, 0.6, 61.75, 42)};
    const std::vector<Place> ps = place(bs, screen, {led});
    for (size_t i = 0; i < bs.size(); ++i) {
        SCOPED_TRACE("bubble " + std::to_string(i));
        EXPECT_TRUE(ps[i].clear);
        expectTipKept(placed(bs[i], ps[i]), ps[i]);
        EXPECT_FALSE(boxAt(bs[i], ps[i]).intersects(led));
    }
    expectApart(bs, ps, screen);
}

TEST(HelpLayout, WhenNothingClearsABubbleIsLeftOutNeverLaidOverAnother) {
    // Bubbles side by side at one point cannot all be clear; those that are not stand where they
    // can, keeping their tip, or are left out: none lies over another.
    std::vector<Bubble> bs;
    for (int i = 0; i < 8; ++i) bs.push_back(bubble(300, 200, 2, 0.5, Point(187, 300)));
    const std::vector<Place> ps = place(bs, kPhone, {});
    int uncleared = 0, left = 0;
    for (size_t i = 0; i < bs.size(); ++i) {
        uncleared += ps[i].clear ? 0 : 1;
        left += ps[i].fits ? 0 : 1;
        if (ps[i].fits) expectTipKept(bs[i], ps[i]);
    }
    EXPECT_GT(uncleared, 0);
    EXPECT_GT(left, 0);
    expectApart(bs, ps, kPhone);
}

// A bubble asked below a control at the screen's foot has no room there: it turns to the
// control's top, its tip the middle of that side, inside the screen.
TEST(HelpLayout, ABubbleWithNoRoomOnItsSideTurnsToAnotherSideOfItsControl) {
    const Rect control(100, 600, 120, 50);
    Bubble b = bubble(150, 60, 2, 0.45, Point(control.midX(), control.maxY()));
    b.target = control;
    const Place p = place({b}, kPhone, {})[0];
    EXPECT_TRUE(p.clear);
    EXPECT_EQ(p.anchorType, 4);
    EXPECT_EQ(p.tip, Point(control.midX(), control.minY()));
    EXPECT_TRUE(kPhone.contains(frameAt(b, p))) << text(frameAt(b, p));
    EXPECT_FALSE(bodyAt(b, p).intersects(control));
    expectTipKept(placed(b, p), p);
    // Without a control to turn round it stays on its side, kept inside along it only.
    b.target = Rect();
    EXPECT_EQ(place({b}, kPhone, {})[0].anchorType, 2);
    EXPECT_FALSE(place({b}, kPhone, {})[0].clear);
}

// The readout screens are kept off where the side allows it; where it cannot be, the bubble
// stands over the screen but off what it shows.
TEST(HelpLayout, ScreensAreKeptOffWhereItCanBeAndWhatTheyShowAlways) {
    const Rect screenBox(10, 120, 355, 300);
    const Rect reading(60, 130, 90, 30);
    // A slide to the right clears the screen: taken.
    Bubble free = bubble(100, 60, 2, 0.5, Point(187, 48));
    const Rect narrow(10, 60, 150, 300);
    Place p = place({free}, kPhone, {}, {narrow}, {})[0];
    EXPECT_FALSE(p.overScreen);
    EXPECT_FALSE(boxAt(free, p).intersects(narrow)) << text(boxAt(free, p));
    // Under a full-width screen no slide helps: over it, slid off the reading beside the tip.
    Bubble under = bubble(100, 60, 2, 0.1, Point(187, 110));
    p = place({under}, kPhone, {}, {screenBox}, {reading})[0];
    EXPECT_TRUE(p.clear);
    EXPECT_TRUE(p.overScreen);
    EXPECT_FALSE(boxAt(under, p).intersects(reading)) << text(boxAt(under, p));
    EXPECT_FALSE(stemAt(under, p).intersects(reading));
    expectTipKept(under, p);
}

// What a screen shows is hidden by what a bubble draws: its clear band may lie over a reading
// just under it, so it stays where it is asked; a bubble pointing into a reading reaches in
// with its arrow alone, its body below all of it.
TEST(HelpLayout, WhatAScreenShowsIsKeptOffByTheDrawnBubble) {
    const Bubble b = bubble(120, 46, 2, 0.5, Point(187, 48));
    const Rect under(140, 88, 100, 20);
    ASSERT_TRUE(boxAt(b, Place{0.5, 0, true}).intersects(under));
    Place p = place({b}, kPhone, {}, {}, {under})[0];
    EXPECT_TRUE(p.clear);
    EXPECT_FALSE(p.overReading);
    EXPECT_EQ(p.arrowLength, 0);
    EXPECT_DOUBLE_EQ(p.anchorPos, 0.5);
    EXPECT_FALSE(bodyAt(b, p).insetBy(-kReadingGap, -kReadingGap).intersects(under)) << text(bodyAt(b, p));

    const Rect digits(100, 100, 175, 40);
    const Bubble into = bubble(120, 46, 2, 0.5, Point(187, 120));
    p = place({into}, kPhone, {}, {}, {digits})[0];
    EXPECT_TRUE(p.clear);
    EXPECT_FALSE(p.overReading);
    EXPECT_GT(p.arrowLength, 0);
    EXPECT_GE(bodyAt(into, p).minY(), digits.maxY()) << text(bodyAt(into, p));
    expectTipKept(into, p);
}

// Turned, a bubble keeps off the other controls; when only their ends are in reach, rather
// than cover what a screen shows, it reaches into an end by no more than its corner.
TEST(HelpLayout, ATurnedBubbleHidesNoOtherControl) {
    const Rect small(0, 0, 320, 480);
    const Rect info(232, 6, 40, 40), left(12, 10, 132, 32);
    const Rect digits(33, 76, 255, 54), lcd(12, 64, 296, 110);
    Bubble b{Size(108, 60), 2, 0.5, Point(info.midX(), info.maxY()), K, A, I};
    b.target = info;
    const Place p = place({b}, small, {}, {lcd}, {digits}, {left, info})[0];
    EXPECT_TRUE(p.clear);
    EXPECT_EQ(p.anchorType, 3);
    EXPECT_FALSE(boxAt(b, p).intersects(digits)) << text(boxAt(b, p));
    EXPECT_TRUE(p.overControl);
    EXPECT_FALSE(bodyAt(b, p).intersects(left.insetBy(K, K))) << text(bodyAt(b, p));
}

// A bubble stands near its control: rather than stand out on a spike past a row of readings
// under its control, it lies over them, hiding as little as it can near its control.
TEST(HelpLayout, ALoneBubbleStandsNearItsControlNeverOnASpike) {
    const Bubble b = bubble(120, 46, 2, 0.5, Point(187, 48));
    const Rect row(20, 60, 335, 24);  // a scale's numbers all across, just under the control
    const Place p = place({b}, kPhone, {}, {}, {row})[0];
    EXPECT_TRUE(p.clear);
    EXPECT_LE(p.arrowLength, kMaxArrowLength);
    EXPECT_FALSE(p.longArrow);
    expectTipKept(b, p);
}

// Two bubbles under controls too close for both on one row: one stands just past the other, its
// arrow bridging it, drawn out as far as that and no further, even where that is not a whole
// number of steps (the second tip half a point lower).
struct BridgeCase {
    const char* name;
    double secondTipY;
};

class HelpLayoutBridge : public ::testing::TestWithParam<BridgeCase> {};

TEST_P(HelpLayoutBridge, AnArrowIsDrawnOutOnlyToBridgeTheBubbleInItsWay) {
    const std::vector<Bubble> bs = {bubble(150, 60, 2, 0.5, Point(150, 48)), bubble(150, 60, 2, 0.5, Point(190, GetParam().secondTipY))};
    const std::vector<Place> ps = place(bs, kPhone, {});
    expectApart(bs, ps, kPhone);
    const size_t near = ps[0].arrowLength <= ps[1].arrowLength ? 0 : 1, far = 1 - near;
    EXPECT_EQ(ps[near].arrowLength, 0);
    EXPECT_TRUE(ps[far].clear) << "standing past the other on an arrow " << ps[far].arrowLength << " long";
    EXPECT_TRUE(ps[far].longArrow);
    EXPECT_GT(ps[far].arrowLength, kMaxArrowLength);
    // Just past the other: a gap and at most a step more.
    const double gap = bodyAt(bs[far], ps[far]).minY() - bodyAt(bs[near], ps[near]).maxY();
    EXPECT_GE(gap, kBubbleGap - 1e-6);
    EXPECT_LE(gap, kBubbleGap + 2);
    for (size_t i = 0; i < bs.size(); ++i) expectTipKept(bs[i], ps[i]);
}

INSTANTIATE_TEST_SUITE_P(Steps, HelpLayoutBridge,
                         ::testing::Values(BridgeCase{"OnTheStep", 48}, BridgeCase{"OffTheStep", 48.5}),
                         [](const ::testing::TestParamInfo<BridgeCase>& info) { return std::string(info.param.name); });

// A bubble whose message does not fit between its neighbours as given tries it on other lines
// before it stands out or turns: here narrower, between two readouts, on its normal arrow.
TEST(HelpLayout, ABubbleTriesItsMessageOnOtherLinesBeforeStandingOut) {
    Bubble b = bubble(160, 46, 2, 0.5, Point(187, 48));
    b.others = {Size(90, 74), Size(240, 32)};
    const std::vector<Rect> readouts = {Rect(10, 48, 130, 120), Rect(235, 48, 130, 120)};
    const Place p = place({b}, kPhone, readouts)[0];
    EXPECT_TRUE(p.clear);
    EXPECT_EQ(p.shape, 1);
    EXPECT_EQ(p.arrowLength, 0);
    const Bubble shown = placed(b, p);
    EXPECT_EQ(shown.size, Size(90, 74));
    for (const Rect& r : readouts) EXPECT_FALSE(boxAt(b, p).intersects(r)) << text(boxAt(b, p));
    expectTipKept(shown, p);
}

// A row of keys 61 points apart, each captioned below, the first beside a screen whose caption
// hangs under it: no caption of the first key finds room in the row, beside the screen, and it
// used to hang on a spike under the whole row. It stands just past the screen instead, between
// the screen's caption and the row's, each pointing anywhere on the middle half of its key's side
// as far off the middle as it must; the other arrows keep their limit.
TEST(HelpLayout, ACrowdedRowBridgesOnlyTheScreenBesideIt) {
    const double k = 21.33, a = 26.67, i = 13.67;
    auto key = [](double x) { return Rect(x, 10, 53.33, 53.33); };
    auto under = [&](double w, double h, double pos, const Rect& target, std::vector<Size> others) {
        Bubble b{Size(w, h), 2, pos, tipOnSide(target, 2), k, a, i, target};
        b.others = std::move(others);
        return b;
    };
    const Rect screen(0, 0, 414, 736), led(12, 12, 148, 85.33);
    const std::vector<Rect> controls = {key(352.67), key(291.33), key(230), key(168.67)};
    const std::vector<Bubble> bs = {
        under(109.67, 96.67, 0.4, key(291.33), {Size(109.67, 114.67), Size(227.67, 60.67)}),  // info
        under(133.67, 96.67, 0.7, key(230), {Size(107.67, 114.67), Size(286.67, 60.67)}),     // lock
        under(172.67, 60.67, 1.0, key(168.67), {Size(116.67, 78.67)}),                        // calibrate
        under(198.67, 60.67, 0.45, led, {Size(104.67, 96.67)}),                               // unit
    };
    const std::vector<Place> ps = place(bs, screen, {led}, {led}, {}, controls);
    expectApart(bs, ps, screen);
    int slid = 0;
    for (size_t n = 0; n < bs.size(); ++n) {
        SCOPED_TRACE("bubble " + std::to_string(n));
        EXPECT_TRUE(ps[n].clear);
        EXPECT_FALSE(boxAt(bs[n], ps[n]).intersects(led)) << text(boxAt(bs[n], ps[n]));
        // The calibration key's caption bridges the screen's depth left below the key, no more.
        EXPECT_EQ(ps[n].longArrow, n == 2);
        EXPECT_LE(ps[n].arrowLength, n == 2 ? led.maxY() - bs[n].tip.y + 2 : kMaxArrowLength);
        const Bubble shown = placed(bs[n], ps[n]);
        // On the key's side, within its middle half.
        EXPECT_EQ(shown.anchorType, 2);
        EXPECT_NEAR(shown.tip.y, bs[n].tip.y, 1e-9);
        EXPECT_LE(std::fabs(shown.tip.x - bs[n].tip.x), bs[n].target.width() / 4 + 1e-9);
        slid += std::fabs(shown.tip.x - bs[n].tip.x) > 1e-9 ? 1 : 0;
    }
    EXPECT_GE(slid, 1);
}

}  // namespace

// A bubble that points at no control cannot turn: over a key on its own side it keeps off it in
// another wording where one fits beside it (the Morse hint beside the brightness knob's key).
TEST(HelpLayout, ABubbleThatCannotTurnKeepsOffAKeyInAnotherWording) {
    const Rect small(0, 0, 320, 480), key(126, 178, 68, 68);
    Bubble b = bubble(153, 60, 2, 0.5, Point(276, 150));
    b.others = {Size(119, 74)};
    const Place p = place({b}, small, {}, {}, {}, {key})[0];
    EXPECT_TRUE(p.clear);
    EXPECT_FALSE(p.coversControl);
    EXPECT_EQ(p.shape, 1);
    const Bubble shown = placed(b, p);
    EXPECT_FALSE(bodyAt(shown, p).intersects(key)) << text(bodyAt(shown, p));
    expectTipKept(shown, p);
}

// What a screen shows is read by its middle: a bubble rather stands on one line above a reading,
// its neighbour then standing out past it, than hide the reading's middle with its arrows short.
TEST(HelpLayout, AReadingStaysReadableBeforeTheArrowsStayShort) {
    const Rect figure(35, 95, 22, 30);  // a time signature's upper figure
    Bubble left = bubble(100, 80, 2, 0.5, Point(70, 50));
    left.others = {Size(150, 50)};
    const std::vector<Bubble> bs = {left, bubble(100, 80, 2, 0.5, Point(150, 50))};
    const std::vector<Place> ps = place(bs, kPhone, {}, {}, {figure});
    expectApart(bs, ps, kPhone);
    const Rect middle = figure.insetBy(figure.width() / 4, figure.height() / 4);
    for (size_t i = 0; i < bs.size(); ++i) {
        SCOPED_TRACE("bubble " + std::to_string(i));
        const Bubble shown = placed(bs[i], ps[i]);
        EXPECT_FALSE(bodyAt(shown, ps[i]).intersects(middle)) << text(bodyAt(shown, ps[i]));
        expectTipKept(shown, ps[i]);
    }
    EXPECT_EQ(ps[0].shape, 1);
    EXPECT_TRUE(ps[1].longArrow);
}

namespace {

// A row of small lights under a row of keys, a long caption over them: the bubbles hanging from
// the keys never hide any of a light kept in sight, not even its edge, standing past them where
// they must, or left out.
TEST(HelpLayout, AKeptReadingIsNeverHidden) {
    std::vector<Rect> lights;
    for (double x = 20; x < 360; x += 60) lights.push_back(Rect(x, 100, 16, 16));
    const Rect caption(20, 80, 330, 12);
    std::vector<Rect> readings = lights;
    readings.push_back(caption);
    // Three keys' bubbles, too deep to stand above the lights and too wide to stand between them.
    std::vector<Bubble> bs;
    for (double x : {58.0, 178.0, 298.0}) bs.push_back(bubble(110, 80, 2, 0.5, Point(x, 50)));
    // Soft, every reading may be hidden where no place keeps off it: every bubble shows.
    const std::vector<Place> soft = place(bs, kPhone, {}, {}, readings);
    EXPECT_TRUE(std::all_of(soft.begin(), soft.end(), [](const Place& p) { return p.fits; }));
    bool anyOverALight = false;
    for (size_t i = 0; i < bs.size(); ++i)
        for (const Rect& l : lights)
            anyOverALight = anyOverALight || bodyAt(placed(bs[i], soft[i]), soft[i]).intersects(l.insetBy(4, 4));
    ASSERT_TRUE(anyOverALight);
    // Kept, no light lies under a bubble's body or arrow, not even in part.
    const std::vector<Place> kept = place(bs, kPhone, {}, {}, readings, {}, true, lights);
    expectApart(bs, kept, kPhone);
    int shown = 0;
    for (size_t i = 0; i < bs.size(); ++i) {
        if (!kept[i].fits) continue;
        ++shown;
        SCOPED_TRACE("bubble " + std::to_string(i));
        const Bubble b = placed(bs[i], kept[i]);
        for (const Rect& l : lights) {
            EXPECT_FALSE(bodyAt(b, kept[i]).intersects(l)) << text(bodyAt(b, kept[i])) << " over " << text(l);
            EXPECT_FALSE(stemAt(b, kept[i]).intersects(l)) << "arrow over " << text(l);
        }
        expectTipKept(b, kept[i]);
    }
    EXPECT_GT(shown, 0);
}

// A bubble that can only stand over what a screen shows leaves the fewest readings unread (their
// middles in sight), before it hides the least of them: over the edge of a wide caption rather
// than over the middle of a small figure beside it.
TEST(HelpLayout, OverWhatAScreenShowsABubbleLeavesTheFewestReadingsUnread) {
    const Rect screenBox(0, 60, 375, 200);
    const Rect caption(150, 96, 220, 30), figure(40, 104, 16, 16);
    const Bubble b = bubble(120, 80, 2, 0.5, Point(120, 50));
    const Place p = place({b}, kPhone, {}, {screenBox}, {caption, figure})[0];
    ASSERT_TRUE(p.fits);
    const Rect body = bodyAt(placed(b, p), p);
    ASSERT_TRUE(body.intersects(caption) || body.intersects(figure)) << text(body);
    EXPECT_FALSE(body.intersects(figure.insetBy(4, 4))) << text(body);
    EXPECT_FALSE(body.intersects(caption.insetBy(caption.width() / 4, caption.height() / 4))) << text(body);
}

}  // namespace
