#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>
#include "ListsTestSupport.h"
#include "platform/ui/Button.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/WheelSteps.h"
#include "support/TestNames.h"

namespace {

class Recorder : public ScrollViewDelegate {
public:
    std::vector<std::string> events;
    int scrolls = 0;
    bool lastDecelerate = false;
    void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
    void scrollViewWillBeginDragging(ScrollView&) override { events.push_back("willBeginDragging"); }
    void scrollViewDidEndDragging(ScrollView&, bool d) override {
        lastDecelerate = d;
        events.push_back(d ? "didEndDragging+decelerate" : "didEndDragging");
    }
    void scrollViewWillBeginDecelerating(ScrollView&) override { events.push_back("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(ScrollView&) override { events.push_back("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { events.push_back("didEndScrollingAnimation"); }
};

class ScrollViewTest : public UiFixture {
protected:
    std::shared_ptr<ScrollView> scroller(Size content) {
        auto s = make<ScrollView>(Rect(0, 0, 320, 480));
        s->setContentSize(content);
        s->setDelegate(&rec);
        window->addSubview(s);
        return s;
    }
    Recorder rec;
};

TEST_F(ScrollViewTest, FlickDeceleratesAndEndsOnTheClock) {
    auto s = scroller(Size(320, 5000));
    drag(Point(160, 400), Point(160, 250), 0.1);  // 1500 points/s upwards
    double atRelease = s->contentOffset().y;
    // The content follows from where the drag began: after the first 15-point step.
    EXPECT_NEAR(atRelease, 150 - 15, 1e-9);
    ASSERT_EQ(rec.events.size(), 3u);
    EXPECT_EQ(rec.events[0], "willBeginDragging");
    EXPECT_EQ(rec.events[1], "didEndDragging+decelerate");
    EXPECT_EQ(rec.events[2], "willBeginDecelerating");
    EXPECT_TRUE(s->isDecelerating());

    wait(0.5);
    double mid = s->contentOffset().y;
    EXPECT_GT(mid, atRelease + 100);  // still coasting
    wait(10);
    EXPECT_FALSE(s->isDecelerating());
    EXPECT_EQ(rec.events.back(), "didEndDecelerating");
    EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "didEndDecelerating"), 1);
    // v0 / ln(1 / rate per second): about 1500 / 2 = 750 points of coasting.
    EXPECT_NEAR(s->contentOffset().y - atRelease, 750, 60);
    double rest = s->contentOffset().y;
    wait(1);
    EXPECT_EQ(s->contentOffset().y, rest);  // nothing moves once it ended
}

TEST_F(ScrollViewTest, SlowReleaseDoesNotCoast) {
    auto s = scroller(Size(320, 5000));
    drag(Point(160, 400), Point(160, 300), 1.0, 10, false);
    wait(0.5);  // the finger rests before it lifts
    window->sendTouch(TouchPhase::Ended, Point(160, 300), now(), 1);
    EXPECT_EQ(rec.events.back(), "didEndDragging");
    EXPECT_FALSE(s->isDecelerating());
}

TEST_F(ScrollViewTest, PullPastTheTopBouncesBack) {
    auto s = scroller(Size(320, 2000));
    drag(Point(160, 100), Point(160, 300), 1.0, 10, false);
    double pulled = s->contentOffset().y;
    EXPECT_LT(pulled, 0);
    EXPECT_GT(pulled, -(200 - ScrollView::kDragThreshold));  // the rubber band gives less than the finger
    wait(0.5);
    window->sendTouch(TouchPhase::Ended, Point(160, 300), now(), 1);
    EXPECT_TRUE(rec.lastDecelerate);
    wait(3);
    EXPECT_EQ(s->contentOffset().y, 0);
    EXPECT_EQ(rec.events.back(), "didEndDecelerating");
}

TEST_F(ScrollViewTest, WithoutBounceTheContentStopsAtTheEdge) {
    auto s = scroller(Size(320, 2000));
    s->setBounces(false);
    drag(Point(160, 100), Point(160, 300), 0.2);
    EXPECT_EQ(s->contentOffset().y, 0);
    wait(2);
    EXPECT_EQ(s->contentOffset().y, 0);
}

TEST_F(ScrollViewTest, PagingSnapsToPages) {
    auto s = scroller(Size(960, 480));
    s->setPagingEnabled(true);
    // A short slow drag falls back to the page it started on.
    drag(Point(200, 200), Point(150, 200), 1.0, 10, false);
    wait(0.5);
    window->sendTouch(TouchPhase::Ended, Point(150, 200), now(), 1);
    wait(1);
    EXPECT_EQ(s->contentOffset().x, 0);
    // A flick moves one page.
    drag(Point(250, 200), Point(150, 200), 0.1);
    wait(1);
    EXPECT_EQ(s->contentOffset().x, 320);
    EXPECT_EQ(rec.events.back(), "didEndDecelerating");
    // A long slow drag past the middle settles on the nearest page.
    drag(Point(300, 200), Point(100, 200), 2.0, 20, false);
    wait(0.5);
    window->sendTouch(TouchPhase::Ended, Point(100, 200), now(), 1);
    wait(1);
    EXPECT_EQ(s->contentOffset().x, 640);
    // Not past the last page.
    drag(Point(250, 200), Point(100, 200), 0.1);
    wait(1);
    EXPECT_EQ(s->contentOffset().x, 640);
}

TEST_F(ScrollViewTest, AnimatedOffsetArrivesAndReports) {
    auto s = scroller(Size(320, 2000));
    s->setContentOffset(Point(0, 600), true);
    EXPECT_EQ(s->contentOffset().y, 0);
    wait(0.15);
    EXPECT_GT(s->contentOffset().y, 300);  // ease-out: more than half way at half time
    EXPECT_LT(s->contentOffset().y, 600);
    wait(0.3);
    EXPECT_EQ(s->contentOffset().y, 600);
    ASSERT_FALSE(rec.events.empty());
    EXPECT_EQ(rec.events.back(), "didEndScrollingAnimation");
    EXPECT_GT(rec.scrolls, 3);

    // A touch stops an animation where it is, without a tap.
    s->setContentOffset(Point(0, 0), true);
    wait(0.1);
    tap(Point(100, 100));
    double stopped = s->contentOffset().y;
    wait(1);
    EXPECT_EQ(s->contentOffset().y, stopped);
    EXPECT_GT(stopped, 0);
}

TEST_F(ScrollViewTest, ScrollRectToVisibleMovesTheLeast) {
    auto s = scroller(Size(320, 2000));
    struct Case { Rect r; double y; } cases[] = {
        {Rect(0, 100, 10, 10), 0},        // already visible
        {Rect(0, 900, 10, 100), 520},     // below: its bottom at the bottom
        {Rect(0, 300, 10, 10), 300},      // above: its top at the top
        {Rect(0, 1990, 10, 100), 1520},   // clamped to the content
    };
    for (const Case& c : cases) {
        s->scrollRectToVisible(c.r, false);
        EXPECT_EQ(s->contentOffset().y, c.y);
    }
}

TEST_F(ScrollViewTest, InsetsWidenTheRange) {
    auto s = scroller(Size(320, 1000));
    s->setContentInset(EdgeInsets(64, 0, 20, 0));
    EXPECT_EQ(s->offsetRange(), Rect(0, -64, 0, 1000 + 84 - 480));
    EXPECT_EQ(s->contentOffset().y, -64);  // resting at the top follows the inset
    s->setContentOffset(Point(0, NAN));
    EXPECT_EQ(s->contentOffset().y, -64);
}

TEST_F(ScrollViewTest, DisabledScrollingStillLetsTapsThrough) {
    auto s = scroller(Size(320, 2000));
    s->setScrollEnabled(false);
    drag(Point(160, 400), Point(160, 100), 0.2);
    EXPECT_EQ(s->contentOffset().y, 0);
    EXPECT_TRUE(rec.events.empty());
}

// ---- A drag that starts on a control in the content ----

// A sideways strip with a control in its content: a button takes taps, but a drag that starts on
// it moves the strip (unless the strip cancels no content touches); a slider keeps its drag.
struct ContentTouchCase {
    const char* name;
    bool slider;     // a slider, else a button
    bool canCancel;  // the strip's canCancelContentTouches
    bool drag;       // a drag of 80 points along the strip, else a tap
    bool scrolls;    // the strip moved
    bool acted;      // the button's TouchUpInside, the slider's ValueChanged
};
void PrintTo(const ContentTouchCase& c, std::ostream* os) { *os << c.name; }

class ContentTouch : public ScrollViewTest, public ::testing::WithParamInterface<ContentTouchCase> {};

TEST_P(ContentTouch, TheStripOrTheControlHasIt) {
    const ContentTouchCase& c = GetParam();
    auto strip = scroller(Size(1000, 480));
    strip->setCanCancelContentTouches(c.canCancel);
    std::shared_ptr<Control> control;
    if (c.slider) {
        auto slider = make<Slider>(Rect());
        slider->setValue(0.5f);  // the thumb in the middle, under the finger
        control = slider;
    } else {
        control = Button::buttonWithType(ButtonType::Custom);
    }
    control->setFrame(Rect(40, 200, 240, 60));
    strip->addSubview(control);
    int acted = 0, cancelled = 0;
    control->addTarget(c.slider ? ControlEvent::ValueChanged : ControlEvent::TouchUpInside, [&](Control*) { ++acted; });
    control->addTarget(ControlEvent::TouchCancel, [&](Control*) { ++cancelled; });
    if (c.drag) drag(Point(160, 230), Point(80, 230), 0.2);
    else tap(Point(160, 230));
    wait(1);
    EXPECT_EQ(strip->contentOffset().x > 0, c.scrolls);
    EXPECT_EQ(acted > 0, c.acted);
    EXPECT_EQ(cancelled, c.scrolls ? 1 : 0);  // the control is told it lost the touch
    EXPECT_FALSE(strip->isTracking());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContentTouch,
    ::testing::Values(ContentTouchCase{"drag_from_a_button", false, true, true, true, false},
                      ContentTouchCase{"tap_on_a_button", false, true, false, false, true},
                      ContentTouchCase{"drag_from_a_button_of_a_strip_that_cancels_nothing", false, false, true, false, true},
                      ContentTouchCase{"drag_on_a_slider", true, true, true, false, true}),
    testsupport::nameFrom(&ContentTouchCase::name));

// ---- The wheel and the touchpad ----

TEST_F(ScrollViewTest, TheWheelScrollsWithinTheContentAndNeverBounces) {
    auto s = scroller(Size(320, 2000));
    EXPECT_TRUE(window->sendScroll(Point(160, 240), Point(0, 100)));
    EXPECT_EQ(s->contentOffset(), Point(0, 100));
    EXPECT_TRUE(window->sendScroll(Point(160, 240), Point(0, -500)));
    EXPECT_EQ(s->contentOffset(), Point(0, 0));
    EXPECT_TRUE(window->sendScroll(Point(160, 240), Point(0, 5000)));
    EXPECT_EQ(s->contentOffset(), Point(0, 1520));
    wait(2);
    EXPECT_EQ(s->contentOffset(), Point(0, 1520));
    EXPECT_FALSE(s->isDecelerating());
    // No drag was made of it: the delegate hears scrolls only.
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(rec.scrolls, 3);
    // Sideways there is nothing to scroll: the content stays.
    window->sendScroll(Point(160, 240), Point(50, 0));
    EXPECT_EQ(s->contentOffset(), Point(0, 1520));
}

TEST_F(ScrollViewTest, AWheelOverWhatDoesNotScrollDoesNothing) {
    auto s = scroller(Size(320, 480));  // content as large as the view
    EXPECT_FALSE(window->sendScroll(Point(160, 240), Point(0, 100)));
    EXPECT_EQ(s->contentOffset(), Point(0, 0));
    s->setContentSize(Size(320, 2000));
    s->setScrollEnabled(false);
    EXPECT_FALSE(window->sendScroll(Point(160, 240), Point(0, 100)));
    EXPECT_EQ(s->contentOffset(), Point(0, 0));
    // A list inside a list that cannot scroll: the outer one takes the wheel.
    s->setScrollEnabled(true);
    auto inner = make<ScrollView>(Rect(0, 0, 320, 200));
    inner->setContentSize(Size(320, 200));
    s->addSubview(inner);
    EXPECT_TRUE(window->sendScroll(Point(160, 100), Point(0, 60)));
    EXPECT_EQ(inner->contentOffset(), Point(0, 0));
    EXPECT_EQ(s->contentOffset(), Point(0, 60));
    // Nothing under the pointer.
    EXPECT_FALSE(window->sendScroll(Point(-10, 500), Point(0, 60)));
}

TEST_F(ScrollViewTest, AWheelTurnedAcrossASidewaysListMovesItAlong) {
    auto s = scroller(Size(960, 480));
    EXPECT_TRUE(window->sendScroll(Point(160, 240), Point(0, 120)));
    EXPECT_EQ(s->contentOffset(), Point(120, 0));
    EXPECT_TRUE(window->sendScroll(Point(160, 240), Point(-40, 0)));
    EXPECT_EQ(s->contentOffset(), Point(80, 0));
}

TEST_F(ScrollViewTest, OnAPagingViewTheWheelTurnsOnePageAtATime) {
    auto s = scroller(Size(960, 480));
    s->setPagingEnabled(true);
    // A touchpad's small steps add up to a turn.
    window->sendScroll(Point(160, 240), Point(10, 0));
    wait(0.05);
    EXPECT_EQ(s->contentOffset(), Point(0, 0));
    window->sendScroll(Point(160, 240), Point(25, 0));
    wait(1);
    EXPECT_EQ(s->contentOffset(), Point(320, 0));
    EXPECT_EQ(rec.events.back(), "didEndScrollingAnimation");
    window->sendScroll(Point(160, 240), Point(0, 40));
    wait(1);
    EXPECT_EQ(s->contentOffset(), Point(640, 0));
    window->sendScroll(Point(160, 240), Point(0, 40));
    wait(1);
    EXPECT_EQ(s->contentOffset(), Point(640, 0));  // the last page
    window->sendScroll(Point(160, 240), Point(0, -40));
    wait(1);
    EXPECT_EQ(s->contentOffset(), Point(320, 0));
}

// What moves by steps counts the wheel in whole notches: (seconds since the last, points) in turn.
struct WheelCase {
    const char* name;
    std::vector<std::pair<double, double>> scrolls;
    std::vector<int> steps;
};

class WheelStepsTest : public UiFixture, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(WheelStepsTest, CountsWholeNotches) {
    WheelSteps wheel;
    std::vector<int> got;
    for (const auto& [gap, points] : GetParam().scrolls) {
        wait(gap);
        got.push_back(wheel.add(points));
    }
    EXPECT_EQ(got, GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WheelStepsTest,
    ::testing::Values(
        WheelCase{"a notch either way", {{0, 40}, {0.5, -40}}, {1, -1}},
        WheelCase{"three notches at once", {{0, 120}, {0, -120}}, {3, -3}},
        WheelCase{"a touchpad adds up", {{0, 10}, {0.02, 10}, {0.02, 15}, {0.02, 30}, {0.02, 20}}, {0, 0, 1, 1, 0}},
        WheelCase{"a pause forgets the rest", {{0, 25}, {0.5, 25}}, {0, 0}},
        WheelCase{"a turn back forgets the rest", {{0, 25}, {0.02, -10}, {0.02, 25}}, {0, 0, 0}},
        WheelCase{"nothing or not a number", {{0, 0}, {0, NAN}, {0, INFINITY}}, {0, 0, 0}}),
    testsupport::nameFrom(&WheelCase::name));

// A strip that grows as it scrolls, as an endless one does: a page more past the one half shown.
class GrowingStrip : public Recorder {
public:
    void scrollViewDidScroll(ScrollView& s) override {
        Recorder::scrollViewDidScroll(s);
        const double page = s.bounds().width();
        const double shown = std::floor(s.contentOffset().x / page + 0.5);
        s.setContentSize(Size((shown + 2) * page, s.contentSize().height));
    }
};

TEST_F(ScrollViewTest, NotchesThatComeWhileAPageTurnsCarryTheTurnOn) {
    auto s = scroller(Size(320 * 8, 480));
    s->setPagingEnabled(true);
    // Three notches a tenth of a second apart: three pages, in one motion.
    for (int i = 0; i < 3; ++i) {
        window->sendScroll(Point(160, 240), Point(0, 40));
        wait(0.1);
    }
    wait(1);
    EXPECT_EQ(s->contentOffset(), Point(960, 0));
    EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "didEndScrollingAnimation"), 1);
    // A notch back while a page turns takes that turn back.
    window->sendScroll(Point(160, 240), Point(0, 40));
    wait(0.1);
    window->sendScroll(Point(160, 240), Point(0, -40));
    wait(1);
    EXPECT_EQ(s->contentOffset(), Point(960, 0));
    // Past the last page nothing is kept for later.
    window->sendScroll(Point(160, 240), Point(0, 40 * 9));
    wait(2);
    EXPECT_EQ(s->contentOffset(), Point(320 * 7, 0));
    window->sendScroll(Point(160, 240), Point(0, -40));
    wait(1);
    EXPECT_EQ(s->contentOffset(), Point(320 * 6, 0));
}

