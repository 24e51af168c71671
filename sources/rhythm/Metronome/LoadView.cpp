/*
 * Runs the setlist load panel. initWithFrame sets the row size and the starting row before the
 * base view builds the bubble. initSubviewsOfBorderView then lays out a table of presets, three
 * stacked buttons and an empty-list notice, and sizes the bubble to fit them. Row counts, cells
 * and button states are read fresh from MetronomeSetlist::presetList(), and mRowSelect is the
 * selection state shared by selection, delete and load. Delete goes through a confirmation alert,
 * Load copies the preset into gSettings and saves it, and Cancel or a touch on the panel only
 * reports back, so the delegate hears true only when a preset was stored.
 */
#include "rhythm/Metronome/LoadView.h"

#include <algorithm>

#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "platform/foundation/LocalizedStrings.h"
#include "rhythm/Metronome/MetronomePanelSupport.h"
#include "rhythm/Metronome/MetronomeSetlist.h"
#include "rhythm/Metronome/MetronomeSettings.h"

namespace MP = MetronomePanels;

// The alert is held weakly; if it still exists it is told to drop this panel as its delegate.
LoadView::~LoadView() {
    if (auto a = mAlertView.lock()) a->setDelegate(nullptr);
}

bool LoadView::initWithFrame(const Rect& frame, int leftMargin, int rightMargin, Point anchorPoint) {
    // initInfo comes first so the row height, visible row count and starting row are set before
    // the base initialisation runs.
    initInfo();
    return BaseActionView::initWithFrame(frame, leftMargin, rightMargin, anchorPoint);
}

void LoadView::initInfo() {
    // Five rows are visible; a missing or non-positive row height dimension falls back to 36.
    mVisibleRowCount = 5;
    const int h = dimenInt("GENERAL_TABLEVIEW_ROW_HEIGHT");
    mRowHeight = h > 0 ? h : 36;
    // The preset matching the stored settings starts selected, or -1 for none.
    mRowSelect = currentPresetIndex();
    mDelegate = nullptr;
}

int LoadView::currentPresetIndex() {
    auto list = MetronomeSetlist::presetList();
    // With no setlist there is nothing to match, so no row is selected.
    if (!list) return -1;
    return list->indexMatching(gSettings[kSettingMetronomeBPM].intValue(), gSettings[kSettingMetronomeMeter].intValue(),
                               gSettings[kSettingMetronomeSubBeat].intValue(), gSettings[kSettingMetronomeSubdivision].intValue());
}

void LoadView::initSubviewsOfBorderView() {
    const int k = static_cast<int>(mBorderView->getCornerCapSize());
    // The table sits between the border's corner caps and the margins; e.g. a width of 300 with
    // caps of 10 and margins of 5 each gives 300 - 20 - 10 = 270.
    const int w = mWidth - 2 * k - mLeftMargin - mRightMargin;
    mTableView = make<TableView>(Rect(k, k, w, mVisibleRowCount * mRowHeight));
    mTableView->setBackgroundColor(Color::clear());
    mTableView->setOpaque(false);
    mTableView->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    mTableView->setRowHeight(mRowHeight);
    mTableView->setDataSource(this);
    mTableView->setDelegate(this);
    mBorderView->addSubview(mTableView);
    // Only a matching preset is highlighted; -1 leaves the table without a selection.
    if (mRowSelect >= 0) mTableView->selectRowAtIndexPath(IndexPath(0, mRowSelect), false, TableViewScrollPosition::None);

    // The buttons are placed below the table's frame, so the table must exist first.
    initButtons();

    mNoticeLabel = make<Label>(Rect());
    mNoticeLabel->setBackgroundColor(Color::clear());
    mNoticeLabel->setTextColor(Color::whiteColor());
    mNoticeLabel->setTextAlignment(TextAlignment::Center);
    const int fs = dimenInt("ACTION_VIEW_FONT_SIZE");
    mNoticeLabel->setFont(Font::system(fs > 0 ? fs : 15));
    mNoticeLabel->setText(LocalizedString("Setlist empty"));
    mNoticeLabel->sizeToFit();
    mNoticeLabel->setCenter(mTableView->center());
    auto list = MetronomeSetlist::presetList();
    // The notice is shown when there is no setlist or it has no presets.
    mNoticeLabel->setHidden(list && !list->empty());
    mBorderView->addSubview(mNoticeLabel);

    // The bubble ends one cap below its lowest child, which is the last button.
    setHeight(*mBorderView, getMaxYOfChildren() + k);
    mBorderView->setAnchorPosition(mArrowPosition);
}

