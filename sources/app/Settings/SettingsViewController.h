#pragma once
// The settings screen: the shared banner when an ad is loaded, a navigation bar (title, Done,
// and Back on every page but the first) and the page stack. Pages ask for the next page by
// notification (kNotifyOpenSettings, kNotifyOpenUnitPicker, kNotifyOpenUnitPifscker) and a
// picker's choice goes back like the Back button (kNotifyCloseUnitPicker). It opens on the page
// of the instrument the user came from, over the root list; Done saves and flips back.
#include <memory>
#include <string>
#include <vector>

#include "app/ToolRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ViewController.h"

class Button;
class NavigationItem;
class SettingsView;
class UINavigationBar_CustomBackground;
class UIViewStackManager;

class SettingsViewController : public ViewController, public SettingsScreen {
public:
    static constexpr float kPageDuration = 0.35f;
    static constexpr float kPickerDuration = 0.3f;

    ~SettingsViewController() override;
    bool init() override;
    void loadView() override;

    Size getSettingsViewSize() const;
    void openSettings(const Notification& notification);
    void openUnitPicker(const Notification& notification);
    void openTimerCellSetting(const Notification& notification);
    void pushNavigationItem(const std::string& title);
    void onBack();
    void onDone();
    void stopPreviewSound();
    void didReceiveAd();

    void setRootViewController(ViewController* root) override { mRootViewController = root ? root : this; }
    ViewController* rootViewController() const { return mRootViewController; }

    UIViewStackManager* viewStack() const { return mViewStack.get(); }
    UINavigationBar_CustomBackground* navigationBar() const { return mNavigationBar.get(); }
    SettingsView* settingsView() const { return mSettingsView.get(); }
    const std::vector<std::string>& titles() const { return titleStack; }

private:
    std::shared_ptr<Button> makeDoneButton();
    std::shared_ptr<View> makeTitleView(const std::string& title);
    // The page is accepted by the stack: the bar and the titles follow.
    void pushPage(const std::shared_ptr<View>& page, int direction, float duration, const std::string& title);

    std::shared_ptr<UIViewStackManager> mViewStack;
    std::shared_ptr<UINavigationBar_CustomBackground> mNavigationBar;
    std::shared_ptr<SettingsView> mSettingsView;
    std::vector<std::string> titleStack;
    ViewController* mRootViewController = nullptr;  // not owned
    ObserverBag mObservers;
};
