/*
 * Builds the flashlight's settings page as three sections: a speed slider, then two toggles bound
 * straight to stored settings keys. The slider reads its value from the flashlight's stored speed.
 * It writes back through onTransmissionSpeedChanged, which rounds and limits the value before
 * storing it, and its label comes from speedText using the same rounding. The page registers
 * itself by name at static initialisation, so the settings registry can build it from a frame.
 * Only the first section's header may take two lines, and it is 1.45 times taller when its text
 * wraps.
 */
#include "rhythm/Flashlight/FlashlightSettingsView.h"

#include <cmath>

#include "Common/ExtentionClasses/StringExtensions.h"
#include "Common/ExtentionClasses/UILabel_VerticalAlignmentSupported.h"
#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/SettingsPageRegistry.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/ui/Label.h"
#include "rhythm/Flashlight/FlashlightView.h"
#include "rhythm/Flashlight/MorseCode.h"

namespace {
SettingsPageRegistrar gPage("FlashlightSettingsView", [](const Rect& frame) -> std::shared_ptr<View> {
    return make<FlashlightSettingsView>(frame);
});

// Rounds to the nearest whole speed and limits it to the allowed range. A NaN or infinite slider
// value is replaced by the default speed first, so lround never sees it. Example: 7.6 becomes 8,
// and any out-of-range result is brought in by MorseCode::limitedWPM.
int wholeSpeed(float value) {
    const float v = std::isfinite(value) ? value : static_cast<float>(MorseCode::kDefaultWPM);
    return MorseCode::limitedWPM(static_cast<int>(std::lround(v)));
}
}  // namespace

std::string FlashlightSettingsView::speedText(float value) { return std::to_string(wholeSpeed(value)); }

// Fills each "%@" of the localized pattern in turn with the two localized parts, so a translation
// may place text around them. If the pattern has fewer markers, the loop stops and the remaining
// parts are left out.
std::string FlashlightSettingsView::speedHeader() {
    std::string format = LocalizedString("%@ (%@)");
    const std::string parts[2] = {LocalizedString("Transmission Speed"), LocalizedString("Words Per Minute")};
    for (const std::string& p : parts) {
        const size_t at = format.find("%@");
        if (at == std::string::npos) break;
        format.replace(at, 2, p);
    }
    return format;
}

// The section order fixes the indices that speedSlider, soundSwitch and loopSwitch look up: speed
// at 0, sound at 1, looping at 2.
std::vector<SettingsSection> FlashlightSettingsView::sections() {
    return {
        {speedHeader(),
         {SettingsRow::labelledSlider(
             static_cast<float>(MorseCode::kMinimumWPM), static_cast<float>(MorseCode::kMaximumWPM),
             [] { return static_cast<float>(FlashlightView::storedMorseSpeed()); },
             [this](float v) { onTransmissionSpeedChanged(v); }, speedText)},
         {}},
        {LocalizedString("Transmission Sound"),
         {SettingsRow::toggle(LocalizedString("Enable"), kSettingFlashlightMorseTransmissionSound)},
         {}},
        {LocalizedString("Transmission Looping"),
         {SettingsRow::toggle(LocalizedString("Enable"), kSettingFlashlightMorseTransmissionLoop)},
         {}},
    };
}

void FlashlightSettingsView::onTransmissionSpeedChanged(float value) {
    // Stores the rounded, limited whole number, not the slider's raw float.
    gSettings.set(kSettingFlashlightMorseTransmissionSpeed, Value(wholeSpeed(value)));
}

// Measures the speed header in the bold cell font across the table width less both side margins.
// Never returns fewer than one line.
int FlashlightSettingsView::headerLines(TableView& tableView) const {
    const Font font = Font::boldSystem(dimenInt("TABLEVIEWCELL_FONT_SIZE"));
    const double width = tableView.bounds().width() - 2 * dimenInt("SECTION_TITLE_LABEL_LEFT_MARGIN");
    return std::max(1, lineCountForString(speedHeader(), width, font));
}

ViewPtr FlashlightSettingsView::viewForHeaderInSection(TableView& tableView, int section) {
    ViewPtr header = SettingsRowsView::viewForHeaderInSection(tableView, section);
    if (section == 0)
        if (auto* label = dynamic_cast<Label*>(header.get())) label->setNumberOfLines(2);
    return header;
}

double FlashlightSettingsView::heightForHeaderInSection(TableView& tableView, int section) {
    const double h = SettingsRowsView::heightForHeaderInSection(tableView, section);
    // Only the speed section grows, and only when headerLines finds that its text wraps.
    return section == 0 && headerLines(tableView) > 1 ? h * 1.45 : h;
}
