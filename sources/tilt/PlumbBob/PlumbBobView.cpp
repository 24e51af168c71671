/*
 * A plumb bob tool view. Accelerometer samples arrive every 0.05 s and are low-pass filtered. The
 * filtered sample is then pushed through the calibration matrix mCurrentQ to place the wall dot
 * and swing both arms, using the shared geometry functions. The same sample also becomes plane
 * angles, measured against the calibration's angles, for the two-row LED readout. A
 * self-rescheduling one-shot timer beeps, with an interval and volume taken from how far the wall
 * dot strays from centre. Calibration is taken from the last sample and saved to a file; a failed
 * save is kept by SaveFailures and loaded in preference to the file.
 */
#include "tilt/PlumbBob/PlumbBobView.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "Common/AccelerometerCore.h"
#include "Common/AngleMath.h"
#include "Common/Converter.h"
#include "Common/CustomAlertView.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "Common/HoleScreenView.h"
#include "Common/InterfaceSounds.h"
#include "Common/NinePatchImageView.h"
#include "Common/QXMultiStateButton.h"
#include "Common/SaveFailures.h"
#include "Common/SettingsKeys.h"
#include "Common/TopRowLayout.h"
#include "Common/UIDeviceHardware.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/Device.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Window.h"
#include "tilt/LevelFace/ScreenSteps.h"
#include "tilt/PlumbBob/PlumbBobGeometry.h"

namespace {
// Twenty samples per second, set as the accelerometer's update interval.
constexpr double kSampleInterval = 0.05;
// The first beep comes almost at once after creation or resume; after that, beepInterval sets the
// pace.
constexpr double kFirstBeepDelay = 0.01;
constexpr const char* kLedFont = "MyLed-Digital";
// One radian, about 57.3°, used whenever the stored sensitivity is unusable.
constexpr float kDefaultSensitivity = 1.0f;

// Registers the tool's controller factory and the test that recognises this view among others.
ToolRegistrar gRegistrar(kToolPlumbBob, {
    .makeController = [] { return std::static_pointer_cast<ViewController>(std::make_shared<PlumbBobViewController>()); },
    .isToolView = [](View* v) { return dynamic_cast<PlumbBobView*>(v) != nullptr; },
    .beforeRelease = {},
});

bool soundOn() { return gSettings[kGeneralSoundEnable].boolValue(); }
// The tick, click and lock sounds also need a nonzero output volume. The periodic beep checks only
// soundOn.
bool soundAudible() { return soundOn() && AudioSession::shared().outputVolume() > 0; }

// A missing image still gives a view, with zero size, so later layout code never meets a null
// view.
std::shared_ptr<ImageView> sceneImageView(const std::string& name) {
    const ImagePtr image = loadImageWithName(name);
    if (!image) TR_LOG("Plumb bob: image %s is missing", name.c_str());
    auto view = make<ImageView>(Rect(Point(0, 0), image ? image->size() : Size(0, 0)));
    view->setImage(image);
    view->setBackgroundColor(Color::clear());
    view->setOpaque(false);
    view->setUserInteractionEnabled(false);
    return view;
}

// The two-state background, its halves named after the bundle image (for dumps and scripts).
void setToolButtonImage(Button& button, const char* image) {
    const ImagePtr img = loadImageWithName(image);
    if (!img) TR_LOG("Plumb bob: image %s is missing", image);
    setBackgroundImage(button, img);
    // Renames both the normal and highlighted halves.
    for (unsigned state : {ControlState::Normal, ControlState::Highlighted})
        if (ImagePtr half = button.backgroundImageForState(state)) half->setName(image);
}

std::shared_ptr<Button> toolButton(const char* image) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setBackgroundColor(Color::clear());
    setToolButtonImage(*button, image);
    const ImagePtr img = loadImageWithName(image);
    const Size s = img ? img->size() : Size(40, 80);
    // The frame is half the image's height because the image holds both states; the fallback 40×80
    // gives a 40×40 button.
    button->setFrame(Rect(0, 0, s.width, s.height * 0.5));
    return button;
}

ViewPtr swingArm(const Rect& frame) {
    auto arm = make<View>(Rect());
    arm->setBackgroundColor(Color::clear());
    arm->setOpaque(false);
    arm->setUserInteractionEnabled(false);
    // The anchor at the top centre makes rotation and scale pivot about the suspension point.
    arm->layer().setAnchorPoint(Point(0.5, 0));
    arm->setFrame(frame);
    return arm;
}

Color ledColor() { return Color::rgb255(109, 160, 226); }

// validateAngle keeps an exact 0 as 0, which is right only for a plane without data: a vector
// exactly on the plane's first axis (as the simulator can hold it) reads what its neighbours read.
float validatePlaneAngle(float a, bool planeEmpty) {
    // Example: sample (1, 0, 0) gives atan2(0, 1) = 0 in the non-empty xy plane, so that plane
    // reads 3π/2.
    if (a == 0 && !planeEmpty) return static_cast<float>(anglemath::kThreeHalfPi);
    return AccelerometerCore::validateAngle(a);
}
}  // namespace

// ---- Units ----

int plumbBobUnit(const Value& stored) {
    const long long unit = stored.longLongValue();
    // A stored unit such as 7 or −1 reads as 0.
    return (unit >= 0 && unit <= 3) ? static_cast<int>(unit) : 0;
}

std::string plumbBobUnitText(int unit) {
    switch (unit) {
    case 1: return "rad";
    case 2: return "grad";
    case 3: return "%";
    // Unit 0, and any value outside 1..3, gets the degree text.
    default: return "~";
    }
}

std::string plumbBobValueText(float radians, int unit) {
    switch (unit) {
    case 1: return Converter::getRadianFromRadian(radians);
    case 2: return Converter::getGradFromRadian(radians);
    case 3: return Converter::getSlopeFromRadian(radians);
    default: return Converter::getDegreeFromRadian(radians);
    }
}

