/*
 * Builds the teslameter settings page as table sections and writes each change to gSettings at
 * once. The sections are rebuilt through refreshData, which is how the threshold and sound rows
 * follow the alarm switch. The threshold row holds a text field that reports to this view; ending
 * an edit parses the text in the unit shown, stores microtesla, rewrites the field and posts
 * kNotifyUpdateSettingsChanged. The frequency slider stores a period and posts the sensitivity
 * notification. On the phone the page lifts while the field is being edited.
 */
#include "field/Teslameter/TeslameterSettingsView.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/SettingsPageRegistry.h"
#include "app/Settings/UITableViewCellCustom.h"
#include "field/Teslameter/TeslameterData.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/NumberFormat.h"

namespace {
// The registrar is built during static initialisation and hands the registry a factory for this
// page under its name.
SettingsPageRegistrar gPage("TeslameterSettingsView", [](const Rect& frame) -> std::shared_ptr<View> {
    return make<TeslameterSettingsView>(frame);
});

constexpr int kPickerTypeUnit = 28;
constexpr int kPickerTypeAlertSound = 29;
constexpr double kEditingLift = 155;
constexpr double kEditingSlide = 0.3;
}  // namespace

bool TeslameterSettingsView::initWithFrame(const Rect& frame) {
    mUnitTitle = LocalizedString("Unit");
    return SettingsRowsView::initWithFrame(frame);
}

std::string TeslameterSettingsView::unitTitle(int unit) {
    // Shown as stored, not translated.
    return unit == 1 ? "Mili Gauss (mG)" : "Micro Tesla (\xC2\xB5T)";
}

float TeslameterSettingsView::thresholdFromText(const std::string& text, int unit) {
    // Read the same in every locale; a comma is taken for the decimal point.
    std::string s = text;
    // Example: "1,5" becomes "1.5". Leading spaces, tabs and '+' are skipped, because
    // std::from_chars accepts none of them; it also ignores the locale.
    std::replace(s.begin(), s.end(), ',', '.');
    const size_t b = s.find_first_not_of(" \t+");
    double v = 0;
    if (b != std::string::npos) {
        const char* first = s.data() + b;
        const auto [end, ec] = std::from_chars(first, s.data() + s.size(), v);
        // Text that is empty, unparsed or infinite counts as 0, which the clamp below raises to
        // the minimum.
        if (ec != std::errc() || end == first || !std::isfinite(v)) v = 0;
    }
    // In milligauss, "2500" stores 250 µT, and "50" is raised to 300 mG, which is 30 µT.
    if (unit == 1) return static_cast<float>(std::clamp(v, 300.0, 999999.0) / 10.0);
    return static_cast<float>(std::clamp(v, 30.0, 99999.0));
}

std::string TeslameterSettingsView::thresholdText(float microtesla, int unit) {
    // Rounded to whole units: 25.04 µT shown in milligauss reads 250.
    return NumberFormat::decimal(unit == 1 ? microtesla * 10.0 : microtesla, 0);
}

std::vector<SettingsSection> TeslameterSettingsView::sections() {
    std::vector<SettingsSection> out(3);
    out[0].header = LocalizedString("Unit Display");
    out[0].rows.push_back(SettingsRow::picker(mUnitTitle, kPickerTypeUnit, mUnitTitle,
                                              [] { return unitTitle(TeslameterSettings::unit()); }));
    out[1].header = LocalizedString("Update Frequency");
    // The slider shows the stored period as a rate: 0.2 s reads 5 Hz.
    out[1].rows.push_back(SettingsRow::labelledSlider(
        kMinimumFrequency, kMaximumFrequency, [] { return static_cast<float>(1.0 / TeslameterSettings::period()); },
        [this](float hertz) { onSensitivityFactorChanged(hertz); },
        [](float hertz) { return NumberFormat::decimal(hertz, 0) + " Hz"; }));
    out[2].header = LocalizedString("Alert Threshold");
    out[2].rows.push_back(SettingsRow::toggle(LocalizedString("Enable"), [] { return TeslameterSettings::alertEnabled(); },
                                              [this](bool on) { toogleAlert(on); }));
    // These rows exist only while the alarm is on; toogleAlert rebuilds the sections to add or
    // drop them.
    if (TeslameterSettings::alertEnabled()) {
        out[2].rows.push_back(
            SettingsRow::custom([this](UITableViewCellCustom& cell, bool isNew) { fillThresholdRow(cell, isNew); }));
        out[2].rows.push_back(SettingsRow::picker(LocalizedString("Sound"), kPickerTypeAlertSound, LocalizedString("Alert Sound"),
                                                  [] { return settingsSoundTitle(TeslameterSettings::alertSound()); }));
    }
    return out;
}