void LoadView::initButtons() {
    const int k = static_cast<int>(mBorderView->getCornerCapSize());
    const int w = mWidth - 2 * k - mLeftMargin - mRightMargin;
    const double bh = MP::panelButtonHeight();
    const int gap = dimenInt("ACTION_VIEW_SPACE_BTW_BUTTONS");
    // Tags follow the title order, so Delete gets 1, Load 2 and Cancel 3, matching kDeleteTag,
    // kLoadTag and kCancelTag.
    const char* titles[3] = {"Delete", "Load", "Cancel"};
    // The handler holds only a weak reference, so a click after the panel is gone does nothing and
    // the buttons do not keep it alive.
    std::weak_ptr<View> weak = weak_from_this();
    for (int i = 0; i < 3; ++i) {
        // e.g. a cap of 10, a table bottom at 190, a gap of 8 and a button height of 40 put the
        // tops at 200, 248 and 296.
        auto b = MP::panelButton(Rect(k, k + mTableView->frame().maxY() + i * (gap + bh), w, bh), LocalizedString(titles[i]), i + 1);
        b->addTarget(ControlEvent::TouchUpInside, [weak](Control* sender) {
            if (auto self = std::static_pointer_cast<LoadView>(weak.lock())) self->onClick(static_cast<Button*>(sender));
        });
        mBorderView->addSubview(b);
        mButtons.push_back(b);
    }
    updateButtonState();
}

Button* LoadView::button(int tag) const {
    // Searches by tag and returns null for a tag no button has.
    for (const auto& b : mButtons)
        if (b->tag() == tag) return b.get();
    return nullptr;
}

bool LoadView::rowIsLoadable(int row) const {
    auto list = MetronomeSetlist::presetList();
    // False for a missing setlist, a negative or out-of-range row, or a preset not marked
    // loadable.
    return list && row >= 0 && size_t(row) < list->count() && list->preset(size_t(row)).loadable;
}

void LoadView::updateButtonState() {
    auto list = MetronomeSetlist::presetList();
    // Delete only needs an existing selected row.
    const bool valid = list && mRowSelect >= 0 && size_t(mRowSelect) < list->count();
    if (Button* d = button(kDeleteTag)) d->setEnabled(valid);
    // Only a preset that can be loaded offers Load.
    if (Button* l = button(kLoadTag)) l->setEnabled(valid && rowIsLoadable(mRowSelect));
}

int LoadView::numberOfRowsInSection(TableView&, int) {
    auto list = MetronomeSetlist::presetList();
    return list ? static_cast<int>(list->count()) : 0;
}

std::shared_ptr<TableViewCell> LoadView::cellForRowAtIndexPath(TableView& table, const IndexPath& ip) {
    // Cells can be reused, so the helper finds each label by tag and only creates and adds one on
    // first use.
    auto cell = MP::listCell(table, mRowHeight);
    auto label = [&](int tag, const Rect& frame) -> Label* {
        if (auto* l = dynamic_cast<Label*>(cell->viewWithTag(tag))) return l;
        auto l = make<Label>(frame);
        l->setTag(tag);
        l->setBackgroundColor(Color::clear());
        cell->contentView()->addSubview(l);
        return l.get();
    };
    const double h = mRowHeight;
    Label* name = label(kNameLabelTag, Rect(5, 0, 180, h));
    Label* values = label(kValuesLabelTag, Rect(5, 0, 250, h));
    Label* glyph = label(kGlyphLabelTag, Rect(0, 0, 0, h));
    name->setFont(Font::boldSystem(MP::fontSize(13, 25)));
    name->setTextColor(Color::rgb255(0x99, 0xc0, 0xff));
    values->setFont(Font::system(MP::fontSize(13, 25)));
    values->setTextColor(Color::whiteColor());
    values->setTextAlignment(TextAlignment::Right);
    glyph->setFont(MP::glyphFont(17, 34));
    glyph->setTextColor(Color::whiteColor());

    auto list = MetronomeSetlist::presetList();
    // Only an entry that is a string gets the values text; otherwise it is empty.
    const bool isString = list && list->entry(size_t(ip.row)).isString();
    const MetronomePreset p = list ? list->preset(size_t(ip.row)) : MetronomePreset{};
    name->setText(p.name);
    values->setText(isString ? p.tempo + " BPM, " + p.meter + "/" + p.subBeat + ", " : "");
    // A field 4 outside 1..4 has no glyph (a name with dashes shifts the fields).
    glyph->setText(MetronomeSettings::subdivisionGlyph(p.subdivisionValue()));
    const double gw = glyph->text().empty() ? 0 : glyph->font().measure(glyph->text()).width;
    glyph->setFrame(Rect(table.bounds().width() - 5 - gw, 0, gw, h));
    const double vw = values->font().measure(values->text()).width;
    // Layout runs right to left; e.g. a table width of 300 and a glyph 12 wide put the glyph at
    // 283, values 100 wide at 183, and a name width of min(180, 183 - 5 - 6) = 172.
    values->setFrame(Rect(glyph->frame().x() - vw, 0, vw, h));
    // A long name ends with an ellipsis before the values instead of running under them.
    name->setFrame(Rect(5, 0, std::max(0.0, std::min(180.0, values->frame().x() - 5 - kNameGap)), h));
    return cell;
}

