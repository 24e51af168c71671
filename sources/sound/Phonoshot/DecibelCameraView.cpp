/*
 * Runs the photo mode shown over the sound meter: a live camera preview under a square viewfinder
 * of three overlay pages stamping level, time, date and place, a needle gauge and a footer of
 * camera keys. In capture mode (mMode 0) the capture key freezes the readings into mSnapshot and
 * takes a still through the CaptureSessionManager. On kImageCaptureResult the still is cropped and
 * scaled into a preview and the view enters share mode (mMode 1), where the same key opens the
 * share sheet and a filter grid can restyle the photo. While mStopUpdateDecibel is set, level
 * updates and the clock lines stay still so the overlay matches the frozen readings. A chosen
 * share target renders the snapshot onto the photo in the current page's style; callbacks hold
 * weak references and do nothing once the view is gone.
 */
#include "sound/Phonoshot/DecibelCameraView.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/StringExtensions.h"
#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SettingsKeys.h"
#include "Common/QXMultiStateButton.h"
#include "Common/SaveFailures.h"
#include "Common/SendFailedAlert.h"
#include "Common/UICustomPageControl.h"
#include "Common/Utilities.h"
#include "platform/services/Services.h"
#include "Common/DataLogMailer.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/Geocoder.h"
#include "platform/devices/LocationServices.h"
#include "platform/devices/PhotoLibrary.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OwnFiles.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/PhotoEffects.h"
#include "platform/services/ActivitySheet.h"
#include "platform/services/Advertising.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/SocialCompose.h"
#include "platform/services/ProgressHUD.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "sound/Phonoshot/ImageEditorView.h"
#include "sound/Phonoshot/PhonoshotSettingsView.h"
#include "sound/Phonoshot/SocialShareView.h"

namespace {

// The makers' page, linked from the social sheets.
constexpr const char* kMakersPage = "https://tallyrig.org/";

const Color kTitleColor = Color::rgb255(228, 98, 92);
const Color kBarColor = Color::rgb255(96, 82, 116);
// The needle's swing in radians each side of upright; decibelMeterAnalog scales it by level/55 -
// 1.
constexpr double kNeedleSwing = 0.966643893412244;

// Callers fall back to default sizes when this returns null, so a missing picture only shifts the
// layout.
ImagePtr requireImage(const std::string& name) {
    ImagePtr image = loadImageWithName(name);
    if (!image) TR_LOG("Phonoshot: image %s is missing", name.c_str());
    return image;
}

// Mapped the same way as CaptureSessionManager::flashModeForValue: 1 on, 2 off, anything else
// automatic.
const char* flashIcon(int value) {
    switch (value) {
    case 1: return "phonoshot_icon_camera_flash_on.png";
    case 2: return "phonoshot_icon_camera_flash_off.png";
    default: return "phonoshot_icon_camera_flash_auto.png";
    }
}


// A view that calls back on a tap (a touch lifted inside it).
class TapView : public View {
public:
    std::function<void()> onTap;
    // Began and moved do nothing here; only a lifted touch counts as a tap.
    void touchesBegan(const std::vector<Touch*>&, Event*) override {}
    void touchesMoved(const std::vector<Touch*>&, Event*) override {}
    void touchesEnded(const std::vector<Touch*>&, Event*) override {
        if (onTap) {
            // The callback is copied before it runs, so it stays alive even if running it clears
            // onTap or releases this view.
            auto fn = onTap;
            fn();
        }
    }
};

}  // namespace

// ---- Controller ----

void DecibelCameraViewController::loadView() {
    // A second call keeps the view already made.
    if (isViewLoaded()) return;
    auto v = make<DecibelCameraView>(Screen::main().bounds());
    // The controller keeps only a raw pointer to the view; the view itself is held through
    // setView.
    v->setController(this);
    mDecibelCameraView = v.get();
    setView(v);
}

// ---- Creation ----

DecibelCameraView::~DecibelCameraView() {
    // The timers' callbacks hold only weak references, but they are stopped here so they don't
    // keep firing after the view is gone.
    if (mUpdateTimer) mUpdateTimer->invalidate();
    if (mHudTimer) mHudTimer->invalidate();
}

std::shared_ptr<DecibelCameraView> DecibelCameraView::self() {
    // Only valid once the view is held by a shared pointer, since shared_from_this needs an owner.
    return std::static_pointer_cast<DecibelCameraView>(shared_from_this());
}

void DecibelCameraView::drawRect(Canvas& canvas, const Rect& rect) { canvas.fillRect(rect, Color::black()); }

// Stamps are drawn at the screen's scale when gIsIpad is unset, and at 1 when it is set.
double DecibelCameraView::stampScale() { return gIsIpad ? 1.0 : Screen::main().scale(); }

bool DecibelCameraView::initWithFrame(const Rect& frame) {
    if (!BaseView::initWithFrame(frame)) return false;
    setBackgroundColor(Color::black());
    setBackgroundFile("");
    setTile(false);
    std::weak_ptr<View> weak = weak_from_this();
    // Observers and callbacks reach the view through a weak pointer, so none of them keeps it
    // alive or runs on it once it is gone.
    auto me = [weak]() { return std::static_pointer_cast<DecibelCameraView>(weak.lock()); };
    observe(kImageCaptureResult, [me](const Notification& n) {
        if (auto v = me()) v->captureImageFinished(n);
    });
    observe(kNotifyCloseSocialShareView, [me](const Notification&) {
        if (auto v = me()) v->closeShareView();
    });
    observe(kNotifySocialShareSelection, [me](const Notification& n) {
        if (auto v = me()) v->onShareSelection(n.object.stringValue());
    });
    observe(kDidReceiveAd, [me](const Notification&) {
        if (auto v = me()) v->didReceiveAd();
    });
    // The view starts in capture mode, with live updates and no known place.
    mMode = 0;
    mStopUpdateDecibel = false;
    mLocationName.clear();
    // The session comes first: its preview goes in at index 0, and initSubviews then adds the
    // bars, viewfinder and keys above it.
    setUpCaptureSession();
    initSubviews();
    // One-finger pans turn the overlay pages, or drag the settings panel while it is open; see
    // panning.
    mPan = std::make_shared<PanGestureRecognizer>();
    mPan->maximumNumberOfTouches = 1;
    mPan->addTarget([me](GestureRecognizer* g) {
        if (auto v = me()) v->panning(static_cast<PanGestureRecognizer*>(g));
    });
    addGestureRecognizer(mPan);
    // changeToCaptureMode needs the footer keys made by initSubviews, and it hides the share-mode
    // keys.
    changeToCaptureMode();
    initLocationManager();
    // The place is looked up only while the screen is in front.
    observe(kApplicationDidEnterBackgroundNotification, [me](const Notification&) {
        if (auto v = me(); v && v->mLocationManager) v->mLocationManager->stopUpdatingLocation();
    });
    observe(kApplicationWillEnterForegroundNotification, [me](const Notification&) {
        if (auto v = me(); v && v->mLocationManager && !v->mLocationStopped) v->mLocationManager->startUpdatingLocation();
    });
    // The session starts only once access is granted, and a refusal replaces the viewfinder with
    // the permission text. By the time the answer comes, the view may be gone or its manager
    // released, so both are checked.
    mCaptureSessionManager->captureSession().requestAccess([me](bool granted) {
        auto v = me();
        if (!v || !v->mCaptureSessionManager) return;
        if (granted) v->mCaptureSessionManager->captureSession().startRunning();
        else v->showCameraPermissionNotification();
    });
    // The clock lines are filled at once and then refreshed every second; endSession and the
    // destructor invalidate this timer.
    updateDateTimeLabels();
    mUpdateTimer = Timer::scheduled(1.0, true, [me](Timer&) {
        if (auto v = me()) v->updateDateTimeLabels();
    });
    prepareBannerAd();
    return true;
}

