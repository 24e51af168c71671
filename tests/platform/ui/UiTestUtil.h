/*
 * Base fixture that gives each UI test a fresh main run loop driven by a manual clock, a
 * 100x80-point screen at scale 2, and a matching white key window. Tests move time forward with
 * wait, read it with now, and tap with touch id 1, running pending loop work after each phase.
 * TearDown releases the window before it flushes and resets the loop and the application.
 */
#pragma once
// A manual clock, a 2x screen and a window for the view tests.
#include <gtest/gtest.h>
#include <memory>
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().reset();
        clock = std::make_shared<ManualClock>();
        RunLoop::main().setClock(clock);
        Screen::main().setBounds(Size(100, 80));
        Screen::main().setScale(2);
        window = make<Window>(Rect(0, 0, 100, 80));
        window->setBackgroundColor(Color::whiteColor());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window.reset();
        RunLoop::main().runPending();
        RunLoop::main().reset();
        Application::shared().reset();
    }
    void wait(double s) { RunLoop::main().runFor(s); }
    double now() const { return clock->now(); }
    void tap(Point p) {
        window->sendTouch(TouchPhase::Began, p, now(), 1);
        RunLoop::main().runPending();
        window->sendTouch(TouchPhase::Ended, p, now(), 1);
        RunLoop::main().runPending();
    }
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<Window> window;
};
