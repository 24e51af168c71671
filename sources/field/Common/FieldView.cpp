/*
 * Shared base for the field instruments. It builds the header buttons and nine-patch panel, LED
 * screens in two columns, LED labels, the place label in the header band and a square dial
 * container. layoutControls keeps the screens at the panel's inner top and the dial midway between
 * the screen recorded by placeDial and the panel's inner bottom. It also handles location:
 * coordinate labels, reverse geocoding into the place label, error alerts and a delayed no-sensor
 * alert. While help shows, it narrows the place label so it stays clear of the tooltip bubbles in
 * the header.
 */
#include "field/Common/FieldView.h"

#include <algorithm>
#include <cmath>

#include "Common/CustomAlertView.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "Common/NinePatchImageView.h"
#include "Common/UIDeviceHardware.h"
#include "Common/Utilities.h"
#include "field/Common/CoordinateText.h"
#include "Common/HelpLayout.h"
#include "Common/TooltipView.h"
#include "platform/devices/Geocoder.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/ui/Application.h"

namespace {
double dialScale() { return UIDeviceHardware::isSmallScreen() ? 0.9 : 1.0; }

// The dial's square takes no touch of its own, only what it holds does (the compass's map key):
// on the tablet its top reaches over the screens above it, whose taps it would swallow.
class DialContainerView : public View {
public:
    // Returns null when only the container itself is hit, so the touch goes on to whatever lies
    // beneath. Hits on its subviews are returned unchanged.
    View* hitTest(Point p, const Event* event) override {
        View* hit = View::hitTest(p, event);
        return hit == this ? nullptr : hit;
    }
};
}  // namespace

Color FieldView::readoutBlue() { return Color::rgb255(109, 160, 226); }

// Stops the timer and the heading and location updates, clearing the delegate first so no late
// callback reaches this object.
FieldView::~FieldView() {
    if (mSensorAlertTimer) mSensorAlertTimer->invalidate();
    if (mLocationManager) {
        mLocationManager->setDelegate(nullptr);
        mLocationManager->stopUpdatingHeading();
        mLocationManager->stopUpdatingLocation();
    }
}

// ---- Frame ----

void FieldView::buildFrame() {
    // The menu button sits at the right edge with the settings button to its left, and the panel
    // lies below a header of button height plus both margins. The inset helpers read 0 until this
    // has made the panel.
    createLayoutView();
    View& layout = *mLayoutView;
    const double W = layout.bounds().width();
    const int S = dimenInt("GENERAL_BUTTON_SPACE"), V = dimenInt("GENERAL_BUTTON_VMARGIN");
    mMenuButton = makeMenuButton();
    Size b = mMenuButton->bounds().size;
    mMenuButton->setFrame(Rect(W - b.width - S, V, b.width, b.height));
    layout.addSubview(mMenuButton);
    mInfoButton = makeSettingsButton();
    b = mInfoButton->bounds().size;
    mInfoButton->setFrame(Rect(W - 2 * (S + b.width), V, b.width, b.height));
    layout.addSubview(mInfoButton);
    const double hb = b.height + 2 * V;
    mFrameView = make<NinePatchImageView>(Rect(0, hb, W, layout.bounds().height() - hb));
    mFrameView->setImageName("tile_base.png");
    mFrameView->setBackgroundColor(Color::clear());
    mFrameView->setOpaque(false);
    layout.addSubview(mFrameView);
}

double FieldView::insetLeft() const { return mFrameView ? mFrameView->contentSizes()[kNinePatchLeft] : 0; }
double FieldView::insetTop() const { return mFrameView ? mFrameView->contentSizes()[kNinePatchTop] : 0; }
double FieldView::insetBottom() const { return mFrameView ? mFrameView->contentSizes()[kNinePatchBottom] : 0; }

// Example: a 25 pt hole image gives round(62.5) = 63.
double FieldView::ledScreenHeight() {
    const ImagePtr hole = loadImageWithName(LedScreenView::kFrameImage);
    return std::round(2.5 * (hole ? hole->size().height : 32));
}