std::string plumbBobSaveFailedMessage() { return LocalizedString("The calibration could not be saved."); }

// ---- Creation ----

PlumbBobView::~PlumbBobView() {
    // Stops the sensor and the beep timer, and detaches any save-failure alert still on screen, so
    // that none of them calls into the destroyed view.
    stopAccelerometer();
    if (mSoundTimer) mSoundTimer->invalidate();
    if (auto alert = mSaveFailedAlert.lock()) alert->setDelegate(nullptr);
}

bool PlumbBobView::initWithFrame(const Rect& frame) {
    if (!BaseView::initWithFrame(frame)) return false;
    // Order matters here. initInfo sets the lock state and calibration that the lock button's
    // image and the arms use. initAccelerometer comes after initSubviews because each sample moves
    // those views.
    registerInstrumentObservers();
    // The settings page posts this after writing the default calibration.
    observe(kNotifyResetPlumbBobCalibration, [this](const Notification&) { resetCalibration(); });
    setTile(true);
    setBackgroundFile("tile_wall_dark.png");
    setTag(kToolViewTag);
    initInfo();
    initSubviews();
    initAccelerometer();
    mViewOrientation = 1;
    scheduleBeep(kFirstBeepDelay);
    prepareBannerAd();
    return true;
}

void PlumbBobView::initInfo() {
    mIsLocked = false;
    loadCalibInfo();
    mCurrentOrientation = 1;
    mAngleOxy = mAngleOzy = mAngleOzx = 0;
    resetAccelerationSample(mAcc);
    resetAccelerationSample(mAcceleration);
    const float f = gSettings[kSettingPlumbBobFilteringFactor].floatValue();
    // A damaged factor would freeze the filter or make it diverge.
    mFilteringFactor = (std::isfinite(f) && f > 0 && f <= 1) ? f : 0.1f;
}

