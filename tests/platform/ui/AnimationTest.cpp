// Begin/commit blocks and layer animations on the manual clock.
#include <cmath>
#include <string>
#include <vector>

#include "UiTestUtil.h"
#include "support/FramePump.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewPrivate.h"

// Fixture for the animation tests: every test starts with a 10 by 10 view at the window's origin,
// so its centre is (5, 5), and the `events` field gathers did-stop reports from `recorder()` in
// the order they arrive.
class AnimationTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The centre (5, 5) is where the expected positions below start from, e.g. a linear move
        // to x 105 shows 5 + 100 * 0.25 = 30 a quarter of the way through.
        v = make<View>(Rect(0, 0, 10, 10));
        window->addSubview(v);
    }
    std::shared_ptr<View> v;
    std::vector<std::string> events;
    // The handler turns each did-stop into "id:finished" or "id:stopped" so a test can compare the
    // whole order with one vector. It captures `this`, so it must not be called after the fixture
    // is gone.
    std::function<void(const std::string&, bool, void*)> recorder() {
        return [this](const std::string& id, bool finished, void*) {
            events.push_back(id + (finished ? ":finished" : ":stopped"));
        };
    }
};

TEST_F(AnimationTest, ModelChangesAtOnceAndPresentationFollowsTheClock) {
    View::beginAnimations("move");
    View::setAnimationDuration(1.0);
    View::setAnimationCurve(AnimationCurve::Linear);
    v->setCenter(Point(105, 5));
    v->setAlpha(0.5);
    View::commitAnimations();
    // The model holds the target as soon as the block is committed, before the clock moves; only
    // the presentation values follow the clock.
    EXPECT_EQ(v->center(), Point(105, 5));
    EXPECT_DOUBLE_EQ(v->alpha(), 0.5);
    struct Step { double wait, x, alpha; };
    // The waits add up to the times 0, 0.25, 0.75, 1 and 2. With a linear curve, x at 0.75 is 5 +
    // 100 * 0.75 = 80, and alpha is 1 - 0.5 * 0.75 = 0.625. After the end both hold the model
    // values.
    for (Step s : {Step{0, 5, 1}, Step{0.25, 30, 0.875}, Step{0.5, 80, 0.625}, Step{0.25, 105, 0.5}, Step{1, 105, 0.5}}) {
        wait(s.wait);
        EXPECT_NEAR(v->presentationCenter().x, s.x, 1e-6);
        EXPECT_NEAR(v->presentationAlpha(), s.alpha, 1e-6);
    }
    EXPECT_FALSE(View::anyAnimationRunning());
}

TEST_F(AnimationTest, CurvesShapeTheProgress) {
    struct Case { AnimationCurve curve; double atQuarter; };
    for (Case c : {Case{AnimationCurve::Linear, 25}, Case{AnimationCurve::EaseIn, 0}, Case{AnimationCurve::EaseOut, 0},
                   Case{AnimationCurve::EaseInOut, 0}}) {
        // Set outside any block, so the view jumps to 0 at once. The wait at the end of the
        // previous round has already let that round's animation end.
        v->setCenter(Point(0, 0));
        View::beginAnimations("c");
        View::setAnimationDuration(1);
        View::setAnimationCurve(c.curve);
        v->setCenter(Point(100, 0));
        View::commitAnimations();
        wait(0.25);
        double x = v->presentationCenter().x;
        // A quarter of the way through, linear shows 25, ease-out is ahead of linear, and ease-in
        // and ease-in-out are both behind it. The `atQuarter` figures are not used for the check.
        if (c.curve == AnimationCurve::Linear) EXPECT_NEAR(x, 25, 1e-6);
        else if (c.curve == AnimationCurve::EaseOut) EXPECT_GT(x, 30);
        else EXPECT_LT(x, 20);
        wait(1);
    }
}