void TeslameterSettingsView::fillThresholdRow(UITableViewCellCustom& cell, bool isNew) {
    const int unit = TeslameterSettings::unit();
    cell.textLabel()->setText(LocalizedString(unit == 1 ? "Level (mG)" : "Level (µT)"));
    cell.textLabel()->setTag(1234);
    // A new field is made for a new cell, on first use, or when the field belongs to another cell
    // because a cell was reused.
    if (isNew || !mThresholdEditor || mThresholdEditor->superview() != cell.contentView()) {
        const double right = dimenInt("SLIDER_ROW_WITH_LEFT_LABEL_RIGHT_MARGIN") / 2.0;
        const Rect cb = cell.contentView()->bounds();
        auto field = make<UICustomTextField>(Rect(0, 0, std::max(0.0, cb.width() - right), cb.height()));
        field->setAutoresizingMask(Autoresizing::FlexibleWidth);
        field->setTextAlignment(TextAlignment::Right);
        field->setTextColor(Color::fromHex(kSettingsDetailColor));
        field->setFont(Font::italicSystem(dimenInt("TABLEVIEWCELL_FONT_SIZE")));
        field->setBackgroundColor(Color::clear());
        field->setOpaque(false);
        field->setKeyboardType(KeyboardType::NumbersAndPunctuation);
        field->setReturnKeyType(ReturnKeyType::Done);
        field->setDelegate(this);
        // The replaced field stops reporting here, so only the current field can store a
        // threshold.
        if (mThresholdEditor && mThresholdEditor->delegate() == this) mThresholdEditor->setDelegate(nullptr);
        mThresholdEditor = field;
        cell.contentView()->addSubview(field);
    }
    // The text is not overwritten while the user is typing in the field.
    if (!mThresholdEditor->isFirstResponder())
        mThresholdEditor->setText(thresholdText(TeslameterSettings::threshold(), unit));
}

void TeslameterSettingsView::onSensitivityFactorChanged(float hertz) {
    // Zero, negative and NaN rates are ignored, and 4 Hz stores 0.25 s. The notification lets the
    // graph recompute its step.
    if (!(hertz > 0)) return;
    gSettings.set(kSettingTeslameterSensitivity, Value(1.0f / hertz));
    NotificationCenter::defaultCenter().post(kNotifyTeslameterSensitivityChanged);
}

void TeslameterSettingsView::toogleAlert(bool on) {
    gSettings.set(kSettingTeslameterAlertEnable, Value(on));
    // refreshData rebuilds sections(), so the threshold and sound rows follow the switch.
    refreshData();
    NotificationCenter::defaultCenter().post(kNotifyUpdateSettingsChanged);
}

void TeslameterSettingsView::onThresholdFactorChanged(float microtesla) {
    gSettings.set(kSettingTeslameterAlertThreshold, Value(microtesla));
    // Rewrites the field with the value kept, so text such as "abc" then shows 30 in µT.
    if (mThresholdEditor) mThresholdEditor->setText(thresholdText(microtesla, TeslameterSettings::unit()));
    NotificationCenter::defaultCenter().post(kNotifyUpdateSettingsChanged);
}

void TeslameterSettingsView::textFieldDidBeginEditing(TextField&) {
    if (gIsIpad) return;
    // The keypad would cover the row: the page slides up while it is typed in.
    View::beginAnimations("liftForKeyboard");
    View::setAnimationDuration(kEditingSlide);
    // Lifts the page 155 points; textFieldDidEndEditing puts it back.
    setTransform(AffineTransform::translation(0, -kEditingLift));
    View::commitAnimations();
}

bool TeslameterSettingsView::shouldChangeCharactersInRange(TextField& field, TextRange, const std::string& replacement) {
    // At 32 UTF-16 units only edits with an empty replacement, which remove text, are accepted.
    if (textedit::utf16Length(field.text()) >= kMaxThresholdTextLength) return replacement.empty();
    return true;
}

bool TeslameterSettingsView::textFieldShouldReturn(TextField& field) {
    field.resignFirstResponder();
    return true;
}

void TeslameterSettingsView::textFieldDidEndEditing(TextField& field) {
    // The threshold is stored on every device; only the phone has a lift to undo afterwards.
    onThresholdFactorChanged(thresholdFromText(field.text(), TeslameterSettings::unit()));
    if (gIsIpad) return;
    View::beginAnimations("lowerAfterKeyboard");
    View::setAnimationDuration(kEditingSlide);
    setTransform(AffineTransform());
    View::commitAnimations();
}
