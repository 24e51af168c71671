#pragma once
// The teslameter's settings page: the display unit (option picker 28), the update frequency
// (2-10 Hz slider), and the alarm: on/off switch, the threshold typed in the unit shown, and the
// alarm sound (option picker 29). Keys are written at once; the teslameter and its graph follow
// the notifications the page posts.
#include <memory>
#include <string>

#include "Common/SettingsRows.h"
#include "Common/UICustomTextField.h"

class TeslameterSettingsView : public SettingsRowsView, public TextFieldDelegate {
public:
    static constexpr float kMinimumFrequency = 2.0f, kMaximumFrequency = 10.0f;
    static constexpr int kMaxThresholdTextLength = 32;

    bool initWithFrame(const Rect& frame) override;

    // The threshold a typed text stands for, in µT: a text that is no number counts as 0;
    // milligauss are kept within 300..999999 and divided by 10, microtesla within 30..99999.
    static float thresholdFromText(const std::string& text, int unit);
    // "%.0f" of the threshold in the unit shown.
    static std::string thresholdText(float microtesla, int unit);
    static std::string unitTitle(int unit);

    void onSensitivityFactorChanged(float hertz);
    void toogleAlert(bool on);
    void onThresholdFactorChanged(float microtesla);

    bool textFieldShouldBeginEditing(TextField&) override { return true; }
    void textFieldDidBeginEditing(TextField& field) override;
    bool shouldChangeCharactersInRange(TextField& field, TextRange range, const std::string& replacement) override;
    bool textFieldShouldReturn(TextField& field) override;
    void textFieldDidEndEditing(TextField& field) override;

    UICustomTextField* thresholdEditor() const { return mThresholdEditor.get(); }

protected:
    std::vector<SettingsSection> sections() override;

private:
    void fillThresholdRow(UITableViewCellCustom& cell, bool isNew);
    std::shared_ptr<UICustomTextField> mThresholdEditor;
    std::string mUnitTitle;
};
