#pragma once
// The general page: interface sound effects, help tooltips and the screen's auto-lock, one
// switch each. A switch writes its key into the settings store at once; the tooltip switch
// also tells the instruments to show or hide their tooltips, the auto-lock switch applies
// itself to the idle timer.
#include <memory>

#include "Common/UIView_Settings.h"
#include "platform/foundation/NotificationCenter.h"

class UICustomSwitch;

class GeneralSettingsView : public UIView_Settings {
public:
    bool initWithFrame(const Rect& frame) override;
    void initSubviews() override;
    void refreshData();

    int numberOfSectionsInTableView(TableView& tableView) override { return 3; }
    ViewPtr viewForHeaderInSection(TableView& tableView, int section) override;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;

    void toogleSound(UICustomSwitch* sw);
    void toogleHelp(UICustomSwitch* sw);
    void toogleAutoLockScreen(UICustomSwitch* sw);

    UICustomSwitch* soundSwitch() const { return mSoundToogle; }
    UICustomSwitch* helpSwitch() const { return mHelpToogle; }
    UICustomSwitch* autoLockSwitch() const { return mAutoLockScreenToogle; }

private:
    // Held by their cells as accessory views.
    UICustomSwitch* mSoundToogle = nullptr;
    UICustomSwitch* mHelpToogle = nullptr;
    UICustomSwitch* mAutoLockScreenToogle = nullptr;
    ObserverBag mObservers;
};