void PlumbBobView::initSubviews() {
    createLayoutView();
    View& layout = *mLayoutView;
    const double W = layout.bounds().width(), H = layout.bounds().height();
    const int space = dimenInt("GENERAL_BUTTON_SPACE"), vmargin = dimenInt("GENERAL_BUTTON_VMARGIN");
    const double V = dimenInt("PLUMB_BOB_VERT_OFFSET_OF_PERSPECTIVE_ORIGIN");
    std::weak_ptr<View> weak = weak_from_this();
    // Wraps a member function as a control callback that holds only a weak reference. The buttons
    // never keep the view alive, and a tap after destruction does nothing.
    auto action = [weak](void (PlumbBobView::*fn)()) {
        return [weak, fn](Control*) {
            if (auto self = std::dynamic_pointer_cast<PlumbBobView>(weak.lock())) ((*self).*fn)();
        };
    };

    // Top-right button row.
    auto placeButton = [&](std::shared_ptr<Button>& button, const char* image, int slot, void (PlumbBobView::*fn)()) {
        button = toolButton(image);
        const Size b = button->bounds().size;
        // Slots count from the right edge. With W = 320, space = 4 and width 40, slot 1 sits at x
        // 276 and slot 2 at x 232.
        button->setFrame(Rect(W - slot * (space + b.width), vmargin, b.width, b.height));
        button->addTarget(ControlEvent::TouchUpInside, action(fn));
        layout.addSubview(button);
    };
    // The cast turns the BaseView handler into the member-pointer type that placeButton takes.
    placeButton(mMenuButton, "button_menu_dark.png", 1, static_cast<void (PlumbBobView::*)()>(&BaseView::onMenu));
    placeButton(mInfoButton, "button_info_dark.png", 2, static_cast<void (PlumbBobView::*)()>(&BaseView::onInfo));
    mInfoButton->setTag(kSettingsButtonTag);
    placeButton(mLockButton, mIsLocked ? "button_lock_dark.png" : "button_unlock_dark.png", 3, &PlumbBobView::onToogleLock);
    placeButton(mCalibrateButton, "button_calibration_dark.png", 4, &PlumbBobView::onCalibrate);

    // Floor band along the bottom.
    const ImagePtr floorImage = loadImageWithName("plumb_bob_floor.png");
    // A zero scale would make the pixel correction below divide by zero.
    const double scale = Screen::main().scale() > 0 ? Screen::main().scale() : 1;
    // The image height less 2 device pixels, which is 1 point on a 2× screen; without the image,
    // 100 points.
    const double floorH = floorImage ? floorImage->size().height - 2 / scale : 100;
    mFloorView = make<NinePatchImageView>(Rect(0, H - floorH, W, floorH));
    mFloorView->setImageName("plumb_bob_floor.png");
    mFloorView->setUserInteractionEnabled(false);
    layout.addSubview(mFloorView);
    const Rect floor = mFloorView->frame();

    mBoardView = sceneImageView("plumb_bob_board.png");
    Size s = mBoardView->bounds().size;
    // Centred horizontally and rounded to whole points, with its bottom a margin above the floor's
    // top.
    mBoardView->setFrame(Rect(std::round((W - s.width) / 2),
                              floor.minY() - dimenInt("PLUMB_BOB_VERT_MARGIN_BTW_BOTTOM_BOARD_AND_TOP_FLOOR") - s.height,
                              s.width, s.height));
    layout.addSubview(mBoardView);

    // The lamp: its light (reaching up the wall) holds the small wall indicator.
    const ImagePtr lampImage = loadImageWithName("plumb_bob_lamp.png");
    if (!lampImage) TR_LOG("Plumb bob: image plumb_bob_lamp.png is missing");
    mLampSwitch = Button::buttonWithType(ButtonType::Custom);
    mLampSwitch->setBackgroundColor(Color::clear());
    mLampSwitch->setImage(lampImage);
    s = lampImage ? lampImage->size() : Size(44, 44);
    // Placed a margin in from the board's left edge and centred vertically on the floor band.
    mLampSwitch->setFrame(Rect(mBoardView->frame().minX() + dimenInt("PLUMB_BOB_HORZ_MARGIN_BTW_LEFT_LAMP_AND_LEFT_BOARD"),
                               std::round(floor.midY() - s.height / 2), s.width, s.height));
    // The light is bottom-aligned to the lamp and can reach above it, so clipping stays off to
    // keep it visible.
    mLampSwitch->setClipsToBounds(false);
    mLampSwitch->addTarget(ControlEvent::TouchUpInside, action(&PlumbBobView::toggleLight));
    layout.addSubview(mLampSwitch);

    mLampLightView = sceneImageView("plumb_bob_lamp_light.png");
    s = mLampLightView->bounds().size;
    mLampLightView->setFrame(Rect(0, mLampSwitch->bounds().height() - s.height, s.width, s.height));
    mLampSwitch->addSubview(mLampLightView);

    mWallIndicatorView = sceneImageView("plumb_bob_wall_indicator.png");
    s = mWallIndicatorView->bounds().size;
    // At the top right of the light.
    mWallIndicatorView->setFrame(Rect(mLampLightView->bounds().width() - s.width, 0, s.width, s.height));
    mLampLightView->addSubview(mWallIndicatorView);

    mWallRedDotView = sceneImageView("plumb_bob_wall_red_dot.png");
    s = mWallRedDotView->bounds().size;
    const Rect wi = mWallIndicatorView->bounds();
    // The dot rests at the indicator's centre, and later transforms only offset it from there;
    // that is why wallMark returns offsets from the centre.
    mWallRedDotView->setFrame(Rect((wi.width() - s.width) / 2, (wi.height() - s.height) / 2, s.width, s.height));
    mWallIndicatorView->addSubview(mWallRedDotView);

    // The dock and its oval.
    mDockView = sceneImageView("plumb_bob_dock.png");
    s = mDockView->bounds().size;
    mDockView->setFrame(Rect(std::round((floor.width() - s.width) / 2),
                             floor.maxY() - dimenInt("PLUMB_BOB_VERT_MARGIN_BTW_BOTTOM_DOCK_AND_BOTTOM_FLOOR") - s.height,
                             s.width, s.height));
    layout.addSubview(mDockView);

    mDockIndicatorView = sceneImageView("plumb_bob_dock_indicator.png");
    s = mDockIndicatorView->bounds().size;
    mDockIndicatorView->setFrame(Rect(std::round(mDockView->frame().midX() - s.width / 2),
                                      mDockView->frame().minY() + dimenInt("PLUMB_BOB_VERT_MARGIN_BTW_TOP_DOCK_INDICATOR_AND_TOP_DOCK"),
                                      s.width, s.height));
    layout.addSubview(mDockIndicatorView);

    // Two arms hung from the top centre: the floor dot's, and the bob's with its string.
    mDockRedDotView = sceneImageView("plumb_bob_dock_red_dot.png");
    const Size dot = mDockRedDotView->bounds().size;
    const Rect di = mDockIndicatorView->frame();
    // The dot's top lands at the point that centres it in the oval, raised by V, so its centre
    // rests V above the oval's centre. Example: oval top 400, oval height 60, dot 20, V 10 gives
    // an arm of 430 with the dot spanning 410–430.
    const double redArmH = di.minY() + (di.height() - dot.height) / 2 - V + dot.height;
    mRedDotContainer = swingArm(Rect(std::round((W - dot.width) / 2), 0, dot.width, redArmH));
    mDockRedDotView->setFrame(Rect(0, redArmH - dot.height, dot.width, dot.height));
    mRedDotContainer->addSubview(mDockRedDotView);
    layout.addSubview(mRedDotContainer);

    mBobView = sceneImageView("plumb_bob_bob.png");
    const Size bob = mBobView->bounds().size;
    // The bob's arm ends V above the red dot's top; in the example above, 430 − 20 − 10 = 400.
    const double bobArmH = mRedDotContainer->frame().maxY() - dot.height - V;
    mBobContainer = swingArm(Rect(std::round((W - bob.width) / 2), 0, bob.width, bobArmH));
    mBobView->setFrame(Rect(0, bobArmH - bob.height, bob.width, bob.height));
    mBobStringView = sceneImageView("plumb_bob_string.png");
    const double stringW = mBobStringView->bounds().width();
    mBobStringView->setContentMode(ContentMode::ScaleToFill);
    // The string runs from the top to 1 point inside the bob, so no gap shows between them.
    mBobStringView->setFrame(Rect((bob.width - stringW) / 2, 0, stringW, mBobView->frame().minY() + 1));
    mBobContainer->addSubview(mBobStringView);
    mBobContainer->addSubview(mBobView);
    layout.addSubview(mBobContainer);

    // The LED screen.
    const ImagePtr led = loadImageWithName(LedScreenView::kFrameImage);
    // One LED cell without its 1-pixel border, or 34×32 without the image.
    const Size ledSize = led ? imageByTrim1PixelBorder(led)->size() : Size(34, 32);
    const double ledX = dimenInt("PLUMB_BOB_LED_SCREEN_LEFT_MARGIN");
    const double ledW = std::floor(topRowReadoutWidth(ledX, std::round(3.5 * ledSize.width), mCalibrateButton->frame().x(), space));
    // Two cells high, one for each readout row.
    mLedFrameView = make<LedScreenView>(Rect(ledX, dimenInt("PLUMB_BOB_LED_SCREEN_TOP_MARGIN"), ledW, 2 * ledSize.height));
    mLedFrameView->setUserInteractionEnabled(false);
    layout.addSubview(mLedFrameView);

    // The bob is raised within its own arm, over its string.
    bringToFront(*mDockIndicatorView);
    bringToFront(*mLampSwitch);
    bringToFront(*mBobView);
    // The arms swing over the oval, the bob over its floor dot.
    bringToFront(*mRedDotContainer);
    bringToFront(*mBobContainer);
    // Raised last, so the buttons stay above the string that hangs from the top.
    raiseButtons();

    initLabels();
    updateFontSize();
    // The help runs after everything is laid out, because its tips read the final frames.
    if (gSettings[kGeneralShowHelp].boolValue()) showHelp();
}

