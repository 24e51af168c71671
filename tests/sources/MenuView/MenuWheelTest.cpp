// The wheel's arithmetic, its drags and taps, and the face's slots.
#include "MenuTestSupport.h"

#include "Common/SettingsKeys.h"
#include "platform/ui/ImageView.h"

namespace {

// The wheel's items and the degrees of its ring: every count below is taken from them.
constexpr int n = MenuWheel::kItemCount;
// Each item takes 60 degrees of wheel angle, so the item index repeats after `ring` degrees while
// the six screen pieces repeat after 360.
constexpr double ring = 60.0 * n;

// The piece an angle stands on: its nearest multiple of 60 degrees, on a circle of six.
int pieceAt(double degrees) { return static_cast<int>(((std::lround(degrees / 60) % 6) + 6) % 6); }

// Adds a wheel that is not on screen for the arithmetic, a multi-point drag and the wheel's angle
// in degrees.
class MenuWheelTest : public MenuSession {
protected:
    // A wheel of its own (not on screen) for the pure arithmetic.
    std::shared_ptr<MenuWheel> standalone() {
        auto w = std::make_shared<MenuWheel>();
        // With a 320 x 320 frame, the arithmetic tests below take (160, 160) as the wheel's
        // centre.
        EXPECT_TRUE(w->initWithFrame(Rect(0, 0, 320, 320), Rect(0, 0, 320, 320)));
        return w;
    }
    // Drags from `from` through every angle of `path` (degrees on the wheel), without lifting.
    void dragThrough(double from, const std::vector<double>& path, double radius = 110) {
        // The touch is left down, so the caller can check the angle before the release and then
        // end or cancel it.
        touch(TouchPhase::Began, onWheel(from, radius));
        for (double a : path) touch(TouchPhase::Moved, onWheel(a, radius));
    }
    // allAngle is in radians; this gives degrees as a float, matching the wheel's float angles.
    float angleDeg() { return static_cast<float>(toDeg(wheel()->allAngle())); }
};

TEST_F(MenuWheelTest, PointAnglesClockwiseFromUpAndNoneAtTheCentre) {
    // Angles around (160, 160) run clockwise from straight up and lie in [0, 360): (260, 160)
    // reads 90, and (159, -840) reads 359.94 rather than -0.06.
    start();
    auto w = standalone();
    struct Row { double dx, dy, degrees; } rows[] = {
        {0, -100, 0}, {100, -100, 45}, {100, 0, 90}, {100, 100, 135}, {0, 100, 180},
        {-100, 100, 225}, {-100, 0, 270}, {-100, -100, 315}, {-1, -1000, 359.94}, {1, -1000, 0.06},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(toDeg(w->getAngleFromPoint(Point(160 + r.dx, 160 + r.dy))), r.degrees, 0.01) << r.dx << "," << r.dy;
    // The exact centre has no direction, so the angle comes back NaN.
    EXPECT_TRUE(std::isnan(w->getAngleFromPoint(Point(160, 160))));
}

TEST_F(MenuWheelTest, PiecesUnderPointsCountCounterClockwiseFromTheTop) {
    // Pieces are 60-degree sectors centred on straight up, numbered counter-clockwise: 300 is
    // piece 1 and 60 is piece 5. The boundaries sit at 30, 90 and so on, so 29 gives piece 0 and
    // 31 gives piece 5.
    start();
    auto w = standalone();
    struct Row { double degrees; int piece; } rows[] = {
        {0, 0}, {29, 0}, {331, 0}, {300, 1}, {271, 1}, {269, 2}, {240, 2}, {180, 3}, {151, 3}, {209, 3},
        {120, 4}, {91, 4}, {89, 5}, {60, 5}, {31, 5},
    };
    for (const Row& r : rows) {
        // Built the same way as onWheel, at radius 100 around the standalone centre.
        Point p(160 + 100 * std::sin(deg(r.degrees)), 160 - 100 * std::cos(deg(r.degrees)));
        EXPECT_EQ(w->getPieceIndexFromPoint(p), r.piece) << r.degrees;
    }
}

TEST_F(MenuWheelTest, ItemsAndPiecesOfAnglesOnTheLongRing) {
    // Both indices round angle / 60 to the nearest integer, with halves going away from zero, and
    // then wrap: 30 gives item 1, -30 gives -1, which wraps to n - 1, and -29.9 gives 0. 420 gives
    // 7, which is piece 1.
    start();
    auto w = standalone();
    // Pieces repeat every 360 degrees, items every ring.
    struct Row { double degrees; int item, piece; } rows[] = {
        {0, 0, 0}, {29.9, 0, 0}, {30, 1, 1}, {60, 1, 1}, {89.9, 1, 1}, {90.1, 2, 2}, {300, 5, 5},
        {360, 6, 0}, {420, 7, 1}, {ring - 60, n - 1, pieceAt(ring - 60)}, {ring - 30.1, n - 1, pieceAt(ring - 60)},
        {ring, 0, pieceAt(ring)}, {ring + 60, 1, pieceAt(ring + 60)}, {2 * ring + 120, 2, pieceAt(2 * ring + 120)},
        {-30, n - 1, 5}, {-29.9, 0, 0}, {-60, n - 1, 5}, {-120, n - 2, 4}, {-(ring - 60), 1, pieceAt(-(ring - 60))},
        {-ring, 0, pieceAt(-ring)}, {-(ring + 60), n - 1, pieceAt(-(ring + 60))},
        {10 * ring + 60, 1, pieceAt(10 * ring + 60)},
    };
    for (const Row& r : rows) {
        // Angles go in as floats, as the wheel stores them, so the boundary rows see the same
        // rounding.
        const float a = static_cast<float>(deg(r.degrees));
        EXPECT_EQ(w->getItemIndexFromAngle(a), r.item) << r.degrees;
        EXPECT_EQ(w->getPieceIndexFromAngle(a), r.piece) << r.degrees;
    }
}

TEST_F(MenuWheelTest, SnappingGoesToTheNearestItemWithTiesAwayFromZero) {
    start();
    auto w = standalone();
    // Exactly half an item, as the float angles of the wheel hold it.
    const float half = static_cast<float>(M_PI / 6);
    // Ties go away from zero on both sides: 30 snaps to 60, -30 to -60, and 90 to 120.
    EXPECT_FLOAT_EQ(w->snappedAngle(half), static_cast<float>(M_PI / 3));
    EXPECT_FLOAT_EQ(w->snappedAngle(-half), static_cast<float>(-M_PI / 3));
    EXPECT_FLOAT_EQ(w->snappedAngle(3 * half), static_cast<float>(2 * M_PI / 3));
    struct Row { double degrees, snapped; } rows[] = {
        {0, 0}, {29.9, 0}, {-29.9, 0}, {30.1, 60}, {89, 60}, {91, 120}, {-89, -60}, {-91, -120},
        {869.9, 840}, {870.1, 900}, {-3601, -3600},
    };
    // 869.9 degrees is 14.498 items and snaps to 840; 870.1 is past the half and snaps to 900.
    for (const Row& r : rows)
        EXPECT_NEAR(toDeg(w->snappedAngle(static_cast<float>(deg(r.degrees)))), r.snapped, 1e-3) << r.degrees;
}

TEST_F(MenuWheelTest, PreloadSectorsAreThirtyDegreesCentredOnTheItems) {
    // Static arithmetic, so no launch is needed. There are twelve 30-degree sectors per turn,
    // sector k spanning 30k +/- 15 and wrapping at 360: 346 gives 0 and -16 gives 11. 856 degrees
    // is 136 past two turns and lands in sector 5.
    struct Row { double degrees; int sector; } rows[] = {
        {0, 0}, {14, 0}, {16, 1}, {44, 1}, {46, 2}, {60, 2}, {76, 3}, {180, 6}, {344, 11}, {346, 0},
        {376, 1}, {-14, 0}, {-16, 11}, {-46, 10}, {-376, 11}, {-406, 10}, {840 + 16, 5},
    };
    for (const Row& r : rows)
        EXPECT_EQ(MenuWheel::getPreloadIndexWithAngle(static_cast<float>(deg(r.degrees))), r.sector) << r.degrees;
}

TEST_F(MenuWheelTest, TappedPiecesNameTheirItemsAndTheTurnToThem) {
    // A tap on piece 1, 2 or 3 turns forward by that many items, on 4 or 5 back by 2 or 1, and on
    // 0 not at all. The target wraps modulo n: item n - 1 with piece 1 gives 0, and item 0 with
    // piece 4 gives n - 2.
    struct Row { int piece, item, target, offset; } rows[] = {
        {0, 5, 5, 0}, {1, 5, 6, 1}, {2, 5, 7, 2}, {3, 5, 8, 3}, {4, 5, 3, -2}, {5, 5, 4, -1},
        {1, n - 1, 0, 1}, {2, n - 1, 1, 2}, {2, n - 2, 0, 2}, {4, 0, n - 2, -2}, {5, 0, n - 1, -1}, {4, 1, n - 1, -2},
        {0, 0, 0, 0}, {0, n - 1, n - 1, 0}, {3, n - 2, 1, 3},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(MenuWheel::updateMenuItemIndexWithPieceIndex(r.piece, r.item), r.target) << r.piece << " " << r.item;
        EXPECT_EQ(MenuWheel::tapOffset(r.piece, r.item), r.offset) << r.piece << " " << r.item;
    }
    // Every item: pieces 1, 2, 4, 5 turn by +1, +2, -2, -1.
    for (int j = 0; j < n; ++j) {
        EXPECT_EQ(MenuWheel::tapOffset(1, j), 1);
        EXPECT_EQ(MenuWheel::tapOffset(2, j), 2);
        EXPECT_EQ(MenuWheel::tapOffset(4, j), -2);
        EXPECT_EQ(MenuWheel::tapOffset(5, j), -1);
    }
}

TEST_F(MenuWheelTest, TapRotationPhasesRunAtFourHundredDegreesASecond) {
    // Each item of a tap turn becomes three phases: preload at +15 degrees (0.0375 s), item change
    // at +30 (0.0375 s) and rest at +60 (0.075 s). That is 0.15 s per 60 degrees, 400 degrees a
    // second; 15 / 0.0375 = 400.
    start();
    auto w = standalone();
    // From 60 degrees (item 1), two items forward give six phases ending at 180. At the 75-degree
    // preload the item is still 1; it becomes 2 at 90.
    w->parseRotatePhaseWithAngle(static_cast<float>(deg(60)), 2);
    struct Row { int type; double degrees; int item, piece; float duration; } forward[] = {
        {kPhasePreload, 75, 1, 1, 0.0375f}, {kPhaseChangeItem, 90, 2, 2, 0.0375f}, {kPhaseNormal, 120, 2, 2, 0.075f},
        {kPhasePreload, 135, 2, 2, 0.0375f}, {kPhaseChangeItem, 150, 3, 3, 0.0375f}, {kPhaseNormal, 180, 3, 3, 0.075f},
    };
    ASSERT_EQ(w->phases().size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        const QXPhaseInfo& q = w->phases()[i];
        EXPECT_EQ(q.type, forward[i].type) << i;
        EXPECT_NEAR(toDeg(q.angle), forward[i].degrees, 1e-3) << i;
        EXPECT_EQ(q.item, forward[i].item) << i;
        EXPECT_EQ(q.piece, forward[i].piece) << i;
        EXPECT_FLOAT_EQ(q.duration, forward[i].duration) << i;
        EXPECT_EQ(q.direction, 1);
    }

    auto back = standalone();
    // One item back from 0 gives three phases at -15, -30 and -60, all with direction -1.
    back->parseRotatePhaseWithAngle(0, -1);
    ASSERT_EQ(back->phases().size(), 3u);
    EXPECT_NEAR(toDeg(back->phases()[0].angle), -15, 1e-3);
    EXPECT_EQ(back->phases()[0].item, 0);
    EXPECT_NEAR(toDeg(back->phases()[1].angle), -30, 1e-3);
    EXPECT_EQ(back->phases()[1].item, n - 1);  // taken 45 degrees past the start
    EXPECT_EQ(back->phases()[1].piece, 5);
    EXPECT_NEAR(toDeg(back->phases()[2].angle), -60, 1e-3);
    EXPECT_EQ(back->phases()[2].direction, -1);

    auto none = standalone();
    // An offset of 0 produces no phases at all.
    none->parseRotatePhaseWithAngle(0, 0);
    EXPECT_TRUE(none->phases().empty());
    // A default phase is kPhaseNormal with zero angle, piece, item and duration, and direction 1.
    EXPECT_EQ(QXPhaseInfo{}.description(),
              "\n{\ntype=kPhaseNormal\nangle=0.000000\npiece=0\nitem=0\nduration=0.000000\ndirection=1\n}\n");
}

// ---- Drags ----

TEST_F(MenuWheelTest, DragsAcrossTwelveOClockTurnWithoutAJump) {
    // A drag accumulates the short way between successive points, so 359 to 1 adds 2, not -358.
    // Trace "two turns backwards": -70, four times -60, -59, -61, four times -60, -61 and -24
    // total -755, and -755 / 60 = -12.58 rounds to -13 items, -780.
    startOpen();
    struct Row {
        const char* name;
        double from;
        std::vector<double> path;
        double turned;   // degrees, before release
        double snapped;  // degrees, after release
    } rows[] = {
        {"clockwise over the top", 330, {340, 350, 359, 1, 10, 20}, 50, 60},
        {"counter-clockwise over the top", 20, {10, 1, 359, 350, 340}, -40, -60},
        {"there and back", 340, {355, 5, 20, 5, 355, 345}, 5, 0},
        {"a full turn and more", 0, {45, 90, 135, 180, 225, 270, 315, 359, 10, 40, 70}, 430, 420},
        {"two turns backwards", 10, {300, 240, 180, 120, 60, 1, 300, 240, 180, 120, 60, 359, 335}, -755, -780},
        {"through the bottom", 150, {170, 190, 210}, 60, 60},
    };
    for (const Row& r : rows) {
        // Each row starts from where the previous one settled; the 0.2 s run at the end of each
        // row lets the snap finish.
        const float start = wheel()->allAngle();
        dragThrough(r.from, r.path);
        EXPECT_NEAR(toDeg(wheel()->allAngle() - start), r.turned, 0.05) << r.name;
        touch(TouchPhase::Ended, onWheel(r.path.back()));
        EXPECT_NEAR(toDeg(wheel()->allAngle() - start), r.snapped, 0.05) << r.name;
        // The current item must agree with the settled angle wrapped into 0 .. n - 1.
        const int expected = (((wheel()->getItemIndexFromAngle(wheel()->allAngle())) % n) + n) % n;
        EXPECT_EQ(wheel()->getCurrentItem(), expected) << r.name;
        RunLoop::main().runFor(0.2);
    }
}

TEST_F(MenuWheelTest, DraggingFollowsTheFingerAndTheItemChangesHalfWay) {
    // From item 4, at 240 degrees, dragging 29 more reaches 269, still item 4. At 31 the angle is
    // 271, past the 270 half-way point, so the item, its "06" code, its name and one click change.
    startOpen();
    wheel()->rotateMenuToItem(4, false);
    menu()->updateLabels(4);
    EventLog::shared().clear();
    dragThrough(0, {10, 20, 29});
    EXPECT_EQ(wheel()->getCurrentItem(), 4);
    EXPECT_EQ(menu()->codeLabel()->text(), "05");
    touch(TouchPhase::Moved, onWheel(31));
    EXPECT_EQ(wheel()->getCurrentItem(), 5);
    EXPECT_EQ(menu()->codeLabel()->text(), "06");
    EXPECT_EQ(menu()->nameLabel()->text(), "Seismometer");
    EXPECT_EQ(sounds("menu_item_rotated.mp3").size(), 1u);
    // The face follows the finger at once; the gear turns the other way.
    EXPECT_NEAR(toDeg(face()->presentationTransform().rotationZ()), 240 + 31 - 360, 0.05);
    // The transform reports 271 degrees as -89, hence the -360; the gear turns by the opposite
    // angle.
    EXPECT_NEAR(toDeg(wheel()->gearView()->presentationTransform().rotationZ()), -(240 + 31 - 360), 0.05);
    touch(TouchPhase::Ended, onWheel(31));
    RunLoop::main().runFor(0.2);
    // Released at 271, the wheel snaps to 300, which the face's transform shows as -60.
    EXPECT_NEAR(angleDeg(), 300, 0.01);
    EXPECT_NEAR(toDeg(face()->presentationTransform().rotationZ()), -60, 0.05);
}

TEST_F(MenuWheelTest, DraggingThroughTheExactCentreLeavesTheAngleAsItWas) {
    // A move onto the exact centre has no angle, so it is skipped. The move after it only resets
    // the reference rather than adding the jump from 70 to 250, and the move after that adds 10.
    // The total is -20 + 10 = -10, which snaps back to 0.
    startOpen();
    const Point centre = wheel()->convertPoint(wheel()->origin(), nullptr);
    const float start = wheel()->allAngle();
    dragThrough(90, {80, 70});
    const float before = wheel()->allAngle();
    EXPECT_NEAR(toDeg(before - start), -20, 0.05);
    touch(TouchPhase::Moved, centre);
    EXPECT_FALSE(std::isnan(wheel()->allAngle()));
    EXPECT_FLOAT_EQ(wheel()->allAngle(), before);
    // The first point past the centre picks the drag up again without a jump...
    touch(TouchPhase::Moved, onWheel(250));
    EXPECT_FLOAT_EQ(wheel()->allAngle(), before);
    // ...and the drag goes on from there.
    touch(TouchPhase::Moved, onWheel(260));
    EXPECT_NEAR(toDeg(wheel()->allAngle() - before), 10, 0.05);
    touch(TouchPhase::Ended, onWheel(260));
    EXPECT_FALSE(std::isnan(wheel()->allAngle()));
    EXPECT_NEAR(toDeg(wheel()->allAngle() - start), 0, 0.05);

    // A touch that begins on the centre itself (the OK button hidden) starts with no angle.
    wheel()->okButton()->setHidden(true);
    const float again = wheel()->allAngle();
    touch(TouchPhase::Began, centre);
    touch(TouchPhase::Moved, onWheel(30, 60));
    touch(TouchPhase::Moved, onWheel(45, 60));
    EXPECT_NEAR(toDeg(wheel()->allAngle() - again), 15, 0.05);
    touch(TouchPhase::Ended, onWheel(45, 60));
    EXPECT_NEAR(toDeg(wheel()->allAngle() - again), 0, 0.05);
}

TEST_F(MenuWheelTest, ACancelledDragSnapsLikeAReleasedOne) {
    // A cancel snaps the same way as a release: 40 degrees goes to 60, and the item has already
    // advanced at 30.
    startOpen();
    const float start = wheel()->allAngle();
    const int item = wheel()->getCurrentItem();
    dragThrough(0, {20, 40});
    EXPECT_NEAR(toDeg(wheel()->allAngle() - start), 40, 0.05);
    EXPECT_EQ(wheel()->getCurrentItem(), (item + 1) % n);
    touch(TouchPhase::Cancelled, onWheel(40));
    EXPECT_NEAR(toDeg(wheel()->allAngle() - start), 60, 0.05);
    RunLoop::main().runFor(0.2);
    // The comparison goes through a rotation transform of start + 60 so both sides are wrapped
    // alike.
    EXPECT_NEAR(toDeg(face()->presentationTransform().rotationZ() - Transform3D::rotation(start + deg(60), 0, 0, 1).rotationZ()), 0, 0.05);
    EXPECT_EQ(wheel()->getCurrentItem(), (item + 1) % n);

    // A cancelled tap turns nothing.
    const float now = wheel()->allAngle();
    // A tap on piece 1 that is cancelled instead of ended queues no phases.
    touch(TouchPhase::Began, onWheel(300));
    touch(TouchPhase::Cancelled, onWheel(300));
    EXPECT_TRUE(wheel()->phases().empty());
    EXPECT_FALSE(wheel()->isAnimating());
    RunLoop::main().runFor(0.5);
    EXPECT_FLOAT_EQ(wheel()->allAngle(), now);
}

// ---- Taps ----

TEST_F(MenuWheelTest, TapsTurnByOneOrTwoItemsClickingAtEachHalfWayPoint) {
    // Tapping at 300, 240, 120, 60 and 0 (pieces 1, 2, 4, 5 and 0) from item n - 2 visits n - 1,
    // 1, n - 1, n - 2 and n - 2 again, as the item index wraps.
    startOpen();
    wheel()->rotateMenuToItem(n - 2, false);
    menu()->updateLabels(n - 2);
    struct Row { double at; int offset; } rows[] = {{300, 1}, {240, 2}, {120, -2}, {60, -1}, {0, 0}};
    int item = n - 2;
    for (const Row& r : rows) {
        EventLog::shared().clear();
        const float start = wheel()->allAngle();
        tapAt(onWheel(r.at));
        const int target = ((item + r.offset) % n + n) % n;
        if (r.offset == 0) {
            EXPECT_FALSE(wheel()->isAnimating());
        } else {
            EXPECT_TRUE(wheel()->isAnimating());
            // Each step: the item changes at its 30-degree point, 0.075 s in.
            RunLoop::main().runFor(0.07);
            EXPECT_EQ(wheel()->getCurrentItem(), item) << r.at;
            RunLoop::main().runFor(0.01);
            // The first step moves one item toward the target; n - 1 modulo n is one item back.
            EXPECT_EQ(wheel()->getCurrentItem(), (item + (r.offset > 0 ? 1 : n - 1)) % n) << r.at;
            EXPECT_EQ(menu()->codeLabel()->text(), stringWithFormat("%.2d", wheel()->getCurrentItem() + 1));
        }
        // 0.15 s per item covers the remaining phases of a turn of one or two items.
        RunLoop::main().runFor(0.15 * std::abs(r.offset));
        EXPECT_FALSE(wheel()->isAnimating()) << r.at;
        EXPECT_EQ(wheel()->getCurrentItem(), target) << r.at;
        EXPECT_NEAR(toDeg(wheel()->allAngle() - start), 60 * r.offset, 1e-3) << r.at;
        EXPECT_EQ(sounds("menu_item_rotated.mp3").size(), static_cast<size_t>(std::abs(r.offset))) << r.at;
        EXPECT_EQ(menu()->codeLabel()->text(), stringWithFormat("%.2d", target + 1));
        EXPECT_EQ(face()->currentItem(), target);
        item = target;
    }
}

TEST_F(MenuWheelTest, TapsOnTheBottomSlotTheHubOrOutsideTheRingDoNothing) {
    // The rows are piece 3 at the bottom, points at radius 50 on the hub, and radius 158 past the
    // ring. None queues phases or moves the wheel, while radius 110 elsewhere turns it.
    startOpen();
    const float start = wheel()->allAngle();
    for (Point p : {onWheel(180), onWheel(0, 50), onWheel(90, 50), onWheel(300, 158)}) {
        tapAt(p);
        EXPECT_TRUE(wheel()->phases().empty());
        RunLoop::main().runFor(0.5);
        EXPECT_FLOAT_EQ(wheel()->allAngle(), start);
    }
    // A drag that begins there still turns the wheel.
    dragThrough(180, {200, 215});
    touch(TouchPhase::Ended, onWheel(215));
    EXPECT_NEAR(toDeg(wheel()->allAngle() - start), 60, 0.05);
}

TEST_F(MenuWheelTest, TouchesOkAndTheFlashlightAreIgnoredWhileTurning) {
    // The +2 tap runs 0.3 s. A second tap, a drag, OK and the flashlight during it change nothing,
    // so the menu stays on the stage and the current tool stays the barometer.
    startOpen();
    const int item = wheel()->getCurrentItem();
    tapAt(onWheel(240));  // +2 items, 0.3 s
    ASSERT_TRUE(wheel()->isAnimating());
    tapAt(onWheel(300));
    dragThrough(0, {20, 40});
    touch(TouchPhase::Ended, onWheel(40));
    wheel()->onOK();
    menu()->onFlashlight();
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(wheel()->getCurrentItem(), (item + 2) % n);
    EXPECT_TRUE(menuOnStage());
    EXPECT_EQ(gCurrentTool, kToolBarometer);
}

TEST_F(MenuWheelTest, ADragBegunWhileTurningGoesOnWithoutAJumpOnceTheWheelIsFree) {
    startOpen();
    // The Began at 90 arrives mid-turn. Once the turn ends, the move to 100 only sets the
    // reference instead of jumping from the tap's stale angle at 240, and 110 adds 10, which the
    // release snaps away.
    tapAt(onWheel(240));  // +2 items, 0.3 s; the tap's touch left its angle behind
    ASSERT_TRUE(wheel()->isAnimating());
    touch(TouchPhase::Began, onWheel(90));
    RunLoop::main().runFor(0.5);
    ASSERT_FALSE(wheel()->isAnimating());
    const float turned = wheel()->allAngle();
    const int item = wheel()->getCurrentItem();
    touch(TouchPhase::Moved, onWheel(100));
    EXPECT_FLOAT_EQ(wheel()->allAngle(), turned);
    touch(TouchPhase::Moved, onWheel(110));
    EXPECT_NEAR(toDeg(wheel()->allAngle() - turned), 10, 0.05);
    EXPECT_EQ(wheel()->getCurrentItem(), item);
    touch(TouchPhase::Ended, onWheel(110));
    EXPECT_NEAR(toDeg(wheel()->allAngle() - turned), 0, 0.05);
    EXPECT_EQ(wheel()->getCurrentItem(), item);
}

// ---- The mouse wheel ----

TEST_F(MenuWheelTest, TheMouseWheelTurnsASlotANotchAndKeepsNotchesThatComeWhileTurning) {
    // The "wheel x y notches" command goes through the session. A positive notch turns one item
    // forward in tap phases, from item 5 to 6, +60.
    startOpen();
    wheel()->rotateMenuToItem(5, false);
    menu()->updateLabels(5);
    const float start = wheel()->allAngle();
    // x and y are printed with one decimal.
    auto wheelAt = [&](Point p, int notches) { run(stringWithFormat("wheel %.1f %.1f %d", p.x, p.y, notches)); };
    // Toward the user: the next item, in the tap's timed phases, clicking once.
    EventLog::shared().clear();
    wheelAt(onWheel(0), 1);
    EXPECT_TRUE(wheel()->isAnimating());
    RunLoop::main().runFor(0.5);
    EXPECT_FALSE(wheel()->isAnimating());
    EXPECT_EQ(wheel()->getCurrentItem(), 6);
    EXPECT_NEAR(toDeg(wheel()->allAngle() - start), 60, 1e-3);
    EXPECT_EQ(sounds("menu_item_rotated.mp3").size(), 1u);
    EXPECT_EQ(menu()->codeLabel()->text(), "07");
    // Away from the user, three notches a tenth of a second apart, over the OK button: three
    // items back, none lost to the turn under way.
    const Point ok = wheel()->convertPoint(wheel()->origin(), nullptr);
    for (int i = 0; i < 3; ++i) {
        wheelAt(ok, -1);
        RunLoop::main().runFor(0.1);
    }
    // Three -1 notches, each taking 0.15 s and arriving 0.1 s apart, queue up: item 6 becomes 3, a
    // net of 60 - 180 = -120 from the start.
    RunLoop::main().runFor(1);
    EXPECT_FALSE(wheel()->isAnimating());
    EXPECT_EQ(wheel()->getCurrentItem(), 3);
    EXPECT_NEAR(toDeg(wheel()->allAngle() - start), -120, 1e-3);
    EXPECT_EQ(face()->currentItem(), 3);
    // Two notches at once past the last item go on with 0.
    wheel()->rotateMenuToItem(n - 1, false);
    // Two notches from n - 1 go to 0 and then 1.
    wheelAt(onWheel(300), 2);
    RunLoop::main().runFor(1);
    EXPECT_EQ(wheel()->getCurrentItem(), 1);
}

TEST_F(MenuWheelTest, TheMouseWheelWaitsForAFingerOnTheWheelAndForTheMenu) {
    // A finger already down on the wheel, even on the dead bottom slot, stops the notch from
    // queuing any phase.
    startOpen();
    const float start = wheel()->allAngle();
    // A finger resting on the bottom slot (its tap does nothing).
    touch(TouchPhase::Began, onWheel(180));
    run(stringWithFormat("wheel %.1f %.1f 1", onWheel(180).x, onWheel(180).y));
    RunLoop::main().runFor(0.5);
    EXPECT_TRUE(wheel()->phases().empty());
    touch(TouchPhase::Ended, onWheel(180));
    EXPECT_FLOAT_EQ(wheel()->allAngle(), start);
    // After OK the menu closes: the wheel turns no more.
    wheel()->onOK();
    run(stringWithFormat("wheel %.1f %.1f 1", onWheel(0).x, onWheel(0).y));
    EXPECT_TRUE(wheel()->phases().empty());
    EXPECT_FLOAT_EQ(wheel()->allAngle(), start);
}

// ---- The face ----

TEST_F(MenuWheelTest, TheFaceShowsTheItemWithItsNeighboursAndTheItemThreeOnAtTheBottom) {
    startOpen();
    // setSelectionWithItem(item, piece) fills slot piece with the item, lit. Slots piece + 1 to
    // piece + 3 get item + 1 to item + 3, and piece + 4 and piece + 5 get item - 2 and item - 1,
    // all modulo n. For item n - 2 this gives n - 2, n - 1, 0, 1, n - 4, n - 3.
    WheelView* f = face();
    // Each slot shows the item a tap on it counts, the bottom one too; only the top one is lit.
    for (int piece : {0, 2}) {
        f->setSelectionWithItem(n - 2, piece);
        struct Row { int slot, item; bool lit; } rows[] = {
            {0, n - 2, true}, {1, n - 1, false}, {2, 0, false}, {3, 1, false}, {4, n - 4, false}, {5, n - 3, false}};
        for (const Row& r : rows) {
            const int slot = (r.slot + piece) % 6;
            EXPECT_EQ(f->slotContent(slot).item, r.item) << piece << " " << r.slot;
            EXPECT_EQ(f->slotContent(slot).highlighted, r.lit) << piece << " " << r.slot;
            // The icon is its instrument's cell of the strip.
            EXPECT_EQ(f->slotView(slot)->debugImageName(),
                      stringWithFormat("menu_items.png:%d%s", kWheelTools[r.item], r.lit ? ":lit" : ""));
        }
    }
    f->setSelectionWithItem(3, 0);
    EXPECT_EQ(f->slotContent(3).item, 6);
    // The preload refills slot piece + 3. Going forward it takes item + 3, so n - 2 gives 1; going
    // back it takes item - 3, so 1 gives n - 2. Item 5 at piece 2 puts 8, unlit, in slot 5.
    f->preloadIconWithCurrentItem(n - 2, 0, 1);
    EXPECT_EQ(f->slotContent(3).item, 1);
    f->preloadIconWithCurrentItem(1, 0, -1);
    EXPECT_EQ(f->slotContent(3).item, n - 2);
    f->preloadIconWithCurrentItem(5, 2, 1);
    EXPECT_EQ(f->slotContent(5).item, 8);
    EXPECT_FALSE(f->slotContent(5).highlighted);

    f->setSelectionWithItem(3, 0);
    // Moving the highlight to item 4 at piece 1 unlights slot 0 and lights slot 1. Slot 4, now at
    // the bottom, gets 4 + 3 = 7.
    f->changeHighlightIconWithCurrentItem(4, 1, 1);
    EXPECT_FALSE(f->slotContent(0).highlighted);
    EXPECT_EQ(f->slotContent(0).item, 3);
    EXPECT_TRUE(f->slotContent(1).highlighted);
    EXPECT_EQ(f->slotContent(1).item, 4);
    // The slot that came to the bottom shows the item three on.
    EXPECT_EQ(f->slotContent(4).item, 7);
    EXPECT_FALSE(f->slotContent(4).highlighted);
    f->changeHighlightIconWithCurrentItem(4, 2, 1);  // the same item: nothing
    EXPECT_TRUE(f->slotContent(1).highlighted);
}

TEST_F(MenuWheelTest, DraggingRefillsTheSlotOppositeTheTopOncePerItem) {
    startOpen();
    // The slot refilled is the current piece plus 3. At 31 degrees the item becomes 1 on piece 1,
    // so slot 4 gets 4; at 151 the item is 3 on piece 3, so slot (3 + 3) % 6 = 0 gets 6.
    wheel()->rotateMenuToItem(0, false);
    // Forwards: the bottom slot already shows the item three ahead; the one coming to the
    // bottom is refilled with the item three ahead of the new current one as the item changes,
    // at 30, 90, 150 ... degrees.
    struct Row { double degrees; int slot, item; } forward[] = {
        {31, 4, 4}, {91, 5, 5}, {151, 0, 6}, {211, 1, 7}, {271, 2, 8}, {331, 3, 9}, {391, 4, 10},
    };
    touch(TouchPhase::Began, onWheel(0));
    double at = 0;
    for (const Row& r : forward) {
        // Up to just before the sector: that slot still shows something else.
        for (; at < r.degrees - 2; at += 4) touch(TouchPhase::Moved, onWheel(at));
        EXPECT_NE(face()->slotContent(r.slot).item, r.item) << r.degrees;
        at = r.degrees;
        touch(TouchPhase::Moved, onWheel(at));
        EXPECT_EQ(face()->slotContent(r.slot).item, r.item) << r.degrees;
        at += 4;
    }
    touch(TouchPhase::Ended, onWheel(at - 4));
    RunLoop::main().runFor(0.2);

    // Backwards from item 1: entering sector 11, 9, 7 ... refills the slot opposite the
    // current piece with the item three behind.
    wheel()->rotateMenuToItem(1, false);
    // From item 1 at 60 degrees, -16 brings the angle to 44 with item 1 still current on piece 1,
    // so opposite slot 4 gets 1 - 3 = n - 2. At -76 (angle -16, item 0) slot 3 gets n - 3.
    struct Row back[] = {{-16, 4, n - 2}, {-76, 3, n - 3}, {-136, 2, n - 4}};
    touch(TouchPhase::Began, onWheel(0));
    at = 0;
    for (const Row& r : back) {
        for (; at > r.degrees + 2; at -= 4) touch(TouchPhase::Moved, onWheel(at));
        EXPECT_NE(face()->slotContent(r.slot).item, r.item) << r.degrees;
        at = r.degrees;
        touch(TouchPhase::Moved, onWheel(at));
        EXPECT_EQ(face()->slotContent(r.slot).item, r.item) << r.degrees;
        at -= 4;
    }
    touch(TouchPhase::Ended, onWheel(at + 4));
}

TEST_F(MenuWheelTest, TapTurnsRefillFromTheLastButOneToOneAndBack) {
    startOpen();
    wheel()->rotateMenuToItem(n - 2, false);
    tapAt(onWheel(300));
    // 0.04 s is past the 0.0375 s preload phase.
    RunLoop::main().runFor(0.04);  // past the preload phase
    // At rest an item's piece is item % 6, since each item is 60 degrees.
    const int piece = (n - 2) % 6;
    // n - 2 + 3 wraps to 1.
    EXPECT_EQ(face()->slotContent((piece + 3) % 6).item, 1);
    RunLoop::main().runFor(0.2);
    wheel()->rotateMenuToItem(1, false);
    // The tap at 60 is on piece 5, one item back: from 1 to 0, with the preload putting 1 - 3 = n
    // - 2 opposite piece 1.
    tapAt(onWheel(60));
    RunLoop::main().runFor(0.04);
    EXPECT_EQ(face()->slotContent(4).item, n - 2);  // opposite piece 1
    RunLoop::main().runFor(0.2);
    EXPECT_EQ(wheel()->getCurrentItem(), 0);
}

TEST_F(MenuWheelTest, StartsOnTheRememberedInstrumentOrTheFirst) {
    startOpen();
    // Item 13 shows the code "14", since labels print the item + 1 with two digits.
    EXPECT_EQ(wheel()->getCurrentItem(), 13);  // the default, the barometer
    EXPECT_EQ(menu()->codeLabel()->text(), "14");
    EXPECT_EQ(menu()->nameLabel()->text(), "Barometer");
    // The remembered index is an instrument's: the flashlight and the settings' marker are on
    // no item, and start the wheel on the first.
    struct Row { int remembered, item; } rows[] = {
        {kToolTimers, 7}, {kToolBarometer, 13}, {kToolFlashlight, 0}, {kToolSettingsShown, 0}, {-3, 0}, {99, 0}};
    for (const Row& r : rows) {
        // The remembered tool is set before each wheel is built, and the new wheel starts on that
        // tool's item. The flashlight, the settings marker and the out-of-range -3 and 99 give
        // item 0.
        gSettings.set(kGeneralLastUsedTool, r.remembered);
        auto w = std::make_shared<MenuWheel>();
        ASSERT_TRUE(w->initWithFrame(Rect(0, 0, 320, 320), Rect(0, 0, 320, 320)));
        const int expected = r.item;
        EXPECT_EQ(w->getCurrentItem(), expected);
        // A fresh wheel rests at 60 degrees per item, with its item lit in slot item % 6.
        EXPECT_NEAR(toDeg(w->allAngle()), 60 * expected, 1e-3);
        EXPECT_EQ(w->wheelView()->slotContent(expected % 6).item, expected);
        EXPECT_TRUE(w->wheelView()->slotContent(expected % 6).highlighted);
    }
}

}  // namespace
