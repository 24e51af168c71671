/*
 * Gives each test a fresh main run loop on a manual clock and a visible 320 x 480 window, and
 * sends touches as finger 1 timed by that clock.
 */
#include "ListsTestSupport.h"

#include "platform/foundation/Log.h"

void UiFixture::SetUp() {
    Log::setQuiet(true);
    clock = std::make_shared<ManualClock>();
    RunLoop::main().reset();
    RunLoop::main().setClock(clock);
    window = make<Window>(Rect(0, 0, 320, 480));
    window->makeKeyAndVisible();
}

void UiFixture::TearDown() {
    window.reset();
    RunLoop::main().reset();
    Log::clear();
}

void UiFixture::drag(Point from, Point to, double seconds, int steps, bool lift) {
    window->sendTouch(TouchPhase::Began, from, now(), 1);
    for (int i = 1; i <= steps; ++i) {
        wait(seconds / steps);
        // f runs from 1/steps up to 1, so the last move lands exactly on `to` and no move repeats
        // `from`.
        double f = double(i) / steps;
        window->sendTouch(TouchPhase::Moved, Point(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f), now(), 1);
    }
    if (lift) window->sendTouch(TouchPhase::Ended, to, now(), 1);
}

void UiFixture::tap(Point p) {
    window->sendTouch(TouchPhase::Began, p, now(), 1);
    window->sendTouch(TouchPhase::Ended, p, now(), 1);
}