TEST_F(ScrollViewTest, NotchesPastTheEndOfAGrowingStripWaitForItToGrow) {
    GrowingStrip strip;
    auto s = scroller(Size(320 * 2, 480));
    s->setDelegate(&strip);
    s->setPagingEnabled(true);
    // Three notches in one turn of the wheel; the strip holds one page more at first.
    window->sendScroll(Point(160, 240), Point(0, 120));
    wait(2);
    EXPECT_EQ(s->contentOffset(), Point(960, 0));
    // A finger stops the turn and what it still owed.
    window->sendScroll(Point(160, 240), Point(0, 120));
    wait(0.05);
    tap(Point(160, 240));
    wait(2);
    EXPECT_LE(s->contentOffset().x, 960 + 320);
}

// ---- Zooming: the wheel with Ctrl, the touchpad's pinch, two fingers ----

class ZoomRecorder : public Recorder {
public:
    View* zoomed = nullptr;
    int endZooming = 0;
    View* viewForZoomingInScrollView(ScrollView&) override { return zoomed; }
    void scrollViewDidEndZooming(ScrollView&, View*, double) override { ++endZooming; }
};

void expectNear(Point a, Point b) {
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
}

class ZoomingScrollView : public UiFixture {
protected:
    // A 320-point square window on a 320 x 640 picture, scrolled 100 down, zoom 1 to 3.
    std::shared_ptr<ScrollView> picture() {
        auto s = make<ScrollView>(Rect(0, 80, 320, 320));
        photo = make<View>(Rect(0, 0, 320, 640));
        photo->setUserInteractionEnabled(false);
        s->addSubview(photo);
        s->setContentSize(Size(320, 640));
        rec.zoomed = photo.get();
        s->setDelegate(&rec);
        s->setMinimumZoomScale(1);
        s->setMaximumZoomScale(3);
        s->setContentOffset(Point(0, 100));
        window->addSubview(s);
        return s;
    }
    // The point of the picture (its own, unzoomed points) under a window point.
    Point pictureUnder(Point windowPoint) const { return photo->convertPointFrom(windowPoint, nullptr); }
    ZoomRecorder rec;
    std::shared_ptr<View> photo;
};