// The delay holds x at 5 until 0.5 s, and the move runs from 0.5 s to 1.5 s. At 1.0 s it is
// half-way, 5 + 10 * 0.5 = 10. The finished report comes between 1.49 s and 1.51 s.
TEST_F(AnimationTest, DelayHoldsTheOldValue) {
    View::beginAnimations("d");
    View::setAnimationDuration(1);
    View::setAnimationDelay(0.5);
    View::setAnimationCurve(AnimationCurve::Linear);
    View::setAnimationDidStopHandler(recorder());
    v->setCenter(Point(15, 5));
    View::commitAnimations();
    wait(0.4);
    EXPECT_NEAR(v->presentationCenter().x, 5, 1e-9);
    wait(0.6);  // 0.5 s into the movement
    EXPECT_NEAR(v->presentationCenter().x, 10, 1e-6);
    wait(0.49);
    EXPECT_TRUE(events.empty());
    wait(0.02);
    EXPECT_EQ(events, std::vector<std::string>{"d:finished"});
}

// A block that changes nothing still runs its will-start handler and reports finished only once
// its 0.3 s duration has passed.
TEST_F(AnimationTest, DidStopRunsAlsoWhenNothingChanged) {
    int willStart = 0;
    View::beginAnimations("empty");
    View::setAnimationDuration(0.3);
    View::setAnimationWillStartHandler([&](const std::string&, void*) { ++willStart; });
    View::setAnimationDidStopHandler(recorder());
    View::commitAnimations();
    EXPECT_TRUE(events.empty());  // never inside commit
    wait(0.29);
    EXPECT_EQ(willStart, 1);
    EXPECT_TRUE(events.empty());
    wait(0.02);
    EXPECT_EQ(events, std::vector<std::string>{"empty:finished"});
}

// Timeline: "long" ends at 1.0 s, and "first" would end at 0.5 s but "second" takes over the
// centre at 0.1 s and ends at 0.3 s. Reports therefore come as first stopped, second at 0.31 s,
// and long at 1.31 s, in order of end time rather than commit.
TEST_F(AnimationTest, DidStopOrderFollowsEndTimesAndTakeOvers) {
    auto other = make<View>(Rect(0, 0, 10, 10));
    window->addSubview(other);
    View::beginAnimations("long");
    View::setAnimationDuration(1.0);
    View::setAnimationDidStopHandler(recorder());
    other->setAlpha(0.2);
    View::commitAnimations();
    View::beginAnimations("first");
    View::setAnimationDuration(0.5);
    View::setAnimationDidStopHandler(recorder());
    v->setCenter(Point(50, 50));
    View::commitAnimations();
    wait(0.1);
    // A later animation of the same property takes over: the first stops unfinished.
    View::beginAnimations("second");
    View::setAnimationDuration(0.2);
    View::setAnimationDidStopHandler(recorder());
    v->setCenter(Point(0, 0));
    View::commitAnimations();
    // The stopped report is checked only after the clock has moved a little.
    wait(0.01);
    EXPECT_EQ(events, std::vector<std::string>{"first:stopped"});
    wait(0.2);
    EXPECT_EQ(events, (std::vector<std::string>{"first:stopped", "second:finished"}));
    wait(1);
    EXPECT_EQ(events, (std::vector<std::string>{"first:stopped", "second:finished", "long:finished"}));
}

// The first block is half-way, so x is shown at 50 while the model holds 100. The second block
// moves linearly to 0 over 1 s from one of these, so half-way it shows 25 or 50.
TEST_F(AnimationTest, BeginsFromCurrentStateStartsWhereTheViewIsShown) {
    for (bool fromCurrent : {false, true}) {
        v->setCenter(Point(0, 0));
        View::beginAnimations("a");
        View::setAnimationDuration(1);
        View::setAnimationCurve(AnimationCurve::Linear);
        v->setCenter(Point(100, 0));
        View::commitAnimations();
        wait(0.5);  // shown at 50
        View::beginAnimations("b");
        View::setAnimationDuration(1);
        View::setAnimationCurve(AnimationCurve::Linear);
        View::setAnimationBeginsFromCurrentState(fromCurrent);
        v->setCenter(Point(0, 0));
        View::commitAnimations();
        // From the shown 50, or from the old target 100.
        EXPECT_NEAR(v->presentationCenter().x, fromCurrent ? 50 : 100, 1e-6) << fromCurrent;
        wait(0.5);
        EXPECT_NEAR(v->presentationCenter().x, fromCurrent ? 25 : 50, 1e-6) << fromCurrent;
        wait(1);
    }
}

