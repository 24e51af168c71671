/*
 * Builds the about page and handles its three buttons. initWithFrame lays out a scroll view that
 * holds the logo, the version label and three buttons, stacked from top to bottom. Each item is
 * placed from the frame of the one above it. It then reports the screen view to analytics.
 * makeButton adds each button to the scroll view, so it must run after that view exists. A tap
 * reaches the matching member through a weak reference, so a page that has gone ignores it. The
 * share action shows nothing until setMailController has supplied a controller.
 */
#include "app/Settings/AboutView.h"

#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SettingsKeys.h"
#include "Common/Utilities.h"
#include "app/SettingsPageRegistry.h"
#include "platform/devices/AudioSession.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/services/ActivitySheet.h"
#include "platform/services/Advertising.h"
#include "platform/services/Analytics.h"
#include "platform/services/RatingPrompt.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

namespace {
// Registers a factory for this page under the name "AboutView" during static initialisation, so
// the settings pages can build it by name.
SettingsPageRegistrar gAboutPage("AboutView", [](const Rect& frame) { return make<AboutView>(frame); });

// Replaces the first "%@" of `format` with each argument in turn.
std::string fill(std::string format, std::initializer_list<std::string> args) {
    size_t from = 0;
    for (const std::string& a : args) {
        const size_t at = format.find("%@", from);
        if (at == std::string::npos) break;
        format.replace(at, 2, a);
        // The search resumes after the inserted text, so a "%@" inside an argument is left alone.
        // Extra arguments are dropped, and placeholders with no argument stay as they are.
        // Example: fill("%@ v%@", {"Tool", "2.1"}) gives "Tool v2.1".
        from = at + a.size();
    }
    return format;
}

// The application's Info.plist as a Value; a missing resource or a list that cannot be read yields
// an empty Value.
Value bundleInfo() {
    const std::string path = Paths::bundleResource("Info.plist");
    if (path.empty()) return Value();
    return PropertyList::read(path).value_or(Value());
}
}  // namespace

bool AboutView::initWithFrame(const Rect& frame) {
    if (!BaseView::initWithFrame(frame)) return false;
    mailController = nullptr;
    setTile(true);
    setBackgroundFile("settings_background.png");
    initSubviews();
    if (auto tracker = Analytics::shared().defaultTracker()) {
        tracker->set(kAnalyticsScreenName, "AboutView");
        tracker->send(AnalyticsBuilder::screenView());
        // The screen name is cleared after sending, so later hits through the shared tracker are
        // not labelled as this screen.
        tracker->set(kAnalyticsScreenName, "");
    }
    return true;
}

std::string AboutView::versionText() { return fill(LocalizedString("Tallyrig 2 v%@"), {appVersionString()}); }

std::string AboutView::storeAddress() {
    std::string id = Advertising::setting("AppStoreID");
    // Falls back to the built-in identifier when the advertising settings hold none; the
    // identifier then replaces the "%@" of the address format.
    if (id.empty()) id = kDefaultStoreIdentifier;
    return fill(kStoreAddressFormat, {id});
}

std::shared_ptr<Button> AboutView::makeButton(const Rect& frame, const std::string& title, void (AboutView::*action)()) {
    auto button = make<Button>(frame);
    if (ImagePtr image = loadImageWithName("settings_button_general.png")) {
        const Size s = image->size();
        // Caps of half the image's width and height keep its corners unscaled while the button
        // stretches to any frame.
        button->setBackgroundImage(image->stretchable(std::trunc(s.width / 2), std::trunc(s.height / 2)));
    }
    button->setBackgroundColor(Color::clear());
    button->setTitle(LocalizedString(title));
    button->setTitleColor(Color::whiteColor());
    if (Label* label = button->titleLabel()) label->setFont(Font::boldSystem(dimenInt("TABLEVIEWCELL_FONT_SIZE")));
    button->setShowsTouchWhenHighlighted(false);
    // The weak reference keeps the handler from holding the page alive; the member pointer picks
    // which action a tap runs.
    std::weak_ptr<View> weak = weak_from_this();
    button->addTarget(ControlEvent::TouchUpInside, [weak, action](Control*) {
        if (auto self = std::static_pointer_cast<AboutView>(weak.lock())) ((*self).*action)();
    });
    // The scroll view must already exist, which is why initSubviews creates it before any button.
    mContent->addSubview(button);
    return button;
}

