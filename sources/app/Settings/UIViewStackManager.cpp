/*
 * Keeps three parallel vectors, the pages, the direction each page leaves by and its slide
 * duration, which grow together in pushView and shrink together in popView and animationDidStop.
 * pushView records the opposite of the entry direction, so a pop slides the page out the way it
 * came in. mTransitioning is set by each accepted push or pop and cleared either at once, for
 * unanimated moves, or when the slide's did-stop callback arrives. During an animated pop the
 * leaving page stays in the stack, and counts in count() and headView(), until that callback
 * removes it.
 */
#include "app/Settings/UIViewStackManager.h"

#include <algorithm>

#include "Common/ExtentionClasses/ImageExtensions.h"

bool UIViewStackManager::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    // The background image is tiled as a pattern; without it the stack is plain black.
    if (ImagePtr tile = loadImageWithName("settings_background.png"))
        setBackgroundColor(Color::patternImage(tile));
    else
        setBackgroundColor(Color::black());
    // Pages parked off the bounds between slides, or mid-slide, are not drawn outside the stack.
    setClipsToBounds(true);
    return true;
}

void UIViewStackManager::beginSlide(const char* name, double duration) {
    // The handlers hold only a weak reference, so a callback that arrives after the stack is gone
    // does nothing.
    std::weak_ptr<View> weak = weak_from_this();
    View::beginAnimations(name, nullptr);
    View::setAnimationBeginsFromCurrentState(true);
    View::setAnimationDelegate(shared_from_this());
    View::setAnimationWillStartHandler([weak](const std::string& id, void* ctx) {
        if (auto self = std::static_pointer_cast<UIViewStackManager>(weak.lock())) self->animationWillStart(id, ctx);
    });
    View::setAnimationDidStopHandler([weak](const std::string& id, bool finished, void* ctx) {
        if (auto self = std::static_pointer_cast<UIViewStackManager>(weak.lock())) self->animationDidStop(id, finished, ctx);
    });
    View::setAnimationDuration(duration);
}

bool UIViewStackManager::pushView(const ViewPtr& view, int direction, float duration) {
    // Refusing here, before anything changes, is what keeps the three vectors and the caller's
    // titles in step.
    if (mTransitioning || !view) return false;
    mTransitioning = true;

    ViewPtr below = mViewStack.empty() ? nullptr : mViewStack.back();
    duration = std::max(duration, 0.0f);
    // A negative duration becomes 0 and an unknown direction such as 9 becomes from-left.
    if (direction < 0 || direction > 5) direction = kDirectionFromLeft;

    const double W = bounds().width(), H = bounds().height();
    const Size size = view->frame().size;
    const Size belowSize = below ? below->frame().size : Size();
    Point start;
    Rect belowEnd;
    int popDirection = 0;
    // Example with a 320-wide stack and a 320-wide page below: from-right starts the new page at x
    // 320, moves the page below to x -320, and records pop direction 1, so popView later slides
    // the page back out to x 320.
    switch (direction) {
    case kDirectionNone:
        start = Point(0, 0);
        // The page below is collapsed to the zero rect, and the recorded pop direction 0 makes
        // popView restore it without a slide.
        belowEnd = Rect(0, 0, 0, 0);
        popDirection = 0;
        break;
    case kDirectionFromLeft:
        start = Point(-size.width, 0);
        belowEnd = Rect(W, 0, size.width, size.height);
        popDirection = 2;
        break;
    case kDirectionFromRight:
        start = Point(W, 0);
        belowEnd = Rect(-belowSize.width, 0, size.width, size.height);
        popDirection = 1;
        break;
    case kDirectionFromTop:
        start = Point(0, -size.height);
        belowEnd = Rect(0, -H, size.width, size.height);
        popDirection = 4;
        break;
    case kDirectionFromBottom:
        start = Point(0, H);
        belowEnd = Rect(0, -belowSize.height, size.width, size.height);
        popDirection = 3;
        break;
    case kDirectionRightInstant:
        // Starts right of the stack and lands at once: its pop slides out to the right.
        start = Point(W, 0);
        belowEnd = Rect(-belowSize.width, 0, size.width, size.height);
        popDirection = 1;
        break;
    }
    // The page is placed at its starting point before the animation block, so only the move to the
    // origin is animated.
    view->setFrame(Rect(start, size));

    addSubview(view);
    mViewStack.push_back(view);
    mTransitionDirection.push_back(popDirection);
    mTransitionDuration.push_back(duration);

    // Unanimated pushes set their final frames directly and clear the flag here, because no
    // did-stop callback will come.
    const bool animated = direction != kDirectionNone && direction != kDirectionRightInstant;
    if (animated) beginSlide(kPushAnimation, duration);
    if (below) below->setFrame(belowEnd);
    view->setFrame(Rect(Point(0, 0), size));
    if (animated)
        View::commitAnimations();
    else
        mTransitioning = false;
    return true;
}

bool UIViewStackManager::popView() {
    if (mTransitioning || mViewStack.empty()) return false;
    mTransitioning = true;

    // The direction and duration are removed now, but for a slide the page itself is removed only
    // in animationDidStop.
    const int direction = mTransitionDirection.back();
    const float duration = mTransitionDuration.back();
    mTransitionDirection.pop_back();
    mTransitionDuration.pop_back();
    ViewPtr top = mViewStack.back();
    ViewPtr below = mViewStack.size() > 1 ? mViewStack[mViewStack.size() - 2] : nullptr;

    // Direction 0 (a push with kDirectionNone) is undone at once: the top page collapses and
    // leaves, and the page below returns to the origin.
    if (direction == 0) {
        top->setFrame(Rect(0, 0, 0, 0));
        if (below) below->setFrame(Rect(Point(0, 0), below->frame().size));
        top->removeFromSuperview();
        mViewStack.pop_back();
        mTransitioning = false;
        return true;
    }

    const double W = bounds().width(), H = bounds().height();
    const Size size = top->frame().size;
    Point end;
    // Recorded directions map to exit points: 1 to the right edge, 2 fully off the left, 3 below
    // the bottom, and anything else (4) fully above the top.
    switch (direction) {
    case 1: end = Point(W, 0); break;
    case 2: end = Point(-size.width, 0); break;
    case 3: end = Point(0, H); break;
    default: end = Point(0, -size.height); break;
    }
    beginSlide(kPopAnimation, duration);
    top->setFrame(Rect(end, size));
    if (below) below->setFrame(Rect(Point(0, 0), below->frame().size));
    View::commitAnimations();
    return true;
}

void UIViewStackManager::animationDidStop(const std::string& animationId, bool, void*) {
    // A finished push keeps every page; any other animation id, which is the pop, removes the top
    // page now that its slide is over.
    if (animationId != kPushAnimation && !mViewStack.empty()) {
        mViewStack.back()->removeFromSuperview();
        mViewStack.pop_back();
    }
    // The flag clears whether or not the animation finished, so a cut-short slide does not leave
    // the stack refusing every later push and pop.
    mTransitioning = false;
}
