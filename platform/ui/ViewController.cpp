/*
 * Implements view controllers with a lazily loaded view, an appearance state machine, modal
 * presentation, and a navigation stack drawn by a bar. view() builds the view on first use, then
 * runs viewDidLoad. beginAppearance and endAppearance wrap the will/did callbacks using
 * mAppearState: 1 means appearing, 2 appeared, 3 disappearing and 0 gone. Present, dismiss, push
 * and pop all call begin before moving views, then call end either from the animation's did-stop
 * handler or straight away. NavigationController keeps its controller stack in step with the bar's
 * items, and the bar rebuilds its buttons and title from the top item and the item below it.
 */
#include "platform/ui/ViewController.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

#include "platform/foundation/Log.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace {
// Seconds a modal view takes to slide up or down.
constexpr double kModalDuration = 0.3;
constexpr double kPushDuration = 0.3;

// Uses the view's own window when it has one, else the key window, so a controller whose view is
// not yet shown can still present.
Window* anyWindow(View* v) {
    if (v && v->window()) return v->window();
    return Window::keyWindow();
}
}  // namespace

// ---------------------------------------------------------------- items

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(ViewPtr v) {
    auto b = std::make_shared<BarButtonItem>();
    b->customView = std::move(v);
    return b;
}

// The action is not held by the bar's button; rebuild reaches it through a weak pointer to this
// item.
std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(const std::string& t, std::function<void()> a) {
    auto b = std::make_shared<BarButtonItem>();
    b->title = t;
    b->action = std::move(a);
    return b;
}

std::shared_ptr<NavigationItem> NavigationItem::withTitle(const std::string& t) {
    auto n = std::make_shared<NavigationItem>();
    n->title = t;
    return n;
}

// ---------------------------------------------------------------- ViewController

ViewController::ViewController() = default;

// Clears the view's back pointer only while it still names this controller, since setView on
// another controller may have taken the view.
ViewController::~ViewController() {
    if (mView && mView->mController == this) mView->mController = nullptr;
}

// Demangles the RTTI name and falls back to the raw name on failure. Namespaces are cut after the
// last "::" unless the name has a template argument list, whose own "::" would cut it wrongly;
// "app::SettingsController" gives "SettingsController".
std::string ViewController::className() const {
    int status = 0;
    char* out = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
    std::string s = (status == 0 && out) ? out : typeid(*this).name();
    std::free(out);
    auto colon = s.rfind("::");
    if (colon != std::string::npos && s.find('<') == std::string::npos) s = s.substr(colon + 2);
    return s;
}

// Lazy loading: loadView runs once, and if it set no view a plain view the size of the application
// frame is used, so viewDidLoad follows with a view in place.
View* ViewController::view() {
    if (!mView) {
        loadView();
        if (!mView) {
            TR_LOG("%s: loadView made no view", className().c_str());
            setView(make<View>(Screen::main().applicationFrame()));
        }
        viewDidLoad();
    }
    return mView.get();
}

// Calls view() first so the shared pointer returned is loaded, for addSubview callers.
ViewPtr ViewController::viewPtr() {
    view();
    return mView;
}

// Setting the same view does nothing. The old view loses its back pointer only if it points here;
// the new one gets it so viewController() and the responder chain find this controller.
void ViewController::setView(ViewPtr v) {
    if (mView == v) return;
    if (mView && mView->mController == this) mView->mController = nullptr;
    mView = std::move(v);
    if (mView) mView->mController = this;
}

void ViewController::loadView() { setView(make<View>(Screen::main().applicationFrame())); }

void ViewController::setTitle(const std::string& t) {
    mTitle = t;
    if (mNavItem) mNavItem->title = t;
}

// Created on first use with the current title; setTitle keeps it in step afterwards.
std::shared_ptr<NavigationItem> ViewController::navigationItem() {
    if (!mNavItem) mNavItem = NavigationItem::withTitle(mTitle);
    return mNavItem;
}

