#pragma once
// The program's modal message box: a dimmed layer over the whole screen with a bubble box
// holding a centred white message and a column of buttons. It pops in; a tapped button is told
// to its delegate at once, and again once the alert has faded out. It keeps itself alive from
// show until it has faded out, so callers build it, show it and let go.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Common/UIBorderView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class CustomAlertView;

// Only a delegate that derives from this is told; not retained.
class CustomAlertViewDelegate {
public:
    virtual ~CustomAlertViewDelegate() = default;
    // A button was tapped and the alert begins to fade. A choice that changes data takes effect
    // here: what the user taps during the fade must already see it.
    virtual void alertViewClickedButton(CustomAlertView* alertView, int clickedButtonAtIndex) {}
    // The alert has faded out and is about to go.
    virtual void alertView(CustomAlertView* alertView, int didDismissWithButtonIndex) = 0;
};

class CustomAlertView : public ViewController {
public:
    static constexpr int kFirstButtonTag = 1000;

    // Builds the hidden alert and attaches it to the window's front layer, where nothing that
    // comes on the stage or the window later covers it. Use with makeWith or alertWith.
    bool initWithMessage(const std::string& message, const std::vector<std::string>& buttonTitles);
    static std::shared_ptr<CustomAlertView> alertWith(const std::string& message,
                                                      const std::vector<std::string>& buttonTitles);

    // Any object may be given; it hears of the dismissal only when it declares the protocol.
    template <class T>
    void setDelegate(T* object) {
        if constexpr (std::is_convertible_v<T*, CustomAlertViewDelegate*>)
            mDelegate = object;
        else if constexpr (std::is_polymorphic_v<T>)
            mDelegate = dynamic_cast<CustomAlertViewDelegate*>(object);
        else
            mDelegate = nullptr;
    }
    void setDelegate(std::nullptr_t) { mDelegate = nullptr; }
    CustomAlertViewDelegate* delegate() const { return mDelegate; }
    // Runs once the alert has faded out, after the delegate (whoever else is told or not).
    void setFadedOutHandler(std::function<void()> fn) { mFadedOut = std::move(fn); }

    // Keeps the alert alive while on screen, unhides it and animates it in.
    void show();
    // The action of every button: tells the delegate of the tap, then fades out; ignored once a
    // dismissal runs.
    void dismiss(Button* button);

    void initSubviews();
    void layoutSubviews();
    // The dimmed layer swallows every touch outside the box (and those on it).
    void touchesBegan(const std::vector<Touch*>&, Event*) override {}
    void touchesMoved(const std::vector<Touch*>&, Event*) override {}
    void touchesEnded(const std::vector<Touch*>&, Event*) override {}
    void touchesCancelled(const std::vector<Touch*>&, Event*) override {}
    void animationStopped(const std::string& animationId, bool finished);
    void alertDidFadeOut();
    // Its window went away while it was shown: nothing can dismiss it any more.
    void windowGone();

    UIBorderView* alertBox() const { return mAlertView.get(); }
    Label* messageLabel() const { return mMessageLabel.get(); }
    int clickedIndex() const { return mClickedIndex; }
    bool isShown() const { return mSelfHold != nullptr; }
    bool isDismissing() const { return mDismissing; }
    // The window the alert stands in (null when there was none to attach to).
    View* hostView() const { return mHost.lock().get(); }

private:
    std::shared_ptr<UIBorderView> mAlertView;
    std::shared_ptr<Label> mMessageLabel;
    int mClickedIndex = 0;
    CustomAlertViewDelegate* mDelegate = nullptr;
    std::function<void()> mFadedOut;
    std::shared_ptr<CustomAlertView> mSelfHold;
    std::weak_ptr<View> mHost;
    bool mDismissing = false;
};
