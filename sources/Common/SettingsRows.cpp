/*
 * Builds settings pages from SettingsRow values made by small factories and grouped into the
 * sections that sections() returns. SettingsRowsView copies those sections on each rebuild and
 * answers the table as its delegate and data source. cellForRowAtIndexPath makes or reuses one
 * cell per index path, and the fill methods attach switches and sliders. Those controls call back
 * into the row found by section and index at the moment they fire. mControls maps each index to
 * its control, held weakly. Picker notifications rebuild the rows, and a tap posts a picker
 * request, runs an action or focuses the row's field.
 */
#include "Common/SettingsRows.h"

#include <cctype>
#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/UILabel_VerticalAlignmentSupported.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SettingsCellImages.h"
#include "Common/SettingsKeys.h"
#include "Common/UICustomSlider.h"
#include "Common/UICustomSwitch.h"
#include "app/Settings/UITableViewCellCustom.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/foundation/Utf8.h"

namespace {
// Tag put on a slider row's text label when the row shows its text to the left of the slider.
constexpr int kValueLabelTag = 1234;

// The text field or text view a row holds (null when none takes text).
View* rowEditor(View* view) {
    // Searches depth first in subview order. A hidden or non-interactive view is skipped along
    // with everything under it, and a text field that cannot become first responder ends its
    // branch.
    for (const ViewPtr& sub : view->subviews()) {
        if (sub->isHidden() || !sub->isUserInteractionEnabled()) continue;
        if (dynamic_cast<TextField*>(sub.get()) || dynamic_cast<TextView*>(sub.get())) {
            if (sub->canBecomeFirstResponder()) return sub.get();
            continue;
        }
        if (View* inner = rowEditor(sub.get())) return inner;
    }
    return nullptr;
}
}  // namespace

// ---- Rows ----

SettingsRow SettingsRow::picker(std::string title, int pickerType, std::string pickerTitle, std::function<std::string()> detail) {
    // Selectable, so a tap opens the picker through didSelectRowAtIndexPath; detail is read again
    // at every fill of the cell.
    SettingsRow r;
    r.kind = Kind::Picker;
    r.title = std::move(title);
    r.pickerType = pickerType;
    r.pickerTitle = std::move(pickerTitle);
    r.detail = std::move(detail);
    r.selectable = true;
    return r;
}

SettingsRow SettingsRow::toggle(std::string title, const char* key, std::function<void(bool)> onToggle) {
    // The setting is read at each fill and written before onToggle runs, so onToggle sees the new
    // value. `key` is kept as a pointer and must stay valid as long as the row.
    return toggle(std::move(title), [key] { return gSettings[key].boolValue(); },
                  [key, onToggle = std::move(onToggle)](bool on) {
                      gSettings.set(key, Value(on));
                      if (onToggle) onToggle(on);
                  });
}

SettingsRow SettingsRow::toggle(std::string title, std::function<bool()> isOn, std::function<void(bool)> onToggle) {
    SettingsRow r;
    r.kind = Kind::Switch;
    r.title = std::move(title);
    r.isOn = std::move(isOn);
    r.onToggle = std::move(onToggle);
    return r;
}

SettingsRow SettingsRow::slider(float minimum, float maximum, std::function<float()> value, std::function<void(float)> onChange) {
    SettingsRow r;
    r.kind = Kind::Slider;
    r.minimum = minimum;
    r.maximum = maximum;
    r.value = std::move(value);
    r.onChange = std::move(onChange);
    return r;
}

SettingsRow SettingsRow::labelledSlider(float minimum, float maximum, std::function<float()> value,
                                        std::function<void(float)> onChange, std::function<std::string(float)> valueText) {
    // Without icons, the slider leaves room for the row's text on the left, where valueText's text
    // is shown.
    SettingsRow r = slider(minimum, maximum, std::move(value), std::move(onChange));
    r.icons = false;
    r.valueText = std::move(valueText);
    return r;
}

SettingsRow SettingsRow::button(std::string title, std::function<void()> action) {
    SettingsRow r;
    r.kind = Kind::Button;
    r.title = std::move(title);
    r.action = std::move(action);
    r.selectable = true;
    // The height follows the button image; without the image, height is left as initialised.
    if (const ImagePtr image = loadImageWithName("settings_button_general.png")) r.height = image->size().height;
    return r;
}

