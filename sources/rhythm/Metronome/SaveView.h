#pragma once
// The setlist's save panel: a name field (31 characters at most; of a longer paste or typed run
// the first characters that fit go in) over the tempo, time signature and subdivision to be
// saved, with Save and Cancel.
#include <memory>
#include <string>
#include <vector>

#include "Common/BaseActionView.h"
#include "Common/UICustomTextField.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class SaveView;

class SaveViewDelegate {
public:
    virtual ~SaveViewDelegate() = default;
    virtual void saveView(SaveView* panel, bool didChangedValue) = 0;
};

class SaveView : public BaseActionView, public TextFieldDelegate {
public:
    // Posted (no object) by the metronome screen on a tablet: the name field lets go of the keyboard.
    static constexpr const char* kNotifyCloseKeyboard = "Close Keyboard";
    enum { kSaveTag = 1, kCancelTag = 2 };

    bool initWithFrame(const Rect& frame, int leftMargin, int rightMargin, Point anchorPoint) override;
    using BaseActionView::initWithFrame;
    void initInfo() override;
    void initSubviewsOfBorderView() override;
    void closeKeyboard();
    void onClick(Button* button);
    void refresh();
    void saveToFile();
    // "Song N" with N one more than the presets in the list.
    static std::string nextDefaultName();

    bool shouldChangeCharactersInRange(TextField& field, TextRange range, const std::string& replacement) override;
    bool textFieldShouldReturn(TextField& field) override;
    bool textFieldShouldEndEditing(TextField&) override { return true; }
    void textFieldDidEndEditing(TextField& field) override;
    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;

    SaveViewDelegate* delegate() const { return mDelegate; }
    void setDelegate(SaveViewDelegate* d) { mDelegate = d; }
    TextField* textField() const { return mTextField.get(); }
    Button* button(int tag) const;

private:
    std::shared_ptr<Label> caption(const std::string& text, double y, bool value, const Font& font);

    std::shared_ptr<UICustomTextField> mTextField;
    std::shared_ptr<Label> mBPMDisplay, mTitleBPM, mTitleMeter, mMeterDisplay, mNameLabel;
    std::shared_ptr<Label> mTitleSubdivision, mSubdivisionDisplay;
    std::vector<std::shared_ptr<Button>> mButtons;
    std::shared_ptr<ImageView> mTextBackground;
    SaveViewDelegate* mDelegate = nullptr;
    ObserverToken mKeyboardObserver;
};
