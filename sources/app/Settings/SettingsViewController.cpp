/*
 * Runs the settings screen: a navigation bar with a Done button over a stack of pages, with the
 * root list at the bottom of the stack, and an ad banner above the bar when one has loaded. Pages,
 * pickers and timer-slot pages are pushed in response to notifications. Each push adds a
 * navigation item whose back button shows the previous title, and titleStack mirrors the bar's
 * titles so that label can be built. Back pops the page, item and title together after stopping a
 * looping preview. Done saves the settings and timer cells and hands control back to the shell.
 */
#include "app/Settings/SettingsViewController.h"

#include <algorithm>
#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/StringExtensions.h"
#include "Common/ExtentionClasses/UINavigationBar_CustomBackground.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SettingsKeys.h"
#include "Common/Utilities.h"
#include "app/Settings/AboutView.h"
#include "app/Settings/PickerView.h"
#include "app/Settings/SettingsPages.h"
#include "app/Settings/SettingsView.h"
#include "app/Settings/UIViewStackManager.h"
#include "app/ShellMessages.h"
#include "platform/devices/AudioSession.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/services/Advertising.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace {
// Registers the factory through which the screen is created.
SettingsRegistrar gSettingsScreen([] { return make<SettingsViewController>(); });

// The click needs both the sound setting and a nonzero output volume; the root list's own click
// checks only the setting.
bool clickAllowed() { return gSettings[kGeneralSoundEnable].boolValue() && AudioSession::shared().outputVolume() > 0; }

// Null when there is no app delegate, so every caller checks the result.
std::shared_ptr<BannerView> sharedBanner() { return gAppDelegate ? gAppDelegate->mAdBannerView() : nullptr; }
}  // namespace

SettingsViewController::~SettingsViewController() {
    mObservers.clear();
    // The instruments that re-read on this learn that the screen has closed.
    NotificationCenter::defaultCenter().post(kNotifyUpdateSettingsChanged);
}

bool SettingsViewController::init() {
    if (!ViewController::init()) return false;
    // Wraps a member function in a callback that holds only a weak pointer, so the notification
    // center never keeps the controller alive and a late notification does nothing.
    auto handler = [this](void (SettingsViewController::*fn)(const Notification&)) {
        std::weak_ptr<ViewController> weak = weak_from_this();
        return [weak, fn](const Notification& n) {
            if (auto self = std::static_pointer_cast<SettingsViewController>(weak.lock())) ((*self).*fn)(n);
        };
    };
    mObservers.observe(kNotifyOpenSettings, handler(&SettingsViewController::openSettings));
    mObservers.observe(kNotifyOpenUnitPicker, handler(&SettingsViewController::openUnitPicker));
    // Its object is the timer slot index.
    mObservers.observe(kNotifyOpenUnitPifscker, handler(&SettingsViewController::openTimerCellSetting));
    std::weak_ptr<ViewController> weak = weak_from_this();
    // Picker types that close after a choice post this notification, and it acts here exactly like
    // a Back press.
    mObservers.observe(kNotifyCloseUnitPicker, [weak](const Notification&) {
        if (auto self = std::static_pointer_cast<SettingsViewController>(weak.lock())) self->onBack();
    });
    mObservers.observe(kDidReceiveAd, [weak](const Notification&) {
        if (auto self = std::static_pointer_cast<SettingsViewController>(weak.lock())) self->didReceiveAd();
    });
    // titleStack starts empty; loadView pushes "Settings" as its first entry.
    titleStack.clear();
    // Later handed to the About page as its mail controller.
    mRootViewController = this;
    return true;
}

Size SettingsViewController::getSettingsViewSize() const {
    const Rect screen = Screen::main().bounds();
    // The height under the bar, less the banner's height when a banner ad is loaded. For example,
    // a 480 screen with a 44 bar and a 50 banner gives 386.
    double height = screen.height() - dimenInt("NAVIGATION_BAR_HEIGHT");
    if (gBannerAdLoaded)
        if (auto banner = sharedBanner()) height -= banner->frame().height();
    return Size(screen.width(), height);
}

