/*
 * Builds and runs the setlist's save panel. Setup runs in order: `initWithFrame` calls `initInfo`,
 * then the base class's setup, which is expected to call `initSubviewsOfBorderView`. That method
 * stacks the captions, the name field and the two buttons top to bottom inside the bordered
 * bubble. Save appends the typed name with the current tempo, meter, sub-beat and subdivision
 * settings to the preset list. Save, Cancel and a touch on the backdrop all report to the delegate
 * with `false`. The name field's delegate methods keep the name within the list's length limit and
 * never leave it blank.
 */
#include "rhythm/Metronome/SaveView.h"

#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "platform/foundation/LocalizedStrings.h"
#include "rhythm/Metronome/MetronomePanelSupport.h"
#include "rhythm/Metronome/MetronomeSetlist.h"
#include "rhythm/Metronome/MetronomeSettings.h"

namespace MP = MetronomePanels;

namespace {
// The colour of the section titles; value captions are white instead.
Color sectionBlue() { return Color::rgb255(0x99, 0xc0, 0xff); }

// True for an empty string as well as for one made only of spaces and tabs.
bool blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }
}  // namespace

bool SaveView::initWithFrame(const Rect& frame, int leftMargin, int rightMargin, Point anchorPoint) {
    initInfo();
    if (!BaseActionView::initWithFrame(frame, leftMargin, rightMargin, anchorPoint)) return false;
    // The observer holds only a weak pointer, so the notification centre never keeps a closed
    // panel alive; once the panel is gone the callback does nothing.
    std::weak_ptr<View> weak = weak_from_this();
    mKeyboardObserver = NotificationCenter::defaultCenter().addObserver(kNotifyCloseKeyboard, [weak](const Notification&) {
        if (auto self = std::static_pointer_cast<SaveView>(weak.lock())) self->closeKeyboard();
    });
    return true;
}

void SaveView::initInfo() {
    BaseActionView::initInfo();
    mDelegate = nullptr;
}

// Counts the presets already stored: with three stored the result is "Song 4"; with no list at all
// it is "Song 1".
std::string SaveView::nextDefaultName() {
    auto list = MetronomeSetlist::presetList();
    const int n = list ? static_cast<int>(list->count()) + 1 : 1;
    std::string format = LocalizedString("Song %d");
    const size_t at = format.find("%d");
    // A translation without "%d" falls back to the untranslated pattern instead of a name without
    // a number.
    if (at == std::string::npos) return "Song " + std::to_string(n);
    return format.replace(at, 2, std::to_string(n));
}

// Titles start at the left edge of the content (`k`) and values at its middle (`k + w/2`). For
// example, with a width of 300, `k` of 10 and margins of 20 each, `w` is 240 and values start at x
// = 130. The label is sized to its text, so its `maxY` gives the next caption's `y`.
std::shared_ptr<Label> SaveView::caption(const std::string& text, double y, bool value, const Font& font) {
    const int k = static_cast<int>(mBorderView->getCornerCapSize());
    const int w = mWidth - 2 * k - mLeftMargin - mRightMargin;
    auto l = make<Label>(Rect(value ? k + w / 2 : k, y, 0, 0));
    l->setBackgroundColor(Color::clear());
    l->setFont(font);
    l->setTextColor(value ? Color::whiteColor() : sectionBlue());
    l->setText(text);
    l->sizeToFit();
    mBorderView->addSubview(l);
    return l;
}

