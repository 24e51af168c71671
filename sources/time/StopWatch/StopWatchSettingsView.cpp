#include "time/StopWatch/StopWatchSettingsView.h"

#include "Common/SettingsKeys.h"
#include "app/SettingsPageRegistry.h"
#include "platform/foundation/LocalizedStrings.h"

namespace {
SettingsPageRegistrar gPage("StopWatchSettingsView", [](const Rect& frame) -> std::shared_ptr<View> {
    return make<StopWatchSettingsView>(frame);
});
}  // namespace

std::vector<SettingsSection> StopWatchSettingsView::sections() {
    // The key is written at once; the shell saves the store when the settings screen closes.
    return {{LocalizedString("Keep Running When App Closed"),
             {SettingsRow::toggle(LocalizedString("Enable"), kSettingStopWatchRetainEnable)}}};
}