void PlumbBobView::initLabels() {
    const Font valueFont = Font::named(kLedFont, dimenInt("PLUMB_BOB_LED_VALUE_FONT_SIZE"));
    const Font unitFont = Font::named(kLedFont, dimenInt("PLUMB_BOB_LED_UNIT_FONT_SIZE"));
    const NinePatchSizes insets = mLedFrameView->getContentSizes();
    const double cl = insets[kNinePatchLeft], ct = insets[kNinePatchTop];
    const Rect b = mLedFrameView->bounds();
    // The container is narrowed by twice the left inset and shortened by twice the top inset, and
    // clips the glowing labels.
    mLabelContainer = make<View>(Rect(cl, ct, b.width() - 2 * cl, b.height() - 2 * ct));
    mLabelContainer->setBackgroundColor(Color::clear());
    mLabelContainer->setOpaque(false);
    mLabelContainer->setClipsToBounds(true);
    mLabelContainer->setUserInteractionEnabled(false);
    mLedFrameView->addSubview(mLabelContainer);

    auto style = [](Label& label, const Font& font) {
        label.setFont(font);
        label.setBackgroundColor(Color::clear());
        label.setOpaque(false);
        label.setNumberOfLines(0);
        label.setTextColor(ledColor());
        Layer& layer = label.layer();
        layer.setShadowColor(ledColor());
        layer.setShadowOffset(Size(0, 0));
        layer.setShadowRadius(5.0);
        layer.setShadowOpacity(0.8);
        layer.setMasksToBounds(false);
    };
    const double H = mLedFrameView->frame().height();
    const double vh = valueFont.measure("X:").height;
    // Three equal gaps around two rows. Example: H 64, top inset 6 and value height 20 give g =
    // (64 − 12 − 40) / 3 = 4, so the rows start at y 4 and 28.
    const double g = (H - 2 * ct - 2 * vh) / 3;
    mLabelArray.clear();
    for (int row = 0; row < 2; ++row) {
        const double y = g * (row + 1) + row * vh;
        auto caption = make<Label>(Rect(Point(0, y), unitFont.measure("X:")));
        auto value = make<Label>(Rect(0, y, valueFont.measure("X:").width, vh));
        // The unit sits 2 points lower than the value.
        auto unit = make<Label>(Rect(0, y + 2, unitFont.measure("X:").width, vh));
        style(*caption, unitFont);
        style(*value, valueFont);
        style(*unit, unitFont);
        caption->setText(row == 0 ? "X:" : "Y:");
        value->setText("0.0");
        unit->setText(plumbBobUnitText(currentUnit()));
        // Each row adds caption, value and unit in that order, so values sit at indices 1 and 4
        // and units at 2 and 5; the other methods rely on this layout.
        for (auto& l : {caption, value, unit}) {
            mLabelContainer->addSubview(l);
            mLabelArray.push_back(l);
        }
    }
}

void PlumbBobView::layoutLabels() {
    // Needs both rows to exist.
    if (mLabelArray.size() < 6 || !mLedFrameView) return;
    const double gap = gIsIpad ? 5 : 3;
    // The labels sit in the content view, which already starts at the left inset.
    for (int row = 0; row < 2; ++row) {
        Label& caption = *mLabelArray[row * 3];
        Label& value = *mLabelArray[row * 3 + 1];
        Label& unit = *mLabelArray[row * 3 + 2];
        Rect f = caption.frame();
        // The caption's bottom is aligned with the value's bottom and adjusted by the caption
        // font's descender. Then the value is placed one gap after the caption, and the unit one
        // gap after the value.
        caption.setFrame(Rect(0, value.frame().maxY() - f.height() + caption.font().descender(), f.width(), f.height()));
        f = value.frame();
        value.setFrame(Rect(f.origin, Size(500, f.height())));
        value.sizeToFit();
        f = value.frame();
        value.setFrame(Rect(caption.frame().maxX() + gap, f.y(), f.width(), f.height()));
        f = unit.frame();
        unit.setFrame(Rect(f.origin, Size(500, f.height())));
        unit.sizeToFit();
        f = unit.frame();
        unit.setFrame(Rect(value.frame().maxX() + gap, f.y(), f.width(), f.height()));
    }
}

void PlumbBobView::updateFontSize() {
    const int unit = currentUnit();
    // Radian and gradian, the longer unit texts, use the small font; degree and slope use the
    // regular one.
    const char* key = (unit == 1 || unit == 2) ? "SURFACE_LEVEL_LED_UNIT_SMALL_FONT_SIZE" : "SURFACE_LEVEL_LED_UNIT_FONT_SIZE";
    const Font font = Font::named(kLedFont, dimenInt(key));
    // Visits the unit labels only, at indices 2 and 5.
    for (size_t i = 2; i < mLabelArray.size(); i += 3) {
        mLabelArray[i]->setFont(font);
        mLabelArray[i]->setText(plumbBobUnitText(unit));
    }
    layoutLabels();
}