void AboutView::initSubviews() {
    const Rect b = bounds();
    const double W = b.width();
    // The page scrolls where the screen is shorter than what it shows (the 3.5-inch phone).
    mContent = make<ScrollView>(b);
    mContent->setBackgroundColor(Color::clear());
    mContent->setOpaque(false);
    mContent->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    mContent->setShowsHorizontalScrollIndicator(false);
    addSubview(mContent);

    ImagePtr logo = loadImageWithName("settings_logo_vondel.png");
    const Size logoSize = logo ? logo->size() : Size();
    // The logo stands its own height below the top; without it, everything moves up.
    mLogo = make<ImageView>(Rect(b.midX() - logoSize.width / 2, logoSize.height, logoSize.width, logoSize.height));
    mLogo->setImage(logo);
    mContent->addSubview(mLogo);

    const double labelHeight = gIsIpad ? 25 : 15;
    mVersion = make<Label>(Rect(0, mLogo->frame().maxY() + 20, W, labelHeight));
    mVersion->setBackgroundColor(Color::clear());
    mVersion->setTextColor(Color::rgb255(170, 170, 170));
    // A font of the label's height would lose its descenders to the label's bounds.
    mVersion->setFont(Font::system(std::floor(labelHeight * 0.85)));
    mVersion->setTextAlignment(TextAlignment::Center);
    mVersion->setAdjustsFontSizeToFitWidth(true);
    mVersion->setText(versionText());
    mContent->addSubview(mVersion);

    ImagePtr image = loadImageWithName("settings_button_general.png");
    const double h = image ? image->size().height : 44;
    const double top = mVersion->frame().maxY();
    // Each button is h tall, with 20-point gaps and 20-point side margins. With h = 44 and the
    // label ending at 100, the buttons start at 120, 184 and 248, and the content height becomes
    // 312.
    mRate = makeButton(Rect(20, top + 20, W - 40, h), "Rate app", &AboutView::reviewOnStore);
    mShare = makeButton(Rect(20, top + 40 + h, W - 40, h), "Share app", &AboutView::shareWithFriends);
    mShare->setTag(kShareButtonTag);
    mFollow = makeButton(Rect(20, top + 60 + 2 * h, W - 40, h), "Follow us on Twitter", &AboutView::followOnTwitter);
    // Below the last button, the space that lies between the buttons.
    mContent->setContentSize(Size(W, mFollow->frame().maxY() + 20));
}

void AboutView::clickIfAllowed() {
    // The click plays only when the sound setting is on and the output volume is above zero.
    if (gSettings[kGeneralSoundEnable].boolValue() && AudioSession::shared().outputVolume() > 0) playClickSound(1.0f);
}

void AboutView::reviewOnStore() {
    clickIfAllowed();
    RatingPrompt::rateApp();
}

void AboutView::shareWithFriends() {
    clickIfAllowed();
    // Without a controller to present from, a tap only clicks.
    if (!mailController) return;
    auto sheet = makeWith<ActivitySheet>(&ActivitySheet::initWithActivityItems,
                                         std::vector<ActivityItem>{
                                             ActivityItem::withText(LocalizedString("Look at this awesome application:\n")),
                                             ActivityItem::withURL(storeAddress())});
    if (!sheet) return;
    if (gIsIpad)
        if (View* button = viewWithTag(kShareButtonTag)) {
            // On iPad the sheet is anchored to a one-point rectangle at the top centre of the
            // share button. The button's frame is in the scroll view's coordinates, so it is
            // converted into this view's.
            const Rect f = convertRectFrom(button->frame(), button->superview());
            sheet->setSourceRect(this, Rect(f.midX(), f.y(), 1, 1));
        }
    sheet->excludedActivityTypes = {ActivityType::Print,          ActivityType::AssignToContact,
                                    ActivityType::SaveToCameraRoll, ActivityType::AddToReadingList,
                                    ActivityType::PostToFlickr,   ActivityType::PostToVimeo,
                                    ActivityType::AirDrop};
    const Value info = bundleInfo();
    // The subject is the bundle's name and short version, for example "Tool v2.1".
    sheet->setValueForKey(fill("%@ v%@", {info["CFBundleName"].stringValue(), info["CFBundleShortVersionString"].stringValue()}),
                          "subject");
    // Held weakly so lastSheet can report the sheet without keeping it alive.
    mSheet = sheet;
    mailController->presentModalViewController(sheet, true);
}

void AboutView::followOnTwitter() {
    clickIfAllowed();
    openTwitterProfile(kMakerAccount);
}