SettingsRow SettingsRow::custom(std::function<void(UITableViewCellCustom&, bool)> configure, double height) {
    SettingsRow r;
    r.kind = Kind::Custom;
    r.configure = std::move(configure);
    r.height = height;
    return r;
}

// ---- Helpers ----

std::shared_ptr<View> makeSettingsArrowView() {
    // Without the image, the view is zero-size.
    const ImagePtr arrow = loadImageWithName("settings_list_item_arrow.png");
    auto view = make<ImageView>(Rect(Point(0, 0), arrow ? arrow->size() : Size(0, 0)));
    view->setImage(arrow);
    return view;
}

std::string settingsSoundTitle(const std::string& fileName) {
    // Example: "rain drops.mp3" gives "Rain Drops", and "BEEP.wav" gives "Beep". A dot at the very
    // start is not taken as an extension, so ".wav" stays whole; only spaces and tabs start words.
    std::string stem = fileName;
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos && dot > 0) stem.erase(dot);
    bool wordStart = true;
    for (char& c : stem) {
        if (c == ' ' || c == '\t') {
            wordStart = true;
            continue;
        }
        // ASCII only, never the C library's case tables: they follow the locale.
        c = wordStart ? utf8::upperAscii(c) : utf8::lowerAscii(c);
        wordStart = false;
    }
    return stem;
}

// ---- Page ----

bool SettingsRowsView::initWithFrame(const Rect& frame) {
    if (!UIView_Settings::initWithFrame(frame)) return false;
    // The settings screen builds the row images when it opens; a page shown alone needs them too.
    if (!gSettingsCellImages[0]) createSettingsCellImages();
    // The observers hold the view weakly, so a notification that arrives after the page has gone
    // does nothing.
    std::weak_ptr<View> weak = weak_from_this();
    auto refresh = [weak](const Notification&) {
        if (auto self = std::dynamic_pointer_cast<SettingsRowsView>(weak.lock())) self->refreshData();
    };
    mObservers.observe(kNotifyCloseUnitPicker, refresh);
    mObservers.observe(kUpdateAxisSetting, refresh);
    // The rows are built before initSubviews gives the table this view as its data source, so the
    // table's first queries find them.
    rebuild();
    initSubviews();
    return true;
}

void SettingsRowsView::initSubviews() {
    UIView_Settings::initSubviews();
    mSettingsTable->setDelegate(this);
    mSettingsTable->setDataSource(this);
}

void SettingsRowsView::rebuild() {
    mSections = sections();
    // sectionRows holds kMaxSections counts: sections past that are dropped and unused counts stay
    // 0.
    if (mSections.size() > static_cast<size_t>(kMaxSections)) mSections.resize(kMaxSections);
    sectionRows.fill(0);
    for (size_t s = 0; s < mSections.size(); ++s) sectionRows[s] = static_cast<int32_t>(mSections[s].rows.size());
}

void SettingsRowsView::refreshData() {
    rebuild();
    // Guarded because a notification can arrive before the table exists.
    if (mSettingsTable) mSettingsTable->reloadData();
}

// The pointer refers into mSections and is invalidated by the next rebuild. Any index out of range
// gives null.
const SettingsRow* SettingsRowsView::rowAt(int section, int row) const {
    if (section < 0 || section >= static_cast<int>(mSections.size())) return nullptr;
    const auto& rows = mSections[section].rows;
    if (row < 0 || row >= static_cast<int>(rows.size())) return nullptr;
    return &rows[row];
}

// Controls are held weakly, so this gives null once the cell holding a control is gone, as well as
// for rows never filled.
Control* SettingsRowsView::controlAt(int section, int row) const {
    auto it = mControls.find({section, row});
    if (it == mControls.end()) return nullptr;
    return it->second.lock().get();
}

UICustomSlider* SettingsRowsView::sliderAt(int section, int row) const {
    return dynamic_cast<UICustomSlider*>(controlAt(section, row));
}

UICustomSwitch* SettingsRowsView::switchAt(int section, int row) const {
    return dynamic_cast<UICustomSwitch*>(controlAt(section, row));
}

