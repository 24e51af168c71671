/*
 * Defines two settings pages, registered by name. The timers page holds the keep-running toggle
 * plus one row per slot, and a tap on a slot row posts that slot's index. The slot page edits the
 * settings of gCurrentTimerIndex: name, default duration, repeat, sound loop and sound, and
 * message. Its rows read and write the slot's Value directly. The name and message are stored when
 * editing ends, with limits applied while typing. The message's character count is shown in
 * section 4's footer, and the page lifts for the keyboard while the message is edited.
 */
#include "time/Timer/TimerSettingsView.h"

#include <algorithm>
#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "Common/UICustomTextField.h"
#include "Common/UICustomTextView.h"
#include "app/SettingsPageRegistry.h"
#include "app/Settings/UITableViewCellCustom.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "time/Timer/TimerPresets.h"

namespace {
// Static registrars tie each page name to a factory that builds the page with the given frame.
SettingsPageRegistrar gTimersPage("TimerSettingsView", [](const Rect& frame) -> std::shared_ptr<View> {
    return make<TimerSettingsView>(frame);
});
SettingsPageRegistrar gSlotPage("TimerCellSettingsView", [](const Rect& frame) -> std::shared_ptr<View> {
    return make<TimerCellSettingsView>(frame);
});

// The picker types handed to SettingsRow::picker for the sound and duration rows.
constexpr int kPickerTypeAlarmSound = 22;
constexpr int kPickerTypeDuration = 23;

std::string slotTitle(int slot) {
    std::string title = LocalizedString("Timer %d");
    const size_t at = title.find("%d");
    // A translation without "%d" falls back to "Timer n"; the number is 1-based, so slot 0 is
    // "Timer 1".
    if (at == std::string::npos) return "Timer " + std::to_string(slot + 1);
    return title.replace(at, 2, std::to_string(slot + 1));
}

bool validSlot(int slot) { return slot >= 0 && slot < kMaxTimerSlots; }
}  // namespace

// ---- The timers' page ----

std::vector<SettingsSection> TimerSettingsView::sections() {
    std::vector<SettingsSection> out(2);
    out[0].header = LocalizedString("Keep Running When App Closed");
    out[0].rows.push_back(SettingsRow::toggle(LocalizedString("Enable"), kSettingTimerRetainEnable));
    out[1].header = LocalizedString("Configure...");
    // The clamp keeps every row's index inside gTimerSettings.
    for (int i = 0; i < std::clamp(gTimerCount, 0, kMaxTimerSlots); ++i) {
        SettingsRow row = SettingsRow::custom([i](UITableViewCellCustom& cell, bool isNew) {
            // The arrow accessory is added once per new cell; the texts are refreshed on every
            // fill.
            if (isNew) cell.setAccessoryView(makeSettingsArrowView());
            cell.textLabel()->setText(slotTitle(i));
            cell.detailTextLabel()->setText(gTimerSettings[static_cast<size_t>(i)][kSettingTimerName].stringValue());
        });
        row.selectable = true;
        // The row posts its slot index as the notification's value.
        row.action = [i] { NotificationCenter::defaultCenter().post(kNotifyOpenUnitPifscker, Value(i)); };
        out[1].rows.push_back(std::move(row));
    }
    return out;
}

// ---- One slot's page ----

TimerCellSettingsView::~TimerCellSettingsView() {
    // The editors were given `this` as delegate; clearing it keeps them from calling a destroyed
    // page.
    if (mTextField) mTextField->setDelegate(nullptr);
    if (mMessageEditor) mMessageEditor->setDelegate(nullptr);
}

bool TimerCellSettingsView::initWithFrame(const Rect& frame) {
    // Made before the base init, so the label already exists when a footer is asked for;
    // viewForFooterInSection uses it without a null check.
    mLimitLabel = make<Label>(Rect());
    mLimitLabel->setBackgroundColor(Color::clear());
    mLimitLabel->setOpaque(false);
    mLimitLabel->setTextColor(Color::whiteColor());
    mLimitLabel->setFont(Font::system(dimenInt("SETTINGS_TIP_FONT_SIZE")));
    if (!SettingsRowsView::initWithFrame(frame)) return false;
    updateLimitLabel();
    return true;
}

