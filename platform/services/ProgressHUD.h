#pragma once
// The progress overlay: covers a view (taking its touches) and shows, in a dark rounded box in
// the middle, a spinner (or a custom view, or nothing) over a label and a details label.
// Shows and hides with a 0.3 s fade when animated.
#include <functional>
#include <memory>
#include <string>
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

enum class ProgressHUDMode { Indeterminate = 0, CustomView, Text };

class ProgressHUD : public View {
public:
    static constexpr double kFade = 0.3;
    static constexpr double kMargin = 20;

    ~ProgressHUD() override;
    // Made over `view` (its bounds), added to it and shown.
    static std::shared_ptr<ProgressHUD> showHUDAddedTo(View* view, bool animated);
    // Hides (and removes) the topmost overlay of `view`; false when there is none.
    static bool hideHUDForView(View* view, bool animated);
    static ProgressHUD* HUDForView(View* view);

    bool initWithView(View* view);
    bool initWithFrame(const Rect& frame) override;

    void show(bool animated);
    void hide(bool animated);
    // Hides after `delay` seconds of clock time (show cancels it).
    void hide(bool animated, double delay);
    bool isShowing() const { return mShowing; }

    ProgressHUDMode mode() const { return mMode; }
    void setMode(ProgressHUDMode m);
    const std::string& labelText() const { return mLabel->text(); }
    void setLabelText(const std::string& t);
    const std::string& detailsLabelText() const { return mDetails->text(); }
    void setDetailsLabelText(const std::string& t);
    ViewPtr customView() const { return mCustomView; }
    void setCustomView(ViewPtr v);
    // Removed from its superview once hidden (true for showHUDAddedTo).
    bool removeFromSuperViewOnHide = false;
    // Runs once the overlay is hidden.
    std::function<void()> completionBlock;
    Color boxColor{0, 0, 0, 0.8};

    Rect boxRect() const;
    void layoutSubviews() override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
    // The overlay takes every touch over the covered view.
    View* hitTest(Point p, const Event* event) override;
    void touchesBegan(const std::vector<Touch*>&, Event*) override {}
    void touchesMoved(const std::vector<Touch*>&, Event*) override {}
    void touchesEnded(const std::vector<Touch*>&, Event*) override {}
    void touchesCancelled(const std::vector<Touch*>&, Event*) override {}

private:
    void done();
    void updateIndicator();
    ProgressHUDMode mMode = ProgressHUDMode::Indeterminate;
    std::shared_ptr<Label> mLabel, mDetails;
    ViewPtr mSpinner, mCustomView;
    bool mShowing = false;
    std::shared_ptr<Timer> mHideTimer;
    unsigned mGeneration = 0;  // a hide that finishes after a new show must not remove it
};
