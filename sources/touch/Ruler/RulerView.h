#pragma once
// The ruler: a landscape screen with an endless paged strip across the middle, a hand marker
// with a dashed guide line that a finger drags along it, and above and below the strip an LED
// readout of the hand's distance from the strip's zero (primary and secondary unit) beside a
// row of buttons: lock, settings and menu on top; swap units, flip direction and reset below.
// Tapping a readout's value opens a keypad over the strip to type a length; tapping its unit
// steps to the next unit. Page, hand, lock, guide line and direction live in the settings, so
// the ruler reopens as it was left. The arithmetic is RulerUnits'; the pages RulerImageView's.
#include <array>
#include <memory>
#include <string>

#include "Common/BaseView.h"
#include "Common/HoleScreenView.h"
#include "Common/NumpadView.h"
#include "Common/ToolViewController.h"
#include "Common/ExtentionClasses/UILabel_VerticalAlignmentSupported.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "touch/LineView.h"
#include "touch/Ruler/RulerImageView.h"
#include "touch/Ruler/RulerUnits.h"

class RulerView : public BaseView, public ScrollViewDelegate, public NumpadViewDelegate {
public:
    static constexpr int kFunctionButtonTag = 2000;  // swap, flip, reset: 2000..2002
    static constexpr double kGlideDuration = 0.5;

    ~RulerView() override;
    bool initWithFrame(const Rect& frame) override;
    void initInfo() override;
    void initImages() override;
    void initSubviews() override;
    void layoutControls() override;
    void updateSettingsChanged() override;
    bool usesLandscapeBanner() const override { return true; }
    void rotateViewToOrientation(int orientation, bool animated) override;

    // ---- Readouts ----
    void setTextLabels();
    void layoutLabels();
    RulerGeometry geometry() const;
    std::string readoutText(int unit) const;

    // ---- Buttons ----
    void onToogleLock();
    void onVSwitch();
    void onHSwitch();
    void onReset();

    // ---- Help ----
    std::vector<HelpTip> helpTips() override;
    void showHelp() override;
    void relayoutHelp();

    // ---- Strip and hand ----
    void preparePagesWithIndex(int index);
    void clearPagesWithIndex(int index);
    void scrollViewDidScroll(ScrollView& scrollView) override;
    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;
    void touchesMoved(const std::vector<Touch*>& touches, Event* event) override;
    void touchesEnded(const std::vector<Touch*>& touches, Event* event) override;

    // ---- Typed length ----
    bool showNumpadView();
    bool hideNumpadView();
    void numpadDidClosed() override;
    void beginEditting();
    void numpad(NumpadView* numpad, const std::string& keycode) override;
    void appendString(const std::string& key, std::string& text);
    void endEditing();
    void endEditingLength();

    // The screen's density changed (another display, or one given by hand): as a unit change.
    void densityChanged();

    // ---- Read by tests and the script driver ----
    int currentPage() const { return mCurrentPage; }
    Point currentPoint() const { return mCurrentPoint; }
    int lastPoint() const { return mLastPoint; }
    bool isEditing() const { return mEditing; }
    const std::string& editText() const { return mEditText; }
    bool editPrimary() const { return mEditPrimary; }
    ScrollView* scrollView() const { return mScrollView.get(); }
    ImageView* handView() const { return mHandView.get(); }
    LineView* lineView() const { return mLineView.get(); }
    LedScreenView* readout(int k) const { return (k == 0 || k == 1) ? mLedFrameView[k].get() : nullptr; }
    Label* valueLabel(int k) const { return (k == 0 || k == 1) ? mLabelArray[k][0].get() : nullptr; }
    Label* unitLabel(int k) const { return (k == 0 || k == 1) ? mLabelArray[k][1].get() : nullptr; }
    Button* functionButton(int i) const { return (i >= 0 && i < 3) ? mFunctionButton[i].get() : nullptr; }
    Button* lockButton() const { return mLockButton.get(); }
    Button* infoButton() const { return mInfoButton.get(); }
    Button* menuButton() const { return mMenuButton.get(); }
    NumpadView* numpadView() const { return mNumpadView.lock().get(); }
    RulerImageView* page(int index) const;
    const ImagePtr& millimeterRulerImage() const { return mMillimeterRulerImage; }
    const ImagePtr& inchRulerImage() const { return mInchRulerImage; }

private:
    std::shared_ptr<Button> twoStateButton(const char* image);
    float storedHandX() const;
    void moveHandTo(float x);
    void highlightLabel(Label& label, bool on);
    Label* editedLabel() const;
    int editedUnit() const;

    std::array<std::shared_ptr<Button>, 3> mFunctionButton;
    std::shared_ptr<Button> mMenuButton;
    std::shared_ptr<Button> mLockButton;
    std::shared_ptr<LineView> mLineView;
    std::shared_ptr<ScrollView> mScrollView;
    int mCurrentPage = 0;
    ImagePtr mRulerBackgroundImage, mMillimeterRulerImage, mInchRulerImage;
    std::shared_ptr<ImageView> mHandView;
    Point mDownPoint;
    Point mCurrentPoint;
    std::array<std::shared_ptr<LedScreenView>, 2> mLedFrameView;
    std::array<std::array<std::shared_ptr<UILabel_VerticalAlignmentSupported>, 2>, 2> mLabelArray;
    bool mByPassScrollDidStop = false;
    std::shared_ptr<Button> mInfoButton;
    std::weak_ptr<NumpadView> mNumpadView;
    std::string mEditText;
    bool mEditing = false;
    bool mEditPrimary = true;
    bool mFirstInput = true;
    // Where the last step was crossed: the finger's place inside the page, from the zero side.
    int mLastPoint = 0;
};

class RulerViewController : public ToolViewControllerOf<RulerView> {
protected:
    ToolViewFrame toolViewFrame() const override { return ToolViewFrame::ScreenHeightByWidth; }
    BannerSetup bannerSetup() const override { return BannerSetup::OnDidAppear; }
};