void DecibelCameraView::setUpCaptureSession() {
    mCaptureSessionManager = std::make_unique<CaptureSessionManager>();
    // A stored camera type of 1 means the front camera; any other value means the back one.
    mCaptureSessionManager->addVideoInputFrontCamera(gSettings[kSettingDecibelCameraType].intValue() == 1);
    mCaptureSessionManager->addStillImageOutput();
    mCaptureSessionManager->setFlashMode(gSettings[kSettingDecibelCameraFlashMode].intValue());
    mCaptureSessionManager->addVideoPreviewLayer();
    // The preview exists only after addVideoPreviewLayer; it fills the whole view behind
    // everything else.
    if (auto preview = mCaptureSessionManager->previewLayer()) {
        preview->setFrame(bounds());
        insertSubview(preview, 0);
    }
}

// Builds a borderless key twice the image's size each way, or 44 by 44 without the image. A tap
// calls action with the view, reached through a weak pointer.
std::shared_ptr<Button> DecibelCameraView::iconButton(const char* image, std::function<void(DecibelCameraView*)> action) {
    auto b = Button::buttonWithType(ButtonType::Custom);
    const ImagePtr img = requireImage(image);
    b->setImage(img);
    const Size s = img ? img->size() : Size(22, 22);
    b->setFrame(Rect(0, 0, 2 * s.width, 2 * s.height));
    b->setBackgroundColor(Color::clear());
    b->setShowsTouchWhenHighlighted(true);
    std::weak_ptr<View> weak = weak_from_this();
    b->addTarget(ControlEvent::TouchUpInside, [weak, action](Control*) {
        if (auto v = std::static_pointer_cast<DecibelCameraView>(weak.lock())) action(v.get());
    });
    return b;
}

void DecibelCameraView::initSubviews() {
    const double W = bounds().width(), H = bounds().height();
    const double T = dimenInt("PHONOSHOT_TITLE_VIEW_HEIGHT"), HH = dimenInt("PHONOSHOT_HEADER_VIEW_HEIGHT"),
                 FH = dimenInt("PHONOSHOT_FOOTER_VIEW_HEIGHT");
    const double m = dimenFloat("PHONOSHOT_INFO_VIEW_MARGIN");
    // e is the spare height shared by header and footer, never negative. For example, H 568, W
    // 320, T 20, HH 44 and FH 60 leave (568-320-124)/2 = 62 for each.
    const double e = std::max(0.0, (H - W - T - HH - FH) / 2);

    mTitleView = make<ImageView>(Rect(0, 0, W, T));
    mTitleView->setBackgroundColor(kTitleColor);
    mTitleView->setContentMode(ContentMode::Center);
    mTitleView->setImage(requireImage("phonoshot_title_text.png"));
    addSubview(mTitleView);

    mHeaderView = make<View>(Rect(0, T, W, HH + e));
    mHeaderView->setBackgroundColor(kBarColor);
    addSubview(mHeaderView);
    mBackButton = iconButton("phonoshot_icon_back.png", [](DecibelCameraView* v) { v->backToDecibel(); });
    mSettingsButton = iconButton("phonoshot_icon_menu.png", [](DecibelCameraView* v) { v->onSettings(); });
    const Size bb = mBackButton->bounds().size, sb = mSettingsButton->bounds().size;
    // Each key overhangs its margin by a quarter of its width and is centred in the header's
    // height, including its share of e.
    mBackButton->setFrame(Rect(m - bb.width / 4, (HH + e - bb.height) / 2, bb.width, bb.height));
    mSettingsButton->setFrame(Rect(W - m - sb.width * 3 / 4, (HH + e - sb.height) / 2, sb.width, sb.height));
    mHeaderView->addSubview(mBackButton);
    mHeaderView->addSubview(mSettingsButton);

    const double footerH = FH + e;
    mFooterView = make<View>(Rect(0, H - footerH, W, footerH));
    mFooterView->setBackgroundColor(kBarColor);
    addSubview(mFooterView);

    // The viewfinder: three overlay pages side by side, turned by the screen's swipes.
    mScrollView = make<ScrollView>(Rect(0, mHeaderView->frame().maxY(), W, W));
    mScrollView->setBackgroundColor(Color::clear());
    mScrollView->setShowsHorizontalScrollIndicator(false);
    mScrollView->setShowsVerticalScrollIndicator(false);
    mScrollView->setPagingEnabled(true);
    // User scrolling is off: pages turn only through turnToPage, which the view's pan recognizer
    // drives.
    mScrollView->setScrollEnabled(false);
    mScrollView->setContentSize(Size(kPages * W, W));
    addSubview(mScrollView);

    mPageCtrl = make<UICustomPageControl>(Rect());
    mPageCtrl->setNumberOfPages(kPages);
    mPageCtrl->setCurrentPage(0);
    mPageCtrl->setBackgroundColor(Color::clear());
    mPageCtrl->setUserInteractionEnabled(false);
    mPageCtrl->sizeToFit();
    const Size pc = mPageCtrl->bounds().size;
    // The page dots lie against the header's bottom edge, just above the viewfinder.
    mPageCtrl->setFrame(Rect((W - pc.width) / 2, mHeaderView->frame().maxY() - pc.height, pc.width, pc.height));
    addSubview(mPageCtrl);

    // The capture key: normal over pressed in one picture, as wide as it and half as high.
    mCaptureButton = Button::buttonWithType(ButtonType::Custom);
    const ImagePtr cap = requireImage("phonoshot_button_capture.png");
    ::setBackgroundImage(*mCaptureButton, cap);
    // Without the picture the key falls back to 70 by 70.
    const Size cs = cap ? Size(cap->size().width, std::round(cap->size().height / 2)) : Size(70, 70);
    double cy = mFooterView->frame().y() + (footerH - cs.height) / 2;
    // A key taller than the footer is pinned to the screen's bottom instead of centred, so it
    // overhangs upward.
    if (cs.height > footerH) cy = H - cs.height;
    mCaptureButton->setFrame(Rect(std::round((W - cs.width) / 2), std::round(cy), cs.width, cs.height));
    mCaptureButton->setImage(requireImage("phonoshot_icon_camera.png"));
    mCaptureButton->setAdjustsImageWhenDisabled(true);
    {
        std::weak_ptr<View> weak = weak_from_this();
        mCaptureButton->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
            if (auto v = std::static_pointer_cast<DecibelCameraView>(weak.lock())) v->captureImage();
        });
    }
    addSubview(mCaptureButton);

    const Rect capture = mCaptureButton->frame();
    // Frames are in footer coordinates because the keys become the footer's subviews; each key is
    // centred at centreX and in the footer's height.
    auto centreInFooter = [&](Button& b, double centreX) {
        const Size s = b.bounds().size;
        b.setFrame(Rect(std::round(centreX - s.width / 2), std::round((footerH - s.height) / 2), s.width, s.height));
    };
    mGalleryButton = iconButton("phonoshot_icon_gallery.png", [](DecibelCameraView* v) { v->openGallery(); });
    mBackToCaptureButton = iconButton("phonoshot_icon_close.png", [](DecibelCameraView* v) { v->changeToCaptureMode(); });
    mFlashButton = iconButton(flashIcon(gSettings[kSettingDecibelCameraFlashMode].intValue()),
                              [](DecibelCameraView* v) { v->changeFlashMode(); });
    mFlashButton->setTag(kFlashButtonTag);
    mSwitchButton = iconButton("phonoshot_icon_camera_switch.png", [](DecibelCameraView* v) { v->switchCameraType(); });
    mFilterButton = iconButton("phonoshot_icon_filter.png", [](DecibelCameraView* v) { v->openFilter(); });
    // Gallery and close share one spot left of the capture key, and only one of them shows in each
    // mode.
    centreInFooter(*mGalleryButton, capture.x() / 2);
    centreInFooter(*mBackToCaptureButton, capture.x() / 2);
    const double fw = mFlashButton->bounds().width(), sw = mSwitchButton->bounds().width();
    // Flash and switch split the right-hand side into three equal gaps. capture.x() serves as that
    // side's width, since the capture key is centred; for example, x 125 and two 44-wide icons
    // give g = 37/3, about 12.3.
    const double g = (capture.x() - fw - sw) / 3;
    centreInFooter(*mFlashButton, capture.maxX() + g + fw / 2);
    centreInFooter(*mSwitchButton, capture.maxX() + g + fw + g + sw / 2);
    // The filter key takes the middle of the right side, where flash and switch are hidden in
    // share mode.
    centreInFooter(*mFilterButton, (capture.maxX() + W) / 2);
    for (auto* b : {&mGalleryButton, &mBackToCaptureButton, &mFlashButton, &mSwitchButton, &mFilterButton})
        mFooterView->addSubview(*b);

    mGaugeView = make<ImageView>(Rect());
    mGaugeView->setImage(requireImage("phonoshot_gauge.png"));
    const Size gs = mGaugeView->image() ? mGaugeView->image()->size() : Size(0, 0);
    mGaugeView->setAlpha(0.5);
    mGaugeView->setUserInteractionEnabled(false);
    // The gauge ends 5 points above the footer, or sits on the capture key's top when that key
    // overhangs the footer.
    const double gaugeBottom = capture.height() < footerH ? mFooterView->frame().y() - 5 : capture.y();
    mGaugeView->setFrame(Rect(std::round((W - gs.width) / 2), gaugeBottom - gs.height, gs.width, gs.height));
    addSubview(mGaugeView);

    mHandView = make<ImageView>(Rect());
    mHandView->setImage(requireImage("phonoshot_needle.png"));
    const Size ns = mHandView->image() ? mHandView->image()->size() : Size(0, 0);
    mHandView->setFrame(Rect(0, 0, ns.width, ns.height));
    mHandView->setUserInteractionEnabled(false);
    // The needle is anchored at its bottom centre, so rotating it turns it about its foot.
    mHandView->layer().setAnchorPoint(Point(0.5, 1.0));
    // The needle turns about the dial's centre, the middle of the gauge's lower edge, so it
    // reads against the scale on every screen height.
    mHandView->setCenter(Point(W / 2, mGaugeView->frame().maxY()));
    addSubview(mHandView);
    // The needle starts at 0 dB, turned kNeedleSwing left of upright.
    decibelMeterAnalog(0);

    initOverlay();
    // The capture key stays above the overlay pages and the photo preview.
    bringSubviewToFront(mCaptureButton.get());
}

