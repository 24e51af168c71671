#pragma once
// The compass: a dial face turned against the heading under a fixed ring and pointer, the
// heading in whole degrees with its compass-point name on the left LED screen, latitude and
// longitude on the right one, and a map button on the dial that hands the position to a maps
// address. The heading type setting (0 true north, 1 magnetic north) is read at every heading.
#include <memory>
#include <string>

#include "Common/ToolViewController.h"
#include "field/Common/FieldView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

class CompassView : public FieldView {
public:
    ~CompassView() override;
    // A new heading turns the face to it in this time, at an even speed, the short way round.
    static constexpr double kFaceTurnDuration = 0.25;
    // The turn shows in steps this many a second, the magnetometer's rate: each step resamples
    // the whole face (280 points), so a heading sample shows its own step of the turn under way
    // in the same frame as its readout, and steps of their own come only once the samples stop
    // turning the face (the rest of the last turn).
    static constexpr double kFaceTurnStepsPerSecond = 20;
    // Such a step may come up to this much early, so a step due at a sample that changed
    // nothing shows in that sample's wake-up rather than in one of its own.
    static constexpr double kFaceTurnStepTolerance = 0.01;
    // The pointer's glow fades out in this time and back in, for ever.
    static constexpr double kGlowPulseDuration = 0.75;
    // ... in steps this many a second: seven or eight steps a fade, none over a quarter of the
    // arrow's brightness even where the eased fade is steepest. Each step is a frame (a
    // composite and a present of the arrow's rectangle); the display's rate would cost six
    // times that for a pulse that looks alike.
    static constexpr double kGlowStepsPerSecond = 10;
    // A step may come up to this much early, so it shows in the wake-up of a heading sample
    // (20 a second, every second one then) instead of waking the program on its own.
    static constexpr double kGlowStepTolerance = 0.05;
    // The glow's alpha at a time into the pulse: 1 at the start, 0 after one duration, eased
    // in and out both ways.
    static double glowAlphaAt(double seconds);

    bool initWithFrame(const Rect& frame) override;
    void initSubviews() override;
    void initLocationManager();

    // The heading shown for a reading and the type setting: the magnetic one for type 1, else
    // the true one, falling back to the magnetic while the true one is unknown; -1 when
    // neither is known. Single precision, rounded half away from zero.
    static float shownHeading(const Heading& heading, int headingType);
    // The compass-point name of a rounded heading (bounds 23, 68, ... 338).
    static std::string pointName(float roundedHeading);
    // kSettingCompassHeadingType, 0 when the stored value is not 0 or 1.
    static int headingType();

    void locationManagerDidUpdateHeading(LocationManager& manager, const Heading& heading) override;
    void locationManagerDidUpdateLocations(LocationManager& manager, const std::vector<Location>& locations) override;
    void locationManagerDidFailWithError(LocationManager& manager, int code) override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    bool secondHelpTip(HelpTip& tip) override;
    void onMapsApp();
    // The address the map button opens now.
    std::string mapsAddress() const;

    // ---- Read by tests ----
    Label* angleLabel() const { return mAngleLabel.get(); }
    Label* unitLabel() const { return mUnitLabel.get(); }
    Label* nominalLabel() const { return mNominalLabel.get(); }
    ImageView* faceView() const { return mFaceView.get(); }
    ImageView* glowView() const { return mGlowView.get(); }
    // The face turns inside this view, which clips it to the face's own square: the turn
    // composes only that square, never the turned face's wider bounding box.
    View* faceClipView() const { return mFaceClipView.get(); }
    Button* mapButton() const { return mMapButton.get(); }
    LedScreenView* compassScreen() const { return mCompassLedFrameView.get(); }
    LedScreenView* locationScreen() const { return mLocationLedFrameView.get(); }
    // The face's turn in degrees (the value the turn runs to).
    double faceAngle() const { return mFaceAngle; }
    // The turn the face shows at a clock time, in degrees (the turn under way, or its end).
    double faceTurnAt(double time) const;
    bool faceTurning() const { return mTurnTimer != nullptr; }

private:
    std::shared_ptr<ImageView> pointerImage(const char* name);
    void startGlowPulse();
    void stopGlowPulse();
    void showFaceTurn(double time);
    void stopFaceTurn();

    std::shared_ptr<Button> mMapButton;
    std::shared_ptr<ImageView> mFaceView, mRingView, mGlowView;
    ViewPtr mFaceClipView;
    std::shared_ptr<Timer> mGlowTimer;
    double mGlowStart = 0;
    std::shared_ptr<LedScreenView> mCompassLedFrameView, mLocationLedFrameView;
    std::shared_ptr<Label> mAngleLabel, mNominalLabel, mUnitLabel;
    double mFaceAngle = 0;
    // The turn under way: from this angle at this time to mTurnTo (mFaceAngle the short way).
    std::shared_ptr<Timer> mTurnTimer;
    double mTurnFrom = 0, mTurnTo = 0, mTurnStart = -1e9;
};

class CompassViewController : public ToolViewControllerOf<CompassView> {};