std::shared_ptr<Button> SettingsViewController::makeDoneButton() {
    ImagePtr image = loadImageWithName("settings_button_done.png");
    // A 60×30 button when the image is missing.
    auto done = make<Button>(Rect(Point(), image ? image->size() : Size(60, 30)));
    done->setBackgroundImage(image);
    done->setTitle(LocalizedString("Done"));
    done->setTitleColor(Color::whiteColor());
    if (Label* label = done->titleLabel()) label->setFont(Font::boldSystem(dimenInt("TABLEVIEWCELL_FONT_SIZE")));
    std::weak_ptr<ViewController> weak = weak_from_this();
    done->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto self = std::static_pointer_cast<SettingsViewController>(weak.lock())) self->onDone();
    });
    return done;
}

std::shared_ptr<View> SettingsViewController::makeTitleView(const std::string& title) {
    auto label = make<Label>(Rect());
    label->setBackgroundColor(Color::clear());
    label->setTextColor(Color::whiteColor());
    label->setFont(Font::boldSystem(dimenInt("NAVIGATION_BAR_TITLE_FONT_SIZE")));
    label->setText(title);
    // The bar gives a title label the width between its buttons; a long title shrinks into it
    // rather than losing its end.
    label->setTextAlignment(TextAlignment::Center);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(12);
    label->sizeToFit();
    return label;
}

void SettingsViewController::loadView() {
    const Rect screen = Screen::main().bounds();
    auto root = make<View>(screen);
    root->setBackgroundColor(Color::clear());
    setView(root);

    // b is the banner's height when a banner is shown, otherwise 0; the bar and the page stack are
    // placed below it.
    double b = 0;
    if (auto banner = sharedBanner()) {
        banner->setAdSize(adSizeSmartBannerPortrait());
        if (gBannerAdLoaded) {
            banner->setFrame(Rect(Point(0, 0), banner->frame().size));
            root->addSubview(banner);
            b = banner->frame().height();
        }
    }
    const Size S = getSettingsViewSize();
    const double barHeight = dimenInt("NAVIGATION_BAR_HEIGHT");

    mNavigationBar = make<UINavigationBar_CustomBackground>(Rect(0, b, S.width, barHeight));
    root->addSubview(mNavigationBar);
    auto item = NavigationItem::withTitle(LocalizedString("Settings"));
    item->rightBarButtonItem = BarButtonItem::withCustomView(makeDoneButton());
    item->titleView = makeTitleView(LocalizedString("Settings"));
    // The root item has no back button; only pushed pages get one.
    item->hidesBackButton = true;
    // Seeds titleStack so the first pushed page's back button reads "Settings".
    titleStack.push_back(LocalizedString("Settings"));
    mNavigationBar->pushNavigationItem(item, false);
    mNavigationBar->layoutSubviews();

    mViewStack = make<UIViewStackManager>(Rect(0, b + barHeight, S.width, S.height));
    root->addSubview(mViewStack);

    mSettingsView = make<SettingsView>(Rect(Point(), S));
    // Direction None with duration 0: the root list appears at once.
    mViewStack->pushView(mSettingsView, UIViewStackManager::kDirectionNone, 0);

    // The page of the instrument the user came from, already over the root list.
    const int tool = gAppDelegate ? gAppDelegate->currentTool() : -1;
    if (isToolIndex(tool)) {
        const IndexPath ip(1, tool);
        Notification n;
        n.name = kNotifyOpenSettings;
        n.object = Value{{"class", SettingsView::classFromIndex(ip)},
                         {"title", SettingsView::titleFromIndex(ip)},
                         {"indexPath", SettingsView::indexPathValue(ip)},
                         {"noAnimation", true}};
        // Called directly, so the page is already in place when loading finishes.
        openSettings(n);
    }
}