// ---- Overlay ----

std::shared_ptr<Label> DecibelCameraView::overlayLabel(const Font& font) {
    // Makes a white label on a clear background that takes no touches; callers set its text and
    // frame.
    auto l = make<Label>(Rect());
    l->setFont(font);
    l->setTextColor(Color::whiteColor());
    l->setBackgroundColor(Color::clear());
    l->setOpaque(false);
    l->setUserInteractionEnabled(false);
    return l;
}

void DecibelCameraView::initOverlay() {
    const double W = mScrollView->bounds().width();
    const double m = dimenFloat("PHONOSHOT_INFO_VIEW_MARGIN");
    const PhotoStamp::Fonts F = PhotoStamp::fonts(1.0);
    // Each page's band sits in the scroll view's content, offset by a full width; its height of 10
    // holds only until the frames below set the real one.
    for (int p = 0; p < kPages; ++p) {
        auto band = make<View>(Rect(p * W, 0, W, 10));
        band->setBackgroundColor(Color(0, 0, 0, 0.2));
        band->setUserInteractionEnabled(false);
        mScrollView->addSubview(band);
        mInfoView[p] = band;
        mBigValueLabel[p] = overlayLabel(F.big);
        mBigValueLabel[p]->setText("0");
        mBigValueLabel[p]->sizeToFit();
        mUnitLabel[p] = overlayLabel(F.unit);
        mUnitLabel[p]->setText("dB");
        mUnitLabel[p]->sizeToFit();
        mTimeLabel[p] = overlayLabel(F.time);
        band->addSubview(mBigValueLabel[p]);
        band->addSubview(mUnitLabel[p]);
        band->addSubview(mTimeLabel[p]);
        // Only pages 0 and 1 get a date label; page 2 uses its time label for the place line.
        if (p < 2) {
            mDateLabel[p] = overlayLabel(F.date);
            band->addSubview(mDateLabel[p]);
        }
    }
    const DateFormatter::LocalTexts clock = DateFormatter::inDesktopLocale(RunLoop::main().now());

    // Page 0: level, unit, the three value lines, a separator, time and date.
    Label& big0 = *mBigValueLabel[0];
    big0.setFrame(Rect(m, m, big0.bounds().width(), big0.bounds().height()));
    mUnitLabel[0]->setFrame(Rect(big0.frame().maxX(), m, mUnitLabel[0]->bounds().width(), mUnitLabel[0]->bounds().height()));
    // The separator lies a margin below the level's text, adjusted by the big font's descender.
    const double sepTop = m + big0.frame().maxY() + F.big.descender();
    mSeparator = make<View>(Rect(m, sepTop, W - 2 * m, 1));
    mSeparator->setBackgroundColor(Color::whiteColor());
    mInfoView[0]->addSubview(mSeparator);
    const char* prefixes[3] = {"AVG: 0", "PEAK: 0", "MAX: 0"};
    for (int i = 0; i < 3; ++i) {
        mValueLabels[i] = overlayLabel(F.small);
        mValueLabels[i]->setText(prefixes[i]);
        mValueLabels[i]->sizeToFit();
        mInfoView[0]->addSubview(mValueLabels[i]);
    }
    const double lineH = mValueLabels[0]->bounds().height() + F.small.descender();
    // The three value lines share the height above the separator, and the rest is split into two
    // gaps, mSpacingI, which also spaces time and date. For example, sepTop 80, m 8 and lineH 18
    // give (80-16-54)/2 = 5.
    mSpacingI = std::max(0.0, (sepTop - 2 * m - 3 * lineH) / 2);
    for (int i = 0; i < 3; ++i) {
        Label& l = *mValueLabels[i];
        l.setFrame(Rect(m + mUnitLabel[0]->frame().maxX(), m + i * (mSpacingI + lineH), l.bounds().width(), l.bounds().height()));
    }
    const double I = mSpacingI;
    mLineTime = clock.shortTime;
    mLineDate = clock.fullDate;
    mLinePlace.clear();
    // Time and date texts are set before their frames, since each frame takes the label's fitted
    // size.
    setTimeLines();
    mTimeLabel[0]->setFrame(Rect(m, mSeparator->frame().maxY() + I, mTimeLabel[0]->bounds().width(), mTimeLabel[0]->bounds().height()));
    mDateLabel[0]->setFrame(Rect(m, mTimeLabel[0]->frame().maxY() + F.time.descender() + I, mDateLabel[0]->bounds().width(),
                                 mDateLabel[0]->bounds().height()));
    // The band ends one spacing below the date's text.
    mInfoView[0]->setFrame(Rect(0, 0, W, I + mDateLabel[0]->frame().maxY() + F.date.descender()));

    // Page 1: right-aligned level and unit, time and date.
    Label& unit1 = *mUnitLabel[1];
    unit1.setFrame(Rect(W - m - unit1.bounds().width(), m, unit1.bounds().width(), unit1.bounds().height()));
    Label& big1 = *mBigValueLabel[1];
    big1.setTextAlignment(TextAlignment::Right);
    big1.setFrame(Rect(unit1.frame().x() - big1.bounds().width(), m, big1.bounds().width(), big1.bounds().height()));
    layoutOverlayPage1();
    mInfoView[1]->setFrame(Rect(W, 0, W, I + mDateLabel[1]->frame().maxY() + F.date.descender()));

    // Page 2: level and unit as on page 0, the place on the level's baseline.
    Label& big2 = *mBigValueLabel[2];
    big2.setFrame(Rect(m, m, big2.bounds().width(), big2.bounds().height()));
    mUnitLabel[2]->setFrame(Rect(big2.frame().maxX(), m, mUnitLabel[2]->bounds().width(), mUnitLabel[2]->bounds().height()));
    placePlaceLine();
    mInfoView[2]->setFrame(Rect(2 * W, 0, W, I + big2.frame().maxY() + F.big.descender()));
}