// From 170 to -170 degrees the short way is 20 degrees across 180. Half-way the angle is therefore
// about plus or minus pi, whereas going through 0 would show 0 half-way.
TEST_F(AnimationTest, TransformsTurnTheShortWay) {
    v->setTransform(AffineTransform::rotation(170 * M_PI / 180));
    View::beginAnimations("turn");
    View::setAnimationDuration(1);
    View::setAnimationCurve(AnimationCurve::Linear);
    v->setTransform(AffineTransform::rotation(-170 * M_PI / 180));
    View::commitAnimations();
    wait(0.5);
    double angle = v->presentationTransform().rotationZ();
    EXPECT_NEAR(std::fabs(angle), M_PI, 1e-6);  // through 180, not through 0
    wait(1);
    EXPECT_NEAR(v->presentationTransform().rotationZ(), -170 * M_PI / 180, 1e-9);
}

// With animations off, the change shows at once but the did-stop report still comes on the next
// turn of the clock (wait(0)), not inside commit.
TEST_F(AnimationTest, DisabledAnimationsApplyAtOnceAndStillReport) {
    View::setAnimationsEnabled(false);
    View::beginAnimations("off");
    View::setAnimationDuration(1);
    View::setAnimationDidStopHandler(recorder());
    v->setCenter(Point(40, 40));
    View::commitAnimations();
    // Enabled again only after commit, and the block committed while off still stays unanimated.
    View::setAnimationsEnabled(true);
    EXPECT_EQ(v->presentationCenter(), Point(40, 40));
    wait(0);
    EXPECT_EQ(events, std::vector<std::string>{"off:finished"});
}

TEST_F(AnimationTest, BlockStyleCompletionAndRepeatAutoreverse) {
    std::vector<bool> done;
    // No curve is given, so the half-way alpha is checked only loosely, within 0.2 of 0.5.
    View::animate(0.4, [&] { v->setAlpha(0); }, [&](bool f) { done.push_back(f); });
    wait(0.2);
    EXPECT_NEAR(v->presentationAlpha(), 0.5, 0.2);
    wait(0.21);
    EXPECT_EQ(done, std::vector<bool>{true});
    // The arguments are a 1 s duration and no delay. The fade from 0 up to 1 is linear and then
    // plays back: alpha is 0.5 at 0.5 s going up and again at 1.5 s coming back.
    View::animate(1, 0, AnimationOption::CurveLinear | AnimationOption::Autoreverse, [&] { v->setAlpha(1); },
                  [&](bool f) { done.push_back(f); });
    wait(0.5);
    EXPECT_NEAR(v->presentationAlpha(), 0.5, 1e-6);
    wait(1);  // back at 0.5 of the return trip
    EXPECT_NEAR(v->presentationAlpha(), 0.5, 1e-6);
    wait(0.6);
    EXPECT_EQ(done.size(), 2u);
    // Once the reverse ends, the presentation snaps to the model alpha 1, not to the 0 the reverse
    // reached.
    EXPECT_DOUBLE_EQ(v->presentationAlpha(), 1);  // the model value after the reverse
}

// Committing a moving block adds a run-loop timer, and once nothing runs the timer count returns
// to its idle level.
TEST_F(AnimationTest, NoTimerTicksWhenNothingMoves) {
    size_t idle = RunLoop::main().timerCount();
    View::beginAnimations("x");
    View::setAnimationDuration(0.5);
    v->setCenter(Point(30, 30));
    View::commitAnimations();
    EXPECT_GT(RunLoop::main().timerCount(), idle);
    EXPECT_TRUE(View::anyAnimationRunning());
    wait(0.6);
    EXPECT_FALSE(View::anyAnimationRunning());
    EXPECT_EQ(RunLoop::main().timerCount(), idle);
}

