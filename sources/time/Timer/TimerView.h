#pragma once
// The timers: as many timer rows as fit the screen, one per slot, under a header with the mode
// display (tap: every timer counts down / up), reset all (with a confirmation), settings and
// menu. It follows the device between portrait and upside down, shows the help tips, and hands
// the shell's pause, resume and saveSession to its rows.
//
// While the screen exists its rows watch their timers, so it withdraws every pending timer
// notification when it is made and when the program returns to the foreground.
#include <array>
#include <memory>

#include "Common/BaseView.h"
#include "Common/CustomAlertView.h"
#include "Common/ToolViewController.h"
#include "Common/Globals.h"
#include "app/ToolRegistry.h"
#include "platform/ui/Button.h"
#include "time/Timer/TimerCell.h"

class TimerView : public BaseView, public CustomAlertViewDelegate, public ToolSessionSaving {
public:
    ~TimerView() override;
    bool initWithFrame(const Rect& frame) override;
    void initSubviews() override;

    void onSwitchTimerMode();
    void updateModeTitle();
    void onResetAllTimers();
    void alertView(CustomAlertView* alertView, int didDismissWithButtonIndex) override;
    void bringTimerAlertViewToFront();
    void updateSettingsChanged() override;

    // The shell's messages.
    void pause() override;
    void resume() override;
    void saveSession() override;
    void willEnterForeground();

    std::vector<HelpTip> helpTips() override;
    // What the rows show: the digits with their set arrows and the slots' names.
    std::vector<Rect> helpReadingRects() override;
    std::vector<Rect> helpKeptReadingRects() override;
    // Where the hints about a row's digits point.
    Point digitsTipOf(TimerCell& row);
    void showHelp() override;
    void onOrientationChanged(const Notification& notification) override;
    void rotateViewToOrientation(int orientation, bool animated) override;

    // ---- Read by tests and the script driver ----
    int cellCount() const;
    TimerCell* cell(int slot) const;
    Button* modeButton() const { return mSwitchModeTitleButton.get(); }
    Button* resetButton() const { return mResetButton.get(); }
    Button* infoButton() const { return mInfoButton.get(); }
    Button* menuButton() const { return mMenuButton.get(); }
    CustomAlertView* resetAlert() const { return mResetAlert.lock().get(); }

private:
    void playIfAudible(void (*sound)(float));

    std::array<std::shared_ptr<TimerCell>, kMaxTimerSlots> mTimerCell{};
    std::weak_ptr<CustomAlertView> mResetAlert;
    std::shared_ptr<Button> mSwitchModeTitleButton;
    std::shared_ptr<Button> mResetButton;
    std::shared_ptr<Button> mInfoButton;
    std::shared_ptr<Button> mMenuButton;
    ViewPtr mModeDotsView;
};

class TimerViewController : public ToolViewControllerOf<TimerView> {
protected:
    BannerSetup bannerSetup() const override { return BannerSetup::None; }
};