// Two columns, with the left inset used as the margin on both sides and between them. Example: a
// 320 panel with a 10 inset gives w 145 and columns at x 10 and 165. Each screen is kept in
// mLedScreens so layoutControls can move it.
std::shared_ptr<LedScreenView> FieldView::makeLedScreen(int column) {
    const double l = insetLeft(), t = insetTop();
    const double panelW = mFrameView ? mFrameView->bounds().width() : bounds().width();
    const double w = std::floor((panelW - 3 * l) / 2);
    auto screen = make<LedScreenView>(Rect(l + column * (w + l), t, w, ledScreenHeight()));
    if (mFrameView) mFrameView->addSubview(screen);
    mLedScreens.push_back(screen);
    return screen;
}

// A minimum font size of 6 lets long texts shrink. The optional glow is a same-coloured shadow
// that is not clipped to the label's bounds.
std::shared_ptr<Label> FieldView::makeLedLabel(const Font& font, TextAlignment alignment, bool glow) {
    auto label = make<Label>(Rect());
    label->setFont(font);
    label->setBackgroundColor(Color::clear());
    label->setOpaque(false);
    label->setTextColor(readoutBlue());
    label->setTextAlignment(alignment);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(6);
    label->setUserInteractionEnabled(false);
    if (glow) {
        Layer& layer = label->layer();
        layer.setShadowColor(readoutBlue());
        layer.setShadowOffset(Size(0, 0));
        layer.setShadowRadius(5.0);
        layer.setShadowOpacity(0.8);
        layer.setMasksToBounds(false);
    }
    return label;
}

// Stacks caption, value, caption and value, with three equal gaps taken from the height left after
// the insets and the four lines; the gap is 0 when they do not fit. Example: h 100, top inset 10,
// caption 12 and value 20 give g = 16/3 ≈ 5.33.
void FieldView::buildLocationScreen(LedScreenView& screen) {
    const NinePatchSizes c = screen.getContentSizes();
    const double l2 = c[kNinePatchLeft], t2 = c[kNinePatchTop];
    const double w = screen.bounds().width(), h = screen.bounds().height();
    const Font caption = Font::named(gDigitFontName, dimenInt("COMPASS_LONG_LAT_NAME_FONT_SIZE"));
    const Font value = Font::named(kLedFont, dimenInt("COMPASS_LONG_LAT_VALUE_FONT_SIZE"));
    const double n = std::ceil(caption.lineHeight()), m = std::ceil(value.lineHeight());
    const double g = std::max(0.0, (h - 2 * t2 - 2 * n - 2 * m) / 3);
    const double x = l2, width = w - 3 * l2;
    double y = t2 + g;
    auto captionLabel = [&](const char* text) {
        auto label = makeLedLabel(caption, TextAlignment::Right, false);
        label->setFrame(Rect(x, y, width, n));
        label->setAlpha(0.6);
        label->setText(LocalizedString(text));
        if (!gUseLedFont) Utilities::sizeLabel(*label, label->frame(), false);
        screen.addSubview(label);
        y += n;
    };
    captionLabel("Latitude");
    mLatLabel = makeLedLabel(value, TextAlignment::Right);
    mLatLabel->setFrame(Rect(x, y, width, m));
    mLatLabel->setText("N/A");
    screen.addSubview(mLatLabel);
    y += m + g;
    captionLabel("Longitude");
    mLonLabel = makeLedLabel(value, TextAlignment::Right);
    mLonLabel->setFrame(Rect(x, y, width, m));
    mLonLabel->setText("N/A");
    screen.addSubview(mLonLabel);
}

// The header strip runs from the left margin to the settings button, on the button's row. Its
// width is held at 0 if the margin reaches past the button.
Rect FieldView::placeBand() const {
    if (!mInfoButton) return Rect();
    const double x = dimenInt("DECIBEL_SOUND_LEVEL_LABEL_LEFT_MARGIN");
    const Rect info = mInfoButton->frame();
    return Rect(x, info.y(), std::max(0.0, info.x() - x), info.height());
}