// Right-aligns page 1's time and date under its level; it has to run again whenever those texts
// change width.
void DecibelCameraView::layoutOverlayPage1() {
    const double W = mScrollView->bounds().width();
    const double m = dimenFloat("PHONOSHOT_INFO_VIEW_MARGIN");
    const PhotoStamp::Fonts F = PhotoStamp::fonts(1.0);
    Label& big1 = *mBigValueLabel[1];
    Label& t = *mTimeLabel[1];
    t.setFrame(Rect(W - m - t.bounds().width(), big1.frame().maxY() + F.big.descender() + mSpacingI, t.bounds().width(),
                    t.bounds().height()));
    Label& d = *mDateLabel[1];
    d.setFrame(Rect(W - m - d.bounds().width(), t.frame().maxY() + F.time.descender() + mSpacingI, d.bounds().width(),
                    d.bounds().height()));
}

// Right-aligns page 2's place so that its text bottom, after the descender, lines up with the
// level's. It has to run again when the place or the level's width changes.
void DecibelCameraView::placePlaceLine() {
    const double W = mScrollView->bounds().width();
    const double m = dimenFloat("PHONOSHOT_INFO_VIEW_MARGIN");
    const PhotoStamp::Fonts F = PhotoStamp::fonts(1.0);
    Label& place = *mTimeLabel[2];
    const Label& big = *mBigValueLabel[2];
    // Between the unit (and a margin) and the right margin, whatever the level's width.
    const double room = W - m - (mUnitLabel[2]->frame().maxX() + m);
    // PhotoStamp::fitted shortens a name too long for the room.
    place.setText(PhotoStamp::fitted(mLinePlace, F.time, room));
    place.sizeToFit();
    const double top = big.frame().maxY() + F.big.descender() - (place.bounds().height() + F.time.descender());
    place.setFrame(Rect(W - m - place.bounds().width(), top, place.bounds().width(), place.bounds().height()));
}

void DecibelCameraView::updateWithCurrentValue(float current, float average, float peak, float max) {
    // Readings stay frozen from a capture until capture mode returns, so the overlay keeps the
    // snapshot's values.
    if (mStopUpdateDecibel) return;
    // The same whole numbers as the meter beneath and the stamped photo.
    mCurrentValue = decibelReadout(current);
    mAverageValue = decibelReadout(average);
    mPeakValue = decibelReadout(peak);
    mMaxValue = decibelReadout(max);
    // While the raw current reading is negative, 120 is added to the shown current, average and
    // peak; the max line never gets this offset.
    const int e = current < 0 ? 120 : 0;
    const std::string lines[3] = {"AVG: " + std::to_string(mAverageValue + e), "PEAK: " + std::to_string(mPeakValue + e),
                                  "MAX: " + std::to_string(mMaxValue)};
    for (int i = 0; i < 3; ++i) {
        mValueLabels[i]->setText(lines[i]);
        mValueLabels[i]->sizeToFit();
    }
    const double W = mScrollView->bounds().width();
    const double m = dimenFloat("PHONOSHOT_INFO_VIEW_MARGIN");
    for (int p = 0; p < kPages; ++p) {
        Label& big = *mBigValueLabel[p];
        Label& unit = *mUnitLabel[p];
        big.setText(std::to_string(mCurrentValue + e));
        big.sizeToFit();
        // Page 1 keeps its unit fixed at the right and grows the level leftward; the other pages
        // keep the level where it is and move the unit after it.
        if (p == 1) {
            big.setFrame(Rect(unit.frame().x() - big.bounds().width(), big.frame().y(), big.bounds().width(), big.bounds().height()));
        } else {
            unit.setFrame(Rect(big.frame().maxX(), big.frame().y(), unit.bounds().width(), unit.bounds().height()));
        }
    }
    // The value column jumps only when the level gains or loses a digit.
    const Font& bigFont = mBigValueLabel[0]->font();
    // For example, a level of 95 is measured as "88" and 105 as "888"; the column then starts two
    // margins plus that width plus the unit's width from the left.
    const double digits = sizeWithFont(mBigValueLabel[0]->text().size() < 3 ? "88" : "888", bigFont).width;
    const double x = 2 * m + digits + mUnitLabel[0]->bounds().width();
    for (auto& l : mValueLabels) l->setFrame(Rect(x, l->frame().y(), l->bounds().width(), l->bounds().height()));
    (void)W;
    // The level may have gained a digit: the place keeps off it.
    placePlaceLine();
    // The needle gets the raw reading, not the rounded one.
    decibelMeterAnalog(current);
}

void DecibelCameraView::decibelMeterAnalog(double level) {
    // A non-finite level, or a call before the needle exists, leaves the needle where it is.
    if (!std::isfinite(level) || !mHandView) return;
    // The needle stands upright at 55 dB: 0 dB gives -kNeedleSwing, and 82.5 dB gives 0.5 ×
    // kNeedleSwing.
    mHandAngle = (level / 55 - 1) * kNeedleSwing;
    View::beginAnimations("needle");
    View::setAnimationDuration(0.9 * decibelPollInterval());
    // Starting from the current position lets a new reading take over a swing in progress without
    // a jump.
    View::setAnimationBeginsFromCurrentState(true);
    mHandView->setTransform(AffineTransform::rotation(mHandAngle));
    View::commitAnimations();
}

void DecibelCameraView::updateDateTimeLabels() {
    // Nothing changes while a snapshot is frozen, or before initSubviews has made the overlay.
    if (mStopUpdateDecibel || !mScrollView) return;
    // The user's own way of writing them: the photo carries these texts.
    const DateFormatter::LocalTexts clock = DateFormatter::inDesktopLocale(RunLoop::main().now());
    mLineTime = clock.shortTime;
    mLineDate = clock.fullDate;
    mLinePlace = mLocationName;
    setTimeLines();
    layoutOverlayPage1();
    placePlaceLine();
}

void DecibelCameraView::setTimeLines() {
    // "Place, time" and the date fit the band between its margins: the place gives way, the
    // time stays whole.
    const double room = mScrollView->bounds().width() - 2 * dimenFloat("PHONOSHOT_INFO_VIEW_MARGIN");
    const PhotoStamp::Fonts F = PhotoStamp::fonts(1.0);
    const std::string line = PhotoStamp::timeLine(mLinePlace, mLineTime, F.time, room);
    const std::string date = PhotoStamp::fitted(mLineDate, F.date, room);
    for (int p = 0; p < 2; ++p) {
        mTimeLabel[p]->setText(line);
        mTimeLabel[p]->sizeToFit();
        mDateLabel[p]->setText(date);
        mDateLabel[p]->sizeToFit();
    }
}

// Stops the clock timer, the camera and the place lookups, and cancels an open image picker.
// mLocationStopped keeps the foreground observer from restarting location, and nothing shown here
// schedules the timer again.
void DecibelCameraView::endSession() {
    if (mUpdateTimer) {
        mUpdateTimer->invalidate();
        mUpdateTimer.reset();
    }
    if (mCaptureSessionManager) mCaptureSessionManager->captureSession().stopRunning();
    if (mLocationManager) {
        mLocationManager->stopUpdatingLocation();
        mLocationStopped = true;
    }
    if (ImagePicker::isOpen()) ImagePicker::answer("cancel", nullptr);
}

// ---- Place ----

void DecibelCameraView::initLocationManager() {
    mLocationManager = std::make_unique<LocationManager>();
    mLocationManager->setDelegate(this);
    mLocationManager->requestWhenInUseAuthorization();
    // Updates start right away unless access is known to be refused; an undecided status still
    // starts them, leaving the system to ask.
    const int status = LocationServices::authorizationStatus();
    if (status == LocationAuthorizationNotDetermined || status == LocationAuthorizationAlways ||
        status == LocationAuthorizationWhenInUse)
        mLocationManager->startUpdatingLocation();
}

void DecibelCameraView::locationManagerDidUpdateLocations(LocationManager&, const std::vector<Location>& locations) {
    if (locations.empty()) return;
    std::weak_ptr<View> weak = weak_from_this();
    // Only the newest location is looked up.
    Geocoder().reverseGeocodeLocation(locations.back(), [weak](const std::vector<Placemark>& placemarks, int error) {
        auto v = std::static_pointer_cast<DecibelCameraView>(weak.lock());
        // A failed lookup keeps the place we had; the last placemark wins.
        if (!v || error != kGeocodeErrorNone) return;
        for (const Placemark& p : placemarks) {
            v->mLocationName = p.locality;
            v->updateDateTimeLabels();
        }
    });
}