void SaveView::initSubviewsOfBorderView() {
    const int k = static_cast<int>(mBorderView->getCornerCapSize());
    const int w = mWidth - 2 * k - mLeftMargin - mRightMargin;
    const Font font = Font::boldSystem(MP::fontSize(13, 25));
    const double gap = MP::fontSize(4, 8);

    mNameLabel = caption(LocalizedString("Setlist name"), k, false, font);

    const double fieldH = MP::panelButtonHeight();
    // Each row's `y` is the previous row's bottom plus a gap, so the rows' order here is their
    // order on screen.
    mTextBackground = make<ImageView>(Rect(k, mNameLabel->frame().maxY() + gap, w, fieldH));
    if (ImagePtr edit = loadImageWithName("settings_editbox.png")) {
        const Size s = edit->size();
        // Nine-patch caps of one third each way let the edit-box picture stretch to any field size
        // without distorting its corners.
        const NinePatchSizes caps{s.width / 3, s.height / 3, s.width / 3, s.height / 3};
        mTextBackground->setImage(createBitmapFromBitmap(edit, caps, Size(w, fieldH)));
    }
    mTextBackground->setUserInteractionEnabled(true);
    mBorderView->addSubview(mTextBackground);

    const double inset = MP::fontSize(8, 14);
    // The field is laid inside the background image, so its x is the inset alone; its width leaves
    // half an inset free on the right.
    mTextField = make<UICustomTextField>(Rect(inset, 0, w - inset * 1.5, fieldH));
    mTextField->setText(nextDefaultName());
    mTextField->setClearsOnBeginEditing(false);
    mTextField->setTextAlignment(TextAlignment::Left);
    mTextField->setTextColor(Color::whiteColor());
    mTextField->setFont(font);
    mTextField->setKeyboardType(KeyboardType::ASCIICapable);
    mTextField->setReturnKeyType(ReturnKeyType::Done);
    mTextField->setDelegate(this);
    std::weak_ptr<View> weak = weak_from_this();
    if (ImagePtr clearImg = loadImageWithName("settings_button_clear.png")) {
        auto clear = make<Button>(Rect(0, 0, clearImg->size().width, clearImg->size().height));
        clear->setImage(clearImg, ControlState::Normal);
        // The clear button empties the field and focuses it (`refresh`), instead of restoring the
        // default name.
        clear->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
            if (auto self = std::static_pointer_cast<SaveView>(weak.lock())) self->refresh();
        });
        mTextField->setRightView(clear, TextFieldViewMode::Always);
    }
    mTextBackground->addSubview(mTextField);

    double y = mTextBackground->frame().maxY() + gap * 2;
    const Font glyphFont = MP::glyphFont(17, 34);
    mTitleBPM = caption(LocalizedString("Tempo"), y, false, font);
    y = mTitleBPM->frame().maxY();
    mBPMDisplay = caption(std::to_string(gSettings[kSettingMetronomeBPM].intValue()) + " BPM", y, true, font);
    y = mBPMDisplay->frame().maxY() + gap;
    mTitleMeter = caption(LocalizedString("Time signature"), y, false, font);
    y = mTitleMeter->frame().maxY();
    mMeterDisplay = caption(gSettings[kSettingMetronomeMeter].stringValue() + "/" + gSettings[kSettingMetronomeSubBeat].stringValue(), y,
                            true, font);
    y = mMeterDisplay->frame().maxY() + gap;
    mTitleSubdivision = caption(LocalizedString("Subdivision"), y, false, font);
    y = mTitleSubdivision->frame().maxY();
    mSubdivisionDisplay = caption(MetronomeSettings::subdivisionGlyph(MetronomeSettings::subdivision()), y, true, glyphFont);
    y = mSubdivisionDisplay->frame().maxY() + gap * 2;

    const double bh = MP::panelButtonHeight();
    const int between = dimenInt("ACTION_VIEW_SPACE_BTW_BUTTONS");
    const char* titles[2] = {"Save", "Cancel"};
    for (int i = 0; i < 2; ++i) {
        // Tags are `i + 1`, so Save gets 1 and Cancel gets 2, matching `kSaveTag` and
        // `kCancelTag`, which `onClick` and `button` rely on.
        auto b = MP::panelButton(Rect(k, y + i * (between + bh), w, bh), LocalizedString(titles[i]), i + 1);
        b->addTarget(ControlEvent::TouchUpInside, [weak](Control* sender) {
            if (auto self = std::static_pointer_cast<SaveView>(weak.lock())) self->onClick(static_cast<Button*>(sender));
        });
        mBorderView->addSubview(b);
        mButtons.push_back(b);
    }
    // The bubble's height is known only after all children are placed: it is their lowest edge
    // plus one corner cap.
    setHeight(*mBorderView, getMaxYOfChildren() + k);
    mBorderView->setAnchorPosition(mArrowPosition);
}

// A linear search over both buttons; returns `nullptr` for any other tag.
Button* SaveView::button(int tag) const {
    for (const auto& b : mButtons)
        if (b->tag() == tag) return b.get();
    return nullptr;
}

void SaveView::closeKeyboard() {
    if (mTextField) mTextField->resignFirstResponder();
}

void SaveView::onClick(Button* button) {
    if (!button) return;
    // The keyboard is dismissed before saving, so an edit in progress ends (and a blank name is
    // replaced) before the text is read.
    closeKeyboard();
    if (button->tag() == kSaveTag) {
        saveToFile();
        // Recomputed after the append, so a successful save moves the default number on by one.
        mTextField->setText(nextDefaultName());
    }
    MP::playClick();
    // Both buttons report `false` to the delegate; only Save writes anything.
    if (mDelegate) mDelegate->saveView(this, false);
}

void SaveView::refresh() {
    if (!mTextField) return;
    mTextField->setText("");
    mTextField->setPlaceholder("");
    mTextField->becomeFirstResponder();
    MP::playClick();
}

void SaveView::saveToFile() {
    auto list = MetronomeSetlist::presetList();
    if (!list || !mTextField) return;
    // An empty field is saved under the default name. Names made only of spaces are caught
    // earlier, when editing ends.
    if (mTextField->text().empty()) mTextField->setText(nextDefaultName());
    if (!list->append(mTextField->text(), gSettings[kSettingMetronomeBPM].intValue(), gSettings[kSettingMetronomeMeter].stringValue(),
                      gSettings[kSettingMetronomeSubBeat].stringValue(), gSettings[kSettingMetronomeSubdivision].stringValue()))
        MP::showSetlistSaveFailed(list->saveFailureReason());
}

bool SaveView::shouldChangeCharactersInRange(TextField& field, TextRange range, const std::string& replacement) {
    // What fits goes in, cut at a whole character: a paste or a fast typist past the limit
    // keeps the name's first characters instead of losing all of it.
    if (replacement.empty()) return true;
    // `fittingReplacement` is what would fit of `replacement`. If all of it fits, the field
    // applies the edit itself (true). Otherwise the part that fits is inserted here and the
    // field's own edit is refused. If nothing fits, the keystroke is simply dropped.
    const std::string fitting = textedit::fittingReplacement(field.text(), range, replacement, MetronomeSetlist::kMaxNameLength);
    if (fitting == replacement) return true;
    if (!fitting.empty()) field.replaceRange(range, fitting);
    return false;
}

bool SaveView::textFieldShouldReturn(TextField& field) {
    field.resignFirstResponder();
    return true;
}

void SaveView::textFieldDidEndEditing(TextField& field) {
    // Runs whenever editing ends, including through `closeKeyboard`.
    if (blank(field.text())) field.setText(nextDefaultName());
}

void SaveView::touchesBegan(const std::vector<Touch*>& touches, Event* event) {
    for (Touch* t : touches) {
        // Only touches on the backdrop itself dismiss the panel; touches on the bubble's subviews
        // go to those views. At most one dismissal is reported per event.
        if (t->view() != this) continue;
        MP::playClick();
        if (mDelegate) mDelegate->saveView(this, false);
        return;
    }
}