void PlumbBobView::layoutControls() {
    if (!mLayoutView || !mFloorView) return;
    const double H = mLayoutView->bounds().height();
    const double V = dimenInt("PLUMB_BOB_VERT_OFFSET_OF_PERSPECTIVE_ORIGIN");
    Rect floor = mFloorView->frame();
    floor.origin.y = H - floor.height();
    mFloorView->setFrame(floor);
    // On small screens the board and lamp keep their first placement; only the floor, the dock,
    // the oval and the arms follow the new height.
    if (!UIDeviceHardware::isSmallScreen()) {
        setY(*mBoardView, floor.minY() - dimenInt("PLUMB_BOB_VERT_MARGIN_BTW_BOTTOM_BOARD_AND_TOP_FLOOR") - getHeight(*mBoardView));
        setY(*mLampSwitch, std::round(floor.midY() - getHeight(*mLampSwitch) / 2));
    }
    setY(*mDockView, floor.maxY() - dimenInt("PLUMB_BOB_VERT_MARGIN_BTW_BOTTOM_DOCK_AND_BOTTOM_FLOOR") - getHeight(*mDockView));
    setY(*mDockIndicatorView, mDockView->frame().minY() + dimenInt("PLUMB_BOB_VERT_MARGIN_BTW_TOP_DOCK_INDICATOR_AND_TOP_DOCK"));

    // The arms keep their swing but lose the stretch; the next sample sets both again.
    const double a = mRedDotContainer->layer().valueForKeyPath("transform.rotation.z");
    const Transform3D turn = Transform3D::rotation(a, 0, 0, 1);
    const Rect di = mDockIndicatorView->frame();
    const double dotH = mDockRedDotView->bounds().height();
    // The frame is set only while the transform is identity, then the rotation alone is put back,
    // so the scale is dropped until the next swing.
    mRedDotContainer->setLayerTransform(Transform3D::identity());
    Rect arm = mRedDotContainer->frame();
    // The arm now ends half a dot below the oval's centre; the dot, lifted V off the bottom, again
    // has its centre V above that centre.
    mRedDotContainer->setFrame(Rect(arm.x(), 0, arm.width(), di.minY() + (di.height() - dotH) / 2 + dotH));
    mRedDotContainer->setLayerTransform(turn);
    setY(*mDockRedDotView, mRedDotContainer->bounds().height() - dotH - V);

    mBobContainer->setLayerTransform(Transform3D::identity());
    arm = mBobContainer->frame();
    // The red-dot arm's bottom as laid out, not as the turn's bounding box.
    const double redArmBottom = mRedDotContainer->bounds().height();
    // The bob's arm ends one dot height plus V above the red arm's bottom.
    mBobContainer->setFrame(Rect(arm.x(), 0, arm.width(), redArmBottom - mDockRedDotView->frame().height() - V));
    mBobContainer->setLayerTransform(turn);
    setY(*mBobView, mBobContainer->bounds().height() - mBobView->bounds().height());
    // The string again reaches 1 point into the bob.
    mBobStringView->setFrame(Rect(mBobStringView->frame().x(), 0, mBobStringView->bounds().width(), mBobView->frame().minY() + 1));
    mBobStringView->setNeedsDisplay();
}

std::vector<BaseView::HelpTip> PlumbBobView::helpTips() {
    std::vector<HelpTip> tips;
    // Without any of these views there are no tips.
    if (!mLockButton || !mInfoButton || !mCalibrateButton || !mLedFrameView || !mLampSwitch) return tips;
    const Rect info = mInfoButton->frame(), lock = mLockButton->frame(), cal = mCalibrateButton->frame();
    const Rect led = mLedFrameView->frame(), lamp = mLampSwitch->frame();
    if (gIsIpad) {
        tips.push_back({LocalizedString("Tap for info & settings"), 2, 0.09f, Point(info.midX(), info.maxY())});
        tips.push_back({LocalizedString("Tap to lock or unlock the tool"), 2, 0.93f, Point(lock.midX(), lock.maxY())});
        tips.push_back({LocalizedString("PlumBob_iPad: Tap to calibrate"), 3, 0.5f, Point(cal.minX(), cal.midY())});
        tips.push_back({LocalizedString("Tap to change unit"), 2, 0.45f, Point(led.midX(), led.maxY())});
        tips.push_back({LocalizedString("Tap to show/hide the secondary position indicator"), 4, 0.14f, Point(lamp.midX(), lamp.minY())});
    } else {
        // Three bubbles under buttons 44 points apart cannot share one row beside the readout:
        // the help layout slides them and stands some further out on longer arrows.
        tips.push_back({LocalizedString("PlumBob_iPhone: Tap for info & settings"), 2, 0.4f, Point(info.midX(), info.maxY())});
        tips.push_back({LocalizedString("PlumBob_iPhone: Tap to lock or unlock the tool"), 2, 0.7f, Point(lock.midX(), lock.maxY())});
        tips.push_back({LocalizedString("Tap to calibrate"), 2, 1.0f, Point(cal.midX(), cal.maxY())});
        tips.push_back({LocalizedString("Tap to change unit"), 2, 0.45f, Point(led.midX(), led.maxY())});
        // Below the lamp there is no room on a phone: the bubble stands above it, as on a tablet.
        tips.push_back({LocalizedString("Tap to show/hide the secondary position indicator"), 4, 0.14f, Point(lamp.midX(), lamp.minY())});
    }
    return tips;
}

void PlumbBobView::onOrientationChanged(const Notification&) {
    const int o = Device::current().orientation();
    // An orientation of 0 is ignored, so the last real orientation is kept for the next
    // calibration.
    if (o != 0) mCurrentOrientation = o;
}

// ---- Sensor ----

void PlumbBobView::initAccelerometer() {
    // The sensor is created once and started immediately; lock and pause only stop and restart it.
    motionManager = std::make_unique<MotionManager>();
    motionManager->setAccelerometerUpdateInterval(kSampleInterval);
    startAccelerometer();
}

void PlumbBobView::startAccelerometer() {
    // Does nothing when the sensor is missing or already running, so resume and unlock can call it
    // freely.
    if (!motionManager || !motionManager->isAccelerometerAvailable() || motionManager->isAccelerometerActive()) return;
    std::weak_ptr<View> weak = weak_from_this();
    motionManager->startAccelerometerUpdates([weak](const AccelerometerData* data) {
        // A null data pointer delivers a zero acceleration.
        if (auto self = std::dynamic_pointer_cast<PlumbBobView>(weak.lock()))
            self->outputAccelerationData(data ? data->acceleration : Acceleration{});
    });
}