void SettingsViewController::pushPage(const std::shared_ptr<View>& page, int direction, float duration,
                                      const std::string& title) {
    if (!page || !mViewStack) return;
    // A navigation item is added only when the push succeeds and a title is given, so a refused
    // push leaves the bar and titleStack unchanged.
    if (mViewStack->pushView(page, direction, duration) && !title.empty()) pushNavigationItem(title);
}

void SettingsViewController::openSettings(const Notification& notification) {
    const Value& object = notification.object;
    // Anything other than a dictionary with a string "class" opens nothing.
    if (!object.isDictionary() || !object["class"].isString()) return;
    const std::string className = object["class"].stringValue();
    const Size S = getSettingsViewSize();
    auto page = createSettingsPage(className, Rect(Point(), S));
    if (!page) return;
    if (auto* about = dynamic_cast<AboutView*>(page.get())) about->setMailController(mRootViewController);
    // Only the presence of the key matters, not its value.
    const int direction = object.hasKey("noAnimation") ? UIViewStackManager::kDirectionRightInstant
                                                       : UIViewStackManager::kDirectionFromRight;
    pushPage(page, direction, kPageDuration, object["title"].stringValue());
}

void SettingsViewController::openUnitPicker(const Notification& notification) {
    const Value& object = notification.object;
    if (!object.isDictionary()) return;
    // The picker type in the notification fixes the list; per PickerView, a type out of range
    // gives an empty list.
    auto picker = make<PickerView>(Rect(Point(), getSettingsViewSize()), object["pickerType"].intValue());
    pushPage(picker, UIViewStackManager::kDirectionFromRight, kPickerDuration, object["title"].stringValue());
}

void SettingsViewController::openTimerCellSetting(const Notification& notification) {
    if (notification.object.isNull()) return;
    const int slot = notification.object.intValue();
    // The range is checked before the global changes, so a bad slot leaves gCurrentTimerIndex as
    // it was.
    if (slot < 0 || slot >= kMaxTimerSlots) {
        Log::printf("Settings: no timer slot %d to open", slot);
        return;
    }
    // The page reads the slot while it is built.
    gCurrentTimerIndex = slot;
    auto page = createSettingsPage(kTimerCellSettingsClass, Rect(Point(), getSettingsViewSize()));
    std::string title = LocalizedString("Timer %d");
    // Only the first "%d" is replaced, with the slot counted from 1, so slot 0 gives "Timer 1". A
    // localization without "%d" is used as it is.
    if (const size_t at = title.find("%d"); at != std::string::npos) title.replace(at, 2, std::to_string(slot + 1));
    pushPage(page, UIViewStackManager::kDirectionFromRight, kPickerDuration, title);
}

void SettingsViewController::pushNavigationItem(const std::string& title) {
    if (!mNavigationBar) return;
    auto item = NavigationItem::withTitle(title);
    item->rightBarButtonItem = BarButtonItem::withCustomView(makeDoneButton());
    item->titleView = makeTitleView(title);

    const Font font = Font::boldSystem(dimenInt("TABLEVIEWCELL_FONT_SIZE"));
    ImagePtr image = loadImageWithName("settings_button_back.png");
    const Size imageSize = image ? image->size() : Size();
    // Stretching from half the image width lets the button grow wider than its image without
    // distorting the ends.
    if (image) image = image->stretchable(std::round(imageSize.width / 2), 0);
    // The label is the previous title, padded with spaces: "Settings" gives "  Settings ".
    const std::string text = "  " + (titleStack.empty() ? std::string() : titleStack.back()) + " ";
    const int m = dimenInt("NAVIGATION_BAR_BACK_BUTTON_TITLE_MARGIN");
    // The width is the margin plus the text width, but never less than the image width, truncated
    // to whole units.
    const double width = std::max(std::trunc(m + sizeWithFont(text, font).width), std::trunc(imageSize.width));
    auto back = make<Button>(Rect(0, 0, width, imageSize.height));
    back->setBackgroundImage(image);
    back->setTitle(text);
    back->setTitleColor(Color::whiteColor());
    if (Label* label = back->titleLabel()) label->setFont(font);
    // The left inset is the same margin counted in the width, so the title sits clear of the
    // button's left edge.
    back->setContentEdgeInsets(EdgeInsets(0, m, 0, 0));
    std::weak_ptr<ViewController> weak = weak_from_this();
    back->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto self = std::static_pointer_cast<SettingsViewController>(weak.lock())) self->onBack();
    });
    item->leftBarButtonItem = BarButtonItem::withCustomView(back);

    // The new title is pushed only after the back label has read the previous top title.
    titleStack.push_back(title);
    mNavigationBar->pushNavigationItem(item, true);
}

