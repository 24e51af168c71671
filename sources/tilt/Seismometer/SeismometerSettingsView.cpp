/*
 * Builds the seismometer settings page as four sections: graph scale, update frequency, alert
 * sensitivity and sound, and timeline. It also registers a factory for the page under its name.
 * Each picker row works out its title from the stored setting each time it is shown. The slider
 * and switch callbacks find their own control by section and row and write its value to the
 * settings. A frequency change also posts the settings-changed notification, so listeners re-read
 * the rate.
 */
#include "tilt/Seismometer/SeismometerSettingsView.h"

#include <algorithm>
#include <cmath>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/SettingsPageRegistry.h"
#include "platform/foundation/LocalizedStrings.h"
#include "tilt/Seismometer/GraphView.h"

namespace {
// This is registered during static initialisation, so the page can be made by name from the
// registry before any other code runs.
SettingsPageRegistrar gPage("SeismometerSettingsView", [](const Rect& frame) -> std::shared_ptr<View> {
    return make<SeismometerSettingsView>(frame);
});
}  // namespace

std::string SeismometerSettingsView::scaleTitle(int scale) {
    return LocalizedString(scale == 1 ? "Logarithmic" : "Linear");
}

std::string SeismometerSettingsView::levelTitle(int level) {
    static const char* titles[] = {"High", "Medium", "Low"};
    // The level is clamped to 0..2 before it is used as an index, so any stored value maps to a
    // title. For example, 5 reads "Low" and -1 reads "High".
    return LocalizedString(titles[std::clamp(level, 0, 2)]);
}

std::vector<SettingsSection> SeismometerSettingsView::sections() {
    return {
        {LocalizedString("Graph"),
         {SettingsRow::picker(LocalizedString("Scale"), PickerTypeSeismometerScaleType, LocalizedString("Graph Scale"),
                              [] { return scaleTitle(gSettings[kSettingSeismometerScaleType].intValue()); })}},
        {LocalizedString("Update Frequency"),
         {SettingsRow::slider(kMinimumFrequency, kMaximumFrequency, [] { return static_cast<float>(seismometerFrequency()); },
                              [this](float) {
                                  // The callback ignores its float and reads the slider at section
                                  // 1, row 0 through frequencySlider. If the sections here are
                                  // reordered, that accessor must change too, or the new value is
                                  // never stored.
                                  if (UICustomSlider* s = frequencySlider()) onFrequencyChanged(*s);
                              })}},
        {LocalizedString("Alert"),
         {SettingsRow::picker(LocalizedString("Sensitivity"), PickerTypeSeismometerAlarmLevel, LocalizedString("Alarm Level"),
                              [] { return levelTitle(seismometerAlarmLevel()); }),
          SettingsRow::picker(LocalizedString("Sound"), PickerTypeSeismometerAlarmSound, LocalizedString("Alarm Sound"),
                              [] { return soundTitle(gSettings[kSettingSeismometerAlarmSound].stringValue()); })}},
        {LocalizedString("Timeline"), {SettingsRow::toggle(LocalizedString("Show"), [] { return gSettings[kSettingSeismometerTimelineEnable].boolValue(); },
                                                           [this](bool) {
                                                               // As with the slider, the switch is found by
                                                               // position (section 3, row 0) and not passed in, so
                                                               // timelineSwitch must follow any reordering of the
                                                               // sections.
                                                               if (UICustomSwitch* s = timelineSwitch()) toogleTimeline(*s);
                                                           })}},
    };
}

void SeismometerSettingsView::onFrequencyChanged(UICustomSlider& slider) {
    // The value is stored before the notification is posted, so observers that handle
    // kNotifyUpdateSettingsChanged read the new rate.
    gSettings.set(kSettingSeismometerFrequency, Value(slider.value()));
    NotificationCenter::defaultCenter().post(kNotifyUpdateSettingsChanged);
}

void SeismometerSettingsView::toogleTimeline(UICustomSwitch& toggle) {
    // No notification is posted here, so readers see the new value the next time they read the
    // key.
    gSettings.set(kSettingSeismometerTimelineEnable, Value(toggle.isOn()));
}