TEST_F(ZoomingScrollView, MagnifyZoomsAboutThePointerBetweenTheLimits) {
    auto s = picture();
    const Point at(80, 160);
    const Point under = pictureUnder(at);
    EXPECT_EQ(under, Point(80, 180));
    EXPECT_TRUE(window->sendMagnify(at, 2));
    EXPECT_DOUBLE_EQ(s->zoomScale(), 2);
    EXPECT_EQ(s->contentSize(), Size(640, 1280));
    expectNear(pictureUnder(at), under);
    expectNear(s->contentOffset(), Point(80, 280));
    EXPECT_EQ(rec.endZooming, 1);
    window->sendMagnify(at, 10);
    EXPECT_DOUBLE_EQ(s->zoomScale(), 3);
    expectNear(pictureUnder(at), under);
    // Back out near a corner the picture stays within the window: it does not slide away.
    window->sendMagnify(Point(5, 395), 0.01);
    EXPECT_DOUBLE_EQ(s->zoomScale(), 1);
    EXPECT_EQ(s->contentSize(), Size(320, 640));
    const Rect range = s->offsetRange();
    EXPECT_GE(s->contentOffset().y, range.minY());
    EXPECT_LE(s->contentOffset().y, range.maxY());
    EXPECT_NEAR(s->contentOffset().x, 0, 1e-9);
}