// Looks for the nearest NavigationController among the parents; failing that, asks the presenting
// controller, so a modal opened from a pushed controller reports that controller's stack.
NavigationController* ViewController::navigationController() const {
    for (ViewController* p = mParent; p; p = p->mParent)
        if (auto* n = dynamic_cast<NavigationController*>(p)) return n;
    if (mPresenting) return mPresenting->navigationController();
    return nullptr;
}

// The view's superview, or null when the view is not loaded or not in a hierarchy.
Responder* ViewController::nextResponder() const {
    if (mView && mView->superview()) return mView->superview();
    return nullptr;
}

Window* ViewController::responderWindow() const { return mView ? mView->window() : nullptr; }

// Repeated calls are ignored: appearing while appearing or appeared (1 or 2), or disappearing
// while gone or disappearing (0 or 3), sends no second will-callback. The view is loaded before
// viewWillAppear runs.
void ViewController::beginAppearance(bool appearing, bool animated) {
    if (appearing) {
        if (mAppearState == 1 || mAppearState == 2) return;
        view();
        mAppearState = 1;
        viewWillAppear(animated);
    } else {
        if (mAppearState == 0 || mAppearState == 3) return;
        mAppearState = 3;
        viewWillDisappear(animated);
    }
}

// Finishes whichever transition began; in state 0 or 2 it does nothing, so an end without a begin
// sends no did-callback. mAppeared records the finished state.
void ViewController::endAppearance(bool animated) {
    if (mAppearState == 1) {
        mAppearState = 2;
        mAppeared = true;
        viewDidAppear(animated);
    } else if (mAppearState == 3) {
        mAppearState = 0;
        mAppeared = false;
        viewDidDisappear(animated);
    }
}

// Refuses null, self, a second modal at once, and having no window; each refusal except the first
// two is logged. Both directions of the link are set before the modal's view loads.
void ViewController::presentModalViewController(std::shared_ptr<ViewController> vc, bool animated) {
    if (!vc || vc.get() == this) return;
    if (mModal) {
        TR_LOG("%s: already presents a controller", className().c_str());
        return;
    }
    Window* w = anyWindow(mView.get());
    if (!w) {
        TR_LOG("%s: no window to present in", className().c_str());
        return;
    }
    mModal = vc;
    vc->mPresenting = this;
    View* mv = vc->view();
    Rect target = Screen::main().applicationFrame();
    // The presenter counts as on screen when appeared or still appearing; only then does it get
    // disappear calls. Its view stays in the window, under the modal.
    bool shown = mAppeared || mAppearState == 1;
    vc->beginAppearance(true, animated);
    if (shown) beginAppearance(false, animated);
    if (animated && View::areAnimationsEnabled()) {
        // Starts one window height below its place so it slides up: with a window 480 high and a
        // target at y 20, it starts at y 500.
        mv->setFrame(target.offsetBy(0, w->bounds().height()));
        w->addSubview(vc->viewPtr());
        // shared_from_this needs this controller to be owned by a shared_ptr. Weak pointers let
        // the handler run without keeping either controller alive.
        std::weak_ptr<ViewController> weakSelf = shared_from_this(), weakModal = vc;
        View::beginAnimations("presentModal");
        View::setAnimationDuration(kModalDuration);
        View::setAnimationCurve(AnimationCurve::EaseOut);
        View::setAnimationDidStopHandler([weakSelf, weakModal, shown](const std::string&, bool, void*) {
            if (auto m = weakModal.lock()) m->endAppearance(true);
            if (auto s = weakSelf.lock(); s && shown) s->endAppearance(true);
        });
        // Inside the block, so the model frame is final at once and only the shown frame moves.
        mv->setFrame(target);
        View::commitAnimations();
    } else {
        // Without animation the modal is placed, added and ends its appearance at once, before the
        // presenter's did-disappear.
        mv->setFrame(target);
        w->addSubview(vc->viewPtr());
        vc->endAppearance(false);
        if (shown) endAppearance(false);
    }
}

