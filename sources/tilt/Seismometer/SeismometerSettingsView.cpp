#include "tilt/Seismometer/SeismometerSettingsView.h"

#include <cmath>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/SettingsPageRegistry.h"
#include "platform/foundation/LocalizedStrings.h"

namespace {
SettingsPageRegistrar gPage("SeismometerSettingsView", [](const Rect& frame) -> std::shared_ptr<View> {
    return make<SeismometerSettingsView>(frame);
});
}  // namespace

std::string SeismometerSettingsView::scaleTitle(int scale) {
    return LocalizedString(scale == 1 ? "Logarithmic" : "Linear");
}

std::string SeismometerSettingsView::levelTitle(int level) {
    static const char* titles[] = {"High", "Medium", "Low"};
    return LocalizedString(titles[(level >= 0 && level < 3) ? level : 0]);
}

std::vector<SettingsSection> SeismometerSettingsView::sections() {
    return {
        {LocalizedString("Graph"),
         {SettingsRow::picker(LocalizedString("Scale"), PickerTypeSeismometerScaleType, LocalizedString("Graph Scale"),
                              [] { return scaleTitle(gSettings[kSettingSeismometerScaleType].intValue()); })}},
        {LocalizedString("Update Frequency"),
         {SettingsRow::slider(kMinimumFrequency, kMaximumFrequency, [] { return gSettings[kSettingSeismometerFrequency].floatValue(); },
                              [this](float) {
                                  if (UICustomSlider* s = frequencySlider()) onFrequencyChanged(*s);
                              })}},
        {LocalizedString("Alert"),
         {SettingsRow::picker(LocalizedString("Sensitivity"), PickerTypeSeismometerAlarmLevel, LocalizedString("Alarm Level"),
                              [] { return levelTitle(gSettings[kSettingSeismometerAlarmLevel].intValue()); }),
          SettingsRow::picker(LocalizedString("Sound"), PickerTypeSeismometerAlarmSound, LocalizedString("Alarm Sound"),
                              [] { return soundTitle(gSettings[kSettingSeismometerAlarmSound].stringValue()); })}},
        {LocalizedString("Timeline"), {SettingsRow::toggle(LocalizedString("Show"), [] { return gSettings[kSettingSeismometerTimelineEnable].boolValue(); },
                                                           [this](bool) {
                                                               if (UICustomSwitch* s = timelineSwitch()) toogleTimeline(*s);
                                                           })}},
    };
}

void SeismometerSettingsView::onFrequencyChanged(UICustomSlider& slider) {
    gSettings.set(kSettingSeismometerFrequency, Value(slider.value()));
    NotificationCenter::defaultCenter().post(kNotifyUpdateSettingsChanged);
}

void SeismometerSettingsView::toogleTimeline(UICustomSwitch& toggle) {
    gSettings.set(kSettingSeismometerTimelineEnable, Value(toggle.isOn()));
}
