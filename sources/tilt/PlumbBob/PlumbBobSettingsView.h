#pragma once
// The plumb bob's settings page: the unit of the LED screen (chosen on the option picker), the
// sensitivity (a reversed slider: right is the smallest, most sensitive angle), and a button that
// puts the default calibration back after a confirmation.
#include <memory>
#include <string>

#include "Common/CustomAlertView.h"
#include "Common/UICustomSlider.h"
#include "Common/UIView_Settings.h"
#include "platform/foundation/NotificationCenter.h"

class PlumbBobSettingsView : public UIView_Settings, public CustomAlertViewDelegate {
public:
    static constexpr int kPickerTypePlumbBobUnit = 18;

    ~PlumbBobSettingsView() override;
    bool initWithFrame(const Rect& frame) override;
    void initSubviews() override;
    void refreshData();

    int numberOfSectionsInTableView(TableView& tableView) override { return 3; }
    ViewPtr viewForHeaderInSection(TableView& tableView, int section) override;
    ViewPtr viewForFooterInSection(TableView& tableView, int section) override { return nullptr; }
    double heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;

    void onSensitivityFactorChanged(UICustomSlider& slider);
    void onResetCalibration();
    void alertView(CustomAlertView* alertView, int didDismissWithButtonIndex) override;
    // Writes the default calibration file and tells the plumb bob; false (and an alert) when
    // the file could not be written.
    bool resetCalibration();

    UICustomSlider* sensitivitySlider() const { return mSensitivityCtrl.get(); }
    CustomAlertView* confirmation() const { return mAlert.lock().get(); }

    // The slider runs from 15° to 90°, reversed.
    static float sliderValueForSensitivity(float sensitivity);
    static float sensitivityForSliderValue(float value);
    // Localised unit names; a stored unit outside 0..3 reads as degrees.
    static std::string unitTitle(int unit);

private:
    std::shared_ptr<UICustomSlider> mSensitivityCtrl;
    std::weak_ptr<CustomAlertView> mAlert;
    ObserverBag mObservers;
};