void ViewController::dismissModalViewController(bool animated) {
    // Sent to a presented controller, this forwards to its presenter; sent to one that presents
    // nothing and was not presented, it does nothing.
    if (!mModal) {
        // Sent to the presented controller: its presenter dismisses it.
        if (mPresenting) mPresenting->dismissModalViewController(animated);
        return;
    }
    // This local copy keeps the modal alive after mModal is reset.
    auto modal = mModal;
    mModal.reset();
    modal->mPresenting = nullptr;
    // A controller the modal presents in turn goes too.
    if (modal->mModal) modal->dismissModalViewController(false);
    // Disappear calls go to the modal only if it had appeared or was appearing; the presenter is
    // always told it appears.
    bool wasShown = modal->mAppeared || modal->mAppearState == 1;
    if (wasShown) modal->beginAppearance(false, animated);
    beginAppearance(true, animated);
    // isViewLoaded avoids loading a view only to remove it.
    View* mv = modal->isViewLoaded() ? modal->view() : nullptr;
    // Animates only when the view is in a window, whose height gives the slide distance.
    if (mv && animated && mv->window() && View::areAnimationsEnabled()) {
        std::weak_ptr<ViewController> weakSelf = shared_from_this();
        View::beginAnimations("dismissModal");
        View::setAnimationDuration(kModalDuration);
        View::setAnimationCurve(AnimationCurve::EaseIn);
        // The modal is captured strongly, so it lives until its view has left the window; the
        // presenter is captured weakly.
        View::setAnimationDidStopHandler([weakSelf, modal, wasShown](const std::string&, bool, void*) {
            if (modal->isViewLoaded()) modal->view()->removeFromSuperview();
            if (wasShown) modal->endAppearance(true);
            if (auto s = weakSelf.lock()) s->endAppearance(true);
        });
        // Slides down by one window height from wherever the view now is.
        mv->setFrame(mv->frame().offsetBy(0, mv->window()->bounds().height()));
        View::commitAnimations();
    } else {
        if (mv) mv->removeFromSuperview();
        if (wasShown) modal->endAppearance(false);
        endAppearance(false);
    }
}

// ---------------------------------------------------------------- NavigationBar

bool NavigationBar::initWithFrame(const Rect& f) {
    if (!View::initWithFrame(f)) return false;
    // The bar stretches with its superview's width.
    setAutoresizingMask(Autoresizing::FlexibleWidth);
    return true;
}

// The animated flag is unused; each change rebuilds the bar at once.
void NavigationBar::pushNavigationItem(std::shared_ptr<NavigationItem> item, bool) {
    if (!item) return;
    mItems.push_back(std::move(item));
    rebuild();
}

std::shared_ptr<NavigationItem> NavigationBar::popNavigationItem(bool) {
    if (mItems.empty()) return nullptr;
    auto i = mItems.back();
    mItems.pop_back();
    rebuild();
    return i;
}

void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool) {
    mItems = std::move(items);
    rebuild();
}

namespace {
// Width is the title's width plus 20, at least 50 for a back button and 40 otherwise: a title 37
// wide gives 57, a title 20 wide gives 40.
std::shared_ptr<Button> barButton(const std::string& title, bool back) {
    auto b = make<Button>(Rect(0, 0, 10, 30));
    b->setTitle(title);
    b->setTitleColor(Color::whiteColor());
    b->setTitleColor(Color::white(0.8), ControlState::Highlighted);
    b->titleLabel()->setFont(Font::boldSystem(12));
    b->setBackgroundColor(Color::white(1, 0.15));
    b->layer().setCornerRadius(5);
    b->layer().setBorderWidth(1);
    b->layer().setBorderColor(Color::white(0, 0.35));
    Size s = Font::boldSystem(12).measure(title);
    b->setFrame(Rect(0, 0, std::max(back ? 50.0 : 40.0, s.width + 20), 30));
    return b;
}
}  // namespace

