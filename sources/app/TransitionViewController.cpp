/*
 * Creates the stage view when it is first needed. loadView sizes it to the main screen and hands
 * ownership to the controller's view, keeping only a weak reference here.
 */
#include "app/TransitionViewController.h"

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

bool TransitionView::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    mIsTransitioning = false;
    mWasEnabled = false;
    return true;
}

void TransitionViewController::loadView() {
    auto view = make<TransitionView>(Screen::main().bounds());
    mTransitionView = view;
    setView(view);
}

TransitionView* TransitionViewController::getView() { return getViewPtr().get(); }

std::shared_ptr<TransitionView> TransitionViewController::getViewPtr() {
    // view() runs loadView on first use, so the weak reference is set before it is locked.
    if (!isViewLoaded()) view();
    return mTransitionView.lock();
}

bool TransitionViewController::shouldAutorotate() const {
    return Application::shared().statusBarOrientation() != 1;
}
