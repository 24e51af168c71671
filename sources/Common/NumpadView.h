#pragma once
// The on-screen numeric keypad that slides in over an instrument: a translucent dark key area
// with keys cut from one nine-patch, each key reported by its title; a touch beside the keys
// reports "Done". Layout 0 is 5 rows by 3 columns, any other mode 4 by 4. It plays the slide
// sound itself as it comes and goes (when sound is on), so its owners play none of their own.
#include <memory>
#include <string>
#include <vector>

#include "Common/BaseView.h"
#include "platform/ui/Button.h"

class NumpadView;

// Not retained by the keypad.
class NumpadViewDelegate {
public:
    virtual ~NumpadViewDelegate() = default;
    // A key was pressed (its title), or the localised "Done" for a touch beside the keys.
    virtual void numpad(NumpadView* numpad, const std::string& keycode) = 0;
    // The keypad has slid out and is hidden.
    virtual void numpadDidClosed() = 0;
};

class NumpadView : public BaseView {
public:
    static constexpr const char* kKeyImage = "button_keyboard_ninepatch.png";
    static constexpr double kShowDuration = 0.3;
    static constexpr double kHideDuration = 0.45;

    // One key of a layout: its cell, its title key ("C" and "Done" are localised), its span.
    struct Key {
        int row = 0, column = 0;
        std::string title;
        bool doubleHeight = false, doubleWidth = false;
    };
    // The keys of a layout in the order they are built (column by column).
    static std::vector<Key> keysForMode(int mode);
    static int rowsForMode(int mode) { return mode == 0 ? 5 : 4; }
    static int columnsForMode(int mode) { return mode == 0 ? 3 : 4; }
    static int tagFor(int row, int column) { return 10 * column + row; }

    bool initWithMode(int mode, const Rect& frame, int topMargin, int bottomMargin);
    bool initWithMode(int mode, int width, int height, int topMargin, int bottomMargin);

    // Slide in (out); false, and nothing happens, while sliding or when already shown (hidden).
    bool show();
    bool hide();
    // Hides now, or once it has arrived when still sliding in; false when it could not hide now.
    bool hideOnceShown();
    bool isAnimating() const { return mAnimating; }
    void setTransitionDirection(int direction) { mTransitionDirection = direction; }
    int transitionDirection() const { return mTransitionDirection; }
    void setDelegate(NumpadViewDelegate* delegate) { mDelegate = delegate; }
    int mode() const { return mNumpadMode; }
    bool soundEnabled() const { return mSoundEnable; }
    Rect clientFrame() const { return mClientFrame; }

    void initSubviews() override;
    void onButton(Button* button);
    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;
    void animationStopped(const std::string& animationId, bool finished);
    void drawRect(Canvas& canvas, const Rect& rect) override;

private:
    void animate(const std::string& animationId, double duration, double dx, double dy);

    NumpadViewDelegate* mDelegate = nullptr;
    int mTransitionDirection = 0;
    bool mSoundEnable = false;
    int mNumpadMode = 0;
    Rect mClientFrame;
    bool mAnimating = false;
    bool mHideOnceShown = false;
};