void DecibelCameraView::locationManagerDidFailWithError(LocationManager& manager, int code) {
    // Only a refusal or a network failure stops lookups for good; other errors leave updates
    // running.
    if (code != kLocationErrorDenied && code != kLocationErrorNetwork) return;
    manager.stopUpdatingLocation();
    mLocationStopped = true;
}

// ---- Modes ----

void DecibelCameraView::playClick() {
    // The click plays only with interface sounds on and an output volume above zero.
    if (gSettings[kGeneralSoundEnable].boolValue() && AudioSession::shared().outputVolume() > 0) playClickSound(1.0f);
}

void DecibelCameraView::captureImage() {
    // In share mode the same key shares the photo instead of taking one.
    if (mMode == 1) {
        openShareView();
        return;
    }
    // Readings freeze first, so the stamp shows the level at the moment of the press; the key
    // stays disabled until the result arrives.
    captureStates();
    showHUD();
    mCaptureSessionManager->captureStillImage();
}

void DecibelCameraView::captureStates() {
    mStopUpdateDecibel = true;
    mSnapshot.current = mCurrentValue;
    mSnapshot.average = mAverageValue;
    mSnapshot.peak = mPeakValue;
    mSnapshot.max = mMaxValue;
    mSnapshot.time = mLineTime;
    mSnapshot.date = mLineDate;
    mSnapshot.place = mLinePlace;
    mCaptureButton->setEnabled(false);
}

void DecibelCameraView::captureImageFinished(const Notification& n) {
    // A notification without an object is ignored. false undoes the freeze and removes the HUD at
    // once.
    if (n.object.isNull()) return;
    if (n.object.boolValue()) {
        if (mHud) mHud->setLabelText(LocalizedString("Saving image..."));
        saveImageToPhotoAlbum();
    } else {
        mCaptureButton->setEnabled(true);
        mStopUpdateDecibel = false;
        removeHUD();
    }
}

void DecibelCameraView::saveImageToPhotoAlbum() {
    const ImagePtr still = mCaptureSessionManager->stillImage();
    if (!still) {
        onCaptureFinished(false);
        return;
    }
    const Size px(still->pixelWidth(), still->pixelHeight());
    // Cuts from the full still the square the viewfinder showed, using the screen size and the
    // viewfinder's top, then scales it to the stored photo size.
    const Rect cut = PhotoStamp::stillCropRect(px, bounds().size, mScrollView->frame().y());
    ImagePtr square = still->cropped(static_cast<int>(cut.x()), static_cast<int>(cut.y()), static_cast<int>(cut.width()),
                                     static_cast<int>(cut.height()));
    const double side = dimenInt("PHONOSHOT_IMAGE_SIZE");
    mOriginImage = imageByScalingToSize(square, Size(side, side));
    if (!mOriginImage) {
        onCaptureFinished(false);
        return;
    }
    // A new photo starts without effect, and its preview goes below the overlay pages so their
    // stamps show over it.
    mEffect = "None";
    if (mPreviewView) mPreviewView->removeFromSuperview();
    mPreviewView = make<ImageView>(mScrollView->frame());
    mPreviewView->setImage(mOriginImage);
    mPreviewView->setUserInteractionEnabled(false);
    insertSubviewBelow(mPreviewView, mScrollView.get());
    bringSubviewToFront(mCaptureButton.get());
    onCaptureFinished(true);
}

void DecibelCameraView::onCaptureFinished(bool ok) {
    if (!ok) {
        removeHUD();
        mCaptureButton->setEnabled(true);
        mStopUpdateDecibel = false;
        return;
    }
    // The HUD shows "Done" briefly. Readings stay frozen through share mode until
    // changeToCaptureMode undoes it.
    hideHUD();
    changeToShareMode();
    mCaptureButton->setEnabled(true);
}

void DecibelCameraView::changeToCaptureMode() {
    // Back to live capture: restores the camera keys and gauge, drops the photo preview and the
    // filter grid, and unfreezes the readings.
    mMode = 0;
    for (View* v : std::initializer_list<View*>{mGalleryButton.get(), mFlashButton.get(), mSwitchButton.get(),
                                                mGaugeView.get(), mHandView.get()})
        if (v) v->setHidden(false);
    mBackToCaptureButton->setHidden(true);
    mFilterButton->setHidden(true);
    if (mPreviewView) {
        mPreviewView->removeFromSuperview();
        mPreviewView.reset();
    }
    closeFilter();
    mCaptureButton->setImage(requireImage("phonoshot_icon_camera.png"));
    mCaptureButton->setEnabled(true);
    mStopUpdateDecibel = false;
}

void DecibelCameraView::changeToShareMode() {
    mMode = 1;
    for (View* v : std::initializer_list<View*>{mGalleryButton.get(), mFlashButton.get(), mSwitchButton.get(),
                                                mGaugeView.get(), mHandView.get()})
        v->setHidden(true);
    mBackToCaptureButton->setHidden(false);
    // The filter key shows only when the effect set has that effect.
    mFilterButton->setHidden(!PhotoEffects::exists("CIPhotoEffectProcess"));
    mCaptureButton->setImage(requireImage("phonoshot_icon_share.png"));
    mCaptureButton->setEnabled(true);
}

void DecibelCameraView::changeFlashMode() {
    // Camera keys do nothing once the permission text is shown.
    if (mPermissionNotificationLabel) return;
    playClick();
    int value = gSettings[kSettingDecibelCameraFlashMode].intValue();
    // Cycles through automatic 0, on 1 and off 2, then back to 0. The setting is saved before the
    // session applies it.
    value = value < 2 ? value + 1 : 0;
    gSettings.set(kSettingDecibelCameraFlashMode, Value(value));
    mCaptureSessionManager->setFlashMode(value);
    updateFlashButtonState();
}

void DecibelCameraView::updateFlashButtonState() {
    mFlashButton->setImage(requireImage(flashIcon(gSettings[kSettingDecibelCameraFlashMode].intValue())));
}

void DecibelCameraView::switchCameraType() {
    if (mPermissionNotificationLabel) return;
    playClick();
    // Toggles between back 0 and front 1, saves the new value and rebuilds the session's input for
    // that side.
    const int value = gSettings[kSettingDecibelCameraType].intValue() == 0 ? 1 : 0;
    gSettings.set(kSettingDecibelCameraType, Value(value));
    mCaptureSessionManager->switchCameraType(value == 1);
}

void DecibelCameraView::openGallery() {
    if (mPermissionNotificationLabel) return;
    playClick();
    std::weak_ptr<View> weak = weak_from_this();
    // The picker's cancel callback does nothing; only a picked image goes on.
    ImagePicker::present(
        [weak](ImagePtr image) {
            if (auto v = std::static_pointer_cast<DecibelCameraView>(weak.lock())) v->imagePicked(std::move(image));
        },
        [] {});
}

void DecibelCameraView::imagePicked(ImagePtr image) {
    if (!image) return;
    // A picked image freezes the readings and opens the editor over the screen. The editor's tag
    // lets didReceiveAd keep it above the banner.
    captureStates();
    auto editor = make<ImageEditorView>(bounds(), image);
    // Without an editor the freeze is undone right away.
    if (!editor) {
        cropCancelled();
        return;
    }
    editor->setTag(kImageEditorTag);
    addSubview(editor);
}

void DecibelCameraView::imagePickedFromGallery(ImagePtr image) {
    // Unlike a camera still, a gallery image is scaled whole without cropping and skips the HUD; a
    // failed scale leaves the screen as it was.
    if (!image) return;
    const double side = dimenInt("PHONOSHOT_IMAGE_SIZE");
    mOriginImage = imageByScalingToSize(image, Size(side, side));
    if (!mOriginImage) return;
    mEffect = "None";
    if (mPreviewView) mPreviewView->removeFromSuperview();
    mPreviewView = make<ImageView>(mScrollView->frame());
    mPreviewView->setImage(mOriginImage);
    mPreviewView->setUserInteractionEnabled(false);
    insertSubviewBelow(mPreviewView, mScrollView.get());
    bringSubviewToFront(mCaptureButton.get());
    changeToShareMode();
}