// Removes the views of the last build, then picks them again from the top item. On the left goes
// its own left item, else a back button naming the item below unless hidesBackButton is set. The
// title comes from titleView, else a label. Views are added title first so buttons lie above it.
void NavigationBar::rebuild() {
    for (auto& v : mShown) v->removeFromSuperview();
    mShown.clear();
    NavigationItem* top = topItem();
    if (!top) return;
    ViewPtr left, right, title;
    if (top->leftBarButtonItem) {
        auto item = top->leftBarButtonItem;
        if (item->customView) left = item->customView;
        else {
            auto b = barButton(item->title, false);
            b->setEnabled(item->enabled);
            b->setTag(item->tag);
            std::weak_ptr<BarButtonItem> weak = item;
            // The button holds the item only weakly; once the item is gone, a tap does nothing.
            b->addTarget(ControlEvent::TouchUpInside, [weak](Control*) { if (auto i = weak.lock(); i && i->action) i->action(); });
            left = b;
        }
    } else if (NavigationItem* back = backItem(); back && !top->hidesBackButton) {
        // The back title is the lower item's backBarButtonItem title, else its own title, and
        // "Back" when that is empty.
        std::string t = back->backBarButtonItem ? back->backBarButtonItem->title : back->title;
        auto b = barButton(t.empty() ? "Back" : t, true);
        // A back handler, when set, takes over; without one the tap only pops the bar's item.
        b->addTarget(ControlEvent::TouchUpInside, [this](Control*) {
            if (mBack) mBack();
            else popNavigationItem(true);
        });
        left = b;
    }
    if (auto item = top->rightBarButtonItem) {
        if (item->customView) right = item->customView;
        else {
            auto b = barButton(item->title, false);
            b->setEnabled(item->enabled);
            b->setTag(item->tag);
            std::weak_ptr<BarButtonItem> weak = item;
            b->addTarget(ControlEvent::TouchUpInside, [weak](Control*) { if (auto i = weak.lock(); i && i->action) i->action(); });
            right = b;
        }
    }
    if (top->titleView) {
        title = top->titleView;
    } else if (!top->title.empty()) {
        auto l = make<Label>(Rect(0, 0, 10, 30));
        l->setText(top->title);
        l->setFont(Font::boldSystem(20));
        l->setTextColor(Color::whiteColor());
        l->setShadowColor(Color::white(0, 0.5));
        l->setTextAlignment(TextAlignment::Center);
        l->setAdjustsFontSizeToFitWidth(true);
        l->setMinimumFontSize(12);
        title = l;
    }
    for (auto& v : {title, left, right})
        if (v) {
            addSubview(v);
            mShown.push_back(v);
        }
    // Plain pointers for layout; mShown owns the views.
    mLeft = left.get();
    mRight = right.get();
    mTitle = title.get();
    setNeedsLayout();
}

// Uses 5-point margins; leftEdge and rightEdge bound the free space. A bar 320 wide with buttons
// 60 and 40 wide gives 70 and 270, free 200, and a 150-wide title at x 85. With a 120-wide left
// button the free space is 140, the title narrows to 140, and x 90 falls under leftEdge 130, so x
// becomes 130.
void NavigationBar::layoutSubviews() {
    Rect b = bounds();
    double leftEdge = 5, rightEdge = b.width() - 5;
    if (mLeft) {
        Rect f = mLeft->frame();
        mLeft->setFrame(Rect(5, std::round((b.height() - f.height()) / 2), f.width(), f.height()));
        leftEdge = 5 + f.width() + 5;
    }
    if (mRight) {
        Rect f = mRight->frame();
        mRight->setFrame(Rect(b.width() - 5 - f.width(), std::round((b.height() - f.height()) / 2), f.width(), f.height()));
        rightEdge = b.width() - 10 - f.width();
    }
    if (mTitle) {
        // The title takes the free width between the buttons: centred on the bar when it fits
        // there, else centred in the free space; a label shrinks only when even that is too narrow.
        const double free = std::max(0.0, rightEdge - leftEdge);
        auto* label = dynamic_cast<Label*>(mTitle);
        const Rect f = mTitle->frame();
        // A label's width is its natural one-line width, rounded up, with its height fixed at 30;
        // other title views keep their own size and are not narrowed.
        double width = label ? std::ceil(label->sizeThatFits(Size(0, 0)).width) : f.width();
        const double height = label ? 30 : f.height();
        if (label) width = std::min(width, free);
        double x = std::round((b.width() - width) / 2);
        if (x < leftEdge || x + width > rightEdge) x = std::round(leftEdge + (free - width) / 2);
        mTitle->setFrame(Rect(x, std::round((b.height() - height) / 2), width, height));
    }
}

