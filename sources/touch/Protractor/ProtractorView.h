#pragma once
// The protractor: a landscape screen with the drawn half-disc face standing on the bottom edge,
// an arm turning about the middle of that edge between 0 and 180 degrees, a dashed guide line
// extending the arm, a two-row LED readout of the angle at the top left and the lock, settings
// and menu buttons at the top right, the unit swap at the bottom centre.
//
// A drag anywhere turns the arm from where it was (optionally snapping to steps, with a soft
// tick at each step passed); a tap on a readout value opens a keypad to type an angle; a tap on
// a unit cycles it. The angle and the units live in the settings. The arithmetic is
// ProtractorMath's; the face ProtractorFace's.
#include <array>
#include <memory>
#include <string>

#include "Common/BaseView.h"
#include "Common/ExtentionClasses/UILabel_VerticalAlignmentSupported.h"
#include "Common/HoleScreenView.h"
#include "Common/NumpadView.h"
#include "Common/ToolViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "touch/LineView.h"

class ProtractorView : public BaseView, public NumpadViewDelegate {
public:
    static constexpr double kTurnDuration = 0.5;

    ~ProtractorView() override;
    bool initWithFrame(const Rect& frame) override;
    void initInfo() override;
    void initSubviews() override;
    void layoutControls() override;
    void updateSettingsChanged() override;
    bool usesLandscapeBanner() const override { return true; }
    void rotateViewToOrientation(int orientation, bool animated) override;

    // ---- Readout ----
    void updateToLabelsRad(float angle);
    void updateFontSize();
    void layoutLabels();

    // ---- Buttons ----
    void onToogleLock();
    void onSwitch();

    // ---- Touches ----
    View* touchTarget() const override { return mLayoutView.get(); }
    void onTouchDown(Point p) override;
    void onTouchMove(Point p) override;
    void onTouchUp(Point p) override;

    // ---- Help ----
    std::vector<HelpTip> helpTips() override;
    // The arm's and the swap key's tips follow the arm on the sides given.
    bool helpTipsMayTurn() const override { return false; }
    void showHelp() override;
    void relayoutHelp();

    // ---- Typed angle ----
    bool showNumpadView();
    bool hideNumpadView();
    void numpadDidClosed() override;
    void beginEditting();
    void numpad(NumpadView* numpad, const std::string& keycode) override;
    void appendString(const std::string& key, std::string& text);
    void endEditing();
    void endEditingAngle();

    // ---- Read by tests and the script driver ----
    float currentAngle() const { return mCurrentAngle; }
    float lastAngle() const { return mLastAngle; }
    float shownAngle() const { return mShownAngle; }
    bool isEditing() const { return mEditing; }
    const std::string& editText() const { return mEditText; }
    ImageView* handView() const { return mHandView.get(); }
    LineView* lineView() const { return mLineView.get(); }
    ImageView* faceView() const { return mProtractorView.get(); }
    LedScreenView* readout() const { return mLedFrameView.get(); }
    Label* valueLabel(int row) const { return (row == 0 || row == 1) ? mLabelArray[row][1].get() : nullptr; }
    Label* unitLabel(int row) const { return (row == 0 || row == 1) ? mLabelArray[row][0].get() : nullptr; }
    Button* lockButton() const { return mLockButton.get(); }
    Button* infoButton() const { return mInfoButton.get(); }
    Button* menuButton() const { return mMenuButton.get(); }
    Button* switchButton() const { return mSwitchButton.get(); }
    NumpadView* numpadView() const { return mNumpadView.lock().get(); }
    int faceDrawCount() const { return mFaceDrawCount; }
    double armScale() const { return mArmScale; }

private:
    std::shared_ptr<Button> twoStateButton(const char* image);
    // The arm and the guide line turned to an angle, animated or at once.
    void turnArm(float angle, bool animated);
    // Shows an angle: readout, arm and line, and the stored angle.
    void showAngle(float angle);
    void drawFace();
    Point pivot() const;
    HelpTip armTip(float angle) const;
    HelpTip swapTip(bool left) const;
    void placeTip(int tag, const HelpTip& tip);
    void highlightLabel(Label& label, bool on);
    Label* editedLabel() const;
    int editedUnit() const;

    std::shared_ptr<ImageView> mHandView;
    std::shared_ptr<LineView> mLineView;
    std::shared_ptr<ImageView> mProtractorView;
    Point mCurrentPoint;
    Point mDownPoint;
    bool mHasDownPoint = false;  // the drag has a start off the pivot
    float mCurrentAngle = 0;     // the finger's angle: where the next drag starts
    float mLastAngle = 0;        // the angle at the last step boundary passed
    float mShownAngle = 0;       // the angle the arm and the readout show (and the settings hold)
    std::shared_ptr<LedScreenView> mLedFrameView;
    // [row][column]: row 0 primary, 1 secondary; column 0 the unit, 1 the value.
    std::array<std::array<std::shared_ptr<UILabel_VerticalAlignmentSupported>, 2>, 2> mLabelArray;
    std::shared_ptr<Button> mInfoButton, mLockButton, mSwitchButton, mMenuButton;
    std::weak_ptr<NumpadView> mNumpadView;
    std::string mEditText;
    bool mEditing = false;
    bool mEditPrimary = true;
    bool mFirstInput = true;
    float mHandCenterRadius = 0;
    float mHandCircleRadius = 0;
    double mArmScale = 1;  // the face's and the arm's shrink on a screen the face does not fit
    bool mSwapTipLeft = true;
    int mFaceDrawCount = 0;
};

class ProtractorViewController : public ToolViewControllerOf<ProtractorView> {
protected:
    ToolViewFrame toolViewFrame() const override { return ToolViewFrame::ScreenHeightByWidth; }
    BannerSetup bannerSetup() const override { return BannerSetup::OnDidAppear; }
};
