#include "tilt/PlumbBob/PlumbBobSettingsView.h"

#include "Common/AngleMath.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/UILabel_VerticalAlignmentSupported.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SettingsCellImages.h"
#include "Common/SettingsKeys.h"
#include "app/Settings/UITableViewCellCustom.h"
#include "app/SettingsPageRegistry.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tilt/PlumbBob/PlumbBobCalibration.h"
#include "tilt/PlumbBob/PlumbBobView.h"

namespace {
SettingsPageRegistrar gPage("PlumbBobSettingsView", [](const Rect& frame) -> std::shared_ptr<View> {
    return make<PlumbBobSettingsView>(frame);
});

std::shared_ptr<ImageView> arrowView() {
    const ImagePtr arrow = loadImageWithName("settings_list_item_arrow.png");
    auto view = make<ImageView>(Rect(Point(0, 0), arrow ? arrow->size() : Size(0, 0)));
    view->setImage(arrow);
    return view;
}

}  // namespace

std::string PlumbBobSettingsView::unitTitle(int unit) {
    static const std::vector<std::string> titles = {LocalizedString("Degree"), LocalizedString("Radian"),
                                                    LocalizedString("Gradian"), LocalizedString("Slope")};
    return titles[(unit >= 0 && unit < 4) ? unit : 0];
}

float PlumbBobSettingsView::sliderValueForSensitivity(float s) { return degreesToRadians(90) + degreesToRadians(15) - s; }
float PlumbBobSettingsView::sensitivityForSliderValue(float v) { return degreesToRadians(90) + degreesToRadians(15) - v; }

PlumbBobSettingsView::~PlumbBobSettingsView() {
    // The confirmation may outlive the page: it must not call back into it.
    if (auto alert = mAlert.lock()) alert->setDelegate(nullptr);
}

bool PlumbBobSettingsView::initWithFrame(const Rect& frame) {
    if (!UIView_Settings::initWithFrame(frame)) return false;
    for (int i = 0; i < 3; ++i) sectionRows[i] = 1;
    // The settings screen builds the row images when it opens; a page shown alone needs them too.
    if (!gSettingsCellImages[0]) createSettingsCellImages();
    mObservers.observe(kNotifyCloseUnitPicker, [this](const Notification&) { refreshData(); });
    initSubviews();
    return true;
}

void PlumbBobSettingsView::initSubviews() {
    UIView_Settings::initSubviews();
    mSettingsTable->setDelegate(this);
    mSettingsTable->setDataSource(this);
}

void PlumbBobSettingsView::refreshData() {
    if (mSettingsTable) mSettingsTable->reloadData();
}

ViewPtr PlumbBobSettingsView::viewForHeaderInSection(TableView&, int section) {
    static const char* kHeaders[] = {"Unit Display", "Sensitivity", "Calibration"};
    if (section < 0 || section > 2) return nullptr;
    return makeSettingsSectionTitleLabel(LocalizedString(kHeaders[section]));
}

double PlumbBobSettingsView::heightForRowAtIndexPath(TableView&, const IndexPath& ip) {
    if (ip.section == 2) {
        const ImagePtr button = loadImageWithName("settings_button_general.png");
        if (button) return button->size().height;
    }
    return getRowHeightWithIndexPath(ip);
}

