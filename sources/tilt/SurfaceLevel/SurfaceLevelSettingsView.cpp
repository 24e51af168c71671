/*
 * Registers the surface level's settings page and gives the shared level settings page the surface
 * level's keys. When the sensitivity changes, it rescales the four stored position offsets. A
 * calibration reset sets all ten stored offsets to zero and then posts a settings-changed
 * notification.
 */
#include "tilt/SurfaceLevel/SurfaceLevelSettingsView.h"

#include <cmath>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/SettingsPageRegistry.h"

namespace {
// The factory lambda makes a new settings page for whatever frame it is handed.
SettingsPageRegistrar gPage("SurfaceLevelSettingsView", [](const Rect& frame) -> std::shared_ptr<View> {
    return make<SurfaceLevelSettingsView>(frame);
});
}  // namespace

const LevelSettingsView::Keys& SurfaceLevelSettingsView::keys() const {
    static const Keys k{kSettingSurfaceLevelUnit, kSettingSurfaceLevelSensitivityFactor, kSettingSurfaceLevelFilteringFactor,
                        kSettingSurfaceLevelSkin, kPickerTypeSurfaceLevelUnit, kPickerTypeSurfaceLevelSkin};
    return k;
}

void SurfaceLevelSettingsView::sensitivityChanged(float oldSensitivity, float newSensitivity) {
    // Position offsets are points of travel, and travel per radian grows as the angle shrinks.
    float ratio = oldSensitivity / newSensitivity;
    // A damaged stored angle would wipe or blow up the offsets: keep them as they are.
    if (!std::isfinite(ratio) || ratio <= 0) ratio = 1;
    for (const char* key : {kSurfaceLevelLeftX, kSurfaceLevelLeftY, kSurfaceLevelRightX, kSurfaceLevelRightY}) {
        float v = gSettings[key].floatValue();
        // A stored offset that is not finite is written back as 0 rather than scaled.
        if (!std::isfinite(v)) v = 0;
        gSettings.set(key, Value(v * ratio));
    }
}

void SurfaceLevelSettingsView::resetCalibration() {
    for (const char* key : {kSurfaceLevelOffsetLeftX, kSurfaceLevelOffsetLeftY, kSurfaceLevelOffsetLeftZ, kSurfaceLevelLeftX,
                            kSurfaceLevelLeftY, kSurfaceLevelOffsetRightX, kSurfaceLevelOffsetRightY,
                            kSurfaceLevelOffsetRightZ, kSurfaceLevelRightX, kSurfaceLevelRightY})
        gSettings.set(key, Value(0.0f));
    NotificationCenter::defaultCenter().post(kNotifyUpdateSettingsChanged);
}
