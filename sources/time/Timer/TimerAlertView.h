#pragma once
// The bubble over a timer row whose time ran out: across the rows' container, framing the row,
// with the slot's message (or "Timer done!") above "[Tap to dismiss]". It pops up with a short
// bounce; a tap silences the slot's alarm and shrinks it away. Even slots' bubbles are mirrored.
// It keeps its row weakly: a row gone meanwhile is simply not told. It is read while it shows: the
// help bubbles over it hide until it has gone.
#include <memory>

#include "Common/BaseView.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "platform/ui/Label.h"

class TimerCell;

class TimerAlertView : public BaseView, public HelpOverlay {
public:
    static constexpr const char* kFrameImage = "timer_alert_frame_ninepatch.png";

    bool initWithTimerIDAndTimerCell(int slot, TimerCell* cell);
    void initInfo() override;
    void initSubviews() override;
    void updateContents();
    void layoutSubviews() override;

    void show();
    void showPhase1();
    void showPhase2();
    void showPhase3();
    void hide();
    void onDismiss();
    void animationStopped(const std::string& animationId);

    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
    std::string debugText() const override;

    int activeIndex() const { return mActiveIndex; }
    bool isMirrored() const { return mActiveIndex % 2 == 0; }
    Label* messageLabel() const { return mMessageLabel.get(); }
    Rect helpOverlayRect() const override { return bounds(); }
    bool isHiding() const { return mHiding; }

private:
    void animateScale(const char* name, double duration, double scale);

    int mActiveIndex = 0;
    std::shared_ptr<Label> mMessageLabel;
    Font mMessageFont = Font::system(15);
    NinePatchSizes mContentSizes{};
    std::weak_ptr<View> mCell;
    bool mHiding = false;
};