void PlumbBobView::stopAccelerometer() {
    if (motionManager && motionManager->isAccelerometerActive()) motionManager->stopAccelerometerUpdates();
}

void PlumbBobView::outputAccelerationData(const Acceleration& raw) {
    const double f = mFilteringFactor;
    // Low-pass filter: new = raw·f + old·(1 − f). With f = 0.1 and a steady raw value of 1, the
    // output goes 0.1, 0.19, 0.271, and so on.
    mAcceleration.x = raw.x * f + mAcceleration.x * (1.0 - f);
    mAcceleration.y = raw.y * f + mAcceleration.y * (1.0 - f);
    mAcceleration.z = raw.z * f + mAcceleration.z * (1.0 - f);
    updateAcceleration(mAcceleration);
}

float PlumbBobView::sensitivityAngle() const {
    const float s = gSettings[kSettingPlumbBobSensitivityFactor].floatValue();
    // The marks divide by sin S: a damaged value must not reach them.
    if (!std::isfinite(s) || s <= 0 || s > anglemath::kHalfPi + 1e-6) return kDefaultSensitivity;
    return s;
}

int PlumbBobView::currentUnit() const { return plumbBobUnit(gSettings[kSettingPlumbBobUnit]); }

float PlumbBobView::getAngleWithAcceleration(const AccelerationSample& a, int axis) {
    switch (axis) {
    // Axis 0 is the xy plane, 1 the zx plane, and 2 the zy plane.
    case 0: return static_cast<float>(std::atan2(a.y, a.x));
    case 1: return static_cast<float>(std::atan2(a.z, a.x));
    default: return static_cast<float>(std::atan2(a.z, a.y));
    }
}

std::array<float, 3> PlumbBobView::planeAngles(const AccelerationSample& s) {
    const float oxy = validatePlaneAngle(getAngleWithAcceleration(s, 0), s.x == 0 && s.y == 0);
    float ozy = validatePlaneAngle(getAngleWithAcceleration(s, 2), s.y == 0 && s.z == 0);
    const float ozx = validatePlaneAngle(getAngleWithAcceleration(s, 1), s.x == 0 && s.z == 0);
    // The zy angle is rotated by a quarter turn before use.
    ozy = AccelerometerCore::rotate360Angle(ozy, static_cast<float>(anglemath::kHalfPi));
    return {oxy, ozy, ozx};
}

void PlumbBobView::readoutAngles(const std::array<float, 3>& angles, const PlumbBobCalibration& c, float& x, float& y) {
    // Each plane angle is rotated by the calibration's angle for that plane and folded by to180.
    // The calibration's orientation then picks which planes feed x and y; any other orientation
    // shows 0, 0.
    const float d1 = AccelerometerCore::to180(AccelerometerCore::rotate360Angle(angles[0], c.angleOxy));
    const float d2 = AccelerometerCore::to180(AccelerometerCore::rotate360Angle(angles[1], c.angleOzy));
    const float d3 = AccelerometerCore::to180(AccelerometerCore::rotate360Angle(angles[2], c.angleOzx));
    switch (c.orientation) {
    case 1: case 2: x = -d1; y = d2; break;
    case 3: case 4: x = -d1; y = -d3; break;
    case 5: case 6: x = -d3; y = d2; break;
    default: x = 0; y = 0; break;
    }
}

void PlumbBobView::updateAcceleration(AccelerationSample s) {
    const float S = sensitivityAngle();
    // The sample is stored even before calibration, because onCalibrate reads it.
    mAcc = s;
    // Without a calibration matrix, neither the marks nor the readout change.
    if (!mCurrentQ) return;

    // A homogeneous row vector times the 4×4 matrix, then divided by the fourth component. Only
    // the first and third results are used.
    const double row[4] = {s.x, s.y, s.z, 1.0};
    const auto e = Matrix::matrixWithElements(row, 1, 4)->multiply(*mCurrentQ);
    if (!e) return;
    float fx = static_cast<float>(e->at(0, 0) / e->at(0, 3));
    float fz = static_cast<float>(e->at(0, 2) / e->at(0, 3));
    // A zero fourth component gives inf or NaN. The marks then keep their place, but the readout
    // below still updates.
    const bool marksValid = std::isfinite(fx) && std::isfinite(fz);

    if (marksValid) {
        const WallMark wall = wallMark(fx, fz, S, static_cast<float>(mWallIndicatorView->frame().width()),
                                       static_cast<float>(mWallRedDotView->frame().width()));
        // The unclamped distance, so the beeper's ratio can exceed 1 when the dot is pinned at its
        // travel.
        mR = wall.d;
        // The filter creeps towards a held tilt in ever smaller steps: the marks follow while a
        // step shows on a device pixel.
        const Transform3D dot = Transform3D::translation(wall.px, wall.py, 0);
        if (!screensteps::samePlacement(mWallRedDotView->layer().transform(), dot, 0)) mWallRedDotView->setLayerTransform(dot);

        const Size oval = mDockIndicatorView->frame().size;
        const Swing swing = swingArms(fx, fz, S, static_cast<float>(dimenInt("PLUMB_BOB_VERT_OFFSET_OF_PERSPECTIVE_ORIGIN")),
                                      static_cast<float>(oval.width), static_cast<float>(oval.height),
                                      static_cast<float>(mRedDotContainer->bounds().height()));
        const Transform3D t = Transform3D::rotation(swing.angle, 0, 0, 1).scaled(swing.scale, swing.scale, 1);
        auto reach = [](const View& arm) { return std::hypot(arm.bounds().width(), arm.bounds().height()); };
        // Swings only when either arm would land somewhere visibly different.
        if (!screensteps::samePlacement(mBobContainer->layer().transform(), t, reach(*mBobContainer)) ||
            !screensteps::samePlacement(mRedDotContainer->layer().transform(), t, reach(*mRedDotContainer)))
            swingTo(t);
    }

    // The readout comes from the filtered sample itself, against the calibration's angles.
    const auto angles = planeAngles(s);
    mAngleOxy = angles[0];
    mAngleOzy = angles[1];
    mAngleOzx = angles[2];
    // The readout values are stored in mX and mY, in radians.
    readoutAngles(angles, calibration(), mX, mY);
    const int unit = currentUnit();
    // Labels are rewritten only when their text changes.
    if (mLabelArray.size() >= 6) {
        const std::pair<Label*, std::string> texts[] = {{mLabelArray[1].get(), plumbBobValueText(mX, unit)},
                                                        {mLabelArray[4].get(), plumbBobValueText(mY, unit)},
                                                        {mLabelArray[2].get(), plumbBobUnitText(unit)},
                                                        {mLabelArray[5].get(), plumbBobUnitText(unit)}};
        bool changed = false;
        for (const auto& [label, text] : texts) {
            if (label->text() == text) continue;
            label->setText(text);
            changed = true;
        }
        // The same texts keep their layout.
        if (changed) layoutLabels();
    }
}