TEST_F(ZoomingScrollView, WithoutRoomToZoomMagnifyPassesOn) {
    auto s = picture();
    s->setMaximumZoomScale(1);
    EXPECT_FALSE(window->sendMagnify(Point(160, 240), 2));
    EXPECT_DOUBLE_EQ(s->zoomScale(), 1);
    s->setMaximumZoomScale(3);
    rec.zoomed = nullptr;
    EXPECT_FALSE(window->sendMagnify(Point(160, 240), 2));
    EXPECT_EQ(s->pinchGestureRecognizer() != nullptr, true);
}

TEST_F(ZoomingScrollView, TwoFingersPinchAboutTheirMiddleAndOneFingerStillDrags) {
    auto s = picture();
    const Point middle(160, 240);
    const Point under = pictureUnder(middle);
    // The first finger lands and moves a little before the second comes; then each moves
    // 5 points out a step, one after the other.
    window->sendTouch(TouchPhase::Began, Point(113, 240), now(), 1);
    wait(0.02);
    window->sendTouch(TouchPhase::Moved, Point(110, 240), now(), 1);
    window->sendTouch(TouchPhase::Began, Point(210, 240), now(), 2);
    for (int i = 1; i <= 10; ++i) {
        wait(0.02);
        window->sendTouch(TouchPhase::Moved, Point(110 - 5 * i, 240), now(), 1);
        window->sendTouch(TouchPhase::Moved, Point(210 + 5 * i, 240), now(), 2);
        EXPECT_TRUE(s->isZooming()) << i;
        EXPECT_FALSE(s->isDragging()) << i;
    }
    // 100 points apart, now 200: twice the zoom, the same picture point between the fingers.
    EXPECT_NEAR(s->zoomScale(), 2, 1e-9);
    expectNear(pictureUnder(middle), under);
    window->sendTouch(TouchPhase::Ended, Point(60, 240), now(), 1);
    EXPECT_FALSE(s->isZooming());
    EXPECT_EQ(rec.endZooming, 1);
    window->sendTouch(TouchPhase::Ended, Point(260, 240), now(), 2);
    wait(1);
    expectNear(pictureUnder(middle), under);
    EXPECT_NEAR(s->zoomScale(), 2, 1e-9);
    // One finger drags the zoomed picture, as before.
    const Point before = s->contentOffset();
    drag(Point(160, 300), Point(160, 200), 0.5, 10, false);
    wait(0.3);
    window->sendTouch(TouchPhase::Ended, Point(160, 200), now(), 1);
    EXPECT_GT(s->contentOffset().y, before.y + 50);
    EXPECT_EQ(s->contentOffset().x, before.x);
}

