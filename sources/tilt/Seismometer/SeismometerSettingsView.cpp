#include "tilt/Seismometer/SeismometerSettingsView.h"

#include <cctype>
#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/UILabel_VerticalAlignmentSupported.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SettingsKeys.h"
#include "app/Settings/UITableViewCellCustom.h"
#include "app/SettingsPageRegistry.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {
SettingsPageRegistrar gPage("SeismometerSettingsView", [](const Rect& frame) -> std::shared_ptr<View> {
    return make<SeismometerSettingsView>(frame);
});

std::shared_ptr<ImageView> arrowView() {
    const ImagePtr arrow = loadImageWithName("settings_list_item_arrow.png");
    auto view = make<ImageView>(Rect(Point(0, 0), arrow ? arrow->size() : Size(0, 0)));
    view->setImage(arrow);
    return view;
}
}  // namespace

std::string SeismometerSettingsView::scaleTitle(int scale) {
    return LocalizedString(scale == 1 ? "Logarithmic" : "Linear");
}

std::string SeismometerSettingsView::levelTitle(int level) {
    static const char* titles[] = {"High", "Medium", "Low"};
    return LocalizedString(titles[(level >= 0 && level < 3) ? level : 0]);
}

std::string SeismometerSettingsView::soundTitle(const std::string& fileName) {
    std::string stem = fileName;
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos && dot > 0) stem.erase(dot);
    bool wordStart = true;
    for (char& c : stem) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isspace(u)) {
            wordStart = true;
            continue;
        }
        if (u < 0x80) c = static_cast<char>(wordStart ? std::toupper(u) : std::tolower(u));
        wordStart = false;
    }
    return stem;
}

bool SeismometerSettingsView::initWithFrame(const Rect& frame) {
    if (!UIView_Settings::initWithFrame(frame)) return false;
    sectionRows[0] = 1;
    sectionRows[1] = 1;
    sectionRows[2] = 2;
    sectionRows[3] = 1;
    mObservers.observe(kNotifyCloseUnitPicker, [this](const Notification&) { refreshData(); });
    mObservers.observe(kUpdateAxisSetting, [this](const Notification&) { refreshData(); });
    initSubviews();
    return true;
}

void SeismometerSettingsView::initSubviews() {
    UIView_Settings::initSubviews();
    mSettingsTable->setDelegate(this);
    mSettingsTable->setDataSource(this);
}

void SeismometerSettingsView::refreshData() {
    if (mSettingsTable) mSettingsTable->reloadData();
}

ViewPtr SeismometerSettingsView::viewForHeaderInSection(TableView&, int section) {
    static const char* kHeaders[] = {"Graph", "Update Frequency", "Alert", "Timeline"};
    if (section < 0 || section > 3) return nullptr;
    return makeSettingsSectionTitleLabel(LocalizedString(kHeaders[section]));
}