std::shared_ptr<TableViewCell> PlumbBobSettingsView::cellForRowAtIndexPath(TableView& tableView, const IndexPath& ip) {
    if (ip.section < 0 || ip.section > 2 || ip.row != 0) return nullptr;
    const std::string identifier = "cellID_" + std::to_string(ip.section) + "_" + std::to_string(ip.row);
    auto cell = tableView.dequeueReusableCell<UITableViewCellCustom>(identifier);
    const double rowHeight = heightForRowAtIndexPath(tableView, ip);

    if (ip.section == 0) {
        if (!cell) {
            cell = make<UITableViewCellCustom>(TableViewCellStyle::Value1, identifier);
            cell->setAccessoryView(arrowView());
            cell->setPosition(UITableViewCellCustom::kSingle, true);
            cell->textLabel()->setText(LocalizedString("Unit"));
            cell->detailTextLabel()->setTextColor(Color::fromHex(kSettingsDetailColor));
        }
        cell->detailTextLabel()->setText(unitTitle(plumbBobUnit(gSettings[kSettingPlumbBobUnit])));
        return cell;
    }
    if (ip.section == 1) {
        if (!cell) {
            cell = make<UITableViewCellCustom>(TableViewCellStyle::Value1, identifier);
            cell->setPosition(UITableViewCellCustom::kSingle, false);
            // Inside the cell's content, which the grouped list already insets from the table's
            // edges; it follows the content's width when the cell is laid out.
            const double m = (tableView.estimatedRowHeight() > 0 ? 0 : dimenInt("SLIDER_ROW_WITH_ICONS_HMARGIN")) / 2.0;
            const double width = cell->contentView()->bounds().width();
            auto slider = make<UICustomSlider>(Rect(m, 2, width - 2 * m, rowHeight - 4), false);
            slider->setAutoresizingMask(Autoresizing::FlexibleWidth);
            slider->setMinimumValue(degreesToRadians(15));
            slider->setMaximumValue(degreesToRadians(90));
            std::weak_ptr<View> weak = weak_from_this();
            slider->addTarget(ControlEvent::ValueChanged, [weak](Control* c) {
                auto self = std::dynamic_pointer_cast<PlumbBobSettingsView>(weak.lock());
                if (auto* s = dynamic_cast<UICustomSlider*>(c); self && s) self->onSensitivityFactorChanged(*s);
            });
            cell->contentView()->addSubview(slider);
            mSensitivityCtrl = slider;
        }
        if (mSensitivityCtrl)
            mSensitivityCtrl->setValue(sliderValueForSensitivity(gSettings[kSettingPlumbBobSensitivityFactor].floatValue()));
        return cell;
    }
    // Section 2: the reset button.
    if (cell) return cell;
    cell = make<UITableViewCellCustom>(TableViewCellStyle::Value1, identifier);
    cell->setSelectionStyle(TableViewCellSelectionStyle::Gray);
    cell->setAccessoryType(TableViewCellAccessoryType::None);
    if (const ImagePtr button = loadImageWithName("settings_button_general.png")) {
        const Size s = button->size();
        const ImagePtr stretch = button->stretchable(s.width / 2, s.height / 2);
        auto bg = make<ImageView>(cell->bounds());
        bg->setImage(stretch);
        cell->setBackgroundView(bg);
        auto sel = make<ImageView>(cell->bounds());
        sel->setImage(imageByApplyingAlpha(stretch, 0.6)->stretchable(s.width / 2, s.height / 2));
        cell->setSelectedBackgroundView(sel);
    }
    // Centred on the button, which the grouped list insets from the page's edges.
    auto label = make<Label>(Rect(0, 0, cell->contentView()->bounds().width(), rowHeight));
    label->setAutoresizingMask(Autoresizing::FlexibleWidth);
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

void PlumbBobSettingsView::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& ip) {
    TableViewCell* cell = tableView.cellForRowAtIndexPath(ip);
    if (gSettings[kGeneralSoundEnable].boolValue() && cell && cell->selectionStyle() != TableViewCellSelectionStyle::None)
        playClickSound(1.0f);
    switch (ip.section) {
    case 0:
        tableView.deselectRowAtIndexPath(ip, true);
        NotificationCenter::defaultCenter().post(
            kNotifyOpenUnitPicker, Value{{"pickerType", Value(kPickerTypePlumbBobUnit)}, {"title", Value(LocalizedString("Unit"))}});
        break;
    case 2:
        tableView.deselectRowAtIndexPath(ip, true);
        onResetCalibration();
        break;
    default: break;
    }
}

void PlumbBobSettingsView::onSensitivityFactorChanged(UICustomSlider& slider) {
    gSettings.set(kSettingPlumbBobSensitivityFactor, Value(sensitivityForSliderValue(slider.value())));
    NotificationCenter::defaultCenter().post(kNotifyUpdateSettingsChanged);
}

void PlumbBobSettingsView::onResetCalibration() {
    if (gSettings[kGeneralSoundEnable].boolValue()) playClickSound(1.0f);
    const std::string message = LocalizedString("This will reset calibration to its default values.") + "\n\n" +
                                LocalizedString("Do you want to continue?");
    auto alert = CustomAlertView::alertWith(message, {LocalizedString("OK"), LocalizedString("Cancel")});
    if (!alert) {
        TR_LOG("Plumb bob settings: the confirmation could not be shown");
        return;
    }
    alert->setDelegate(this);
    mAlert = alert;
    alert->show();
}

void PlumbBobSettingsView::alertView(CustomAlertView* alert, int buttonIndex) {
    if (gSettings[kGeneralSoundEnable].boolValue()) playClickSound(1.0f);
    // Only the confirmation answers here; the failure notice has no delegate.
    if (buttonIndex == 0 && alert == mAlert.lock().get()) resetCalibration();
}

bool PlumbBobSettingsView::resetCalibration() {
    if (!saveCalibrationFile(calibrationFilePath(), PlumbBobCalibration::defaults())) {
        // The old calibration stays; the user must not think it was reset.
        if (auto notice = CustomAlertView::alertWith(plumbBobSaveFailedMessage(), {LocalizedString("OK")})) notice->show();
        return false;
    }
    NotificationCenter::defaultCenter().post(kNotifyResetPlumbBobCalibration);
    return true;
}