void SettingsViewController::onBack() {
    // The root list is never popped.
    if (!mViewStack || mViewStack->count() <= 1) return;
    // The preview is stopped before the pop, because stopPreviewSound inspects the head view,
    // which is still the picker at this point.
    stopPreviewSound();
    if (clickAllowed()) playClickSound(1.0f);
    // A picker lives on through its pop animation; a choice it still holds must not start a
    // preview that no page would stop.
    ViewPtr top = mViewStack->headView() ? mViewStack->headView()->sharedFromThis() : nullptr;
    if (!mViewStack->popView()) return;
    // Marked only after a successful pop; a refused pop leaves the picker active.
    if (auto* picker = dynamic_cast<PickerView*>(top.get())) picker->setLeaving();
    if (mNavigationBar) mNavigationBar->popNavigationItem(true);
    if (!titleStack.empty()) titleStack.pop_back();
}

void SettingsViewController::onDone() {
    // Settings are saved before anything else, so the shell's switch finds them stored.
    saveSettingsAndTimerCells();
    stopPreviewSound();
    // Done does not pop, but the head picker is still marked so that a choice held in its 0.1 s
    // deferral plays no preview.
    if (auto* picker = mViewStack ? dynamic_cast<PickerView*>(mViewStack->headView()) : nullptr) picker->setLeaving();
    if (clickAllowed()) playClickSound(1.0f);
    performOnShell([](AppDelegateInterface& shell) { shell.switchFromSettingsToTool(); });
}

void SettingsViewController::stopPreviewSound() {
    auto* picker = mViewStack ? dynamic_cast<PickerView*>(mViewStack->headView()) : nullptr;
    // Only the looping preview types are stopped here.
    if (picker && PickerView::isLoopingPreviewType(picker->pickerType())) stopAlarmPreviewSound();
}

void SettingsViewController::didReceiveAd() {
    // Before the view and its bar and stack exist, there is nothing to lay out.
    if (!isViewLoaded() || !mNavigationBar || !mViewStack) return;
    const Size S = getSettingsViewSize();
    auto banner = sharedBanner();
    if (gBannerAdLoaded && banner) {
        banner->setFrame(Rect(Point(0, 0), banner->frame().size));
        view()->addSubview(banner);
        Rect bar = mNavigationBar->frame();
        // The bar moves down to sit below the banner.
        mNavigationBar->setFrame(Rect(bar.x(), banner->frame().height(), bar.width(), bar.height()));
        if (gAppDelegate) gAppDelegate->bringAdViewToTop();
    } else {
        // The banner is removed only if it is a subview of this screen.
        if (banner && banner->superview() == view()) banner->removeFromSuperview();
        Rect bar = mNavigationBar->frame();
        mNavigationBar->setFrame(Rect(bar.x(), 0, bar.width(), bar.height()));
    }
    const Rect bar = mNavigationBar->frame();
    // The stack starts at the bar's bottom, and its height comes from getSettingsViewSize, which
    // already accounts for the banner.
    mViewStack->setFrame(Rect(mViewStack->frame().x(), bar.maxY(), mViewStack->frame().width(), S.height));
    if (mSettingsView) {
        const Rect f = mSettingsView->frame();
        // The root list takes the same height so it fills the resized stack.
        mSettingsView->setFrame(Rect(f.x(), f.y(), f.width(), S.height));
    }
}