void LoadView::didSelectRowAtIndexPath(TableView& table, const IndexPath& ip) {
    // Selecting only records the row and refreshes the buttons; nothing loads until Load is
    // pressed.
    mRowSelect = ip.row;
    table.selectRowAtIndexPath(ip, false, TableViewScrollPosition::None);
    updateButtonState();
    MP::playClick();
}

void LoadView::onClick(Button* button) {
    if (!button) return;
    MP::playClick();
    switch (button->tag()) {
    case kCancelTag:
        if (mDelegate) mDelegate->loadView(this, false);
        break;
    case kDeleteTag:
        // This only asks; the item is deleted in alertView after OK.
        showAlert();
        break;
    case kLoadTag: {
        // A row that cannot be loaded stores nothing and reports false.
        const bool loaded = loadPreset();
        if (mDelegate) mDelegate->loadView(this, loaded);
        break;
    }
    default: break;
    }
}

void LoadView::showAlert() {
    auto alert = CustomAlertView::alertWith(
        LocalizedString("This will delete this item from your setlist.") + "\n\n" + LocalizedString("Do you want to continue?"),
        {LocalizedString("OK"), LocalizedString("Cancel")});
    // If no alert could be made, nothing is shown and nothing is deleted.
    if (!alert) return;
    alert->setDelegate(this);
    alert->show();
    mAlertView = alert;
}

void LoadView::alertView(CustomAlertView* alert, int index) {
    // Only OK (index 0) on this panel's own alert deletes; any answer clears the reference.
    if (alert == mAlertView.lock().get() && index == 0) delItem();
    mAlertView.reset();
}

void LoadView::delItem() {
    auto list = MetronomeSetlist::presetList();
    if (list && !list->empty() && mRowSelect >= 0) {
        // The clamp below runs even when remove reports a failure.
        if (!list->remove(size_t(mRowSelect))) MP::showSetlistSaveFailed(list->saveFailureReason());
        // A deleted last row moves the selection up; e.g. removing row 4 of 5 selects row 3, and
        // emptying the list leaves -1.
        if (mRowSelect >= static_cast<int>(list->count())) mRowSelect = static_cast<int>(list->count()) - 1;
        if (mTableView) {
            mTableView->reloadData();
            if (mRowSelect >= 0) mTableView->selectRowAtIndexPath(IndexPath(0, mRowSelect), false, TableViewScrollPosition::None);
        }
    }
    // The notice and buttons are refreshed even when nothing was removed.
    if (mNoticeLabel) mNoticeLabel->setHidden(list && !list->empty());
    updateButtonState();
}

bool LoadView::loadPreset() {
    // This guard makes sure the setlist and row exist before they are read below.
    if (!rowIsLoadable(mRowSelect)) return false;
    const MetronomePreset p = MetronomeSetlist::presetList()->preset(size_t(mRowSelect));
    // The tempo is a number in the store, as the wheel and the settings repair expect.
    gSettings.set(kSettingMetronomeBPM, Value(p.tempoValue()));
    gSettings.set(kSettingMetronomeMeter, Value(p.meter));
    gSettings.set(kSettingMetronomeSubBeat, Value(p.subBeat));
    gSettings.set(kSettingMetronomeSubdivision, Value(p.subdivision));
    // The file is written once, after all four keys are set.
    MetronomeSettings::save();
    return true;
}

void LoadView::touchesBegan(const std::vector<Touch*>& touches, Event* event) {
    for (Touch* t : touches) {
        // Only a touch whose view is the panel itself counts; the first one reports like Cancel
        // and the rest are ignored.
        if (t->view() != this) continue;
        MP::playClick();
        if (mDelegate) mDelegate->loadView(this, false);
        return;
    }
}
