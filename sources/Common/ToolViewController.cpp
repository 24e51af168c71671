/*
 * Builds each instrument's view on first use and sets up its banner. loadView asks the subclass
 * for a BaseView framed by frameFor and links it back to this controller. The appearance callbacks
 * queue prepareBannerAd on the main run loop, at the moment the subclass picks through
 * bannerSetup.
 */
#include "Common/ToolViewController.h"

#include "Common/Globals.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"

Rect ToolViewController::frameFor(ToolViewFrame kind) {
    switch (kind) {
    case ToolViewFrame::ScreenWidthByHeight: return Rect(0, 0, gScreenWidth, gScreenHeight);
    case ToolViewFrame::ScreenHeightByWidth: return Rect(0, 0, gScreenHeight, gScreenWidth);
    case ToolViewFrame::MainScreenBounds: break;
    }
    // MainScreenBounds, and any value outside the enum, ends here with the main screen's bounds.
    return Screen::main().bounds();
}

void ToolViewController::loadView() {
    // The bar is hidden on every call, before the early return for a view that is already loaded.
    if (NavigationController* nav = navigationController()) nav->setNavigationBarHidden(true, false);
    if (isViewLoaded()) return;
    std::shared_ptr<BaseView> view = createToolView(frameFor(toolViewFrame()));
    if (!view) {
        // A view that failed to build still leaves the controller usable.
        TR_LOG("%s: the instrument view could not be made", className().c_str());
        // The base controller's own view is used instead; toolView() then returns nullptr unless
        // that view is a BaseView.
        ViewController::loadView();
        return;
    }
    view->setController(this);
    setView(view);
}

BaseView* ToolViewController::toolView() { return dynamic_cast<BaseView*>(view()); }

void ToolViewController::scheduleBannerSetup() {
    // The view is held weakly, so the queued call does nothing if the view was never loaded or is
    // gone by the time it runs.
    std::weak_ptr<View> weak = isViewLoaded() ? viewPtr() : nullptr;
    RunLoop::main().performLater([weak] {
        if (auto view = std::dynamic_pointer_cast<BaseView>(weak.lock())) view->prepareBannerAd();
    });
}

void ToolViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (bannerSetup() == BannerSetup::OnWillAppear) scheduleBannerSetup();
}

void ToolViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (bannerSetup() == BannerSetup::OnDidAppear) scheduleBannerSetup();
}
