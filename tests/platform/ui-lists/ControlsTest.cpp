/*
 * Drives the slider, switch, page control and pan recogniser through the UiFixture's synthetic
 * touches, taps, drags and clock waits on its window. It checks the resulting values, control
 * events, animation positions and gesture states. A second fixture renders the window and samples
 * pixels to see that the same controls draw their on, filled and current-page colours. pixelAt
 * maps window points to the rendered frame through its pixel scale.
 */
#include <array>
#include <cmath>
#include <vector>
#include "ListsTestSupport.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Switch.h"

namespace {

class ControlsTest : public UiFixture {};

TEST_F(ControlsTest, SliderValueFollowsTheDraggedThumb) {
    auto s = make<Slider>(Rect(20, 100, 200, 30));
    s->setMinimumValue(0);
    s->setMaximumValue(10);
    s->setValue(2);
    window->addSubview(s);
    std::vector<float> seen;
    s->addTarget(ControlEvent::ValueChanged, [&](Control* c) { seen.push_back(static_cast<Slider*>(c)->value()); });

    Rect thumb = s->thumbRectForBounds(s->bounds(), s->trackRectForBounds(s->bounds()), s->value());
    Rect track = s->trackRectForBounds(s->bounds());
    // The thumb's centre moves across the track widened by the inset on each side, less one thumb
    // width. That span covers the whole value range.
    double travel = track.width() + 2 * Slider::kTrackInset - thumb.width();
    Point start = s->convertPoint(thumb.center(), nullptr);
    // Three tenths of the travel to the right: 2 + 3 = 5.
    drag(start, Point(start.x + 0.3 * travel, start.y + 4), 0.3, 6);
    EXPECT_NEAR(s->value(), 5.0f, 0.05f);
    // A continuous slider sends a report for each move of the drag.
    EXPECT_GE(seen.size(), 5u);  // continuous: every move
    EXPECT_NEAR(seen.back(), s->value(), 1e-6);

    // Past the end it stops at the maximum.
    thumb = s->thumbRectForBounds(s->bounds(), track, s->value());
    start = s->convertPoint(thumb.center(), nullptr);
    drag(start, Point(start.x + 400, start.y), 0.2);
    // 400 points overshoots the track, and the value is clamped to exactly 10.
    EXPECT_EQ(s->value(), 10.0f);
}

TEST_F(ControlsTest, NonContinuousSliderReportsOnceAndTrackTouchesDoNothing) {
    auto s = make<Slider>(Rect(0, 0, 300, 30));
    s->setContinuous(false);
    window->addSubview(s);
    int events = 0;
    s->addTarget(ControlEvent::ValueChanged, [&](Control*) { ++events; });
    Rect thumb = s->thumbRectForBounds(s->bounds(), s->trackRectForBounds(s->bounds()), 0);
    drag(thumb.center(), Point(thumb.midX() + 100, thumb.midY()), 0.2);
    // The slider is not continuous, so one ValueChanged arrives at the end of the drag.
    EXPECT_EQ(events, 1);
    EXPECT_GT(s->value(), 0.3f);
    float v = s->value();
    // A touch far from the thumb does not grab it.
    drag(Point(290, 15), Point(295, 15), 0.1);
    EXPECT_EQ(s->value(), v);
    EXPECT_EQ(events, 1);
}

TEST_F(ControlsTest, SliderClampsAndIgnoresNan) {
    auto s = make<Slider>(Rect(0, 0, 100, 30));
    s->setMinimumValue(-1);
    s->setMaximumValue(1);
    // NaN is ignored, so the value stays at -1 from the case before.
    struct Case { float set, expect; } cases[] = {{0.5f, 0.5f}, {5, 1}, {-7, -1}, {NAN, -1}};
    for (const Case& c : cases) {
        s->setValue(c.set);
        EXPECT_EQ(s->value(), c.expect);
    }
    s->setMinimumValue(3);  // above the maximum: both move and the value follows
    EXPECT_EQ(s->maximumValue(), 3.0f);
    EXPECT_EQ(s->value(), 3.0f);
}

TEST_F(ControlsTest, SliderTrackLeavesRoomForValueImages) {
    auto s = make<Slider>(Rect(0, 0, 200, 30));
    Rect plain = s->trackRectForBounds(s->bounds());
    EXPECT_EQ(plain.x(), Slider::kTrackInset);
    EXPECT_EQ(plain.width(), 200 - 2 * Slider::kTrackInset);
    s->setMinimumValueImage(Image::solid(Size(20, 20), Color::red()));
    s->setMaximumValueImage(Image::solid(Size(16, 16), Color::red()));
    s->setMinimumTrackImage(Image::solid(Size(10, 10), Color::clear()));
    Rect r = s->trackRectForBounds(s->bounds());
    // The minimum value image is 20 wide, so the track starts at 20 plus the gap. On the right,
    // the 16-wide image and the gap are taken off.
    EXPECT_EQ(r.x(), 20 + Slider::kValueImageGap);
    EXPECT_EQ(r.maxX(), 200 - 16 - Slider::kValueImageGap);
    // The minimum track image's height of 10 sets the track's height, centred in the 30-point
    // bounds: (30 - 10) / 2 = 10.
    EXPECT_EQ(r.height(), 10);
    EXPECT_EQ(r.y(), 10);
}

TEST_F(ControlsTest, SwitchTogglesOnTapAndSlidesOnTheClock) {
    auto sw = make<Switch>(Rect(50, 50, 10, 10));
    EXPECT_EQ(sw->frame(), Rect(50, 50, Switch::kWidth, Switch::kHeight));  // fixed size
    window->addSubview(sw);
    int events = 0;
    sw->addTarget(ControlEvent::ValueChanged, [&](Control* c) {
        ++events;
        // The state is already on by the time the event handler runs.
        EXPECT_TRUE(static_cast<Switch*>(c)->isOn());
    });
    tap(Point(60, 60));
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ(events, 1);
    // The knob travels from 0 to kWidth - kHeight, and right after the tap it has not reached the
    // end.
    EXPECT_LT(sw->knobPosition(), Switch::kWidth - Switch::kHeight);  // still sliding
    // Waiting just past the toggle duration on the clock lets the slide finish.
    wait(Switch::kToggleDuration + 0.05);
    EXPECT_DOUBLE_EQ(sw->knobPosition(), Switch::kWidth - Switch::kHeight);

    sw->setOn(false);  // no event
    EXPECT_EQ(events, 1);
    // Set from code, the knob jumps to 0 at once with no slide.
    EXPECT_DOUBLE_EQ(sw->knobPosition(), 0);
    sw->setEnabled(false);
    tap(Point(60, 60));
    // A disabled switch ignores the tap.
    EXPECT_FALSE(sw->isOn());
}

TEST_F(ControlsTest, PageControlSizesAndSteps) {
    auto pc = make<PageControl>(Rect(0, 0, 320, 36));
    pc->setNumberOfPages(3);
    // Three pages take 3 * 7 + 2 * 9 = 39 points.
    EXPECT_EQ(pc->sizeForNumberOfPages(3).width, 3 * 7 + 2 * 9);
    pc->setCurrentPage(7);
    // A page past the last one is clamped to the last, index 2.
    EXPECT_EQ(pc->currentPage(), 2);
    pc->setCurrentPage(0);
    window->addSubview(pc);
    int events = 0;
    pc->addTarget(ControlEvent::ValueChanged, [&](Control*) { ++events; });
    // A tap right of the centre steps one page forward, and one left of it steps one page back.
    tap(Point(300, 18));
    EXPECT_EQ(pc->currentPage(), 1);
    tap(Point(10, 18));
    // Stepping back from the first page changes nothing and sends no event, which leaves two
    // events in all.
    tap(Point(10, 18));  // already the first page: no event
    EXPECT_EQ(pc->currentPage(), 0);
    EXPECT_EQ(events, 2);
    pc->setDefersCurrentPageDisplay(true);
    tap(Point(300, 18));
    EXPECT_EQ(pc->currentPage(), 1);
    // With deferred display, currentPage moves at once while the shown page waits for
    // updateCurrentPageDisplay.
    EXPECT_EQ(pc->displayedPage(), 0);
    pc->updateCurrentPageDisplay();
    EXPECT_EQ(pc->displayedPage(), 1);
    pc->setNumberOfPages(1);
    // Cutting the number of pages pulls the current page back into range.
    EXPECT_EQ(pc->currentPage(), 0);
}

TEST_F(ControlsTest, PanReportsStatesTranslationAndVelocity) {
    auto v = make<View>(Rect(0, 0, 320, 480));
    window->addSubview(v);
    auto pan = std::make_shared<PanGestureRecognizer>();
    std::vector<GestureState> states;
    Point lastTranslation;
    pan->addTarget([&](GestureRecognizer* g) {
        states.push_back(g->state());
        lastTranslation = static_cast<PanGestureRecognizer*>(g)->translationInView(v.get());
    });
    v->addGestureRecognizer(pan);

    // 5 points is not a pan yet.
    drag(Point(100, 100), Point(105, 100), 0.1, 2);
    // Below the start distance the recogniser never begins, so no action is sent.
    EXPECT_TRUE(states.empty());

    // This drag does not lift the finger, which is why the last state is Changed and the hand-sent
    // Moved and Ended below continue touch 1.
    drag(Point(100, 100), Point(160, 140), 0.2, 4, false);
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states.front(), GestureState::Began);
    EXPECT_EQ(states.back(), GestureState::Changed);
    EXPECT_EQ(lastTranslation, Point(60, 40));
    Point vel = pan->velocityInView(v.get());
    EXPECT_NEAR(vel.x, 300, 1);  // 60 points in 0.2 s
    // 40 points in 0.2 s give 200 on y.
    EXPECT_NEAR(vel.y, 200, 1);
    // Resetting the translation makes the next 10-point move report (10, 0).
    pan->setTranslation(Point(0, 0), v.get());
    window->sendTouch(TouchPhase::Moved, Point(170, 140), now(), 1);
    EXPECT_EQ(lastTranslation, Point(10, 0));
    window->sendTouch(TouchPhase::Ended, Point(170, 140), now(), 1);
    EXPECT_EQ(states.back(), GestureState::Ended);

