#include "Common/BaseView.h"

#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/HelpLayout.h"
#include "Common/HoleScreenView.h"
#include "Common/InterfaceSounds.h"
#include "Common/QXMultiStateButton.h"
#include "Common/SettingsKeys.h"
#include "Common/TooltipView.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/services/Advertising.h"
#include "platform/ui/ViewController.h"

bool BaseView::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    mTile = 0;
    mBackgroundFile.clear();
    mFrameView.reset();
    mLayoutView.reset();
    mNativeAdFrame.reset();
    mNativeAdContainer.reset();
    mIsLocked = false;
    mIsMoved = 0;
    mViewOrientation = 0;
    mController = nullptr;
    // Runs the subclass's override now, before the subclass's own initialiser body.
    initImages();
    return true;
}

std::string BaseView::backgroundImageName() const {
    if (!mBackgroundFile.empty()) return mBackgroundFile;
    return mTile ? "tile_canvas" : "background";
}

void BaseView::drawRect(Canvas& canvas, const Rect& rect) {
    // Loaded on every redraw: a background can change with the skin.
    const ImagePtr image = loadImageWithName(backgroundImageName());
    if (!image) return;
    if (mTile) {
        // Tiles start at the view's origin, so a partial redraw lines up with the rest.
        canvas.save();
        canvas.clipToRect(rect);
        canvas.drawTiledImage(image, rect, Point(0, 0));
        canvas.restore();
    } else {
        canvas.drawImage(image, Point(0, 0));
    }
}

void BaseView::createLayoutView() {
    if (mLayoutView) mLayoutView->removeFromSuperview();
    mLayoutView = make<View>(bounds());
    mLayoutView->setBackgroundColor(Color::clear());
    mLayoutView->setOpaque(false);
    mLayoutView->setClipsToBounds(true);
    addSubview(mLayoutView);
}

void BaseView::observe(const std::string& name, NotificationCenter::Handler handler, const void* sender) {
    mObservers.observe(name, std::move(handler), sender);
}

void BaseView::registerInstrumentObservers() {
    observe(kNotifyShowHelp, [this](const Notification&) { showHelp(); });
    observe(kNotifyHideHelp, [this](const Notification&) { hideHelp(); });
    observe(kNotifyCloseUnitPicker, [this](const Notification&) { updateSettingsChanged(); });
    observe(kDeviceOrientationDidChangeNotification, [this](const Notification& n) { onOrientationChanged(n); });
    observe(kDidReceiveAd, [this](const Notification&) { didReceiveAd(); });
}

namespace {
// A two-state button image: normal over pressed, the button as large as one half.
std::shared_ptr<Button> imageButton(const char* imageName) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setBackgroundColor(Color::clear());
    const ImagePtr image = loadImageWithName(imageName);
    if (!image) TR_LOG("BaseView: image %s is missing", imageName);
    setBackgroundImage(*button, image);
    const Size size = image ? Size(image->size().width, std::round(image->size().height / 2)) : Size(44, 44);
    button->setFrame(Rect(Point(0, 0), size));
    return button;
}
}  // namespace

std::shared_ptr<Button> BaseView::makeMenuButton() {
    auto button = imageButton("button_menu.png");
    std::weak_ptr<View> weak = weak_from_this();
    button->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto self = std::static_pointer_cast<BaseView>(weak.lock())) self->onMenu();
    });
    return button;
}

std::shared_ptr<Button> BaseView::makeSettingsButton() {
    auto button = imageButton("button_info.png");
    button->setTag(kSettingsButtonTag);
    std::weak_ptr<View> weak = weak_from_this();
    button->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto self = std::static_pointer_cast<BaseView>(weak.lock())) self->onInfo();
    });
    return button;
}

void BaseView::onMenu() {
    if (gAppDelegate) gAppDelegate->showMenu();
}

void BaseView::onInfo() {
    if (gSettings[kGeneralSoundEnable].boolValue() && AudioSession::shared().outputVolume() > 0)
        playClickSound(1.0f);
    if (!gAppDelegate) return;
    // The controller may go with the view before the deferred switch runs.
    std::weak_ptr<ViewController> controller;
    if (mController) controller = mController->weak_from_this();
    const bool hadController = mController != nullptr;
    std::weak_ptr<AppDelegateInterface> delegate = gAppDelegate;
    RunLoop::main().performLater([controller, hadController, delegate] {
        auto shell = delegate.lock();
        if (!shell) return;
        auto vc = controller.lock();
        if (hadController && !vc) return;
        shell->switchToSettingsFromTool(vc.get());
    });
}

void BaseView::onOrientationChanged(const Notification& notification) {
    rotateViewToOrientation(Device::current().orientation(), true);
}

View* BaseView::helpContainer() { return mLayoutView ? mLayoutView.get() : this; }