int SettingsRowsView::numberOfSectionsInTableView(TableView&) { return static_cast<int>(mSections.size()); }

int SettingsRowsView::numberOfRowsInSection(TableView&, int section) {
    if (section < 0 || section >= static_cast<int>(mSections.size())) return 0;
    return static_cast<int>(mSections[section].rows.size());
}

ViewPtr SettingsRowsView::viewForHeaderInSection(TableView&, int section) {
    if (section < 0 || section >= static_cast<int>(mSections.size())) return nullptr;
    return makeSettingsSectionTitleLabel(mSections[section].header);
}

ViewPtr SettingsRowsView::viewForFooterInSection(TableView& tableView, int section) {
    if (section < 0 || section >= static_cast<int>(mSections.size()) || mSections[section].footer.empty()) return nullptr;
    auto label = make<Label>(Rect(0, 0, tableView.bounds().width(), heightForFooterInSection(tableView, section)));
    label->setBackgroundColor(Color::clear());
    label->setOpaque(false);
    label->setTextColor(Color::whiteColor());
    label->setFont(Font::system(dimenInt("SETTINGS_TIP_FONT_SIZE")));
    label->setTextAlignment(TextAlignment::Center);
    label->setNumberOfLines(0);
    label->setText(mSections[section].footer);
    return label;
}

double SettingsRowsView::heightForFooterInSection(TableView& tableView, int section) {
    if (section >= 0 && section < static_cast<int>(mSections.size())) {
        const SettingsSection& s = mSections[section];
        // A footerHeight of zero or more is taken as set; a negative one means the footer text is
        // measured.
        if (s.footerHeight >= 0) return s.footerHeight;
        if (!s.footer.empty()) {
            const Font font = Font::system(dimenInt("SETTINGS_TIP_FONT_SIZE"));
            const double width = std::max(1.0, tableView.bounds().width());
            const Size fit = font.measure(s.footer, width);
            // The text is measured at the table's width (at least 1), plus 8 of padding, and is
            // never below the base height.
            return std::max(UIView_Settings::heightForFooterInSection(tableView, section), std::ceil(fit.height) + 8);
        }
    }
    return UIView_Settings::heightForFooterInSection(tableView, section);
}

double SettingsRowsView::heightForRowAtIndexPath(TableView&, const IndexPath& ip) {
    const SettingsRow* row = rowAt(ip.section, ip.row);
    // A height of 0 or less defers to the page's standard height for that index.
    if (row && row->height > 0) return row->height;
    return getRowHeightWithIndexPath(ip);
}

std::shared_ptr<TableViewCell> SettingsRowsView::cellForRowAtIndexPath(TableView& tableView, const IndexPath& ip) {
    const SettingsRow* row = rowAt(ip.section, ip.row);
    if (!row) return nullptr;
    // There is one identifier per index path, so a dequeued cell is always one made for this same
    // row, and one-time set-up can hang on isNew.
    const std::string identifier = "cellID_" + std::to_string(ip.section) + "_" + std::to_string(ip.row);
    auto cell = tableView.dequeueReusableCell<UITableViewCellCustom>(identifier);
    const bool isNew = !cell;
    if (isNew) {
        cell = make<UITableViewCellCustom>(TableViewCellStyle::Value1, identifier);
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        cell->setAccessoryType(TableViewCellAccessoryType::None);
        cell->detailTextLabel()->setTextColor(Color::fromHex(kSettingsDetailColor));
        // A cell is made at a fixed 320 x 44; the row's controls are placed against the row's
        // own size, which is taller on the larger devices.
        cell->setFrame(Rect(Point(), tableView.rectForRowAtIndexPath(ip).size));
        cell->layoutIfNeeded();
    }
    // A row was found, so ip.section is below mSections.size(), which rebuild keeps within
    // kMaxSections; the sectionRows index is in range.
    const int position = rowPosition(ip.row, sectionRows[ip.section]);
    switch (row->kind) {
    case SettingsRow::Kind::Picker:
        if (isNew) {
            cell->setAccessoryView(makeSettingsArrowView());
            cell->setPosition(position, true);
        }
        cell->textLabel()->setText(row->title);
        cell->detailTextLabel()->setText(row->detail ? row->detail() : std::string());
        break;
    case SettingsRow::Kind::Switch:
        // A switch often shows or hides the rows below it: its place in the group changes.
        cell->setPosition(position, false);
        cell->textLabel()->setText(row->title);
        fillSwitch(*cell, *row, ip, isNew);
        break;
    case SettingsRow::Kind::Slider:
        if (isNew) cell->setPosition(position, false);
        fillSlider(*cell, *row, ip, isNew);
        break;
    case SettingsRow::Kind::Button:
        // Button rows take no position: their background is the button image.
        fillButton(*cell, *row, isNew);
        break;
    case SettingsRow::Kind::Custom:
        if (isNew) cell->setPosition(position, row->selectable);
        // configure runs at every fill, with isNew true only the first time for that cell.
        if (row->configure) row->configure(*cell, isNew);
        break;
    }
    return cell;
}