void NavigationBar::drawRect(Canvas& c, const Rect& rect) {
    Rect b = bounds();
    // The gradient runs from the tint lightened by 0.25 in each channel (capped at 1) to the tint,
    // with a half-transparent black line one point high along the bottom.
    Color top(std::min(1.0, mTint.r + 0.25), std::min(1.0, mTint.g + 0.25), std::min(1.0, mTint.b + 0.25), 1);
    c.fillLinearGradient(b, top, mTint, false);
    c.fillRect(Rect(0, b.height() - 1, b.width(), 1), Color::white(0, 0.5));
}

// ---------------------------------------------------------------- NavigationController

bool NavigationController::initWithRootViewController(std::shared_ptr<ViewController> root) {
    if (!init()) return false;
    if (root) {
        // The stack runs from bottom to top, so the root comes first.
        root->setParent(this);
        mStack.push_back(std::move(root));
    }
    return true;
}

// With the bar shown, the content sits below it, its height cut by the bar and held at zero or
// more. The loaded view's bounds are used, else the application frame moved to the origin.
// const_cast is only reached once the view is loaded, so it never triggers a load.
Rect NavigationController::contentFrame() const {
    Rect b = Screen::main().applicationFrame();
    if (isViewLoaded()) b = const_cast<NavigationController*>(this)->view()->bounds();
    else b.origin = Point();
    if (mBarHidden) return b;
    return Rect(0, NavigationBar::kHeight, b.width(), std::max(0.0, b.height() - NavigationBar::kHeight));
}

// The bar is added after the container so it lies above the content. It gets every item of the
// stack, so the back button is right at once; only the top controller's view is added.
void NavigationController::loadView() {
    Rect f = Screen::main().applicationFrame();
    auto root = make<View>(f);
    root->setAutoresizesSubviews(true);
    setView(root);
    mContainer = make<View>(Rect(0, 0, f.width(), f.height()));
    mContainer->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    mContainer->setClipsToBounds(true);
    root->addSubview(mContainer);
    mBar = make<NavigationBar>(Rect(0, 0, f.width(), NavigationBar::kHeight));
    mBar->setHidden(mBarHidden);
    // The back button pops the whole controller, and that pop removes the bar's item too.
    mBar->setBackHandler([this] { popViewController(true); });
    std::vector<std::shared_ptr<NavigationItem>> items;
    for (auto& vc : mStack) items.push_back(vc->navigationItem());
    mBar->setItems(items, false);
    root->addSubview(mBar);
    layoutContent();
    if (auto top = topViewController()) {
        top->view()->setFrame(mContainer->bounds());
        top->view()->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
        mContainer->addSubview(top->viewPtr());
    }
}

void NavigationController::layoutContent() {
    if (!mContainer) return;
    mContainer->setFrame(contentFrame());
}

NavigationBar* NavigationController::navigationBar() {
    view();
    return mBar.get();
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    mBarHidden = hidden;
    if (mBar) mBar->setHidden(hidden);
    layoutContent();
}