void FieldView::buildPlaceLabel() {
    if (!mLayoutView || !mInfoButton) return;
    mLocationLabel = make<Label>(placeBand());
    mLocationLabel->setFont(Font::named("EurostileLT", dimenInt("DECIBEL_SOUND_LEVEL_REFERENCE_FONT_SIZE")));
    // The captions' colour: the default black hardly shows on the dark header.
    mLocationLabel->setTextColor(readoutBlue());
    mLocationLabel->setBackgroundColor(Color::clear());
    mLocationLabel->setOpaque(false);
    mLocationLabel->setAdjustsFontSizeToFitWidth(true);
    mLocationLabel->setMinimumFontSize(6);
    mLocationLabel->setUserInteractionEnabled(false);
    mLayoutView->addSubview(mLocationLabel);
    sendToBack(*mLocationLabel);
}

// Records the screen the dial sits below; null means the panel's inner top. It builds a square
// container at panel width and lays out at once so the dial is centred from the start.
void FieldView::placeDial(View* topScreen) {
    if (!mFrameView) return;
    mDialTopScreen = topScreen;
    const double W = mFrameView->bounds().width();
    mDialContainer = make<DialContainerView>(Rect(0, 0, W, W));
    mDialContainer->setBackgroundColor(Color::clear());
    mDialContainer->setOpaque(false);
    mFrameView->addSubview(mDialContainer);
    const double k = dialScale();
    if (k != 1.0) mDialContainer->setTransform(AffineTransform::scale(k, k));
    layoutControls();
}

// The panel's height is the layout's height minus the header, held at 0 or above. The dial's
// centre y lies midway between the top screen's bottom and the panel's inner bottom. Example: 500,
// 100 and 20 give 290.
void FieldView::layoutControls() {
    if (!mLayoutView || !mFrameView || !mInfoButton) return;
    const int V = dimenInt("GENERAL_BUTTON_VMARGIN");
    setHeight(*mFrameView, std::max(0.0, mLayoutView->bounds().height() - (mInfoButton->bounds().height() + 2 * V)));
    const double t = insetTop();
    for (auto& s : mLedScreens) setY(*s, t);
    if (mDialContainer) {
        const double top = mDialTopScreen ? mDialTopScreen->frame().maxY() : t;
        const double cy = (mFrameView->bounds().height() + top - insetBottom()) / 2;
        mDialContainer->setCenter(Point(mFrameView->bounds().width() / 2, cy));
    }
}

// ---- Help ----

std::vector<BaseView::HelpTip> FieldView::helpTips() {
    std::vector<HelpTip> tips;
    if (!mLayoutView || !mInfoButton) return tips;
    const Rect info = mInfoButton->frame();
    tips.push_back({LocalizedString("Tap for info & settings"), 2, 0.5f, Point(info.midX(), info.maxY())});
    // The settings tip comes first. A second tip is added only when secondHelpTip fills it in and
    // returns true, with anchorType preset to 2.
    HelpTip second;
    second.anchorType = 2;
    if (secondHelpTip(second)) tips.push_back(second);
    return tips;
}

void FieldView::showHelp() {
    // Resets the label to its full band before the bubbles are placed, so narrowing from an
    // earlier showing does not carry over.
    if (mLocationLabel) mLocationLabel->setFrame(placeBand());
    BaseView::showHelp();
    // The header beside the buttons is the bubbles' only room on a phone: the name gives way to
    // them there, shrinking to fit what they leave of its band.
    if (!mLocationLabel || mLocationLabel->text().empty()) return;
    View* container = helpContainer();
    const Rect band = mLocationLabel->frame();
    double end = band.maxX();
    for (const ViewPtr& sub : container->subviews()) {
        auto* t = dynamic_cast<TooltipView*>(sub.get());
        // Only visible tooltips with tags in the help range count.
        if (!t || t->isHidden() || t->tag() < kHelpTooltipFirstTag || t->tag() > kHelpTooltipLastTag) continue;
        const Rect body = container->convertRectFrom(t->bodyRect(), t);
        // Each bubble over the band cuts the label to end one gap before the bubble's left edge,
        // and the leftmost cut wins. Example: a band from 10 to 200, a bubble at 150 and a gap of
        // 4 give a width of 136.
        if (body.intersects(band) && body.maxX() > band.minX()) end = std::min(end, body.minX() - helplayout::kBubbleGap);
    }
    if (end < band.maxX()) mLocationLabel->setFrame(Rect(band.x(), band.y(), std::max(0.0, end - band.x()), band.height()));
}

