#pragma once
// The system alert: a drawn box with a title, a message and buttons, shown modally over the
// key window on a dimmed backdrop.
#include <functional>
#include <string>
#include <vector>
#include "platform/ui/View.h"

class AlertView : public View {
public:
    // otherButtons follow the cancel button (the cancel button is index 0 when given).
    bool initWithTitle(const std::string& title, const std::string& message,
                       const std::string& cancelButtonTitle = "",
                       const std::vector<std::string>& otherButtonTitles = {});
    bool initWithFrame(const Rect& frame) override;

    const std::string& title() const { return mTitle; }
    void setTitle(const std::string& t);
    const std::string& message() const { return mMessage; }
    void setMessage(const std::string& m);
    int addButtonWithTitle(const std::string& title);
    std::string buttonTitleAtIndex(int index) const;
    int numberOfButtons() const { return (int)mButtons.size(); }
    int cancelButtonIndex() const { return mCancelIndex; }
    void setCancelButtonIndex(int i) { mCancelIndex = i; }
    int firstOtherButtonIndex() const;

    // The delegate's calls, in this order on a button: clicked, willDismiss, didDismiss.
    std::function<void(AlertView*, int)> onClickedButtonAtIndex;
    std::function<void(AlertView*, int)> onWillDismissWithButtonIndex;
    std::function<void(AlertView*, int)> onDidDismissWithButtonIndex;
    std::function<void(AlertView*)> onWillPresent;
    std::function<void(AlertView*)> onDidPresent;

    // Shows the alert over the key window (kept alive while shown).
    void show();
    bool isVisible() const { return mVisible; }
    // Dismisses as if the button was tapped, without the clicked call.
    void dismissWithClickedButtonIndex(int index, bool animated);
    // The alerts on screen now (the last is in front).
    static std::vector<AlertView*> visibleAlerts();

    void layoutSubviews() override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    std::string debugText() const override { return mTitle; }

    // The button views (Buttons with the titles), for tests and the script driver.
    std::vector<View*> buttonViews() const;

private:
    void buildBox();
    void tapped(int index);
    void finishDismiss(int index);
    std::string mTitle, mMessage;
    std::vector<std::string> mButtons;
    int mCancelIndex = -1;
    bool mVisible = false;
    ViewPtr mBox;
    std::vector<ViewPtr> mButtonViews;
};
