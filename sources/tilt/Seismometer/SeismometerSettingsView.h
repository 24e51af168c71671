#pragma once
// The seismometer's settings page: graph scale, sampling rate (20 to 100 Hz), alarm level and
// sound, and the timeline switch. List rows open the shared option picker; the slider and the
// switch write their keys at once.
#include <memory>
#include <string>

#include "Common/UICustomSlider.h"
#include "Common/UICustomSwitch.h"
#include "Common/UIView_Settings.h"
#include "platform/foundation/NotificationCenter.h"

class SeismometerSettingsView : public UIView_Settings {
public:
    static constexpr int PickerTypeSeismometerScaleType = 19;
    static constexpr int PickerTypeSeismometerAlarmLevel = 20;
    static constexpr int PickerTypeSeismometerAlarmSound = 21;
    static constexpr float kMinimumFrequency = 20;
    static constexpr float kMaximumFrequency = 100;

    bool initWithFrame(const Rect& frame) override;
    void initSubviews() override;
    void refreshData();

    int numberOfSectionsInTableView(TableView& tableView) override { return 4; }
    ViewPtr viewForHeaderInSection(TableView& tableView, int section) override;
    ViewPtr viewForFooterInSection(TableView& tableView, int section) override { return nullptr; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;

    void onFrequencyChanged(UICustomSlider& slider);
    void toogleTimeline(UICustomSwitch& toggle);

    // Row details, localised; values without a title read as the first option.
    static std::string scaleTitle(int scale);
    static std::string levelTitle(int level);
    // "alarm 3.mp3" reads "Alarm 3".
    static std::string soundTitle(const std::string& fileName);

    UICustomSlider* frequencySlider() const { return mFrequencyCtrl.get(); }
    UICustomSwitch* timelineSwitch() const { return mTimelineToogle.get(); }

private:
    std::shared_ptr<UICustomSlider> mFrequencyCtrl;
    std::shared_ptr<UICustomSwitch> mTimelineToogle;
    ObserverBag mObservers;
};
