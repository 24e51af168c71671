// ProtractorView: typing an angle on the keypad.
#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "platform/foundation/LocalizedStrings.h"
#include "touch/Protractor/ProtractorMath.h"
#include "touch/Protractor/ProtractorView.h"

namespace {
const Color kLedColor(109 / 255.0, 160 / 255.0, 226 / 255.0, 1);
}

bool ProtractorView::showNumpadView() {
    if (mNumpadView.lock() || !mLayoutView) return false;
    const ImagePtr background = loadImageWithName("protractor_background.png");
    const int height = background ? static_cast<int>(background->size().height) : 0;
    auto pad = makeWith<NumpadView>(static_cast<bool (NumpadView::*)(int, int, int, int, int)>(&NumpadView::initWithMode), 1,
                                    static_cast<int>(mLayoutView->bounds().width()), height, 0, 0);
    if (!pad) return false;
    pad->setTransitionDirection(0);
    pad->setDelegate(this);
    mLayoutView->addSubview(pad);
    mNumpadView = pad;
    pad->show();
    return true;
}

bool ProtractorView::hideNumpadView() {
    auto pad = mNumpadView.lock();
    return pad ? pad->hide() : false;
}

void ProtractorView::numpadDidClosed() {
    if (auto pad = mNumpadView.lock()) {
        pad->setDelegate(nullptr);
        pad->removeFromSuperview();
    }
    mNumpadView.reset();
}

Label* ProtractorView::editedLabel() const { return mLabelArray[mEditPrimary ? 0 : 1][1].get(); }

int ProtractorView::editedUnit() const {
    return protractorStoredUnit(mEditPrimary ? kSettingProtractorPrimaryUnit : kSettingProtractorSecondaryUnit);
}

void ProtractorView::highlightLabel(Label& label, bool on) {
    label.setBackgroundColor(on ? kLedColor : Color::clear());
    label.setTextColor(on ? Color(1, 1, 1, 1) : kLedColor);
}

void ProtractorView::beginEditting() {
    mFirstInput = true;
    mEditing = true;
    Label* label = editedLabel();
    mEditText = label ? label->text() : std::string();
    if (!label) return;
    label->setText(mEditText);
    highlightLabel(*label, true);
    if (Label* other = mLabelArray[mEditPrimary ? 1 : 0][1].get()) highlightLabel(*other, false);
}

void ProtractorView::numpad(NumpadView*, const std::string& keycode) {
    if (keycode.empty()) return;
    if (keycode == LocalizedString("Done")) {
        // Still sliding in, the keypad goes once it has arrived.
        if (auto pad = mNumpadView.lock()) pad->hideOnceShown();
        endEditing();
        return;
    }
    // After the entry ended, keys of a keypad on its way out change nothing.
    if (!mEditing) return;
    if (keycode == LocalizedString("C")) mEditText.clear();
    else appendString(keycode, mEditText);
    if (Label* label = editedLabel()) label->setText(mEditText);
    layoutLabels();
}

void ProtractorView::appendString(const std::string& key, std::string& text) {
    protractorAppendKey(editedUnit(), key, text, mFirstInput);
}

void ProtractorView::endEditing() {
    for (int r = 0; r < 2; ++r)
        if (Label* value = mLabelArray[r][1].get()) highlightLabel(*value, false);
    endEditingAngle();
    if (gSettings[kGeneralShowHelp].boolValue()) relayoutHelp();
    // The digits the keypad bubble points at changed too.
    refreshHelp();
}

void ProtractorView::endEditingAngle() {
    if (!mEditing) return;
    mEditing = false;
    const float angle = protractorTypedAngle(mEditText, editedUnit());
    mEditText.clear();
    // The typed angle is also the reference for step crossings, as after a settings change:
    // the next drag must not count the jump as a step passed.
    mCurrentAngle = mLastAngle = mShownAngle = angle;
    gSettings.set(kProtractorLastAngle, Value(angle));
    updateToLabelsRad(angle);
    turnArm(angle, true);
}