Value& TimerCellSettingsView::slot() {
    // Outside the slots, a fresh empty dictionary is returned each call, so edits made then are
    // kept nowhere and reads find no values.
    if (validSlot(gCurrentTimerIndex)) return gTimerSettings[static_cast<size_t>(gCurrentTimerIndex)];
    mDetached = Value::dictionary();
    return mDetached;
}

std::vector<SettingsSection> TimerCellSettingsView::sections() {
    // Section 1's footer height and section 4's count footer depend on these five positions.
    std::vector<SettingsSection> out(5);
    out[0].header = LocalizedString("Timer Name");
    out[0].rows.push_back(SettingsRow::custom([this](UITableViewCellCustom& cell, bool isNew) { fillNameRow(cell, isNew); }));

    out[1].header = LocalizedString("Default Duration");
    out[1].rows.push_back(SettingsRow::picker(LocalizedString("Duration"), kPickerTypeDuration, LocalizedString("Timer Duration"), [this] {
        // A stored index outside the presets shows an empty value.
        return TimerPresets::getStringIntervalFromIndex(slot()[kSettingTimerDefaultDuration].intValue()).value_or("");
    }));
    out[1].footer = LocalizedString(gIsIpad ? "Timer_iPad: This will be the default value when tapped on \"Reset to default\" button."
                                            : "This will be the default value when tapped on \"Reset to default\" button.");

    out[2].header = LocalizedString("Repeat When Done");
    // Each read and write goes through slot(), so the toggles follow gCurrentTimerIndex as it is
    // at that moment.
    out[2].rows.push_back(SettingsRow::toggle(
        LocalizedString("Enable"), [this] { return slot()[kSettingTimerRepeat].boolValue(); },
        [this](bool on) { slot().set(kSettingTimerRepeat, on); }));

    out[3].header = LocalizedString("Sound Notification");
    out[3].rows.push_back(SettingsRow::toggle(
        LocalizedString("Loop"), [this] { return slot()[kSettingTimerAlarmSoundRepeat].boolValue(); },
        [this](bool on) { slot().set(kSettingTimerAlarmSoundRepeat, on); }));
    out[3].rows.push_back(SettingsRow::picker(LocalizedString("Sound"), kPickerTypeAlarmSound, LocalizedString("Alarm Sound"),
                                              [this] { return settingsSoundTitle(slot()[kSettingTimerAlarmSound].stringValue()); }));

    out[4].header = LocalizedString("Message Notification");
    out[4].rows.push_back(
        SettingsRow::custom([this](UITableViewCellCustom& cell, bool isNew) { fillMessageRow(cell, isNew); }, gIsIpad ? 180 : 90));
    return out;
}

double TimerCellSettingsView::rowWidth() const {
    TableView* table = settingsTable();
    if (!table) return bounds().width();
    // The table's width minus its grouped inset on both sides, floored at 0: 320 − 2 × 10 = 300.
    return std::max(0.0, table->bounds().width() - 2 * table->groupedInset());
}

Rect TimerCellSettingsView::nameEditorFrame() const {
    const double rowHeight = getRowHeightWithIndexPath(IndexPath::forRow(0, 0));
    const double m = dimenInt(gIsIpad ? "TIMER_SETTINGS_TEXTBOX_RIGHT_MARGIN" : "SLIDER_ROW_WITH_LEFT_LABEL_RIGHT_MARGIN");
    // Starts 10 points in; with a row width of 300 and a margin of 40, the editor is 250 wide.
    return Rect(10, 0, std::max(0.0, rowWidth() - 10 - m), rowHeight);
}

Rect TimerCellSettingsView::messageEditorFrame() const {
    const double rowHeight = gIsIpad ? 180 : 90;
    // Inset 6 points at the top and bottom: 90 − 12 = 78 on a phone.
    return Rect(0, 6, rowWidth(), rowHeight - 12);
}

