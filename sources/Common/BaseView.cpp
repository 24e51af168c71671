#include "Common/BaseView.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/HelpLayout.h"
#include "Common/HoleScreenView.h"
#include "Common/InterfaceSounds.h"
#include "Common/NumpadView.h"
#include "Common/QXMultiStateButton.h"
#include "Common/SettingsKeys.h"
#include "Common/TooltipView.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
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

namespace {
// The message on one line more than it has, its words spread evenly (by letters) over them.
std::string wrappedNarrower(const std::string& message) {
    std::vector<std::string> words;
    std::string word;
    size_t lines = 1, letters = 0;
    for (char c : message + " ") {
        if (c == '\n') ++lines;
        if (c == ' ' || c == '\n') {
            if (!word.empty()) words.push_back(word);
            letters += word.size();
            word.clear();
        } else {
            word += c;
        }
    }
    if (words.size() <= lines) return message;
    const size_t width = (letters + words.size() - 1 + lines) / (lines + 1);
    std::string out, line;
    for (const std::string& w : words) {
        if (!line.empty() && line.size() + 1 + w.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + w;
    }
    return out + line;
}
}  // namespace

View* BaseView::helpContainer() { return mLayoutView ? mLayoutView.get() : this; }

void BaseView::showHelp() {
    hideHelp();
    const std::vector<HelpTip> tips = helpTips();
    View* container = helpContainer();
    const size_t count = std::min<size_t>(tips.size(), kHelpTooltipLastTag - kHelpTooltipFirstTag + 1);
    std::vector<std::shared_ptr<TooltipView>> tooltips;
    std::vector<helplayout::Bubble> bubbles;
    std::vector<HelpTip> asked;
    auto bubbleOf = [this](const TooltipView& t, const HelpTip& tip) {
        return helplayout::Bubble{t.bounds().size, tip.anchorType, tip.anchorPos, tip.position, t.getCornerCapSize(),
                                  t.getArrowCapSize(), t.getBodyInset(), helpTipsMayTurn() ? helpTargetFor(tip) : Rect()};
    };
    for (size_t i = 0; i < count; ++i) {
        const HelpTip& tip = tips[i];
        auto tooltip = makeWith<TooltipView>(&TooltipView::initWithMessage, tip.message, tip.anchorType,
                                             tip.anchorPos, tip.position);
        if (!tooltip) continue;
        tooltip->setTag(kHelpTooltipFirstTag + static_cast<int>(i));
        tooltips.push_back(tooltip);
        asked.push_back(tip);
        bubbles.push_back(bubbleOf(*tooltip, tip));
    }
    // Each keeps its tip and arrow side and moves along that side as little as it must; off the
    // readouts always, off the readout screens where it can, turning to another side of its
    // control before it covers one.
    // The instrument's view covers the screen (turned with it when it turns).
    const Rect screen = helpScreen();
    const std::vector<Rect> readouts = helpReadoutRects(), screens = helpScreenRects(), readings = helpReadingRects(),
                            controls = helpControlRects();
    std::vector<helplayout::Place> places = helplayout::place(bubbles, screen, readouts, screens, readings, controls);
    // A bubble with no place whole inside the screen in its lines (one under a strip at the
    // screen's top edge) tries its message on one line: lower, it may fit where two lines do
    // not. One that could only stand over another control or a reading tries one line more:
    // narrower, it may fit between the controls; one over a reading tries one line too.
    // Fewer keys covered first, then less hidden of what the screens show (in whole square
    // points), then fewer bubbles over it.
    auto score = [](const std::vector<helplayout::Place>& p) {
        int uncleared = 0, covering = 0, overReadings = 0, overControls = 0;
        double hidden = 0;
        for (const helplayout::Place& q : p) {
            uncleared += q.clear ? 0 : 1;
            covering += q.coversControl ? 1 : 0;
            overReadings += q.overReading ? 1 : 0;
            overControls += q.overControl ? 1 : 0;
            hidden += q.hidden;
        }
        return std::make_tuple(uncleared, covering, std::round(hidden), overReadings, overControls);
    };
    if (score(places) != std::make_tuple(0, 0, 0.0, 0, 0)) {
        // Two ways to make room: the message one line more (narrower), or on one line (lower,
        // for a bubble in a gap between rows); the better of them is kept where it beats the
        // layout as it is.
        const std::vector<helplayout::Place> first = places;
        const std::vector<std::shared_ptr<TooltipView>> firstTooltips = tooltips;
        const std::vector<helplayout::Bubble> firstBubbles = bubbles;
        const std::vector<HelpTip> firstAsked = asked;
        const bool anyOverReading = std::any_of(first.begin(), first.end(), [](const helplayout::Place& p) { return p.overReading; });
        for (const bool lower : {false, true}) {
            if (lower && !anyOverReading) break;
            std::vector<std::shared_ptr<TooltipView>> rewrapped = firstTooltips;
            std::vector<helplayout::Bubble> others = firstBubbles;
            bool changed = false;
            for (size_t i = 0; i < first.size(); ++i) {
                HelpTip other = firstAsked[i];
                if (!first[i].clear || (lower && first[i].overReading))
                    std::replace(other.message.begin(), other.message.end(), '\n', ' ');
                else if (first[i].overControl || first[i].overReading)
                    other.message = wrappedNarrower(other.message);
                if (other.message == firstAsked[i].message) continue;
                auto t = makeWith<TooltipView>(&TooltipView::initWithMessage, other.message, other.anchorType, other.anchorPos,
                                               other.position);
                if (!t) continue;
                t->setTag(firstTooltips[i]->tag());
                rewrapped[i] = t;
                others[i] = bubbleOf(*t, other);
                changed = true;
            }
            if (!changed) continue;
            std::vector<helplayout::Place> again = helplayout::place(others, screen, readouts, screens, readings, controls);
            if (score(again) < score(places)) {
                for (size_t i = 0; i < rewrapped.size(); ++i) asked[i].message = rewrapped[i]->debugText();
                tooltips = std::move(rewrapped);
                bubbles = std::move(others);
                places = std::move(again);
            }
        }
    }
    // A bubble turned still standing in the end of another control would hide a part of a key:
    // then none turns into one, a bubble finding no other side keeping its own.
    if (std::any_of(places.begin(), places.end(), [](const helplayout::Place& p) { return p.overControl; }))
        places = helplayout::place(bubbles, screen, readouts, screens, readings, controls, false);
    for (size_t i = 0; i < tooltips.size(); ++i) {
        std::shared_ptr<TooltipView> t = tooltips[i];
        const helplayout::Bubble shown = helplayout::placed(bubbles[i], places[i]);
        if (shown.anchorType != bubbles[i].anchorType) {
            // Turned: the same bubble with its arrow on the side it found room on.
            auto turned = makeWith<TooltipView>(&TooltipView::initWithMessage, asked[i].message, shown.anchorType,
                                                static_cast<float>(places[i].anchorPos), shown.tip);
            if (turned) {
                turned->setTag(t->tag());
                t = turned;
            }
        }
        t->setAnchorPos(static_cast<float>(places[i].anchorPos));
        t->setArrowLength(places[i].arrowLength);
        t->setAnchorPosition(shown.tip);
        container->addSubview(t);
    }
    updateHelpVisibility();
}

namespace {
// The views of `root`'s tree that are shown, tooltips left out.
template <class Fn>
void forEachShown(View* root, Fn fn) {
    std::vector<View*> stack{root};
    while (!stack.empty()) {
        View* v = stack.back();
        stack.pop_back();
        if (v->isHidden() || dynamic_cast<TooltipView*>(v)) continue;
        fn(v);
        for (const ViewPtr& sub : v->subviews()) stack.push_back(sub.get());
    }
}

// Where a label's text is drawn in its bounds (its alignment kept), else the whole bounds.
Rect shownTextRect(View* v) {
    auto* label = dynamic_cast<Label*>(v);
    if (!label) return v->bounds();
    const Rect b = label->bounds();
    const Rect t = label->textRectForBounds(b, label->numberOfLines());
    double x = b.x();
    if (label->textAlignment() == TextAlignment::Center) x += (b.width() - t.width()) / 2;
    if (label->textAlignment() == TextAlignment::Right) x += b.width() - t.width();
    return Rect(x, b.y(), t.width(), b.height());
}
}  // namespace

std::vector<Rect> BaseView::helpReadoutRects() {
    std::vector<Rect> out;
    View* container = helpContainer();
    forEachShown(this, [&](View* v) {
        if (dynamic_cast<LedScreenView*>(v)) out.push_back(container->convertRectFrom(v->bounds(), v));
    });
    return out;
}

std::vector<Rect> BaseView::helpReadingRects() {
    std::vector<Rect> out;
    View* container = helpContainer();
    forEachShown(this, [&](View* v) {
        // In the readout screens other than the LED ones, what they show: texts and digits.
        if (!dynamic_cast<HoleScreenView*>(v) || dynamic_cast<LedScreenView*>(v)) return;
        forEachShown(v, [&](View* w) {
            if (w == v || dynamic_cast<LedScreenView*>(w)) return;
            auto* label = dynamic_cast<Label*>(w);
            if (label ? !label->text().empty() : !w->debugText().empty())
                out.push_back(container->convertRectFrom(shownTextRect(w), w));
        });
    });
    return out;
}

std::vector<Rect> BaseView::helpScreenRects() {
    std::vector<Rect> out;
    View* container = helpContainer();
    forEachShown(this, [&](View* v) {
        if (dynamic_cast<HoleScreenView*>(v)) out.push_back(container->convertRectFrom(v->bounds(), v));
    });
    return out;
}

std::vector<Rect> BaseView::helpControlRects() {
    std::vector<Rect> out;
    View* container = helpContainer();
    forEachShown(this, [&](View* v) {
        if (dynamic_cast<Control*>(v)) out.push_back(container->convertRectFrom(v->bounds(), v));
    });
    return out;
}

Rect BaseView::helpTargetFor(const HelpTip& tip) {
    View* container = helpContainer();
    Rect best;
    forEachShown(this, [&](View* v) {
        if (v == this || v == container) return;
        const Rect r = container->convertRectFrom(v->bounds(), v);
        if (r.isEmpty()) return;
        const Point at = helplayout::tipOnSide(r, tip.anchorType);
        if (std::fabs(at.x - tip.position.x) > 0.5 || std::fabs(at.y - tip.position.y) > 0.5) return;
        if (best.isEmpty() || r.width() * r.height() < best.width() * best.height()) best = r;
    });
    return best;
}

bool BaseView::isKeypadOpen() {
    // From the moment it is added (it slides in from there) until it is taken away.
    std::vector<View*> stack{this};
    while (!stack.empty()) {
        View* v = stack.back();
        stack.pop_back();
        if (v != this && dynamic_cast<NumpadView*>(v)) return true;
        for (const ViewPtr& sub : v->subviews()) stack.push_back(sub.get());
    }
    return false;
}

Rect BaseView::helpScreen() {
    View* container = helpContainer();
    return container == this ? bounds() : container->convertRectFrom(bounds(), this).intersection(container->bounds());
}

std::vector<Rect> BaseView::helpOverlayRects(bool* all) {
    // From the moment one is added (it may slide or pop in from there) until it is taken away.
    std::vector<Rect> out;
    *all = false;
    View* container = helpContainer();
    std::vector<View*> stack{this};
    while (!stack.empty()) {
        View* v = stack.back();
        stack.pop_back();
        if (auto* overlay = dynamic_cast<HelpOverlay*>(v); overlay && v != this) {
            const Rect r = overlay->helpOverlayRect();
            if (r.isEmpty())
                *all = true;
            else
                out.push_back(container->convertRectFrom(r, v));
        }
        for (const ViewPtr& sub : v->subviews()) stack.push_back(sub.get());
    }
    return out;
}

namespace {
// The drawn bubble in `container`'s coordinates: its body and its arrow from the tip.
std::pair<Rect, Rect> drawnBubble(const TooltipView& t, View* container) {
    const Rect body = container->convertRectFrom(t.bodyRect(), &t);
    const Point tip = container->convertPointFrom(t.getAnchorPosition(), t.superview());
    const double A = t.getArrowCapSize();
    Rect arrow;
    switch (t.getAnchorType()) {
    case 2: arrow = Rect(tip.x - A / 2, tip.y, A, body.minY() - tip.y); break;
    case 4: arrow = Rect(tip.x - A / 2, body.maxY(), A, tip.y - body.maxY()); break;
    case 1: arrow = Rect(tip.x, tip.y - A / 2, body.minX() - tip.x, A); break;
    case 3: arrow = Rect(body.maxX(), tip.y - A / 2, tip.x - body.maxX(), A); break;
    default: break;
    }
    return {body, arrow};
}
}  // namespace

void BaseView::updateHelpVisibility() {
    // A keypad over the instrument is used now: the tips would hide its keys; an overlay read
    // now (a countdown) hides the tips over it.
    bool all = false;
    const std::vector<Rect> overlays = helpOverlayRects(&all);
    const bool hide = all || isKeypadOpen();
    View* container = helpContainer();
    const Rect screen = helpScreen();
    std::vector<View*> stack{this};
    while (!stack.empty()) {
        View* v = stack.back();
        stack.pop_back();
        if (v != this && v->tag() >= kHelpTooltipFirstTag && v->tag() <= kHelpTooltipLastTag && dynamic_cast<TooltipView*>(v)) {
            // A bubble carried past the screen's edge (with a part of the face that moved) would
            // be cut there: it waits until it is back whole.
            auto* t = static_cast<TooltipView*>(v);
            const auto [body, arrow] = drawnBubble(*t, container);
            const bool overOverlay = std::any_of(overlays.begin(), overlays.end(),
                                                 [&](const Rect& r) { return r.intersects(body) || r.intersects(arrow); });
            v->setHidden(hide || overOverlay || !screen.contains(body.insetBy(0.5, 0.5)));
            continue;
        }
        for (const ViewPtr& sub : v->subviews()) stack.push_back(sub.get());
    }
}

void HelpOverlay::arrived(View* overlay) {
    // The instruments it lies over (a row of the timers is one too) show their help as it is now.
    for (View* up = overlay->superview(); up; up = up->superview())
        if (auto* owner = dynamic_cast<BaseView*>(up)) owner->updateHelpVisibility();
}

void HelpOverlay::leaving(View* overlay, View* newSuperview) {
    if (newSuperview) return;
    // Leaving: the instruments show their help again once it is gone.
    std::vector<std::weak_ptr<View>> owners;
    for (View* up = overlay->superview(); up; up = up->superview())
        if (dynamic_cast<BaseView*>(up)) owners.push_back(up->weak_from_this());
    if (owners.empty()) return;
    RunLoop::main().performLater([owners] {
        for (const std::weak_ptr<View>& weak : owners)
            if (auto o = std::static_pointer_cast<BaseView>(weak.lock())) o->updateHelpVisibility();
    });
}

void BaseView::didMoveToSuperview() {
    View::didMoveToSuperview();
    // A keypad or another overlay coming tells the instrument it lies over.
    if (dynamic_cast<NumpadView*>(this) || dynamic_cast<HelpOverlay*>(this)) HelpOverlay::arrived(this);
}

void BaseView::willMoveToSuperview(View* newSuperview) {
    View::willMoveToSuperview(newSuperview);
    if (dynamic_cast<NumpadView*>(this) || dynamic_cast<HelpOverlay*>(this)) HelpOverlay::leaving(this, newSuperview);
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
