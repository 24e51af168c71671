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
    mHelpShownFor = tips;
    const std::vector<Rect> readings = helpReadingRects();
    mHelpReadingsShownFor = readings;
    const std::vector<Rect> kept = helpKeptReadingRects();
    mHelpKeptShownFor = kept;
    View* container = helpContainer();
    const size_t count = std::min<size_t>(tips.size(), kHelpTooltipLastTag - kHelpTooltipFirstTag + 1);
    // The hints that apply now (a control carried off the screen has none), each keeping the tag
    // of its place in the list.
    const Rect screen = helpScreen();
    std::vector<HelpTip> asked;
    std::vector<int> tags;
    for (size_t i = 0; i < count; ++i)
        if (tips[i].applies && screen.contains(tips[i].position)) {
            asked.push_back(tips[i]);
            tags.push_back(kHelpTooltipFirstTag + static_cast<int>(i));
        }
    // Each message as given, then on other lines: one line more (narrower, to fit between the
    // controls or under a crowded row), on one line (lower: under a strip at the screen's top
    // edge, or in a gap between rows).
    std::vector<std::vector<std::string>> wordings;
    for (const HelpTip& tip : asked) {
        std::vector<std::string> w{tip.message};
        std::string oneLine = tip.message;
        std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
        for (const std::string& other : {wrappedNarrower(tip.message), oneLine})
            if (std::find(w.begin(), w.end(), other) == w.end()) w.push_back(other);
        wordings.push_back(std::move(w));
    }
    // The bubbles' sizes, from one of them.
    auto probe = makeWith<TooltipView>(&TooltipView::initWithMessage, std::string(), 2, 0.5f, Point());
    if (!probe) return;
    std::vector<helplayout::Bubble> bubbles;
    for (size_t i = 0; i < asked.size(); ++i) {
        const HelpTip& tip = asked[i];
        helplayout::Bubble b;
        b.size = probe->sizeForMessage(tip.message);
        b.anchorType = tip.anchorType;
        b.anchorPos = tip.anchorPos;
        b.tip = tip.position;
        b.corner = probe->getCornerCapSize();
        b.arrow = probe->getArrowCapSize();
        b.bodyInset = probe->getBodyInset();
        if (helpTipsMayTurn()) b.target = helpTargetFor(tip);
        for (size_t k = 1; k < wordings[i].size(); ++k) b.others.push_back(probe->sizeForMessage(wordings[i][k]));
        bubbles.push_back(std::move(b));
    }
    // Each keeps its tip and arrow side and moves along that side as little as it must; off the
    // readouts always, off the readout screens where it can, turning to another side of its
    // control before it covers one.
    // The instrument's view covers the screen (turned with it when it turns).
    const std::vector<Rect> readouts = helpReadoutRects(), screens = helpScreenRects(), controls = helpControlRects();
    std::vector<helplayout::Place> places = helplayout::place(bubbles, screen, readouts, screens, readings, controls, true, kept);
    // A bubble turned still standing in the end of another control would hide a part of a key:
    // then none turns into one, a bubble finding no other side keeping its own.
    if (std::any_of(places.begin(), places.end(), [](const helplayout::Place& p) { return p.overControl; }))
        places = helplayout::place(bubbles, screen, readouts, screens, readings, controls, false, kept);
    for (size_t i = 0; i < asked.size(); ++i) {
        const helplayout::Place& p = places[i];
        if (!p.fits) continue;
        const helplayout::Bubble shown = helplayout::placed(bubbles[i], p);
        const std::string& message = wordings[i][static_cast<size_t>(p.shape)];
        auto t = makeWith<TooltipView>(&TooltipView::initWithMessage, message, shown.anchorType, static_cast<float>(p.anchorPos),
                                       shown.tip);
        if (!t) continue;
        t->setTag(tags[i]);
        t->setArrowLength(p.arrowLength);
        t->setAnchorPosition(shown.tip);
        container->addSubview(t);
    }
    updateHelpVisibility();
}

void BaseView::refreshHelp() {
    if (gSettings[kGeneralShowHelp].boolValue() && (helpTips() != mHelpShownFor || helpReadingRects() != mHelpReadingsShownFor ||
                                                     helpKeptReadingRects() != mHelpKeptShownFor))
        showHelp();
}