// The string hangs from the top, where the buttons are: they stay above it.
void PlumbBobView::raiseButtons() {
    bringToFront(std::vector<View*>{mCalibrateButton.get(), mLockButton.get(), mInfoButton.get(), mMenuButton.get()});
}

// Both arms swing to t in 0.1 s, above the scene and under the buttons and the help bubbles. A
// swing from rest shows at most a step for each device pixel its arms' ends move: the filter
// creeping to a held tilt moves them a pixel or two at a time, which more frames would not
// show. One that takes over a swing under way (samples coming while the device moves) keeps
// every frame, so the arms never wait for a step the next sample would cut short.
void PlumbBobView::swingTo(const Transform3D& t) {
    // A swing from rest moving fewer than 6 pixels gets a reduced frame rate. For example, 2.3
    // pixels gives 3 steps at 30 fps, and 0.4 pixels gives 1 step at 10 fps.
    constexpr double kSwing = 0.1, kDisplayRate = 60;
    auto reach = [](const View& arm) { return std::hypot(arm.bounds().width(), arm.bounds().height()); };
    auto atRest = [](const View& arm) { return arm.presentationTransform() == arm.layerTransform(); };
    const double pixels = std::max(screensteps::placementShift(mBobContainer->layerTransform(), t, reach(*mBobContainer)),
                                   screensteps::placementShift(mRedDotContainer->layerTransform(), t, reach(*mRedDotContainer)));
    const bool fromRest = atRest(*mBobContainer) && atRest(*mRedDotContainer);
    View::beginAnimations("swing");
    View::setAnimationBeginsFromCurrentState(true);
    View::setAnimationDuration(kSwing);
    if (fromRest && pixels < kSwing * kDisplayRate)
        View::setAnimationFramesPerSecond(std::max(1.0, std::ceil(pixels)) / kSwing);
    // Running swings are dropped; with begin-from-current-state, the new one starts from where the
    // arms are shown now.
    mBobContainer->layer().removeAllAnimations();
    mRedDotContainer->layer().removeAllAnimations();
    mBobContainer->setLayerTransform(t);
    mRedDotContainer->setLayerTransform(t);
    // The buttons and the help bubbles stay over the swinging bob and its string; restacked only
    // when something came over them.
    std::vector<View*> front{mBobContainer.get(), mRedDotContainer.get(), mCalibrateButton.get(), mLockButton.get(),
                             mInfoButton.get(), mMenuButton.get()};
    // Collects the help tooltips by tag; the container itself is skipped when the lookup returns
    // it.
    for (int tag = kHelpTooltipFirstTag; tag <= kHelpTooltipLastTag; ++tag)
        if (View* tip = helpContainer()->viewWithTag(tag); tip && tip != helpContainer()) front.push_back(tip);
    bringToFront(front);
    View::commitAnimations();
}

// The value text followed by the unit text, or empty before the labels exist.
std::string PlumbBobView::xText() const { return mLabelArray.size() >= 6 ? mLabelArray[1]->text() + mLabelArray[2]->text() : ""; }
std::string PlumbBobView::yText() const { return mLabelArray.size() >= 6 ? mLabelArray[4]->text() + mLabelArray[5]->text() : ""; }

// ---- Calibration ----

PlumbBobCalibration PlumbBobView::calibration() const {
    PlumbBobCalibration c;
    c.q = mCurrentQ;
    c.angleOxy = mCalibAngleOxy;
    c.angleOzy = mCalibAngleOzy;
    c.angleOzx = mCalibAngleOzx;
    c.orientation = mCalibOrientation;
    return c;
}

void PlumbBobView::applyCalibration(const PlumbBobCalibration& c) {
    mCurrentQ = c.q;
    mCalibAngleOxy = c.angleOxy;
    mCalibAngleOzy = c.angleOzy;
    mCalibAngleOzx = c.angleOzx;
    mCalibOrientation = c.orientation;
}

void PlumbBobView::onCalibrate() {
    // Before the first sample there is no direction to calibrate to; keep the old calibration.
    auto q = buildCalibrationMatrix(mAcc.x, mAcc.y, mAcc.z);
    if (!q) {
        TR_LOG("Plumb bob: no acceleration yet (%g, %g, %g); calibration refused", mAcc.x, mAcc.y, mAcc.z);
        return;
    }
    // The angles and orientation come from the same last sample as the matrix.
    mCalibAngleOxy = mAngleOxy;
    mCalibAngleOzy = mAngleOzy;
    mCalibAngleOzx = mAngleOzx;
    mCalibOrientation = mCurrentOrientation;
    mCurrentQ = q;
    // Not saved: the new calibration holds for now, the alert says once that it is not kept yet,
    // and it is written again at the next calibration or pause.
    if (!saveCalibInfo()) return;
    // The tick sounds only after a successful save.
    if (soundAudible()) playTickSound(1.0f);
}