void SettingsRowsView::fillSwitch(UITableViewCellCustom& cell, const SettingsRow& row, const IndexPath& ip, bool isNew) {
    auto sw = std::dynamic_pointer_cast<UICustomSwitch>(cell.accessoryView());
    // A switch is made when the cell is new or its accessory is not a switch, sized to the row
    // with 2 spare above and below.
    if (isNew || !sw) {
        sw = make<UICustomSwitch>(Rect(0, 2, 40, heightForRowAtIndexPath(*mSettingsTable, ip) - 4));
        std::weak_ptr<View> weak = weak_from_this();
        const int section = ip.section, index = ip.row;
        // The target looks the row up by section and index when it fires rather than holding the
        // row, so it still works after rebuild has replaced mSections.
        sw->addTarget(ControlEvent::ValueChanged, [weak, section, index](Control* c) {
            auto self = std::dynamic_pointer_cast<SettingsRowsView>(weak.lock());
            auto* s = dynamic_cast<UICustomSwitch*>(c);
            if (!self || !s) return;
            if (const SettingsRow* r = self->rowAt(section, index); r && r->onToggle) r->onToggle(s->isOn());
        });
        cell.setAccessoryView(sw);
    }
    mControls[{ip.section, ip.row}] = sw;
    // The switch follows the row's state at every fill; a row without isOn leaves the switch as it
    // was.
    if (row.isOn) sw->setOn(row.isOn());
}

void SettingsRowsView::fillSlider(UITableViewCellCustom& cell, const SettingsRow& row, const IndexPath& ip, bool isNew) {
    std::shared_ptr<UICustomSlider> slider;
    // The first slider in the content view is the one an earlier fill added.
    for (const auto& v : cell.contentView()->subviews())
        if ((slider = std::dynamic_pointer_cast<UICustomSlider>(v))) break;
    if (isNew || !slider) {
        const double rowHeight = std::trunc(heightForRowAtIndexPath(*mSettingsTable, ip));
        const double width = cell.contentView()->bounds().width();
        Rect frame;
        if (row.icons) {
            // Centred in the cell's content, which the grouped list already insets from the table's edges.
            const double m = (mSettingsTable->estimatedRowHeight() > 0 ? 0 : dimenInt("SLIDER_ROW_WITH_ICONS_HMARGIN")) / 2.0;
            frame = Rect(m, 2, std::max(0.0, width - 2 * m), rowHeight - 4);
        } else {
            const double left = dimenInt("SLIDER_ROW_WITH_LEFT_LABEL_LEFT_MARGIN");
            const double right = dimenInt("SLIDER_ROW_WITH_LEFT_LABEL_RIGHT_MARGIN");
            frame = Rect(left, 2, std::max(0.0, width - left - right), rowHeight - 4);
            cell.textLabel()->setTag(kValueLabelTag);
        }
        slider = make<UICustomSlider>(frame, !row.icons);
        slider->setAutoresizingMask(Autoresizing::FlexibleWidth);
        std::weak_ptr<View> weak = weak_from_this();
        const int section = ip.section, index = ip.row;
        // The cell is held weakly: the slider lives in the cell, so a strong capture would keep
        // the cell alive through its own slider.
        std::weak_ptr<TableViewCell> weakCell = std::static_pointer_cast<TableViewCell>(cell.shared_from_this());
        slider->addTarget(ControlEvent::ValueChanged, [weak, weakCell, section, index](Control* c) {
            auto self = std::dynamic_pointer_cast<SettingsRowsView>(weak.lock());
            auto* s = dynamic_cast<UICustomSlider*>(c);
            if (!self || !s) return;
            const SettingsRow* r = self->rowAt(section, index);
            if (!r) return;
            if (r->onChange) r->onChange(s->value());
            // The row's text follows the slider as it moves, and the cell is then laid out again
            // for the new text.
            if (auto cellNow = weakCell.lock(); cellNow && r->valueText) {
                cellNow->textLabel()->setText(r->valueText(s->value()));
                cellNow->setNeedsLayout();
            }
        });
        cell.contentView()->addSubview(slider);
    }
    // Range and value are set at every fill from the row's current state, with the range first.
    slider->setMinimumValue(row.minimum);
    slider->setMaximumValue(row.maximum);
    if (row.value) slider->setValue(row.value());
    mControls[{ip.section, ip.row}] = slider;
    if (row.valueText) cell.textLabel()->setText(row.valueText(slider->value()));
}