namespace {
// The views of `root`'s tree that are shown, tooltips left out, and the keypad and the other
// overlays: they come and go over the instrument, and no bubble shows over them while they are there.
template <class Fn>
void forEachShown(View* root, Fn fn) {
    std::vector<View*> stack{root};
    while (!stack.empty()) {
        View* v = stack.back();
        stack.pop_back();
        if (v->isHidden() || dynamic_cast<TooltipView*>(v)) continue;
        if (v != root && (dynamic_cast<NumpadView*>(v) || dynamic_cast<HelpOverlay*>(v))) continue;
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

Rect BaseView::helpTextRect(View* v) { return helpContainer()->convertRectFrom(shownTextRect(v), v); }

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
    forEachShown(this, [&](View* v) {
        // In the readout screens other than the LED ones, what they show: texts and digits.
        if (!dynamic_cast<HoleScreenView*>(v) || dynamic_cast<LedScreenView*>(v)) return;
        forEachShown(v, [&](View* w) {
            if (w == v || dynamic_cast<LedScreenView*>(w)) return;
            auto* label = dynamic_cast<Label*>(w);
            if (label ? !label->text().empty() : !w->debugText().empty())
                out.push_back(helpTextRect(w));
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
    if (!tip.control.isEmpty()) return tip.control;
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

void BaseView::updateHelpVisibility(const std::vector<int>& carried) {
    // A keypad over the instrument is used now: the tips would hide its keys; an overlay read
    // now (a countdown) hides the tips over it.
    bool all = false;
    const std::vector<Rect> overlays = helpOverlayRects(&all);
    const bool hide = all || isKeypadOpen();
    View* container = helpContainer();
    const Rect inside = helpScreen().insetBy(helplayout::kScreenGap, helplayout::kScreenGap);
    std::vector<TooltipView*> tips;
    std::vector<View*> stack{this};
    while (!stack.empty()) {
        View* v = stack.back();
        stack.pop_back();
        if (v != this && v->tag() >= kHelpTooltipFirstTag && v->tag() <= kHelpTooltipLastTag && dynamic_cast<TooltipView*>(v)) {
            tips.push_back(static_cast<TooltipView*>(v));
            continue;
        }
        for (const ViewPtr& sub : v->subviews()) stack.push_back(sub.get());
    }
    // Those carried last, then in the list's order.
    auto carriedToo = [&carried](const View* v) { return std::find(carried.begin(), carried.end(), v->tag()) != carried.end(); };
    std::sort(tips.begin(), tips.end(), [&](const View* a, const View* b) {
        return std::make_pair(carriedToo(a), a->tag()) < std::make_pair(carriedToo(b), b->tag());
    });
    // A bubble carried with a part of the face that moved (or following a thumb) past the
    // screen's edge would be cut there, and one carried onto another bubble would hide it: it
    // waits until it is back whole and clear (of two that meet, the one carried, else the later
    // in the list, waits).
    std::vector<std::pair<Rect, Rect>> shown;
    for (TooltipView* t : tips) {
        const auto [body, arrow] = drawnBubble(*t, container);
        const bool overOverlay = std::any_of(overlays.begin(), overlays.end(),
                                             [&](const Rect& r) { return r.intersects(body) || r.intersects(arrow); });
        // (A hair less than the gaps the layout keeps: the arrow's place along its side is kept
        // as a float.)
        const double gap = helplayout::kBubbleGap - 1e-3, arrowGap = helplayout::kArrowGap - 1e-3;
        const bool meets = std::any_of(shown.begin(), shown.end(), [&](const std::pair<Rect, Rect>& o) {
            return body.insetBy(-gap, -gap).intersects(o.first) || arrow.insetBy(-arrowGap, -arrowGap).intersects(o.first) ||
                   o.second.insetBy(-arrowGap, -arrowGap).intersects(body);
        });
        const bool hidden = hide || overOverlay || meets || !inside.contains(body.insetBy(1e-3, 1e-3));
        t->setHidden(hidden);
        if (!hidden) shown.push_back({body, arrow});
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
    mHelpShownFor.clear();
    mHelpReadingsShownFor.clear();
    mHelpKeptShownFor.clear();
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
