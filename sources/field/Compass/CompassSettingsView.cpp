/*
 * Registers the compass settings page and builds its single "Heading" section with one picker row
 * for the heading type.
 */
#include "field/Compass/CompassSettingsView.h"

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/SettingsPageRegistry.h"
#include "field/Compass/CompassView.h"
#include "platform/foundation/LocalizedStrings.h"

namespace {
// Links the page name "CompassSettingsView" to a factory that makes this view with the given
// frame.
SettingsPageRegistrar gPage("CompassSettingsView", [](const Rect& frame) -> std::shared_ptr<View> {
    return make<CompassSettingsView>(frame);
});
}  // namespace

bool CompassSettingsView::initWithFrame(const Rect& frame) {
    if (!SettingsRowsView::initWithFrame(frame)) return false;
    // Keeps the observer token in mObservers; each heading-type notification rebuilds the rows
    // through refreshData().
    mObservers.add(NotificationCenter::defaultCenter().addObserver(kNotifyUpdateCompassHeadingType,
                                                                   [this](const Notification&) { refreshData(); }));
    return true;
}

std::string CompassSettingsView::typeTitle(int type) {
    return LocalizedString(type == 1 ? "Magnetic north" : "True north");
}

std::vector<SettingsSection> CompassSettingsView::sections() {
    // The row's title is a lambda that reads CompassView::headingType(), so a stored value other
    // than 0 or 1 shows as true north.
    return {{LocalizedString("Heading"),
             {SettingsRow::picker(LocalizedString("Type"), kPickerType, LocalizedString("Heading Type"),
                                  [] { return typeTitle(CompassView::headingType()); })}}};
}