void TimerCellSettingsView::fillNameRow(UITableViewCellCustom& cell, bool isNew) {
    if (isNew) {
        cell.setPosition(4, false);
        // The editor is built only for a new cell; later fills only reframe it and refresh its
        // text.
        mTextField = make<UICustomTextField>(nameEditorFrame());
        mTextField->setBackgroundColor(Color::clear());
        mTextField->setTextColor(Color::whiteColor());
        mTextField->setFont(Font::system(dimenInt("TABLEVIEWCELL_FONT_SIZE")));
        mTextField->setReturnKeyType(ReturnKeyType::Done);
        mTextField->setDelegate(this);
        mTextField->setTag(kNameEditorTag);
        auto clear = Button::buttonWithType(ButtonType::Custom);
        const ImagePtr img = loadImageWithName("settings_button_clear.png");
        const Size s = img ? img->size() : Size(20, 20);
        clear->setFrame(Rect(0, 0, s.width, s.height));
        clear->setImage(img, ControlState::Normal);
        // The clear button holds the page only weakly.
        std::weak_ptr<View> weak = weak_from_this();
        clear->addTarget(ControlEvent::TouchDown, [weak](Control*) {
            if (auto self = std::static_pointer_cast<TimerCellSettingsView>(weak.lock())) self->onClearTextField();
        });
        mTextField->setRightView(clear, TextFieldViewMode::Always);
        cell.contentView()->addSubview(mTextField);
    }
    // The row's width is known only once the table lays it out; the table's is known now.
    if (mTextField) mTextField->setFrame(nameEditorFrame());
    // Stored text does not overwrite what the user is typing.
    if (mTextField && !mTextField->isFirstResponder()) mTextField->setText(slot()[kSettingTimerName].stringValue());
}

void TimerCellSettingsView::fillMessageRow(UITableViewCellCustom& cell, bool isNew) {
    if (isNew) {
        cell.setPosition(5, false);
        mMessageEditor = make<UICustomTextView>(messageEditorFrame());
        mMessageEditor->setBackgroundColor(Color::clear());
        mMessageEditor->setTextColor(Color::whiteColor());
        mMessageEditor->setFont(Font::system(dimenInt("TABLEVIEWCELL_FONT_SIZE")));
        mMessageEditor->setReturnKeyType(ReturnKeyType::Done);
        mMessageEditor->setDelegate(this);
        mMessageEditor->setTag(kMessageEditorTag);
        cell.contentView()->addSubview(mMessageEditor);
    }
    if (mMessageEditor) mMessageEditor->setFrame(messageEditorFrame());
    if (mMessageEditor && !mMessageEditor->isFirstResponder()) mMessageEditor->setText(slot()[kSettingTimerMessage].stringValue());
    updateLimitLabel();
}

// ---- Footers ----

std::string TimerCellSettingsView::limitText() const {
    // Counts the editor's live text once the editor exists, otherwise the stored message,
    // otherwise nothing.
    const std::string text = mMessageEditor ? mMessageEditor->text()
                                            : (validSlot(gCurrentTimerIndex) ? gTimerSettings[static_cast<size_t>(gCurrentTimerIndex)][kSettingTimerMessage].stringValue() : "");
    // Padded with 5 spaces, or 12 on iPad: the text "Tea" gives "     3/" followed by the limit.
    return std::string(gIsIpad ? 12 : 5, ' ') + std::to_string(characterCount(text)) + "/" + std::to_string(kMessageLimit);
}

void TimerCellSettingsView::updateLimitLabel() {
    if (mLimitLabel) mLimitLabel->setText(limitText());
}

ViewPtr TimerCellSettingsView::viewForFooterInSection(TableView& tableView, int section) {
    if (section != 4) return SettingsRowsView::viewForFooterInSection(tableView, section);
    // The same label is reused for every request, sized to the table's width and refreshed.
    mLimitLabel->setFrame(Rect(0, 0, tableView.bounds().width(), heightForFooterInSection(tableView, section)));
    updateLimitLabel();
    return mLimitLabel;
}

