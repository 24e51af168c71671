#pragma once
// The flashlight's settings page: the Morse speed (1 to 30 words per minute), the tone and
// looping. Each change is stored at once; the flashlight reads them at its next switch-on.
#include <string>

#include "Common/SettingsRows.h"
#include "Common/UICustomSlider.h"
#include "Common/UICustomSwitch.h"

class FlashlightSettingsView : public SettingsRowsView {
public:
    // The slider moves freely; the stored speed and its label are the nearest whole number.
    void onTransmissionSpeedChanged(float value);
    // "8" for 7.6.
    static std::string speedText(float value);
    // "Transmission Speed (Words Per Minute)".
    static std::string speedHeader();

    UICustomSlider* speedSlider() const { return sliderAt(0, 0); }
    UICustomSwitch* soundSwitch() const { return switchAt(1, 0); }
    UICustomSwitch* loopSwitch() const { return switchAt(2, 0); }

    // The speed's header wraps to two lines where it must, its height then 1.45 times the base.
    ViewPtr viewForHeaderInSection(TableView& tableView, int section) override;
    double heightForHeaderInSection(TableView& tableView, int section) override;

protected:
    std::vector<SettingsSection> sections() override;

private:
    int headerLines(TableView& tableView) const;
};