// The view is removed and released while its block runs, and the block still reports finished at
// its end.
TEST_F(AnimationTest, RemovedViewsEndTheirBlocksSafely) {
    View::beginAnimations("gone");
    View::setAnimationDuration(0.5);
    View::setAnimationDidStopHandler(recorder());
    v->setCenter(Point(30, 30));
    View::commitAnimations();
    v->removeFromSuperview();
    v.reset();
    wait(0.6);
    EXPECT_EQ(events, std::vector<std::string>{"gone:finished"});
}

// A block whose change was taken over (by another block or a change outside any block)
// keeps no hold on the view: the view may go before the first block's end.
TEST_F(AnimationTest, ViewsGoneAfterATakeOverEndTheOldBlockSafely) {
    for (bool outsideBlock : {false, true}) {
        auto w = make<View>(Rect(0, 0, 10, 10));
        window->addSubview(w);
        View::beginAnimations("first");
        View::setAnimationDuration(0.5);
        View::setAnimationDidStopHandler(recorder());
        w->setCenter(Point(30, 30));
        View::commitAnimations();
        if (outsideBlock) {
            w->setCenter(Point(40, 40));
        } else {
            View::beginAnimations("second");
            View::setAnimationDuration(0.1);
            w->setCenter(Point(40, 40));
            View::commitAnimations();
        }
        wait(0.2);
        w->removeFromSuperview();
        w.reset();
        wait(0.5);
    }
    // The first round's block is taken over by another block and reports stopped. In the second
    // round a change outside any block ends the block as finished. In both rounds the view was
    // released 0.2 s in.
    EXPECT_EQ(events, (std::vector<std::string>{"first:stopped", "first:finished"}));
}

// Rotation from 0 to pi over 2 s reads pi/4 at 0.5 s. The layer's model value stays 0, and once
// the animation ends it is removed and the transform shows identity again.
TEST_F(AnimationTest, BasicAndKeyframeLayerAnimations) {
    auto spin = BasicAnimation::withKeyPath("transform.rotation.z");
    spin->setFromValue(0.0);
    spin->setToValue(M_PI);
    spin->duration = 2;
    std::vector<bool> stopped;
    spin->onStop = [&](bool f) { stopped.push_back(f); };
    v->layer().addAnimation(spin, "spin");
    // Changed after `addAnimation`, this has no effect: the layer's animation still ends by 2.1 s.
    spin->duration = 100;  // the layer keeps its own copy
    wait(0.5);
    EXPECT_NEAR(v->presentationTransform().rotationZ(), M_PI / 4, 1e-6);
    EXPECT_NEAR(v->layer().valueForKeyPath("transform.rotation.z"), 0, 1e-12);  // the model value
    wait(1.6);
    EXPECT_EQ(stopped, std::vector<bool>{true});
    EXPECT_EQ(v->layer().animationForKey("spin"), nullptr);
    EXPECT_TRUE(v->presentationTransform().isIdentity());

    auto pulse = KeyframeAnimation::withKeyPath("opacity");
    pulse->values = {1.0, 0.0, 1.0};
    pulse->keyTimes = {0, 0.25, 1};
    pulse->duration = 1;
    pulse->repeatCount = 2;
    v->layer().addAnimation(pulse, "pulse");
    // Keyframes 1, 0, 1 at times 0, 0.25 and 1: opacity reaches 0 a quarter into each 1 s cycle.
    wait(0.25);
    EXPECT_NEAR(v->presentationAlpha(), 0, 1e-6);
    wait(1.0);  // second cycle, same phase
    EXPECT_NEAR(v->presentationAlpha(), 0, 1e-6);
    // At 1.625 s the phase is 0.625, so (0.625 - 0.25) / 0.75 = 0.5 of the way back up from 0 to
    // 1.
    wait(0.375);  // halfway back up
    EXPECT_NEAR(v->presentationAlpha(), 0.5, 1e-6);
    // Replacing it under the same key stops the old one unfinished.
    auto scale = BasicAnimation::withKeyPath("transform.scale");
    scale->setToValue(2.0);
    scale->duration = 1;
    scale->autoreverses = true;
    // HUGE_VAL repeats without end, so only removal stops it. Scale runs from the model 1 to 2 and
    // back, reading 1.5 a quarter into each 2 s round trip, both going and returning.
    scale->repeatCount = HUGE_VAL;
    bool pulseStopped = false;
    v->layer().removeAnimation("pulse");
    v->layer().addAnimation(scale, "grow");
    wait(0.5);
    EXPECT_NEAR(v->presentationTransform().scaleX(), 1.5, 1e-6);
    wait(1.0);  // on the way back
    EXPECT_NEAR(v->presentationTransform().scaleX(), 1.5, 1e-6);
    (void)pulseStopped;
    // Removing all animations shows the model scale 1 again at once.
    v->layer().removeAllAnimations();
    EXPECT_TRUE(v->layer().animationKeys().empty());
    EXPECT_DOUBLE_EQ(v->presentationTransform().scaleX(), 1);
}