    // A veto keeps the recogniser out.
    states.clear();
    // The veto refuses every touch, so even a 100-point drag yields no state.
    pan->shouldReceiveTouch = [](GestureRecognizer*, Touch*) { return false; };
    drag(Point(100, 100), Point(200, 100), 0.2);
    EXPECT_TRUE(states.empty());
}

TEST_F(ControlsTest, PanTranslationInAScaledView) {
    auto outer = make<View>(Rect(0, 0, 320, 480));
    window->addSubview(outer);
    auto v = make<View>(Rect(0, 0, 100, 100));
    v->setTransform(AffineTransform::scale(2, 2));
    v->setCenter(Point(160, 240));
    outer->addSubview(v);
    auto pan = std::make_shared<PanGestureRecognizer>();
    Point t;
    pan->addTarget([&](GestureRecognizer* g) { t = static_cast<PanGestureRecognizer*>(g)->translationInView(v.get()); });
    v->addGestureRecognizer(pan);
    drag(Point(160, 240), Point(200, 260), 0.2, 4);
    // A move of (40, 20) window points is (20, 10) inside a view scaled by 2.
    EXPECT_NEAR(t.x, 20, 1e-9);  // half the window distance in the doubled view
    EXPECT_NEAR(t.y, 10, 1e-9);
}

}  // namespace

