// RulerView: typing a length on the keypad over the strip.
#include <algorithm>
#include <clocale>
#include <cmath>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/NumberFormat.h"
#include "touch/Ruler/RulerView.h"

namespace {
// The readouts' LED blue; a highlighted label takes it as background with white text, and an
// unhighlighted one uses it as text colour on a clear background.
const Color kLedColor(109 / 255.0, 160 / 255.0, 226 / 255.0, 1);

// The number at the start of the typed text, read the same way in every locale ("12.5" is
// twelve and a half under a comma locale too); an empty or unreadable text is 0.
float typedValue(const std::string& text) {
    // Only the leading run of digits and points goes to the parser: "12.5x" is parsed as "12.5".
    size_t end = 0;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) ++end;
    const std::optional<double> v = NumberFormat::parse(text.substr(0, end));
    // A failed parse and an infinite or NaN result both give 0.
    return v && std::isfinite(*v) ? static_cast<float>(*v) : 0.0f;
}
}  // namespace

bool RulerView::showNumpadView() {
    // Only one keypad at a time, and none before the layout view exists; both cases return false
    // without touching the edit state.
    if (mNumpadView.lock() || !mLayoutView) return false;
    // The keypad's frame is the strip's band, between the two LED bands, so it covers exactly the
    // area of the scroll view.
    const Rect area(0, gRulerLedBandHeight, mLayoutView->bounds().width(), gRulerBandHeight);
    auto pad = makeWith<NumpadView>(static_cast<bool (NumpadView::*)(int, const Rect&, int, int)>(&NumpadView::initWithMode),
                                    2, area, 0, 0);
    if (!pad) return false;
    pad->setTransitionDirection(1);
    pad->setDelegate(this);
    mLayoutView->addSubview(pad);
    // Held weakly: the layout view owns the keypad, and numpadDidClosed drops this reference once
    // it has gone.
    mNumpadView = pad;
    pad->show();
    return true;
}

bool RulerView::hideNumpadView() {
    auto pad = mNumpadView.lock();
    // Passes on what hide() reports; touchesEnded ends the entry only when this is true.
    return pad ? pad->hide() : false;
}

void RulerView::numpadDidClosed() {
    if (auto pad = mNumpadView.lock()) {
        // Detached before removal, so the closing keypad sends nothing more to this view.
        pad->setDelegate(nullptr);
        pad->removeFromSuperview();
    }
    mNumpadView.reset();
}

// Row 0 is the primary readout, row 1 the secondary; in each row [0] is the value label and [1]
// the unit label.
Label* RulerView::editedLabel() const { return mLabelArray[mEditPrimary ? 0 : 1][0].get(); }

int RulerView::editedUnit() const {
    return static_cast<int>(gSettings[mEditPrimary ? kSettingRulerPrimaryUnit : kSettingRulerSecondaryUnit].intValue());
}

void RulerView::highlightLabel(Label& label, bool on) {
    label.setBackgroundColor(on ? kLedColor : Color::clear());
    label.setTextColor(on ? Color(1, 1, 1, 1) : kLedColor);
}

void RulerView::beginEditting() {
    // mFirstInput makes the first key replace the shown readout instead of extending it.
    mFirstInput = true;
    mEditing = true;
    Label* label = editedLabel();
    mEditText = label ? label->text() : std::string();
    if (!label) return;
    label->setText(mEditText);
    highlightLabel(*label, true);
    // The other readout is unhighlighted, so only one label shows as being edited even when the
    // entry moves from one readout to the other.
    if (Label* other = mLabelArray[mEditPrimary ? 1 : 0][0].get()) highlightLabel(*other, false);
}

void RulerView::numpad(NumpadView*, const std::string& keycode) {
    if (keycode.empty()) return;
    // Keys arrive as their localized titles, so "Done" and "C" are compared against the localized
    // strings.
    if (keycode == LocalizedString("Done")) {
        // Still sliding in, the keypad goes once it has arrived.
        if (auto pad = mNumpadView.lock()) pad->hideOnceShown();
        endEditing();
        return;
    }
    // After the entry ended, keys of a keypad on its way out change nothing.
    if (!mEditing) return;
    if (keycode == LocalizedString("C")) {
        mEditText.clear();
    } else {
        appendString(keycode, mEditText);
    }
    if (Label* label = editedLabel()) label->setText(mEditText);
    // The value label's width follows its text, so the value and unit labels are aligned again.
    layoutLabels();
}