double TimerCellSettingsView::heightForFooterInSection(TableView& tableView, int section) {
    // Section 1's footer is at least 1.5 times its header's height, rounded (0.5 on iPad): a
    // 22-point header gives 33.
    if (section == 1) return std::max(SettingsRowsView::heightForFooterInSection(tableView, section),
                                      std::round(heightForHeaderInSection(tableView, 1) * (gIsIpad ? 0.5 : 1.5)));
    return SettingsRowsView::heightForFooterInSection(tableView, section);
}

// ---- Editing ----

long TimerCellSettingsView::characterCount(const std::string& text) { return textedit::characterCount(text); }

std::string TimerCellSettingsView::fittingReplacement(const std::string& text, TextRange range, const std::string& replacement, int limit) {
    return textedit::fittingReplacement(text, range, replacement, limit);
}

namespace {
// Applies the limit: true to let the edit through as it is; otherwise what fits is put in by
// `replace` (which asks again and then passes).
template <class Editor>
bool limitEdit(Editor& editor, TextRange range, const std::string& replacement, int limit) {
    // Deletions always pass.
    if (replacement.empty()) return true;
    const std::string fitting = TimerCellSettingsView::fittingReplacement(editor.text(), range, replacement, limit);
    if (fitting == replacement) return true;
    // Nothing is inserted when nothing fits, and the original edit is refused either way.
    if (!fitting.empty()) editor.replaceRange(range, fitting);
    return false;
}
}  // namespace

void TimerCellSettingsView::onClearTextField() {
    if (!mTextField) return;
    // Only the field is cleared; the stored name changes when editing ends.
    mTextField->setText("");
    mTextField->becomeFirstResponder();
}

bool TimerCellSettingsView::textFieldShouldReturn(TextField& field) {
    // Resigning ends the editing, which stores the name.
    field.resignFirstResponder();
    return true;
}

void TimerCellSettingsView::textFieldDidEndEditing(TextField& field) {
    if (&field != mTextField.get()) return;
    // The name is stored first, then kUpdateAxisSetting is posted.
    slot().set(kSettingTimerName, field.text());
    NotificationCenter::defaultCenter().post(kUpdateAxisSetting);
}

bool TimerCellSettingsView::shouldChangeCharactersInRange(TextField& field, TextRange range, const std::string& replacement) {
    return limitEdit(field, range, replacement, kNameLimit);
}

void TimerCellSettingsView::textViewDidBeginEditing(TextView&) { liftForKeyboard(true); }

bool TimerCellSettingsView::shouldChangeTextInRange(TextView& textView, TextRange range, const std::string& replacement) {
    // Only a replacement that is exactly one newline ends editing; it is never inserted.
    if (replacement == "\n") {
        textView.resignFirstResponder();
        return false;
    }
    return limitEdit(textView, range, replacement, kMessageLimit);
}

// The count follows each keystroke.
void TimerCellSettingsView::textViewDidChange(TextView&) { updateLimitLabel(); }

void TimerCellSettingsView::textViewDidEndEditing(TextView& textView) {
    // The message is stored before the page drops back.
    if (&textView == mMessageEditor.get()) slot().set(kSettingTimerMessage, textView.text());
    liftForKeyboard(false);
}

void TimerCellSettingsView::liftForKeyboard(bool up) {
    // The guard stops repeated begin or end calls from moving the page twice.
    if (up == mLifted) return;
    mLifted = up;
    const double lift = gIsIpad ? 510 : 320, grow = gIsIpad ? 200 : 100;
    Rect f = frame();
    // Lifting moves the page up 320 points and adds 100 to its height (510 and 200 on iPad); y 0
    // and height 400 become −320 and 500, and lowering undoes it exactly.
    f.origin.y += up ? -lift : lift;
    f.size.height += up ? grow : -grow;
    View::beginAnimations("keyboard");
    View::setAnimationDuration(0.3);
    setFrame(f);
    View::commitAnimations();
}