void FieldView::hideHelp() {
    BaseView::hideHelp();
    // Restores the full band once the base class has removed the bubbles.
    if (mLocationLabel) mLocationLabel->setFrame(placeBand());
}

std::vector<Rect> FieldView::helpReadingRects() {
    std::vector<Rect> out = BaseView::helpReadingRects();
    // The place label counts as a reading only while it is shown and has text.
    if (mLocationLabel && !mLocationLabel->isHidden() && !mLocationLabel->text().empty())
        out.push_back(helpTextRect(mLocationLabel.get()));
    return out;
}

// ---- Location ----

void FieldView::initNotifications() {
    registerInstrumentObservers();
    observe(kApplicationDidEnterBackgroundNotification, [this](const Notification&) { applicationDidEnterBackground(); });
    observe(kApplicationWillEnterForegroundNotification, [this](const Notification&) { applicationWillEnterForeground(); });
}

void FieldView::scheduleSensorAlert() {
    // Replaces any pending timer, so at most one alert is waiting. The common run-loop mode lets
    // it fire even while the UI tracks a touch.
    if (mSensorAlertTimer) mSensorAlertTimer->invalidate();
    std::weak_ptr<View> weak = weak_from_this();
    mSensorAlertTimer = Timer::scheduled(kSensorAlertDelay, false, [weak](Timer&) {
        auto self = std::static_pointer_cast<FieldView>(weak.lock());
        // Switching away before the delay: the next instrument shows no stale alert.
        if (!self || !self->window()) return;
        // Reset before showing, so isSensorAlertPending already reads false while the alert is up.
        self->mSensorAlertTimer.reset();
        self->showSensorAlert();
    }, RunLoopMode::Common);
}

bool FieldView::isSensorAlertPending() const { return mSensorAlertTimer && mSensorAlertTimer->isValid(); }

void FieldView::showSensorAlert() {
    if (auto alert = CustomAlertView::alertWith(LocalizedString("Your device does not have this sensor!"),
                                                {LocalizedString("Close")}))
        alert->show();
}

// Returns whether an alert was shown. A heading failure counts only when the caller asks for
// heading; any other code shows nothing and returns false, leaving it to the caller.
bool FieldView::showLocationErrorAlert(int code, bool withHeading) {
    std::string message;
    if (code == kLocationErrorDenied)
        message = LocalizedString("Access to the location service was denied by the user.");
    else if (code == kLocationErrorNetwork)
        message = LocalizedString("Your location could not be determined.\nThe network was unavailable or a network error occurred.");
    else if (code == kLocationErrorHeadingFailure && withHeading)
        message = LocalizedString("The heading could not be determined.");
    else
        return false;
    if (auto alert = CustomAlertView::alertWith(message, {LocalizedString("Close")})) alert->show();
    return true;
}

void FieldView::showCoordinates(const Location& location) {
    if (mLatLabel) mLatLabel->setText(FieldText::coordinate(location.latitude));
    if (mLonLabel) mLonLabel->setText(FieldText::coordinate(location.longitude));
}

void FieldView::clearCoordinates() {
    if (mLatLabel) mLatLabel->setText("N/A");
    if (mLonLabel) mLonLabel->setText("N/A");
}

// The weak reference drops a reply that arrives after the view is gone, and a geocoding error
// keeps the previous name.
void FieldView::lookUpPlaceName(const Location& location) {
    std::weak_ptr<View> weak = weak_from_this();
    Geocoder().reverseGeocodeLocation(location, [weak](const std::vector<Placemark>& placemarks, int error) {
        auto self = std::static_pointer_cast<FieldView>(weak.lock());
        if (!self || error != kGeocodeErrorNone || !self->mLocationLabel) return;
        // The last placemark wins; one without a locality empties the label.
        for (const Placemark& p : placemarks)
            self->mLocationLabel->setText(p.locality.empty() ? std::string() : LocalizedString(p.locality));
        // The bubbles were placed before the name came: off it now.
        self->refreshHelp();
    });
}