void BaseView::showHelp() {
    hideHelp();
    const std::vector<HelpTip> tips = helpTips();
    View* container = helpContainer();
    const size_t count = std::min<size_t>(tips.size(), kHelpTooltipLastTag - kHelpTooltipFirstTag + 1);
    std::vector<std::shared_ptr<TooltipView>> tooltips;
    std::vector<helplayout::Bubble> bubbles;
    for (size_t i = 0; i < count; ++i) {
        const HelpTip& tip = tips[i];
        auto tooltip = makeWith<TooltipView>(&TooltipView::initWithMessage, tip.message, tip.anchorType,
                                             tip.anchorPos, tip.position);
        if (!tooltip) continue;
        tooltip->setTag(kHelpTooltipFirstTag + static_cast<int>(i));
        tooltips.push_back(tooltip);
        bubbles.push_back({tooltip->bounds().size, tip.anchorType, tip.anchorPos, tip.position, tooltip->getCornerCapSize(),
                           tooltip->getArrowCapSize(), tooltip->getBodyInset()});
    }
    // Each keeps its tip and arrow side and moves along that side as little as it must.
    // The instrument's view covers the screen (turned with it when it turns).
    const Rect screen = container == this ? bounds() : container->convertRectFrom(bounds(), this).intersection(container->bounds());
    const std::vector<helplayout::Place> places = helplayout::place(bubbles, screen, helpReadoutRects());
    for (size_t i = 0; i < tooltips.size(); ++i) {
        TooltipView& t = *tooltips[i];
        t.setAnchorPos(static_cast<float>(places[i].anchorPos));
        t.setArrowLength(places[i].arrowLength);
        t.setAnchorPosition(bubbles[i].tip);
        container->addSubview(tooltips[i]);
    }
}

std::vector<Rect> BaseView::helpReadoutRects() {
    std::vector<Rect> out;
    View* container = helpContainer();
    std::vector<View*> stack{this};
    while (!stack.empty()) {
        View* v = stack.back();
        stack.pop_back();
        if (v->isHidden()) continue;
        if (dynamic_cast<LedScreenView*>(v)) out.push_back(container->convertRectFrom(v->bounds(), v));
        for (const ViewPtr& sub : v->subviews()) stack.push_back(sub.get());
    }
    return out;
}

void BaseView::hideHelp() {
    // Every tooltip in the tag range, wherever it sits in the tree (some instruments put them
    // on the view, most on the layout view).
    std::vector<View*> found;
    std::vector<View*> stack{this};
    while (!stack.empty()) {
        View* v = stack.back();
        stack.pop_back();
        if (v != this && v->tag() >= kHelpTooltipFirstTag && v->tag() <= kHelpTooltipLastTag &&
            dynamic_cast<TooltipView*>(v))
            found.push_back(v);
        for (const ViewPtr& sub : v->subviews()) stack.push_back(sub.get());
    }
    for (View* v : found) v->removeFromSuperview();
}

namespace {
std::shared_ptr<BannerView> sharedBanner() { return gAppDelegate ? gAppDelegate->mAdBannerView() : nullptr; }
}  // namespace

void BaseView::prepareBannerAd() {
    if (auto banner = sharedBanner())
        banner->setAdSize(usesLandscapeBanner() ? adSizeSmartBannerLandscape() : adSizeSmartBannerPortrait());
    didReceiveAd();
}

void BaseView::didReceiveAd() {
    auto banner = sharedBanner();
    if (banner) {
        if (gBannerAdLoaded) {
            const Size size = banner->bounds().size;
            banner->setCenter(Point(bounds().width() / 2, size.height / 2));
            addSubview(banner);
            gAppDelegate->bringAdViewToTop();
        } else {
            banner->removeFromSuperview();
        }
    }
    relayoutSubviews();
}

void BaseView::relayoutSubviews() {
    if (mLayoutView) {
        Rect frame = bounds();
        frame.origin = Point(0, 0);
        const auto banner = sharedBanner();
        if (gBannerAdLoaded && banner) {
            const double h = banner->bounds().height();
            frame.origin.y += h;
            frame.size.height -= h;
        }
        mLayoutView->setFrame(frame);
    }
    layoutControls();
    if (gSettings[kGeneralShowHelp].boolValue()) showHelp();
}

Touch* BaseView::routedTouch(const std::vector<Touch*>& touches, Point& location) const {
    View* target = touchTarget();
    if (!target || touches.empty()) return nullptr;
    Touch* touch = touches.front();
    if (!touch || touch->view() != target) return nullptr;
    location = touch->locationInView(target);
    return touch;
}

void BaseView::touchesBegan(const std::vector<Touch*>& touches, Event* event) {
    if (!touchTarget()) return View::touchesBegan(touches, event);
    Point p;
    if (!routedTouch(touches, p)) return;
    mIsMoved = 0;
    onTouchDown(p);
}

void BaseView::touchesMoved(const std::vector<Touch*>& touches, Event* event) {
    if (!touchTarget()) return View::touchesMoved(touches, event);
    Point p;
    if (!routedTouch(touches, p)) return;
    mIsMoved = 1;
    onTouchMove(p);
}

void BaseView::touchesEnded(const std::vector<Touch*>& touches, Event* event) {
    if (!touchTarget()) return View::touchesEnded(touches, event);
    Point p;
    if (!routedTouch(touches, p)) return;
    onTouchUp(p);
}