bool PlumbBobView::saveCalibInfo() {
    const std::string path = calibrationFilePath();
    const PlumbBobCalibration c = calibration();
    const bool saved = saveCalibrationFile(path, c);
    // errno is captured straight after the save, before later calls can change it.
    const int err = errno;
    // Kept to be written at the save points, this view gone or not.
    if (auto alert = SaveFailures::report(path, SaveFailures::kCalibrationTitle, saved, err, encodeCalibration(c)))
        mSaveFailedAlert = alert;
    return saved;
}

void PlumbBobView::loadCalibInfo() {
    const std::string path = calibrationFilePath();
    // A calibration not written yet is newer than the file.
    if (const auto kept = SaveFailures::kept(path))
        if (const auto c = decodeCalibration(*kept)) return applyCalibration(*c);
    applyCalibration(loadCalibrationFile(path));
}

void PlumbBobView::resetCalibration() {
    // Reloads after the settings page wrote the defaults; a kept, unwritten calibration would
    // still take precedence over the file.
    mCurrentQ.reset();
    loadCalibInfo();
}

CustomAlertView* PlumbBobView::saveFailedAlert() const {
    auto alert = mSaveFailedAlert.lock();
    // An alert that exists but is not shown counts as none.
    return alert && alert->isShown() ? alert.get() : nullptr;
}

// ---- Controls ----

void PlumbBobView::updateLockButton() {
    if (mLockButton) setToolButtonImage(*mLockButton, mIsLocked ? "button_lock_dark.png" : "button_unlock_dark.png");
}

void PlumbBobView::onToogleLock() {
    if (soundAudible()) playLockSound();
    mIsLocked = !mIsLocked;
    updateLockButton();
    // While locked, no samples arrive, so the marks and readout freeze; timerFired also stays
    // silent.
    if (mIsLocked)
        stopAccelerometer();
    else
        startAccelerometer();
}

void PlumbBobView::toggleLight() {
    if (soundAudible()) playTickSound(1.0f);
    View::beginAnimations("light");
    View::setAnimationBeginsFromCurrentState(true);
    View::setAnimationDuration(0.4);
    // The lamp light and the wall dot fade together over 0.4 s, each flipping between opaque and
    // transparent.
    mLampLightView->setAlpha(1 - mLampLightView->alpha());
    mWallRedDotView->setAlpha(1 - mWallRedDotView->alpha());
    View::commitAnimations();
}

void PlumbBobView::onTouchUp(Point location) {
    if (!mLedFrameView || !mLayoutView) return;
    // The LED frame is converted into the layout view's coordinates and compared with the touch
    // location.
    const Rect led = mLayoutView->convertRectFrom(mLedFrameView->frame(), mLedFrameView->superview());
    if (!led.contains(location)) return;
    if (soundAudible()) playClickSound(1.0f);
    const int unit = currentUnit();
    // Cycles through the units 0 → 1 → 2 → 3 → 0.
    gSettings.set(kSettingPlumbBobUnit, Value(unit < 3 ? unit + 1 : 0));
    updateFontSize();
    // Replays the last filtered sample so the readout shows the new unit at once, even while
    // locked.
    updateAcceleration(mAcceleration);
}

// ---- Beeper and lifecycle ----

float PlumbBobView::beeperRatio() const {
    if (!mWallIndicatorView || !mWallRedDotView) return 0;
    const float travel = wallTravel(static_cast<float>(mWallIndicatorView->frame().width()),
                                    static_cast<float>(mWallRedDotView->frame().width()));
    // A zero travel gives ratio 0, avoiding a division by zero.
    return travel > 0 ? mR / travel : 0;
}

// The dot at centre beeps every 0.5 s; at the edge of its travel, every 2.0 s.
double PlumbBobView::beepInterval() const { return 1.5 * beeperRatio() + 0.5; }

float PlumbBobView::beepVolume() const {
    const double v = 1.0 - beeperRatio();
    // Volume is 1 − ratio, capped at 0.5 and floored at 0. A ratio of 0.2 gives 0.5, 0.7 gives
    // 0.3, and 1.2 gives 0.
    return static_cast<float>(v >= 0.5 ? 0.5 : std::max(0.0, v));
}

void PlumbBobView::scheduleBeep(double delay) {
    // Only one timer is pending at a time; each firing schedules the next.
    if (mSoundTimer) mSoundTimer->invalidate();
    std::weak_ptr<View> weak = weak_from_this();
    mSoundTimer = Timer::scheduled(delay, false, [weak](Timer&) {
        if (auto self = std::dynamic_pointer_cast<PlumbBobView>(weak.lock())) self->timerFired();
    });
}

void PlumbBobView::timerFired() {
    // Stays silent while settings are shown, while locked or with sound off, but keeps
    // rescheduling so beeps resume on their own.
    if (gCurrentTool != kToolSettingsShown && !mIsLocked && soundOn()) playBeepSound(beepVolume());
    scheduleBeep(beepInterval());
}

void PlumbBobView::stopTimer() {
    if (mSoundTimer && mSoundTimer->isValid()) mSoundTimer->invalidate();
    // The timer is released; resume schedules a fresh one.
    mSoundTimer.reset();
}

void PlumbBobView::pause() {
    stopAccelerometer();
    stopTimer();
    // A calibration the file does not hold yet goes in once there is room.
    if (SaveFailures::isFailing(calibrationFilePath())) saveCalibInfo();
}

void PlumbBobView::resume() {
    // A locked bob stays frozen until it is unlocked.
    if (!mIsLocked) startAccelerometer();
    // The lock image is refreshed to the current state.
    updateLockButton();
    scheduleBeep(kFirstBeepDelay);
}
