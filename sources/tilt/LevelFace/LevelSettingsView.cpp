#include "tilt/LevelFace/LevelSettingsView.h"

#include <cmath>

#include "Common/AngleMath.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/UILabel_VerticalAlignmentSupported.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SettingsCellImages.h"
#include "Common/SettingsKeys.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {
std::shared_ptr<ImageView> levelArrowView() {
    const ImagePtr arrow = loadImageWithName("settings_list_item_arrow.png");
    auto view = make<ImageView>(Rect(Point(0, 0), arrow ? arrow->size() : Size(0, 0)));
    view->setImage(arrow);
    return view;
}

std::string format2(const std::string& a, const std::string& b) { return a + "\n\n" + b; }
}  // namespace

// ---- Page ----

std::string LevelSettingsView::unitTitle(int unit) {
    static const std::vector<std::string> titles = {LocalizedString("Degree"), LocalizedString("Radian"),
                                                    LocalizedString("Gradian"), LocalizedString("Slope")};
    return titles[(unit >= 0 && unit < 4) ? unit : 0];
}

std::string LevelSettingsView::skinTitle(int skin) {
    static const std::vector<std::string> titles = {LocalizedString("Bubble"), LocalizedString("Galaxy")};
    return titles[(skin >= 0 && skin < 2) ? skin : 0];
}

float LevelSettingsView::sliderValueForSensitivity(float s) {
    return degreesToRadians(90) + degreesToRadians(3) - s;
}

float LevelSettingsView::sensitivityForSliderValue(float value) {
    return degreesToRadians(90) + degreesToRadians(3) - value;
}

float LevelSettingsView::filteringFactorForSensitivity(float s) {
    const float ratio = s / (degreesToRadians(90) - degreesToRadians(3));
    return static_cast<float>(static_cast<double>(ratio) * 0.29 + 0.01);
}

LevelSettingsView::~LevelSettingsView() {
    // The confirmation may outlive the page: it must not call back into it.
    if (auto alert = mAlert.lock()) alert->setDelegate(nullptr);
}

bool LevelSettingsView::initWithFrame(const Rect& frame) {
    if (!UIView_Settings::initWithFrame(frame)) return false;
    for (int i = 0; i < 4; ++i) sectionRows[i] = 1;
    // The settings screen builds the row images when it opens; a page shown alone needs them too.
    if (!gSettingsCellImages[0]) createSettingsCellImages();
    mObservers.observe(kNotifyCloseUnitPicker, [this](const Notification&) { refreshData(); });
    initSubviews();
    return true;
}

void LevelSettingsView::initSubviews() {
    UIView_Settings::initSubviews();
    mSettingsTable->setDelegate(this);
    mSettingsTable->setDataSource(this);
}

void LevelSettingsView::refreshData() {
    if (mSettingsTable) mSettingsTable->reloadData();
}

ViewPtr LevelSettingsView::viewForHeaderInSection(TableView& tableView, int section) {
    static const char* kHeaders[] = {"Unit Display", "Sensitivity", "Calibration", "Theme"};
    if (section < 0 || section > 3) return nullptr;
    auto label = make<UILabel_VerticalAlignmentSupported>(Rect());
    label->setBackgroundColor(Color::clear());
    label->setOpaque(false);
    label->setFont(Font::boldSystem(dimenInt("TABLEVIEWCELL_FONT_SIZE")));
    label->setTextColor(Color::fromHex(kSettingsDetailColor));
    label->setVerticalAlignment(UILabel_VerticalAlignmentSupported::kVerticalAlignmentBottom);
    label->setTextAlignment(TextAlignment::Left);
    label->setBottomMargin(dimenInt("SECTION_TITLE_LABEL_BOTTOM_MARGIN"));
    label->setLeftMargin(dimenInt("SECTION_TITLE_LABEL_LEFT_MARGIN"));
    label->setText(LocalizedString(kHeaders[section]));
    return label;
}

double LevelSettingsView::heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    if (indexPath.section == 2) {
        const ImagePtr button = loadImageWithName("settings_button_general.png");
        return button ? button->size().height : getRowHeightWithIndexPath(indexPath);
    }
    return getRowHeightWithIndexPath(indexPath);
}

