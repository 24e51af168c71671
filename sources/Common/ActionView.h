#pragma once
// The popup of titled buttons that the graphing instruments open: one button per title in a
// bubble; a tap reports the title's index, a touch on the backdrop reports the last index
// (with the standard titles, "Close"). The panel never removes itself: the delegate does.
#include <functional>
#include <string>
#include <vector>

#include "Common/BaseActionView.h"
#include "platform/ui/Button.h"

class ActionView;

// Not retained by the panel.
class ActionViewDelegate {
public:
    virtual ~ActionViewDelegate() = default;
    virtual void actionView(ActionView* actionView, int actionId) = 0;
};

class ActionView : public BaseActionView {
public:
    bool initWithFrame(const Rect& frame, int leftMargin, int rightMargin, Point anchorPoint,
                       const std::vector<std::string>& titles);
    using BaseActionView::initWithFrame;

    // "Export Data via Email", "Clear Graph", "Close", localised; ids 0, 1 and 2.
    static std::vector<std::string> getStandardActionTitles();

    void setDelegate(ActionViewDelegate* delegate) { mDelegate = delegate; }
    ActionViewDelegate* delegate() const { return mDelegate; }
    const std::vector<std::string>& titles() const { return mTitleList; }

    void initSubviewsOfBorderView() override;
    void onClick(Button* button);
    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;

private:
    std::vector<std::string> mTitleList;
    ActionViewDelegate* mDelegate = nullptr;
};

// Keeps an instrument paused while any of its pop-ups and alerts is open (the action panel, a
// confirmation, the export): the first to open pauses it, the last to close resumes it,
// whatever order the closings arrive in (an alert's answer comes only after it has faded out,
// when another pop-up may already be open).
class PopupPause {
public:
    PopupPause(std::function<void()> pause, std::function<void()> resume)
        : mPause(std::move(pause)), mResume(std::move(resume)) {}
    void opened() {
        if (mOpen++ == 0 && mPause) mPause();
    }
    void closed() {
        if (mOpen == 0) return;
        if (--mOpen == 0 && mResume) mResume();
    }
    bool anyOpen() const { return mOpen > 0; }
    int openCount() const { return mOpen; }

private:
    std::function<void()> mPause, mResume;
    int mOpen = 0;
};
