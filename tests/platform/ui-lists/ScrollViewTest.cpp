#include <string>
#include <vector>
#include "ListsTestSupport.h"
#include "platform/ui/ScrollView.h"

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
