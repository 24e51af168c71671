#include "app/Settings/GeneralSettingsView.h"

#include "Common/ExtentionClasses/UILabel_VerticalAlignmentSupported.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SettingsKeys.h"
#include "Common/UICustomSwitch.h"
#include "app/Settings/SettingsPages.h"
#include "app/Settings/UITableViewCellCustom.h"
#include "app/SettingsPageRegistry.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/ui/Application.h"

namespace {
struct Row {
    const char* header;
    const char* text;
    const char* key;
};
constexpr Row kRows[3] = {
    {"Sound FX", "Enable", kGeneralSoundEnable},
    {"Help", "Show Tooltip", kGeneralShowHelp},
    {"Auto-lock Screen", "Disable", kGeneralAutoLockScreenDisable},
};

SettingsPageRegistrar gGeneralPage("GeneralSettingsView",
                                   [](const Rect& frame) { return make<GeneralSettingsView>(frame); });
}  // namespace

bool GeneralSettingsView::initWithFrame(const Rect& frame) {
    if (!UIView_Settings::initWithFrame(frame)) return false;
    sectionRows[0] = sectionRows[1] = sectionRows[2] = 1;
    std::weak_ptr<View> weak = weak_from_this();
    mObservers.observe(kNotifyCloseUnitPicker, [weak](const Notification&) {
        if (auto self = std::static_pointer_cast<GeneralSettingsView>(weak.lock())) self->refreshData();
    });
    initSubviews();
    return true;
}

void GeneralSettingsView::initSubviews() {
    UIView_Settings::initSubviews();
    mSettingsTable->setDataSource(this);
    mSettingsTable->setDelegate(this);
}

void GeneralSettingsView::refreshData() {
    if (mSettingsTable) mSettingsTable->reloadData();
}

ViewPtr GeneralSettingsView::viewForHeaderInSection(TableView&, int section) {
    if (section < 0 || section > 2) return nullptr;
    return makeSettingsSectionTitleLabel(LocalizedString(kRows[section].header));
}

std::shared_ptr<TableViewCell> GeneralSettingsView::cellForRowAtIndexPath(TableView& tableView, const IndexPath& ip) {
    if (ip.section < 0 || ip.section > 2 || ip.row != 0) return nullptr;
    UICustomSwitch** field = ip.section == 0 ? &mSoundToogle : ip.section == 1 ? &mHelpToogle : &mAutoLockScreenToogle;
    const std::string identifier = "cellID_" + std::to_string(ip.section) + "_" + std::to_string(ip.row);
    auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        auto custom = make<UITableViewCellCustom>(TableViewCellStyle::Value1, identifier);
        custom->setSelectionStyle(TableViewCellSelectionStyle::None);
        custom->setAccessoryType(TableViewCellAccessoryType::None);
        if (Label* detail = custom->detailTextLabel()) detail->setTextColor(Color::fromHex(kSettingsDetailColor));
        custom->setPosition(rowPosition(ip.row, sectionRows[ip.section]), false);
        custom->textLabel()->setText(LocalizedString(kRows[ip.section].text));

        auto sw = make<UICustomSwitch>(Rect(0, 2, 40, tableView.rowHeight() - 4));
        std::weak_ptr<View> weak = weak_from_this();
        const int section = ip.section;
        sw->addTarget(ControlEvent::ValueChanged, [weak, section](Control* control) {
            auto self = std::static_pointer_cast<GeneralSettingsView>(weak.lock());
            auto* s = dynamic_cast<UICustomSwitch*>(control);
            if (!self || !s) return;
            if (section == 0) self->toogleSound(s);
            else if (section == 1) self->toogleHelp(s);
            else self->toogleAutoLockScreen(s);
        });
        *field = sw.get();
        custom->setAccessoryView(sw);
        cell = custom;
    } else if (auto* sw = dynamic_cast<UICustomSwitch*>(cell->accessoryView().get())) {
        *field = sw;
    }
    if (*field) (*field)->setOn(gSettings[kRows[ip.section].key].boolValue());
    return cell;
}

void GeneralSettingsView::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& ip) {
    TableViewCell* cell = tableView.cellForRowAtIndexPath(ip);
    if (gSettings[kGeneralSoundEnable].boolValue() && cell && cell->selectionStyle() != TableViewCellSelectionStyle::None)
        playClickSound(1.0f);
}

void GeneralSettingsView::toogleSound(UICustomSwitch* sw) { gSettings.set(kGeneralSoundEnable, sw->isOn()); }

void GeneralSettingsView::toogleHelp(UICustomSwitch* sw) {
    gSettings.set(kGeneralShowHelp, sw->isOn());
    NotificationCenter::defaultCenter().post(sw->isOn() ? kNotifyShowHelp : kNotifyHideHelp);
}

void GeneralSettingsView::toogleAutoLockScreen(UICustomSwitch* sw) {
    gSettings.set(kGeneralAutoLockScreenDisable, sw->isOn());
    Application::shared().setIdleTimerDisabled(sw->isOn());
}
