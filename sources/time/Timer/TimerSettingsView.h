#pragma once
// The timers' settings pages. TimerSettingsView: keep timers running when the program closes,
// and the list of slots; choosing one opens TimerCellSettingsView for it (the settings screen
// records the slot in gCurrentTimerIndex), which edits the slot's name, default duration,
// repeat, alarm sound and loop, and the message of its bubble and notification.
//
// The name holds at most 32 characters and the message 128, counted as characters (not bytes),
// also when text is pasted: what does not fit is left out at a character boundary.
#include <memory>
#include <string>

#include "Common/SettingsRows.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

class UICustomTextField;
class UICustomTextView;

class TimerSettingsView : public SettingsRowsView {
protected:
    std::vector<SettingsSection> sections() override;
};

class TimerCellSettingsView : public SettingsRowsView, public TextFieldDelegate, public TextViewDelegate {
public:
    static constexpr int kNameLimit = 32;
    static constexpr int kMessageLimit = 128;
    static constexpr int kNameEditorTag = 1111;
    static constexpr int kMessageEditorTag = 1112;

    ~TimerCellSettingsView() override;
    bool initWithFrame(const Rect& frame) override;

    // The replacement, or its longest prefix of whole characters, that keeps `text` within
    // `limit` characters once `range` is replaced; deletions always fit.
    static std::string fittingReplacement(const std::string& text, TextRange range, const std::string& replacement, int limit);
    static long characterCount(const std::string& text);

    void onClearTextField();
    bool textFieldShouldReturn(TextField& field) override;
    void textFieldDidEndEditing(TextField& field) override;
    bool shouldChangeCharactersInRange(TextField& field, TextRange range, const std::string& replacement) override;
    void textViewDidBeginEditing(TextView& textView) override;
    bool shouldChangeTextInRange(TextView& textView, TextRange range, const std::string& replacement) override;
    void textViewDidChange(TextView& textView) override;
    void textViewDidEndEditing(TextView& textView) override;

    ViewPtr viewForFooterInSection(TableView& tableView, int section) override;
    double heightForFooterInSection(TableView& tableView, int section) override;

    UICustomTextField* nameEditor() const { return mTextField.get(); }
    UICustomTextView* messageEditor() const { return mMessageEditor.get(); }
    Label* limitLabel() const { return mLimitLabel.get(); }
    std::string limitText() const;

protected:
    std::vector<SettingsSection> sections() override;

    // The editors take the width of the page's rows (the table's, less the grouped list's
    // margins): the name field from 10 points in to the right margin, the message editor whole.
    double rowWidth() const;
    Rect nameEditorFrame() const;
    Rect messageEditorFrame() const;

private:
    Value& slot();
    void fillNameRow(UITableViewCellCustom& cell, bool isNew);
    void fillMessageRow(UITableViewCellCustom& cell, bool isNew);
    void updateLimitLabel();
    void liftForKeyboard(bool up);

    std::shared_ptr<UICustomTextField> mTextField;
    std::shared_ptr<UICustomTextView> mMessageEditor;
    std::shared_ptr<Label> mLimitLabel;
    bool mLifted = false;
    Value mDetached;
};