void DecibelCameraView::cropCancelled() {
    // Back to a live capture screen: a cancelled crop leaves nothing frozen.
    if (mMode == 0) {
        mStopUpdateDecibel = false;
        mCaptureButton->setEnabled(true);
    }
}

// Closing is left to whoever observes kNotifyClosePhonoshot.
void DecibelCameraView::backToDecibel() { NotificationCenter::defaultCenter().post(kNotifyClosePhonoshot); }

void DecibelCameraView::showHUD() {
    // A pending removal is cancelled so the old timer can't take down a HUD shown again; an
    // existing HUD is reused.
    if (mHudTimer) mHudTimer->invalidate();
    if (!mHud) mHud = ProgressHUD::showHUDAddedTo(this, true);
    else mHud->show(true);
    mHud->setMode(ProgressHUDMode::Indeterminate);
    mHud->setLabelText(LocalizedString("Waiting..."));
}

void DecibelCameraView::hideHUD() {
    if (!mHud) return;
    mHud->setLabelText(LocalizedString("Done"));
    std::weak_ptr<View> weak = weak_from_this();
    if (mHudTimer) mHudTimer->invalidate();
    // "Done" stays for a quarter second before the HUD goes.
    mHudTimer = RunLoop::main().performAfter(0.25, [weak] {
        if (auto v = std::static_pointer_cast<DecibelCameraView>(weak.lock())) v->removeHUD();
    });
}

void DecibelCameraView::removeHUD() {
    if (mHudTimer) {
        mHudTimer->invalidate();
        mHudTimer.reset();
    }
    if (!mHud) return;
    mHud->hide(true);
    mHud.reset();
}

void DecibelCameraView::showCameraPermissionNotification() {
    // Shown once. It hides the preview, viewfinder and page dots and disables the camera keys,
    // whose handlers also check for this label.
    if (mPermissionNotificationLabel) return;
    const double W = bounds().width();
    const double top = mHeaderView->frame().maxY() + 5;
    // The text fills the room between header and gauge, and is at least 10 high.
    auto label = make<Label>(Rect(5, top, W - 10, std::max(10.0, mGaugeView->frame().y() - mHeaderView->frame().maxY() - 10)));
    label->setBackgroundColor(Color::clear());
    label->setOpaque(false);
    label->setTextColor(Color::whiteColor());
    label->setFont(Font("iCielSimplifica", gIsIpad ? 30 : 18));
    label->setAdjustsFontSizeToFitWidth(true);
    label->setTextAlignment(TextAlignment::Center);
    label->setNumberOfLines(10);
    const std::string name = DataLogMailer::bundleName();
    const std::string cam = LocalizedString("Camera");
    // The message is built by filling placeholders in turn: the camera word first, then each of
    // the two settings paths, filled with the program's name.
    const std::string first = DataLogMailer::fill(LocalizedString("This app requires access to your device's %@."), cam);
    std::string second = DataLogMailer::fill(LocalizedString("Please enable %@ access for this app in %@ or %@"), cam);
    second = DataLogMailer::fill(second, DataLogMailer::fill(LocalizedString("Settings/Privacy/%@"), name));
    second = DataLogMailer::fill(second, DataLogMailer::fill(DataLogMailer::fill(LocalizedString("Settings/%@/Privacy/%@"), name), cam));
    label->setText(first + "\n" + second);
    addSubview(label);
    mPermissionNotificationLabel = label;
    if (auto preview = mCaptureSessionManager->previewLayer()) preview->setHidden(true);
    mScrollView->setHidden(true);
    mPageCtrl->setHidden(true);
    for (Button* b : {mGalleryButton.get(), mFlashButton.get(), mSwitchButton.get(), mCaptureButton.get()}) b->setEnabled(false);
}

int DecibelCameraView::currentPage() const { return mPageCtrl ? mPageCtrl->currentPage() : 0; }

// ---- Photo effects ----

void DecibelCameraView::openFilter() {
    // Opens only with an original photo and no grid already showing.
    if (!mOriginImage || mFilterPreview) return;
    auto backdrop = make<TapView>(bounds());
    backdrop->setBackgroundColor(Color(0, 0, 0, 0.5));
    std::weak_ptr<View> weak = weak_from_this();
    backdrop->onTap = [weak] {
        if (auto v = std::static_pointer_cast<DecibelCameraView>(weak.lock())) v->closeFilter();
    };
    addSubview(backdrop);
    mFilterPreview = backdrop;
    // A three-column grid of thumbnails, each a third of the viewfinder, laid over the preview.
    // Effect i sits at column i % 3 and row i / 3, so effect 4 is at column 1, row 1.
    const double w3 = mScrollView->bounds().width() / 3, h3 = mScrollView->bounds().height() / 3;
    // Effects are tried on a small copy; an effect that fails shows the plain thumbnail.
    const ImagePtr small = imageByScalingToSize(mOriginImage, Size(w3, h3));
    const double top = mPreviewView ? mPreviewView->frame().y() : mScrollView->frame().y();
    const Font labelFont("OstrichSans-Black", 12);
    const auto& names = PhotoEffects::names();
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        ImagePtr thumb = PhotoEffects::apply(names[i], small);
        if (!thumb) thumb = small;
        auto b = Button::buttonWithType(ButtonType::Custom);
        b->setFrame(Rect(w3 * (i % 3), top + h3 * (i / 3), w3, h3));
        // Tags start at 100 so applyFilter can recover the effect's index.
        b->setTag(100 + i);
        b->setBackgroundImage(thumb);
        b->addTarget(ControlEvent::TouchUpInside, [weak, i](Control*) {
            if (auto v = std::static_pointer_cast<DecibelCameraView>(weak.lock())) v->applyFilter(100 + i);
        });
        std::string text = names[i];
        // Labels show the effect's name without its prefix, in upper case.
        replaceString(text, "CIPhotoEffect", "");
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
        auto label = make<Label>(Rect());
        label->setText(text);
        label->setFont(labelFont);
        label->setTextColor(Color::whiteColor());
        label->setBackgroundColor(Color::clear());
        label->sizeToFit();
        const Size ls = label->bounds().size;
        auto box = make<View>(Rect(0, 0, ls.width + 4, ls.height + 4 + labelFont.descender()));
        box->setBackgroundColor(Color(0, 0, 0, 0.75));
        box->setUserInteractionEnabled(false);
        label->setFrame(Rect(2, 2, ls.width, ls.height));
        box->addSubview(label);
        // The label box sits 5 points in from the thumbnail's bottom-right corner.
        box->setFrame(Rect(w3 - 5 - box->bounds().width(), h3 - 5 - box->bounds().height(), box->bounds().width(),
                           box->bounds().height()));
        b->addSubview(box);
        backdrop->addSubview(b);
    }
}

void DecibelCameraView::closeFilter() {
    if (!mFilterPreview) return;
    mFilterPreview->removeFromSuperview();
    // The backdrop may be on the stack of the tap that closes it.
    RunLoop::main().performLater([keep = std::move(mFilterPreview)] {});
}

void DecibelCameraView::applyFilter(int tag) {
    closeFilter();
    const auto& names = PhotoEffects::names();
    const int i = tag - 100;
    // A stale tag, no photo or no preview leaves the picture as it is.
    if (i < 0 || i >= static_cast<int>(names.size()) || !mOriginImage || !mPreviewView) return;
    // Always from the photo without effect: effects never stack.
    ImagePtr result = PhotoEffects::apply(names[i], mOriginImage);
    // An effect that fails keeps both the shown picture and mEffect.
    if (!result) return;
    mEffect = names[i];
    mPreviewView->setImage(result);
}

void DecibelCameraView::renderDecibelInfoToImage(int style) {
    // Stamps what is shown, effect included, falling back to the original. The readings come from
    // the snapshot, but the place is the current one.
    ImagePtr shown = mPreviewView && mPreviewView->image() ? mPreviewView->image() : mOriginImage;
    mImage = PhotoStamp::render(style, shown, mSnapshot, mLocationName, stampScale());
}

