#pragma once
// The stage: the full-screen view that holds the current instrument's view, the settings
// view and the menu, and its controller, the window's root view controller (modal screens
// are presented from it).
#include <memory>

#include "platform/ui/ViewController.h"

class TransitionView;

// Optional messages about a transition of the stage view itself.
class TransitionViewDelegate {
public:
    virtual ~TransitionViewDelegate() = default;
    virtual void transitionViewDidStart(TransitionView* view) {}
    virtual void transitionViewDidFinish(TransitionView* view) {}
    virtual void transitionViewDidCancel(TransitionView* view) {}
};

class TransitionView : public View {
public:
    bool initWithFrame(const Rect& frame) override;
    // It only holds the screens: no screen-sized drawing made and cleared to be found empty.
    bool hasCustomDrawing() const override { return false; }
    bool isTransitioning() const { return mIsTransitioning; }
    TransitionViewDelegate* delegate() const { return mDelegate; }
    void setDelegate(TransitionViewDelegate* d) { mDelegate = d; }

private:
    bool mIsTransitioning = false;
    bool mWasEnabled = false;
    TransitionViewDelegate* mDelegate = nullptr;  // not retained
};

class TransitionViewController : public ViewController {
public:
    void loadView() override;
    TransitionView* getView();
    std::shared_ptr<TransitionView> getViewPtr();
    // Turns only while the status bar is not portrait.
    bool shouldAutorotate() const;
    bool prefersStatusBarHidden() const { return true; }

private:
    std::weak_ptr<TransitionView> mTransitionView;  // owned through the controller's view
};