std::shared_ptr<TableViewCell> SeismometerSettingsView::cellForRowAtIndexPath(TableView& tableView, const IndexPath& ip) {
    if (ip.section < 0 || ip.section > 3 || ip.row < 0 || ip.row >= sectionRows[ip.section]) return nullptr;
    const std::string identifier = "cellID_" + std::to_string(ip.section) + "_" + std::to_string(ip.row);
    auto cell = tableView.dequeueReusableCell<UITableViewCellCustom>(identifier);
    const bool isNew = !cell;
    if (isNew) {
        cell = make<UITableViewCellCustom>(TableViewCellStyle::Value1, identifier);
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        cell->setAccessoryType(TableViewCellAccessoryType::None);
        cell->detailTextLabel()->setTextColor(Color::fromHex(kSettingsDetailColor));
    }
    const int position = rowPosition(ip.row, sectionRows[ip.section]);

    if (ip.section == 0 || ip.section == 2) {
        if (isNew) {
            cell->setAccessoryView(arrowView());
            cell->setPosition(position, true);
            const char* title = ip.section == 0 ? "Scale" : (ip.row == 0 ? "Sensitivity" : "Sound");
            cell->textLabel()->setText(LocalizedString(title));
        }
        std::string detail;
        if (ip.section == 0)
            detail = scaleTitle(gSettings[kSettingSeismometerScaleType].intValue());
        else if (ip.row == 0)
            detail = levelTitle(gSettings[kSettingSeismometerAlarmLevel].intValue());
        else
            detail = soundTitle(gSettings[kSettingSeismometerAlarmSound].stringValue());
        cell->detailTextLabel()->setText(detail);
        return cell;
    }

    if (ip.section == 1) {
        if (isNew) {
            cell->setPosition(3, false);
            const double rowHeight = std::trunc(getRowHeightWithIndexPath(ip));
            const double m = tableView.estimatedRowHeight() > 0 ? 0 : dimenInt("SLIDER_ROW_WITH_ICONS_HMARGIN");
            auto slider = make<UICustomSlider>(Rect(m, 2, tableView.bounds().width() - 2 * m, rowHeight - 4), false);
            slider->setMinimumValue(kMinimumFrequency);
            slider->setMaximumValue(kMaximumFrequency);
            std::weak_ptr<View> weak = weak_from_this();
            slider->addTarget(ControlEvent::ValueChanged, [weak](Control* c) {
                auto self = std::dynamic_pointer_cast<SeismometerSettingsView>(weak.lock());
                if (auto* s = dynamic_cast<UICustomSlider*>(c); self && s) self->onFrequencyChanged(*s);
            });
            cell->contentView()->addSubview(slider);
            mFrequencyCtrl = slider;
        }
        if (mFrequencyCtrl) mFrequencyCtrl->setValue(gSettings[kSettingSeismometerFrequency].floatValue());
        return cell;
    }

    // The timeline switch.
    if (isNew) {
        cell->setPosition(3, false);
        cell->textLabel()->setText(LocalizedString("Show"));
        auto toggle = make<UICustomSwitch>(Rect(0, 2, 40, tableView.rowHeight() - 4));
        std::weak_ptr<View> weak = weak_from_this();
        toggle->addTarget(ControlEvent::ValueChanged, [weak](Control* c) {
            auto self = std::dynamic_pointer_cast<SeismometerSettingsView>(weak.lock());
            if (auto* s = dynamic_cast<UICustomSwitch*>(c); self && s) self->toogleTimeline(*s);
        });
        cell->setAccessoryView(toggle);
        mTimelineToogle = toggle;
    }
    if (mTimelineToogle) mTimelineToogle->setOn(gSettings[kSettingSeismometerTimelineEnable].boolValue());
    return cell;
}

void SeismometerSettingsView::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& ip) {
    TableViewCell* cell = tableView.cellForRowAtIndexPath(ip);
    if (gSettings[kGeneralSoundEnable].boolValue() && cell && cell->selectionStyle() != TableViewCellSelectionStyle::None)
        playClickSound(1.0f);
    int type = -1;
    const char* title = "";
    if (ip.section == 0) {
        type = PickerTypeSeismometerScaleType;
        title = "Graph Scale";
    } else if (ip.section == 2 && ip.row == 0) {
        type = PickerTypeSeismometerAlarmLevel;
        title = "Alarm Level";
    } else if (ip.section == 2 && ip.row == 1) {
        type = PickerTypeSeismometerAlarmSound;
        title = "Alarm Sound";
    }
    if (type < 0) return;
    tableView.deselectRowAtIndexPath(ip, true);
    NotificationCenter::defaultCenter().post(kNotifyOpenUnitPicker,
                                             Value{{"pickerType", Value(type)}, {"title", Value(LocalizedString(title))}});
}

void SeismometerSettingsView::onFrequencyChanged(UICustomSlider& slider) {
    gSettings.set(kSettingSeismometerFrequency, Value(slider.value()));
    NotificationCenter::defaultCenter().post(kNotifyUpdateSettingsChanged);
}

void SeismometerSettingsView::toogleTimeline(UICustomSwitch& toggle) {
    gSettings.set(kSettingSeismometerTimelineEnable, Value(toggle.isOn()));
}