// ---- Sharing ----

void DecibelCameraView::openShareView() {
    // Only one share view at a time; it slides up from below the screen over 0.3 s.
    if (mSocialShareView) return;
    Rect r = bounds();
    r.origin.y += r.height();
    mSocialShareView = make<SocialShareView>(r);
    addSubview(mSocialShareView);
    View::beginAnimations("openShare");
    View::setAnimationDuration(0.3);
    mSocialShareView->setFrame(bounds());
    View::commitAnimations();
}

void DecibelCameraView::closeShareView() {
    if (!mSocialShareView) return;
    mSocialShareView->removeFromSuperview();
    // Released on the next run-loop turn, like the filter backdrop, since the close can come from
    // inside that view's own handlers.
    RunLoop::main().performLater([keep = std::move(mSocialShareView)] {});
}

std::string DecibelCameraView::mailBody() const {
    std::string inPlace;
    // With a place "Oslo" the body reads "My dB here in Oslo:"; without one it reads "My dB
    // here:".
    if (!mLocationName.empty()) inPlace = " in " + mLocationName;
    return "My dB here" + inPlace + ":";
}

void DecibelCameraView::showFailure(const std::string& message) {
    auto alert = make<AlertView>(Rect());
    alert->initWithTitle(LocalizedString("Warning!"), message, LocalizedString("Close"));
    alert->show();
}

void DecibelCameraView::showWarning(const std::string& message) { showFailure(message); }

namespace {
// The hand-offs, in the registry of the program's own files.
const OwnFiles::File kInstagramHandOff("tmp", "instagram.igo");
const OwnFiles::File kPhotoHandOff("tmp", "Phonoshot.jpg");
}  // namespace

std::string DecibelCameraView::writeHandOff(const std::string& name) {
    // Writes the stamped photo as JPEG at quality 0.8 into the temporary folder and returns its
    // path. Without an image it returns empty with no message.
    if (!mImage) return "";
    const std::vector<uint8_t> jpeg = mImage->encodeJPEG(0.8);
    const std::string path = Files::appendingPathComponent(Paths::tmp(), name);
    // errno is cleared first, so the failure message reports only what this write set.
    errno = 0;
    if (jpeg.empty() || Paths::tmp().empty() || !Files::writeAtomically(path, std::string(jpeg.begin(), jpeg.end()))) {
        const int error = errno;
        TR_LOG("Phonoshot: the hand-off file %s could not be written", path.c_str());
        showSaveFailure(error);
        return "";
    }
    return path;
}

void DecibelCameraView::showSaveFailure(int error) {
    showFailure(SaveFailures::message(LocalizedString("The photo could not be saved."), error));
}

void DecibelCameraView::saveToPhotos() {
    showHUD();
    std::weak_ptr<View> weak = weak_from_this();
    PhotoLibrary::saveImage(mImage, "Phonoshot", [weak](const std::string& path, int error) {
        auto v = std::static_pointer_cast<DecibelCameraView>(weak.lock());
        if (!v) return;
        // An empty path from the library means failure, reported with its error code.
        if (path.empty()) {
            v->removeHUD();
            v->showSaveFailure(error);
        } else {
            v->hideHUD();
        }
    });
}

void DecibelCameraView::onShareSelection(const std::string& caption) {
    // Renders in the current page's style, with any other page using style 2. The caption is then
    // compared in lower case: prefixes pick the named services, "..." picks the system activity
    // sheet, and the two localized captions need exact matches.
    const int page = currentPage();
    renderDecibelInfoToImage(page == 0 ? 0 : page == 1 ? 1 : 2);
    if (!mImage) return;
    std::string lower = caption;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    auto starts = [&](const char* p) { return lower.rfind(p, 0) == 0; };
    auto equalsIgnoringCase = [&](const std::string& t) {
        std::string l = t;
        std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return std::tolower(c); });
        return l == lower;
    };
    ViewController* stage = gAppDelegate ? gAppDelegate->getTransitionViewController() : nullptr;
    // Composers go on the transition controller when there is one, otherwise over the key window.
    // mComposer holds the sheet while it is shown.
    auto present = [&](std::shared_ptr<ComposeViewController> c) {
        mComposer = c;
        if (stage) stage->presentModalViewController(c, true);
        else c->presentOverKeyWindow();
    };
    // Encoded once, for the mail and message attachments.
    const std::string jpeg = [&] {
        const std::vector<uint8_t> b = mImage->encodeJPEG(0.8);
        return std::string(b.begin(), b.end());
    }();
    if (starts("instagram")) {
        if (writeHandOff(kInstagramHandOff.name()).empty()) return;
        // Nothing on this system takes the picture under that type.
        showWarning(DataLogMailer::fill(LocalizedString("You must install %@ to use this feature"), LocalizedString("Instagram")));
    } else if (starts("facebook") || starts("twitter")) {
        const std::string service = starts("facebook") ? "Facebook" : "Twitter";
        auto sheet = std::make_shared<SocialComposeViewController>();
        // A service that can't be set up ends without a message.
        if (!sheet->initForService(service)) return;
        sheet->setInitialText("#Phonoshot");
        sheet->addURL(kMakersPage);
        sheet->addImage(mImage);
        std::weak_ptr<View> weak = weak_from_this();
        // The sheet is dismissed first. Success shows the thanks notice, a failure shows an alert,
        // and a plain cancel shows nothing.
        sheet->setCompletionHandler([weak](SocialComposeViewController& c, bool done) {
            c.dismiss();
            auto v = std::static_pointer_cast<DecibelCameraView>(weak.lock());
            if (!v) return;
            if (done) v->onShareFinished();
            else if (c.hasFailed()) v->showSendFailure(LocalizedString("The photo could not be posted."), c.failureReason());
        });
        // The HUD is shown and at once set to fade while the composer opens.
        showHUD();
        present(sheet);
        hideHUD();
    } else if (starts("mail")) {
        if (!MailComposeViewController::canSendMail()) {
            showWarning(DataLogMailer::fill(LocalizedString("You must setup %@ account on your device to use this feature"),
                                            LocalizedString("Mail")));
            return;
        }
        auto mail = std::make_shared<MailComposeViewController>();
        mail->setMailComposeDelegate(this);
        mail->setSubject(DataLogMailer::bundleName());
        mail->setMessageBody(mailBody());
        mail->addAttachmentData(jpeg, "image/jpeg", "Phonoshot.jpg");
        showHUD();
        present(mail);
        hideHUD();
    } else if (starts("message")) {
        if (!MessageComposeViewController::canSendText()) {
            showWarning(DataLogMailer::fill(LocalizedString("You must setup %@ account on your device to use this feature"),
                                            LocalizedString("Message")));
            return;
        }
        auto msg = std::make_shared<MessageComposeViewController>();
        msg->setMessageComposeDelegate(this);
        msg->setSubject(DataLogMailer::bundleName());
        msg->setBody(mailBody());
        msg->addAttachmentData(jpeg, "image/jpeg", "Phonoshot.jpg");
        showHUD();
        present(msg);
        hideHUD();
    } else if (lower.find("...") != std::string::npos) {
        auto sheet = std::make_shared<ActivitySheet>();
        sheet->initWithActivityItems({ActivityItem::withText("Phonoshot"), ActivityItem::withImage(mImage)});
        // Services that have their own branches are kept out of the sheet.
        sheet->excludedActivityTypes = {ActivityType::PostToFacebook, ActivityType::PostToTwitter, ActivityType::Message,
                                        ActivityType::Mail,           ActivityType::AssignToContact, ActivityType::AddToReadingList,
                                        ActivityType::PostToVimeo};
        // The subject is the program's name and version, cut at the first " (" so a build suffix
        // is dropped.
        sheet->setValueForKey(DataLogMailer::bundleName() + " v" + appVersionString().substr(0, appVersionString().find(" (")), "subject");
        std::weak_ptr<View> weak = weak_from_this();
        sheet->completionHandler = [weak](const std::string& type, bool completed) {
            auto v = std::static_pointer_cast<DecibelCameraView>(weak.lock());
            if (!v || !completed) return;
            // Saving to the camera roll goes through saveToPhotos, which shows its own HUD and
            // errors instead of the thanks notice.
            if (type == ActivityType::SaveToCameraRoll) {
                v->saveToPhotos();
                return;
            }
            if (type == ActivityType::CopyToPasteboard) Pasteboard::setImage(v->stampedImage());
            v->onShareFinished();
        };
        mComposer = sheet;
        if (stage) stage->presentModalViewController(sheet, true);
    } else if (equalsIgnoringCase(LocalizedString("Save to Photos"))) {
        saveToPhotos();
    } else if (equalsIgnoringCase(LocalizedString("Send to other apps"))) {
        const std::string path = writeHandOff(kPhotoHandOff.name());
        if (path.empty()) return;
        showHUD();
        // The desktop's opener takes the file; with nothing to open it, the overlay goes.
        if (!Services::openFile(path)) removeHUD();
        else hideHUD();
    }
}