void RulerView::appendString(const std::string& key, std::string& text) {
    const int unit = editedUnit();
    // Pixels take whole numbers only, so a point is ignored even as the first key, and mFirstInput
    // stays set.
    if (unit == RulerUnitPixel && key == ".") return;
    // On the first key the old readout is dropped: "12.34" followed by "5" gives "5".
    if (mFirstInput) text.clear();
    const size_t dot = text.find('.');
    if (key == ".") {
        if (dot != std::string::npos) return;  // a second point is refused
        if (text.empty()) {
            // A leading point becomes "0.", so the text always starts with a digit.
            text = "0.";
            mFirstInput = false;
            return;
        }
        text += key;
        mFirstInput = false;
        return;
    }
    // Stops a run of leading zeros: "0" then "0" stays "0", while "0" then "5" gives "05".
    if (key == "0" && text == "0") return;
    if (!text.empty()) {
        if (dot != std::string::npos) {
            const size_t decimals = text.size() - dot - 1;
            // Centimetre, inch and pica take two decimals, so "1.25" refuses a third digit.
            const size_t limit = unit == RulerUnitPixel ? 0 : 2;
            if (decimals >= limit) return;
        }
        size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
        // Without a point, the whole part stops at nine digits; a point can still be added after
        // them.
        if (digits >= 9 && dot == std::string::npos) return;
    }
    text += key;
    mFirstInput = false;
}

void RulerView::endEditing() {
    for (int k = 0; k < 2; ++k)
        if (Label* value = mLabelArray[k][0].get()) highlightLabel(*value, false);
    endEditingLength();
    // The hand's bubble is placed again, since the entry may have moved the hand.
    if (gSettings[kGeneralShowHelp].boolValue()) relayoutHelp();
    // The digits the keypad bubbles point at changed too.
    refreshHelp();
}

void RulerView::endEditingLength() {
    // A second Done, or a tap after the entry already ended, does not move the hand again.
    if (!mEditing) return;
    mEditing = false;
    const int unit = editedUnit();
    float v = typedValue(mEditText);
    mEditText.clear();
    const RulerGeometry g = geometry();
    // Clamped into 0..maximumLength, so 30000 typed in centimetres becomes 25400.
    v = std::clamp(v, 0.0f, g.maximumLength(unit));
    // At 163 points per inch with 480-point pages, 10 inches is 1630 points: page 3, 190 points
    // from zero, which is layout x 190, or 290 when flipped.
    const float points = g.toPoints(unit, v);

    // The old page and its neighbours are removed while mCurrentPage still holds the old index,
    // because clearPagesWithIndex finds them by that index.
    clearPagesWithIndex(mCurrentPage);
    const RulerGeometry::Place place = g.placeForPoints(points);
    mCurrentPage = place.page;
    mCurrentPoint = Point(place.x, mLayoutView->bounds().height() / 2);
    preparePagesWithIndex(mCurrentPage);
    // The bypass flag makes the scroll callback for this jump skip its page recount; it is cleared
    // right after in case no callback comes.
    mByPassScrollDidStop = true;
    mScrollView->setContentOffset(Point(mCurrentPage * mLayoutView->bounds().width(), 0));
    mByPassScrollDidStop = false;
    setTextLabels();
    gSettings.set(kRulerCurrentPage, Value(mCurrentPage));
    gSettings.set(kRulerCurrentX, Value(place.x));

    // Only x glides: the hand keeps its height, and the dashed line moves with it.
    const double y = mHandView->center().y;
    View::beginAnimations("glide");
    View::setAnimationBeginsFromCurrentState(true);
    View::setAnimationDuration(kGlideDuration);
    mHandView->setCenter(Point(place.x, y));
    mLineView->setCenter(Point(place.x, y));
    View::commitAnimations();
}
