#pragma once
// The settings screen's page stack: pages slide in and out in one of six directions. While a
// slide runs every push and pop is refused, so the navigation bar and the titles, which change
// only with an accepted push or pop, stay in step with the pages.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

class UIViewStackManager : public View {
public:
    // Push directions: where the new page comes from.
    enum Direction {
        kDirectionNone = 0,         // placed at once; the page below collapses to the zero rect
        kDirectionFromLeft = 1,
        kDirectionFromRight = 2,
        kDirectionFromTop = 3,
        kDirectionFromBottom = 4,
        kDirectionRightInstant = 5  // as from the right, without moving
    };
    static constexpr const char* kPushAnimation = "pushView:direction:duration:";
    static constexpr const char* kPopAnimation = "popView";

    bool initWithFrame(const Rect& frame) override;

    // False (nothing done) while a transition runs or for a null view.
    bool pushView(const ViewPtr& view, int direction, float duration);
    // False (nothing done) while a transition runs or on an empty stack.
    bool popView();
    View* headView() const { return mViewStack.empty() ? nullptr : mViewStack.back().get(); }
    int count() const { return static_cast<int>(mViewStack.size()); }
    bool transitioning() const { return mTransitioning; }

    // The pop direction recorded for each page, bottom first (tests and the screen).
    const std::vector<int>& transitionDirections() const { return mTransitionDirection; }
    const std::vector<float>& transitionDurations() const { return mTransitionDuration; }
    const std::vector<ViewPtr>& pages() const { return mViewStack; }

    void animationWillStart(const std::string& animationId, void* context) {}
    void animationDidStop(const std::string& animationId, bool finished, void* context);

private:
    void beginSlide(const char* name, double duration);

    bool mTransitioning = false;
    std::vector<ViewPtr> mViewStack;
    std::vector<int> mTransitionDirection;
    std::vector<float> mTransitionDuration;
};
