#pragma once
// A settings page declared as a table: sections of rows (picker, switch, slider, button or a
// custom cell), each with its key and texts, drawn by one page class over UIView_Settings.
//
// A page subclasses SettingsRowsView and returns its sections from sections(); the table is
// asked again at every reload, so rows may depend on the stored values (rows that show only
// while a switch is on). The page reloads on kNotifyCloseUnitPicker and kUpdateAxisSetting.
//
//   std::vector<SettingsSection> MyPage::sections() {
//       return {{LocalizedString("Unit Display"),
//                {SettingsRow::picker(LocalizedString("Unit"), 28, LocalizedString("Unit"),
//                                     [] { return unitTitle(gSettings[kMyUnit].intValue()); })}},
//               {LocalizedString("Alert"), {SettingsRow::toggle(LocalizedString("Enable"), kMyAlert)}}};
//   }
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Common/UIView_Settings.h"
#include "platform/foundation/NotificationCenter.h"

class Control;
class UICustomSlider;
class UICustomSwitch;
class UITableViewCellCustom;

struct SettingsRow {
    enum class Kind { Picker, Switch, Slider, Button, Custom };
    Kind kind = Kind::Custom;
    std::string title;  // shown as given: localise before

    // Picker: a tap posts kNotifyOpenUnitPicker {"pickerType", "title"}; detail is the value text.
    int pickerType = -1;
    std::string pickerTitle;
    std::function<std::string()> detail;

    // Switch: shows isOn(); a change calls onToggle (toggle() writes the key first).
    std::function<bool()> isOn;
    std::function<void(bool)> onToggle;

    // Slider: shows value(); every change calls onChange. With icons the slider spans the row
    // (end icons); without, the row's title (tag 1234) shows valueText of the value on its left.
    float minimum = 0, maximum = 1;
    bool icons = true;
    std::function<float()> value;
    std::function<void(float)> onChange;
    std::function<std::string(float)> valueText;

    // Button: a row drawn as "settings_button_general.png" with the title centred.
    std::function<void()> action;

    // Custom: the page fills the cell itself (isNew: the cell was just made, not reused).
    // A selectable custom row runs action when tapped.
    std::function<void(UITableViewCellCustom& cell, bool isNew)> configure;
    bool selectable = false;

    double height = 0;  // 0: the base row height

    static SettingsRow picker(std::string title, int pickerType, std::string pickerTitle, std::function<std::string()> detail);
    // A switch bound to a boolean settings key; onToggle runs after the key is written.
    static SettingsRow toggle(std::string title, const char* key, std::function<void(bool)> onToggle = {});
    static SettingsRow toggle(std::string title, std::function<bool()> isOn, std::function<void(bool)> onToggle);
    static SettingsRow slider(float minimum, float maximum, std::function<float()> value, std::function<void(float)> onChange);
    static SettingsRow labelledSlider(float minimum, float maximum, std::function<float()> value,
                                      std::function<void(float)> onChange, std::function<std::string(float)> valueText);
    static SettingsRow button(std::string title, std::function<void()> action);
    static SettingsRow custom(std::function<void(UITableViewCellCustom&, bool)> configure, double height = 0);
};

// Every field has its default, so a section is written with only what it has ({header, rows}).
struct SettingsSection {
    std::string header{};  // shown as given; empty: no title
    std::vector<SettingsRow> rows{};
    std::string footer{};  // a centred white hint under the group; empty: none
    double footerHeight = -1;  // -1: the base class's height (or the hint's, when there is one)
};

class SettingsRowsView : public UIView_Settings {
public:
    // Base set-up, the observers, the first table, then initSubviews.
    bool initWithFrame(const Rect& frame) override;
    void initSubviews() override;
    // Asks for the sections again and reloads the table.
    virtual void refreshData();

    // The control of a switch or slider row (nullptr before its cell was made).
    Control* controlAt(int section, int row) const;
    UICustomSlider* sliderAt(int section, int row) const;
    UICustomSwitch* switchAt(int section, int row) const;
    const std::vector<SettingsSection>& currentSections() const { return mSections; }

    int numberOfSectionsInTableView(TableView& tableView) override;
    int numberOfRowsInSection(TableView& tableView, int section) override;
    ViewPtr viewForHeaderInSection(TableView& tableView, int section) override;
    ViewPtr viewForFooterInSection(TableView& tableView, int section) override;
    double heightForFooterInSection(TableView& tableView, int section) override;
    double heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;

protected:
    // The page's rows, asked at creation and at every reload.
    virtual std::vector<SettingsSection> sections() = 0;
    const SettingsRow* rowAt(int section, int row) const;
    ObserverBag mObservers;

private:
    void rebuild();
    void fillSwitch(UITableViewCellCustom& cell, const SettingsRow& row, const IndexPath& ip, bool isNew);
    void fillSlider(UITableViewCellCustom& cell, const SettingsRow& row, const IndexPath& ip, bool isNew);
    void fillButton(UITableViewCellCustom& cell, const SettingsRow& row, bool isNew);

    std::vector<SettingsSection> mSections;
    std::map<std::pair<int, int>, std::weak_ptr<Control>> mControls;
};

// The arrow shown at the right of a row that opens a list.
std::shared_ptr<View> makeSettingsArrowView();
// "alarm 3.mp3" reads "Alarm 3": the name without its extension, every word capitalised.
std::string settingsSoundTitle(const std::string& fileName);