void SettingsRowsView::fillButton(UITableViewCellCustom& cell, const SettingsRow& row, bool isNew) {
    // A reused cell already has its button, because identifiers are per index path.
    if (!isNew) return;
    cell.setSelectionStyle(TableViewCellSelectionStyle::Gray);
    if (const ImagePtr button = loadImageWithName("settings_button_general.png")) {
        const Size s = button->size();
        const ImagePtr stretch = button->stretchable(s.width / 2, s.height / 2);
        auto bg = make<ImageView>(cell.bounds());
        bg->setImage(stretch);
        cell.setBackgroundView(bg);
        auto sel = make<ImageView>(cell.bounds());
        // The selected background is the same button at 60% opacity.
        sel->setImage(imageByApplyingAlpha(stretch, 0.6)->stretchable(s.width / 2, s.height / 2));
        cell.setSelectedBackgroundView(sel);
    }
    // Centred on the button, which the grouped list insets from the page's edges.
    auto label = make<Label>(Rect(0, 0, cell.contentView()->bounds().width(), row.height > 0 ? row.height : cell.bounds().height()));
    label->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    label->setUserInteractionEnabled(false);
    label->setFont(Font::system(dimenInt("TABLEVIEWCELL_FONT_SIZE")));
    label->setText(row.title);
    label->setTextColor(Color::whiteColor());
    label->setBackgroundColor(Color::clear());
    label->setOpaque(false);
    label->setTextAlignment(TextAlignment::Center);
    cell.contentView()->addSubview(label);
}

void SettingsRowsView::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& ip) {
    const SettingsRow* row = rowAt(ip.section, ip.row);
    TableViewCell* cell = tableView.cellForRowAtIndexPath(ip);
    // The click plays before the row is looked up, for any cell whose selection style is not None,
    // even one with no row.
    if (gSettings[kGeneralSoundEnable].boolValue() && cell && cell->selectionStyle() != TableViewCellSelectionStyle::None)
        playClickSound(1.0f);
    if (!row) return;
    tableView.deselectRowAtIndexPath(ip, true);
    switch (row->kind) {
    case SettingsRow::Kind::Picker:
        // Nothing opens here: the notification carries the picker's type and title to whatever
        // observes it.
        NotificationCenter::defaultCenter().post(kNotifyOpenUnitPicker,
                                                 Value{{"pickerType", Value(row->pickerType)}, {"title", Value(row->pickerTitle)}});
        break;
    case SettingsRow::Kind::Button:
    case SettingsRow::Kind::Custom:
        // Copied: the action may reload the table, which rebuilds the rows.
        if (row->selectable && row->action) {
            auto action = row->action;
            action();
        } else if (View* editor = cell ? rowEditor(cell->contentView()) : nullptr) {
            // A row that holds a field takes a tap anywhere on it, beside the field too.
            if (!editor->isFirstResponder()) editor->becomeFirstResponder();
        }
        break;
    // Switch and slider rows take no action on a tap.
    default: break;
    }
}