// Refuses a controller already on the stack. The bar item is pushed even before the view loads;
// views move, and appearance calls go out, only once the view is loaded and, for appearance, only
// while this controller has appeared.
void NavigationController::pushViewController(std::shared_ptr<ViewController> vc, bool animated) {
    if (!vc) return;
    for (auto& s : mStack)
        if (s == vc) {
            TR_LOG("NavigationController: the controller is already on the stack");
            return;
        }
    auto old = mStack.empty() ? nullptr : mStack.back();
    vc->setParent(this);
    mStack.push_back(vc);
    if (mBar) mBar->pushNavigationItem(vc->navigationItem(), animated);
    if (!isViewLoaded()) return;
    bool shown = isAppeared();
    View* nv = vc->view();
    Rect b = mContainer->bounds();
    nv->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    if (shown) {
        if (old) old->beginAppearance(false, animated);
        vc->beginAppearance(true, animated);
    }
    // Runs after the slide, or at once: it takes the old view out and ends both appearance
    // changes.
    auto finish = [old, vc, shown, animated] {
        if (old && old->isViewLoaded() && old->view()->superview()) old->view()->removeFromSuperview();
        if (shown) {
            if (old) old->endAppearance(animated);
            vc->endAppearance(animated);
        }
    };
    // Slides only while on screen. In a 320-wide container the new view moves from x 320 to 0 and
    // the old one from 0 to -320.
    if (animated && shown && View::areAnimationsEnabled()) {
        nv->setFrame(b.offsetBy(b.width(), 0));
        mContainer->addSubview(vc->viewPtr());
        View::beginAnimations("push");
        View::setAnimationDuration(kPushDuration);
        View::setAnimationDidStopHandler([finish](const std::string&, bool, void*) { finish(); });
        nv->setFrame(b);
        if (old) old->view()->setFrame(b.offsetBy(-b.width(), 0));
        View::commitAnimations();
    } else {
        nv->setFrame(b);
        mContainer->addSubview(vc->viewPtr());
        finish();
    }
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    // With fewer than two controllers nothing is popped, so the root always stays.
    if (mStack.size() < 2) return nullptr;
    auto gone = mStack.back();
    mStack.pop_back();
    auto top = mStack.back();
    if (mBar) mBar->popNavigationItem(animated);
    if (!isViewLoaded()) {
        gone->setParent(nullptr);
        return gone;
    }
    bool shown = isAppeared();
    Rect b = mContainer->bounds();
    View* tv = top->view();
    if (shown) {
        gone->beginAppearance(false, animated);
        top->beginAppearance(true, animated);
    }
    auto finish = [gone, top, shown, animated] {
        if (gone->isViewLoaded()) gone->view()->removeFromSuperview();
        gone->setParent(nullptr);
        if (shown) {
            gone->endAppearance(animated);
            top->endAppearance(animated);
        }
    };
    if (animated && shown && View::areAnimationsEnabled() && gone->isViewLoaded()) {
        tv->setFrame(b.offsetBy(-b.width(), 0));
        // The top view goes under the leaving one, so the leaving view slides off over it.
        mContainer->insertSubviewBelow(top->viewPtr(), gone->view());
        View::beginAnimations("pop");
        View::setAnimationDuration(kPushDuration);
        View::setAnimationDidStopHandler([finish](const std::string&, bool, void*) { finish(); });
        tv->setFrame(b);
        gone->view()->setFrame(b.offsetBy(b.width(), 0));
        View::commitAnimations();
    } else {
        tv->setFrame(b);
        // Index 0 puts the returning view behind the leaving one until finish removes that view.
        mContainer->insertSubview(top->viewPtr(), 0);
        finish();
    }
    return gone;
}

void NavigationController::popToRootViewController(bool animated) {
    // Middle controllers leave without appearance calls, and their bar items go too so the bar
    // stays in step. Stack [R, A, B, C] loses B, then A, and becomes [R, C]; then C is popped
    // normally.
    while (mStack.size() > 2) {
        auto vc = mStack[mStack.size() - 2];
        mStack.erase(mStack.end() - 2);
        vc->setParent(nullptr);
        if (mBar) {
            auto items = mBar->items();
            if (items.size() >= 2) items.erase(items.end() - 2);
            mBar->setItems(items, false);
        }
    }
    popViewController(animated);
}

void NavigationController::viewWillAppear(bool animated) {
    // Forwards each appearance step to the top controller, so it gets its will/did calls along
    // with the container.
    if (auto t = topViewController()) t->beginAppearance(true, animated);
}
void NavigationController::viewDidAppear(bool animated) {
    if (auto t = topViewController()) t->endAppearance(animated);
}
void NavigationController::viewWillDisappear(bool animated) {
    if (auto t = topViewController()) t->beginAppearance(false, animated);
}
void NavigationController::viewDidDisappear(bool animated) {
    if (auto t = topViewController()) t->endAppearance(animated);
}
