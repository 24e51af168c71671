/*
 * Builds the side panel as a column of full-width rows and acts on its taps. initSubviews stacks
 * headers and buttons top to bottom with a running y, each row taking its icon from one horizontal
 * strip image. The reset row opens a confirmation alert whose first button posts
 * kNotifyResetDecibel; the rate and share rows open the rating prompt or an activity sheet with
 * the store address. Click sounds follow the sound setting, and for rate and share also need an
 * output volume above zero.
 */
#include "sound/Phonoshot/PhonoshotSettingsView.h"

#include <algorithm>

#include "Common/DataLogMailer.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SettingsKeys.h"
#include "Common/Utilities.h"
#include "app/Settings/AboutView.h"
#include "platform/devices/AudioSession.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Canvas.h"
#include "platform/services/ActivitySheet.h"
#include "platform/services/RatingPrompt.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace {
// Used by the rate and share rows; the reset alert's answer checks only the sound setting.
void clickIfAudible() {
    if (gSettings[kGeneralSoundEnable].boolValue() && AudioSession::shared().outputVolume() > 0) playClickSound(1.0f);
}
}  // namespace

// The alert can outlive the panel, so its delegate link back here is cleared; mResetAlert is weak,
// so an alert already gone is skipped.
PhonoshotSettingsView::~PhonoshotSettingsView() {
    if (auto a = mResetAlert.lock()) a->setDelegate(nullptr);
}

bool PhonoshotSettingsView::initWithFrame(const Rect& frame) {
    if (!BaseView::initWithFrame(frame)) return false;
    setBackgroundColor(Color::whiteColor());
    initSubviews();
    return true;
}

void PhonoshotSettingsView::drawRect(Canvas& canvas, const Rect& rect) { canvas.fillRect(rect, Color::whiteColor()); }

void PhonoshotSettingsView::initSubviews() {
    const double W = bounds().width();
    // Row height and font size come from dimension resources, floored at 20 and 8 points.
    const double rowH = std::max(20, dimenInt("PHONOSHOT_SETTINGS_VIEW_ROW_HEIGHT"));
    const double fs = std::max(8, dimenInt("PHONOSHOT_SETTINGS_VIEW_FONT_SIZE"));
    const ImagePtr strip = loadImageWithName("phonoshot_settings_icons.png");
    // Icons are squares as tall as the strip; without the strip side is 0, rows get no icon and
    // the label starts at x 16.
    const double side = strip ? strip->size().height : 0;
    double y = 0;
    std::weak_ptr<View> weak = weak_from_this();
    auto header = [&](const std::string& title) {
        auto l = make<Label>(Rect(0, y, W, rowH));
        l->setBackgroundColor(Color::lightGray());
        l->setTextColor(Color::black());
        l->setFont(Font::boldSystem(fs));
        l->setText("  " + title);
        addSubview(l);
        mRows.push_back(l);
        y += rowH;
    };
    auto row = [&](const std::string& text, int icon, std::function<void(PhonoshotSettingsView*)> action) {
        auto b = Button::buttonWithType(ButtonType::Custom);
        b->setFrame(Rect(0, y, W, rowH));
        b->setBackgroundColor(Color::whiteColor());
        if (strip && side > 0) {
            auto iv = make<ImageView>(Rect(8, (rowH - side) / 2, side, side));
            // Icon n is the n-th square from the left; e.g. with a 30-point-tall strip, icon 3 is
            // cut from x 90 to 120.
            iv->setImage(strip->croppedPoints(Rect(icon * side, 0, side, side)));
            iv->setBackgroundColor(Color::clear());
            iv->setUserInteractionEnabled(false);
            b->addSubview(iv);
        }
        // The label fills the row after the icon, 8 points from it and 8 from the right edge.
        auto l = make<Label>(Rect(16 + side, 0, W - 24 - side, rowH));
        l->setText(text);
        l->setFont(Font::system(fs));
        l->setTextColor(Color::black());
        l->setBackgroundColor(Color::clear());
        l->setUserInteractionEnabled(false);
        b->addSubview(l);
        // A 1-point light line at each row's foot separates the rows.
        auto line = make<View>(Rect(0, rowH - 1, W, 1));
        line->setBackgroundColor(Color::white(0.85));
        line->setUserInteractionEnabled(false);
        b->addSubview(line);
        if (action) {
            b->setShowsTouchWhenHighlighted(true);
            b->addTarget(ControlEvent::TouchUpInside, [weak, action](Control*) {
                if (auto v = std::static_pointer_cast<PhonoshotSettingsView>(weak.lock())) action(v.get());
            });
        } else {
            b->setUserInteractionEnabled(false);
        }
        addSubview(b);
        mRows.push_back(b);
        y += rowH;
    };
    // The call order is the on-screen order, since each header and row advances y by one row
    // height.
    header(LocalizedString("Settings"));
    row(LocalizedString("Reset Decibel"), 1, [](PhonoshotSettingsView* v) { v->showResetConfirmation(); });
    header(LocalizedString("More"));
    row(LocalizedString("Rate app"), 3, [](PhonoshotSettingsView* v) { v->reviewOnStore(); });
    row(LocalizedString("Share app"), 4, [](PhonoshotSettingsView* v) { v->shareWithFriends(); });
    header(LocalizedString("Version"));
    row(appVersionString(), 5, nullptr);
}

void PhonoshotSettingsView::showResetConfirmation() {
    auto alert = CustomAlertView::alertWith(
        LocalizedString("This will clear all the history.") + "\n\n" + LocalizedString("Do you want to continue?"),
        {LocalizedString("OK"), LocalizedString("Cancel")});
    if (!alert) return;
    alert->setDelegate(this);
    // Kept weakly so resetAlert() and the destructor can reach the alert while it shows.
    mResetAlert = alert;
    alert->show();
}

void PhonoshotSettingsView::alertView(CustomAlertView*, int buttonIndex) {
    if (gSettings[kGeneralSoundEnable].boolValue()) playClickSound(1.0f);
    // Index 0 is OK in the alert's button order; Cancel only plays the click.
    if (buttonIndex == 0) NotificationCenter::defaultCenter().post(kNotifyResetDecibel);
}

void PhonoshotSettingsView::reviewOnStore() {
    clickIfAudible();
    RatingPrompt::rateApp();
}

void PhonoshotSettingsView::shareWithFriends() {
    clickIfAudible();
    ViewController* controller = getController();
    // Without a controller to present from, sharing does nothing.
    if (!controller) return;
    auto sheet = std::make_shared<ActivitySheet>();
    sheet->initWithActivityItems({ActivityItem::withText(LocalizedString("Look at this awesome application:\n")),
                                  ActivityItem::withURL(AboutView::storeAddress())});
    sheet->excludedActivityTypes = {ActivityType::Print,        ActivityType::AssignToContact, ActivityType::SaveToCameraRoll,
                                    ActivityType::AddToReadingList, ActivityType::PostToFlickr, ActivityType::PostToVimeo,
                                    ActivityType::AirDrop};
    std::string version = appVersionString();
    // The subject keeps the version text up to " ("; when that is absent find gives npos and
    // substr keeps the whole string.
    version = version.substr(0, version.find(" ("));
    sheet->setValueForKey(DataLogMailer::bundleName() + " v" + version, "subject");
    // On a tablet the sheet is anchored to a one-point rectangle at the panel's top-left corner.
    if (gIsIpad) sheet->setSourceRect(this, Rect(0, 0, 1, 1));
    controller->presentModalViewController(sheet, true);
}
