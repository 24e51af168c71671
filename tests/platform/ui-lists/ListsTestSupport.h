#pragma once
// A window on a manual clock, and touches that take clock time as a finger would.
#include <gtest/gtest.h>
#include <memory>
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    double now() const { return RunLoop::main().now(); }
    void wait(double s) { RunLoop::main().runFor(s); }
    // A drag in `steps` moves over `seconds` (the clock runs in between), then the lift.
    void drag(Point from, Point to, double seconds, int steps = 10, bool lift = true);
    void tap(Point p);

    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<Window> window;
};