void DecibelCameraView::mailComposeControllerDidFinish(MailComposeViewController* c, MailComposeResult result,
                                                       const std::string& error) {
    if (c) c->dismiss();
    // Only Sent counts as shared, and Failed shows an alert; any other result just closes the
    // composer.
    if (result == MailComposeResult::Sent) onShareFinished();
    else if (result == MailComposeResult::Failed) showSendFailure(LocalizedString("The photo could not be sent."), error);
}

void DecibelCameraView::messageComposeViewControllerDidFinish(MessageComposeViewController* c, MessageComposeResult result) {
    if (c) c->dismiss();
    if (result == MessageComposeResult::Sent) onShareFinished();
    else if (result == MessageComposeResult::Failed && c)
        showSendFailure(LocalizedString("The photo could not be sent."), c->failureReason());
}

void DecibelCameraView::showSendFailure(const std::string& what, const std::string& reason) {
    // The photo stays in share mode, ready to go again.
    showSendFailedAlert(what, reason, nullptr);
}

void DecibelCameraView::onShareFinished() {
    removeHUD();
    // Any HUD is replaced by a "Share successful!" notice that holds for 1.5 s and then makes way
    // for an interstitial ad.
    mHud = ProgressHUD::showHUDAddedTo(this, true);
    mHud->setMode(ProgressHUDMode::CustomView);
    mHud->setCustomView(make<View>(Rect(0, 0, 1, 1)));
    mHud->setLabelText(LocalizedString("Share successful!"));
    std::weak_ptr<View> weak = weak_from_this();
    mHudTimer = RunLoop::main().performAfter(1.5, [weak] {
        if (auto v = std::static_pointer_cast<DecibelCameraView>(weak.lock())) v->removeHUDandShowInterstitial();
    });
}

void DecibelCameraView::removeHUDandShowInterstitial() {
    removeHUD();
    // Deferred to the next run-loop turn, after the HUD is gone.
    if (gAppDelegate) RunLoop::main().performLater([] {
        if (gAppDelegate) gAppDelegate->showInterstitialAd();
    });
}

// ---- The shared banner ----

void DecibelCameraView::prepareBannerAd() {
    // Sets the shared banner's size, then places it at once if an ad has already loaded.
    if (auto banner = gAppDelegate ? gAppDelegate->mAdBannerView() : nullptr) banner->setAdSize(adSizeSmartBannerPortrait());
    didReceiveAd();
}

void DecibelCameraView::didReceiveAd() {
    auto banner = gAppDelegate ? gAppDelegate->mAdBannerView() : nullptr;
    if (!banner) return;
    // Without a loaded ad, the banner is taken off whatever view holds it.
    if (!gBannerAdLoaded) {
        banner->removeFromSuperview();
        return;
    }
    // Over the title bar, centred; the screen's own layout stays as it is.
    banner->setCenter(Point(bounds().width() / 2, banner->bounds().height() / 2));
    addSubview(banner);
    gAppDelegate->bringAdViewToTop();
    // Iterates over a copy of the subview list, since bringing a view to the front reorders it;
    // the image editor stays above the banner.
    for (const ViewPtr& sub : std::vector<ViewPtr>(subviews()))
        if (sub->tag() == kImageEditorTag) bringSubviewToFront(sub.get());
}

// ---- Side panel and pages ----

void DecibelCameraView::onSettings() {
    View* parent = superview();
    if (!parent) return;
    const double w = dimenInt("PHONOSHOT_SETTINGS_VIEW_WIDTH");
    // A second press closes the open panel. Opening inserts the panel below this view at the right
    // edge and slides this view left by the panel's width to reveal it.
    if (mSettingsView) {
        closeSettings(0.35);
        return;
    }
    const double W = bounds().width(), H = bounds().height();
    mSettingsView = make<PhonoshotSettingsView>(Rect(frame().x() + W - w, frame().y(), w, H));
    if (gAppDelegate) mSettingsView->setController(gAppDelegate->getTransitionViewController());
    parent->insertSubviewBelow(mSettingsView, this);
    View::beginAnimations("openSettings");
    View::setAnimationDuration(0.35);
    setFrame(Rect(-w, frame().y(), W, H));
    View::commitAnimations();
}

void DecibelCameraView::closeSettings(double duration) {
    if (!mSettingsView) return;
    std::weak_ptr<View> weak = weak_from_this();
    View::beginAnimations("closeSettings");
    View::setAnimationDuration(duration);
    View::setAnimationDidStopHandler([weak](const std::string& id, bool, void*) {
        auto v = std::static_pointer_cast<DecibelCameraView>(weak.lock());
        // Only a finished closing animation removes the panel, and only while one is still set.
        if (!v || id != "closeSettings" || !v->mSettingsView) return;
        v->mSettingsView->removeFromSuperview();
        v->mSettingsView.reset();
    });
    setFrame(Rect(0, frame().y(), bounds().width(), bounds().height()));
    View::commitAnimations();
}

void DecibelCameraView::panning(PanGestureRecognizer* pan) {
    const Point t = pan->translationInView(this);
    const Point vel = pan->velocityInView(this);
    const GestureState st = pan->state();
    if (mSettingsView) {
        const double w = dimenInt("PHONOSHOT_SETTINGS_VIEW_WIDTH");
        const Point tw = pan->translationInView(superview());
        if (st == GestureState::Began || st == GestureState::Changed) {
            // While the panel is open, dragging right pulls the view back to x = tw.x - w, capped
            // at 0, and a leftward drag keeps the panel fully open. For example, w 260 and a drag
            // of 100 put x at -160.
            const double x = tw.x > 0 ? std::min(0.0, tw.x - w) : -w;
            setFrame(Rect(x, frame().y(), bounds().width(), bounds().height()));
        } else if (st == GestureState::Ended || st == GestureState::Cancelled) {
            // A rightward flick faster than 300 points a second, or a drag past half the panel,
            // closes it; otherwise the panel springs fully open again.
            if (vel.x > 300) closeSettings(0.1);
            else if (tw.x > w / 2) closeSettings(0.15);
            else {
                View::beginAnimations("openSettings");
                View::setAnimationDuration(0.15);
                setFrame(Rect(-w, frame().y(), bounds().width(), bounds().height()));
                View::commitAnimations();
            }
        }
        return;
    }
    (void)t;
    // One page turn per gesture: mPageTurned resets when each new pan begins.
    if (st == GestureState::Began) mPageTurned = false;
    if ((st == GestureState::Began || st == GestureState::Changed) && !mPageTurned && std::abs(vel.x) > 300) {
        mPageTurned = true;
        // A rightward flick goes back a page and a leftward one goes forward; a turn past either
        // end is ignored.
        const int page = currentPage() + (vel.x > 300 ? -1 : 1);
        if (page >= 0 && page < kPages) turnToPage(page);
    }
}

void DecibelCameraView::turnToPage(int page) {
    // Out-of-range pages are clamped, and the viewfinder scrolls to the page with animation.
    page = std::clamp(page, 0, kPages - 1);
    mPageCtrl->setCurrentPage(page);
    mScrollView->setContentOffset(Point(page * mScrollView->bounds().width(), 0), true);
}