std::shared_ptr<TableViewCell> LevelSettingsView::cellForRowAtIndexPath(TableView& tableView, const IndexPath& ip) {
    if (ip.section < 0 || ip.section > 3) return nullptr;
    const std::string identifier = "cellID_" + std::to_string(ip.section) + "_" + std::to_string(ip.row);
    auto cell = tableView.dequeueReusableCell<UITableViewCellCustom>(identifier);
    const int position = rowPosition(ip.row, sectionRows[ip.section]);
    const double rowHeight = heightForRowAtIndexPath(tableView, ip);

    if (ip.section == 0 || ip.section == 3) {
        if (!cell) {
            cell = make<UITableViewCellCustom>(TableViewCellStyle::Value1, identifier);
            cell->setSelectionStyle(TableViewCellSelectionStyle::None);
            cell->setAccessoryType(TableViewCellAccessoryType::None);
            cell->detailTextLabel()->setTextColor(Color::fromHex(kSettingsDetailColor));
            cell->setAccessoryView(levelArrowView());
            cell->setPosition(position, true);
            cell->textLabel()->setText(LocalizedString(ip.section == 0 ? "Unit" : "Background"));
        }
        cell->detailTextLabel()->setText(ip.section == 0 ? unitTitle(gSettings[keys().unit].intValue())
                                                         : skinTitle(gSettings[keys().skin].intValue()));
        return cell;
    }
    if (ip.section == 1) {
        if (ip.row != 0) return nullptr;
        if (!cell) {
            cell = make<UITableViewCellCustom>(TableViewCellStyle::Value1, identifier);
            cell->setSelectionStyle(TableViewCellSelectionStyle::None);
            cell->setAccessoryType(TableViewCellAccessoryType::None);
            cell->detailTextLabel()->setTextColor(Color::fromHex(kSettingsDetailColor));
            cell->setPosition(position, false);
            const double m = tableView.estimatedRowHeight() > 0 ? 0 : dimenInt("SLIDER_ROW_WITH_ICONS_HMARGIN");
            const double width = tableView.bounds().width();
            auto slider = make<UICustomSlider>(Rect(m, 2, width - 2 * m, rowHeight - 4), false);
            slider->setMinimumValue(degreesToRadians(3));
            slider->setMaximumValue(degreesToRadians(90));
            std::weak_ptr<View> weak = weak_from_this();
            slider->addTarget(ControlEvent::ValueChanged, [weak](Control* c) {
                auto self = std::dynamic_pointer_cast<LevelSettingsView>(weak.lock());
                if (auto* s = dynamic_cast<UICustomSlider*>(c); self && s) self->onSensitivityFactorChanged(*s);
            });
            cell->contentView()->addSubview(slider);
            mSensitivityCtrl = slider;
        }
        if (mSensitivityCtrl) mSensitivityCtrl->setValue(sliderValueForSensitivity(gSettings[keys().sensitivity].floatValue()));
        return cell;
    }
    // Section 2: the reset button.
    if (ip.row != 0) return nullptr;
    if (cell) return cell;
    cell = make<UITableViewCellCustom>(TableViewCellStyle::Value1, identifier);
    cell->setSelectionStyle(TableViewCellSelectionStyle::Gray);
    cell->setAccessoryType(TableViewCellAccessoryType::None);
    const ImagePtr button = loadImageWithName("settings_button_general.png");
    if (button) {
        const Size s = button->size();
        const ImagePtr stretch = button->stretchable(s.width / 2, s.height / 2);
        auto bg = make<ImageView>(cell->bounds());
        bg->setImage(stretch);
        cell->setBackgroundView(bg);
        auto sel = make<ImageView>(cell->bounds());
        sel->setImage(imageByApplyingAlpha(stretch, 0.6));
        cell->setSelectedBackgroundView(sel);
    }
    auto label = make<Label>(Rect(0, 0, bounds().width(), rowHeight));
    label->setUserInteractionEnabled(false);
    label->setFont(Font::system(dimenInt("TABLEVIEWCELL_FONT_SIZE")));
    label->setText(LocalizedString("Reset to Default"));
    label->setTextColor(Color::whiteColor());
    label->setBackgroundColor(Color::clear());
    label->setOpaque(false);
    label->setTextAlignment(TextAlignment::Center);
    cell->contentView()->addSubview(label);
    return cell;
}

void LevelSettingsView::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& ip) {
    TableViewCell* cell = tableView.cellForRowAtIndexPath(ip);
    if (gSettings[kGeneralSoundEnable].boolValue() && cell && cell->selectionStyle() != TableViewCellSelectionStyle::None)
        playClickSound(1.0f);
    auto openPicker = [](int type, const char* title) {
        NotificationCenter::defaultCenter().post(kNotifyOpenUnitPicker,
                                                 Value{{"pickerType", Value(type)}, {"title", Value(LocalizedString(title))}});
    };
    switch (ip.section) {
    case 0:
        tableView.deselectRowAtIndexPath(ip, true);
        openPicker(keys().unitPicker, "Unit");
        break;
    case 2:
        tableView.deselectRowAtIndexPath(ip, true);
        onResetCalibration();
        break;
    case 3:
        tableView.deselectRowAtIndexPath(ip, true);
        openPicker(keys().skinPicker, "Theme");
        break;
    default: break;
    }
}

void LevelSettingsView::onSensitivityFactorChanged(UICustomSlider& slider) {
    const float oldSensitivity = gSettings[keys().sensitivity].floatValue();
    const float s = sensitivityForSliderValue(slider.value());
    gSettings.set(keys().sensitivity, Value(s));
    gSettings.set(keys().filteringFactor, Value(filteringFactorForSensitivity(s)));
    sensitivityChanged(oldSensitivity, s);
    NotificationCenter::defaultCenter().post(kNotifyUpdateSettingsChanged);
}

void LevelSettingsView::onResetCalibration() {
    if (gSettings[kGeneralSoundEnable].boolValue()) playClickSound(1.0f);
    const std::string message =
        format2(LocalizedString("This will reset calibration to its default values."), LocalizedString("Do you want to continue?"));
    auto alert = CustomAlertView::alertWith(message, {LocalizedString("OK"), LocalizedString("Cancel")});
    if (!alert) {
        TR_LOG("Level settings: the confirmation could not be shown");
        return;
    }
    alert->setDelegate(this);
    mAlert = alert;
    alert->show();
}

void LevelSettingsView::alertView(CustomAlertView*, int buttonIndex) {
    if (gSettings[kGeneralSoundEnable].boolValue()) playClickSound(1.0f);
    if (buttonIndex == 0) resetCalibration();
}