// A view that takes one finger at a time keeps its first; a second on it goes to the
// recognisers only. Views that take several get every one.
TEST_F(UiFixture, ASecondFingerOnAOneFingerViewIsNotDelivered) {
    struct Counter : View {
        int began = 0, ended = 0;
        void touchesBegan(const std::vector<Touch*>&, Event*) override { ++began; }
        void touchesEnded(const std::vector<Touch*>&, Event*) override { ++ended; }
    };
    auto one = make<Counter>(Rect(0, 0, 160, 480));
    auto many = make<Counter>(Rect(160, 0, 160, 480));
    many->setMultipleTouchEnabled(true);
    auto pinch = std::make_shared<PinchGestureRecognizer>();
    int pinchTouches = 0;
    pinch->cancelsTouchesInView = false;
    one->addGestureRecognizer(pinch);
    window->addSubview(one);
    window->addSubview(many);
    window->sendTouch(TouchPhase::Began, Point(50, 100), now(), 1);
    window->sendTouch(TouchPhase::Began, Point(100, 100), now(), 2);
    pinchTouches = static_cast<int>(pinch->numberOfTouches());
    window->sendTouch(TouchPhase::Ended, Point(100, 100), now(), 2);
    window->sendTouch(TouchPhase::Ended, Point(50, 100), now(), 1);
    EXPECT_EQ(one->began, 1);
    EXPECT_EQ(one->ended, 1);
    EXPECT_EQ(pinchTouches, 2);
    window->sendTouch(TouchPhase::Began, Point(200, 100), now(), 3);
    window->sendTouch(TouchPhase::Began, Point(250, 100), now(), 4);
    window->sendTouch(TouchPhase::Ended, Point(250, 100), now(), 4);
    window->sendTouch(TouchPhase::Ended, Point(200, 100), now(), 3);
    EXPECT_EQ(many->began, 2);
    EXPECT_EQ(many->ended, 2);
}

}  // namespace