namespace {

// Reads the frame's pixel at a window point (scale from the frame).
std::array<int, 4> pixelAt(const ImagePtr& img, Point p) {
    auto px = img->rgba();
    // s is pixels per point. The index is row-major, with four bytes per pixel.
    double s = img->pixelWidth() / img->size().width;
    size_t i = (size_t(p.y * s) * img->pixelWidth() + size_t(p.x * s)) * 4;
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

class DrawingTest : public UiFixture {};

TEST_F(DrawingTest, ControlsAndListsDrawInTheWindow) {
    window->setBackgroundColor(Color::whiteColor());
    auto sw = make<Switch>(Rect(10, 10, 0, 0));
    sw->setOn(true);
    window->addSubview(sw);
    auto slider = make<Slider>(Rect(10, 60, 200, 30));
    slider->setValue(0.5f);
    window->addSubview(slider);
    auto pc = make<PageControl>(Rect(0, 100, 320, 36));
    pc->setNumberOfPages(3);
    pc->setBackgroundColor(Color::black());
    window->addSubview(pc);
    ImagePtr frame = window->render();
    ASSERT_NE(frame, nullptr);
    // The switch's body is green when on; the current dot is white on black.
    auto green = pixelAt(frame, Point(20, 25));
    EXPECT_GT(green[1], 150);
    EXPECT_LT(green[0], 150);
    // 144 is the left edge of the 39-point block centred at x 160, plus 3.5. y 118 is the middle
    // of the 36-point control that starts at y 100.
    auto dot = pixelAt(frame, Point(160 - (3 * 7 + 2 * 9) / 2.0 + 3.5, 118));
    EXPECT_GT(dot[0], 200);
    // Left of the thumb the track is the filled colour, right of it the empty one.
    auto filled = pixelAt(frame, Point(30, 75));
    auto empty = pixelAt(frame, Point(190, 75));
    // The filled part has blue at least 80 above red, while the empty part has red and blue within
    // 20 of each other.
    EXPECT_GT(filled[2], filled[0] + 80);
    EXPECT_LT(std::abs(empty[2] - empty[0]), 20);
}

}  // namespace