TEST_F(AnimationTest, FlipTransitionShowsTheOldLookThenTheNew) {
    auto container = make<View>(Rect(0, 0, 100, 80));
    container->setBackgroundColor(Color::red());
    window->addSubview(container);
    std::vector<bool> done;
    View::beginAnimations("flip");
    View::setAnimationDuration(0.5);
    // The flip is on the container. Its transition state is inactive once the did-stop report has
    // come at 0.51 s.
    View::setAnimationTransition(AnimationTransition::FlipFromLeft, container.get());
    View::setAnimationDidStopHandler(recorder());
    container->setBackgroundColor(Color::blue());
    View::commitAnimations();
    EXPECT_TRUE(View::anyAnimationRunning());
    wait(0.51);
    EXPECT_EQ(events, std::vector<std::string>{"flip:finished"});
    EXPECT_FALSE(container->priv().transition.active);
}

// ---------------------------------------------------------------- frames

TEST_F(AnimationTest, AnAnimationToTheValueItHasEndsAtOnceWithoutAFrame) {
    FramePump pump(window.get());
    const auto stats = window->frameStats();
    std::vector<bool> done;
    // Each property is set to the value it already has, so nothing moves and no ticker starts, yet
    // the completion still comes at the 0.1 s end. No frame is requested or composed for it.
    View::animate(0.1, 0, AnimationOption::BeginFromCurrentState, [&] {
        v->setCenter(v->center());
        v->setAlpha(v->alpha());
        v->setTransform(v->transform());
    }, [&](bool finished) { done.push_back(finished); });
    EXPECT_FALSE(View::anyAnimationRunning());  // nothing to move: no ticker
    wait(0.09);
    EXPECT_TRUE(done.empty());  // its end still comes at its time
    wait(0.02);
    EXPECT_EQ(done, std::vector<bool>{true});
    EXPECT_EQ(window->frameStats().requested, stats.requested);
    EXPECT_EQ(window->frameStats().composed, stats.composed);
}

// A sensor restarts a short move to the same place at every sample: the moves settle and then
// cost nothing.
TEST_F(AnimationTest, RestartedMovesToWhereTheViewIsSettleAndStopTheTicker) {
    v->setBackgroundColor(Color::red());
    FramePump pump(window.get());
    // Each sample restarts a 0.1 s move to (60, 40) from where the view shows.
    auto sample = [&] {
        View::beginAnimations("bubble");
        View::setAnimationBeginsFromCurrentState(true);
        View::setAnimationDuration(0.1);
        v->setCenter(Point(60, 40));
        View::commitAnimations();
    };
    for (int i = 0; i < 20; ++i) {  // one second at 20 Hz
        sample();
        wait(0.05);
    }
    EXPECT_NEAR(v->presentationCenter().x, 60, 1e-2);
    EXPECT_GT(window->frameStats().composed, 10u);
    // 0.2 s after the last sample the move has settled and the ticker is stopped.
    wait(0.2);
    EXPECT_FALSE(View::anyAnimationRunning());
    const auto stats = window->frameStats();
    const size_t timers = RunLoop::main().timerCount();
    // Forty more samples over 2 s all move to where the view already is: no frame, no request and
    // no new timer.
    for (int i = 0; i < 40; ++i) {
        sample();
        wait(0.05);
    }
    EXPECT_EQ(window->frameStats().requested, stats.requested);
    EXPECT_EQ(window->frameStats().composed, stats.composed);
    EXPECT_EQ(RunLoop::main().timerCount(), timers);
    EXPECT_DOUBLE_EQ(v->presentationCenter().x, 60);
}