// ---- The finger along the scroll view's own axes ----

class TurnedScrollView : public ScrollViewTest {
protected:
    // A paging strip 480 x 320 with three pages, showing page 1, inside `holder`.
    std::shared_ptr<ScrollView> strip(View& holder) {
        auto s = make<ScrollView>(Rect(0, 0, 480, 320));
        s->setContentSize(Size(1440, 320));
        s->setPagingEnabled(true);
        s->setDelegate(&rec);
        s->setContentOffset(Point(480, 0));
        holder.addSubview(s);
        return s;
    }
    // Where the content under a window point lies.
    static Point contentUnder(ScrollView& s, Point windowPoint) { return s.convertPointFrom(windowPoint, nullptr); }
    // Moves the finger in `steps` steps, checking that the content under it stays under it once
    // the drag has begun.
    void follow(ScrollView& s, Point from, Point to, int steps) {
        window->sendTouch(TouchPhase::Began, from, now(), 1);
        bool began = false;
        Point held;
        for (int i = 1; i <= steps; ++i) {
            clock->advance(0.02);
            const Point p(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
            window->sendTouch(TouchPhase::Moved, p, now(), 1);
            if (!s.isDragging()) continue;
            const Point c = contentUnder(s, p);
            if (began) {
                EXPECT_NEAR(c.x, held.x, 1e-6) << "step " << i;
            }
            held = c;
            began = true;
        }
        EXPECT_TRUE(began);
    }
};

TEST_F(TurnedScrollView, UnderAQuarterTurnedParentTheStripFollowsAlongItsLength) {
    // A landscape holder turned a quarter and centred on the portrait window, as the ruler is.
    auto holder = make<View>(Rect(0, 0, 480, 320));
    holder->setTransform(AffineTransform::rotation(1.5707963267948966).concat(AffineTransform::translation(-80, 80)));
    window->addSubview(holder);
    auto s = strip(*holder);
    const Point mid = holder->convertPoint(Point(240, 160), nullptr);
    EXPECT_NEAR(mid.x, 160, 1e-6);
    EXPECT_NEAR(mid.y, 240, 1e-6);

    // Along the strip (the window's vertical): the content moves with the finger. Up the window
    // is towards the strip's start, so the offset grows by the distance after the first step.
    follow(*s, Point(160, 300), Point(160, 200), 10);
    EXPECT_NEAR(s->contentOffset().x, 480 + (100 - 10), 1e-6);
    EXPECT_EQ(s->contentOffset().y, 0);
    clock->advance(0.5);  // the finger rests, then lifts: a short drag falls back
    window->sendTouch(TouchPhase::Ended, Point(160, 200), now(), 1);
    wait(1);
    EXPECT_EQ(s->contentOffset().x, 480);

    // Across it (the window's horizontal): nothing moves, nothing pages.
    drag(Point(60, 240), Point(260, 240), 0.1);
    wait(1);
    EXPECT_EQ(s->contentOffset().x, 480);
    // A flick along it pages.
    drag(Point(160, 340), Point(160, 140), 0.1);
    wait(1);
    EXPECT_EQ(s->contentOffset().x, 960);
    drag(Point(160, 140), Point(160, 340), 0.1);
    wait(1);
    EXPECT_EQ(s->contentOffset().x, 480);
    // The wheel moves it the way a finger pushing the content would: a page down the window.
    window->sendScroll(mid, Point(0, 40));
    wait(1);
    EXPECT_EQ(s->contentOffset().x, 960);
}

TEST_F(TurnedScrollView, TurnedAHalfTheStripStillMovesWithTheFinger) {
    auto holder = make<View>(Rect(0, 0, 320, 480));
    window->addSubview(holder);
    auto s = strip(*holder);
    s->setFrame(Rect(-80, 80, 480, 320));
    s->setTransform(AffineTransform::rotation(3.141592653589793));
    // Right on the screen is towards the strip's start, so the offset grows.
    follow(*s, Point(40, 240), Point(280, 240), 12);
    EXPECT_GT(s->contentOffset().x, 480 + 200);
    window->sendTouch(TouchPhase::Ended, Point(280, 240), now(), 1);
    wait(1);
    EXPECT_EQ(s->contentOffset().x, 960);
}