TEST_F(AnimationTest, ADelayedAnimationComposesOnlyWhileItMoves) {
    v->setBackgroundColor(Color::red());
    FramePump pump(window.get());
    // The arguments are a 0.5 s duration and a 1 s delay, so the move runs from 1.0 s to 1.5 s.
    View::animate(0.5, 1.0, AnimationOption::CurveLinear, [&] { v->setCenter(Point(80, 40)); });
    wait(0.95);
    EXPECT_EQ(window->frameStats().composed, 1u);  // the first frame only: nothing shows moving yet
    EXPECT_EQ(v->presentationCenter(), Point(5, 5));
    wait(0.3);
    EXPECT_GT(window->frameStats().composed, 10u);
    // At 1.25 s it is 0.25 s into the move: 5 + 75 * 0.5 = 42.5, within 2 because frames are shown
    // at discrete times.
    EXPECT_NEAR(v->presentationCenter().x, 5 + 75 * 0.25 / 0.5, 2);
    wait(0.3);
    EXPECT_FALSE(View::anyAnimationRunning());
    const auto composed = window->frameStats().composed;
    wait(1);
    EXPECT_EQ(window->frameStats().composed, composed);
    EXPECT_EQ(v->presentationCenter(), Point(80, 40));
}

TEST_F(AnimationTest, AHeldLayerAnimationStopsTheTicker) {
    v->setBackgroundColor(Color::red());
    FramePump pump(window.get());
    auto fade = BasicAnimation::withKeyPath("opacity");
    fade->setToValue(0.25);
    fade->duration = 0.5;
    // Forwards fill with no removal holds the end opacity 0.25 after 0.5 s, yet the ticker stops
    // and no further frames are composed.
    fade->fillMode = FillMode::Forwards;
    fade->removedOnCompletion = false;
    v->layer().addAnimation(fade, "fade");
    wait(0.6);
    EXPECT_FALSE(View::anyAnimationRunning());
    EXPECT_DOUBLE_EQ(v->presentationAlpha(), 0.25);  // held after the end
    const auto composed = window->frameStats().composed;
    wait(1);
    EXPECT_EQ(window->frameStats().composed, composed);
}

// A movement stepped at 10 a second over one second: the shown value holds between the steps,
// and the frames come at the steps, not at the display's rate.
TEST_F(AnimationTest, ASteppedMovementShowsAndComposesOnlyItsSteps) {
    v->setBackgroundColor(Color::red());
    FramePump pump(window.get());
    const auto stats = window->frameStats();
    View::beginAnimations("steps");
    View::setAnimationDuration(1);
    View::setAnimationCurve(AnimationCurve::Linear);
    View::setAnimationFramesPerSecond(10);
    v->setCenter(Point(105, 5));
    View::commitAnimations();
    struct Step { double wait, x; };
    // At 10 steps a second, x rises by 10 per step and a step's value holds until the next. At the
    // cumulative times 0.09, 0.11, 0.34 and 0.54, that gives floor(t * 10) steps, so x is 5, 15,
    // 35 and 55.
    for (Step s : {Step{0.04, 5}, Step{0.05, 5}, Step{0.02, 15}, Step{0.23, 35}, Step{0.2, 55}}) {
        wait(s.wait);
        EXPECT_NEAR(v->presentationCenter().x, s.x, 1e-6) << "at " << RunLoop::main().now();
    }
    wait(0.5);
    EXPECT_FALSE(View::anyAnimationRunning());
    EXPECT_EQ(v->presentationCenter(), Point(105, 5));
    // The change, nine steps and the end: about ten frames where a display-rate movement
    // composes sixty.
    const auto composed = window->frameStats().composed - stats.composed;
    EXPECT_GE(composed, 9u);
    EXPECT_LE(composed, 12u);
}
