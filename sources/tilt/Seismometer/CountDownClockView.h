#pragma once
// The round LED overlay of the seismometer's alarm: started, it counts 3, 2, 1, 0 a second
// apart and then reports countDownFinished; never started, it is the big Stop face that
// reports countDownClicked when touched.
#include <array>
#include <memory>

#include "Common/BaseView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// Not retained by the clock.
class CountDownDelegate {
public:
    virtual ~CountDownDelegate() = default;
    virtual void countDownFinished() {}
    virtual void countDownClicked() {}
};

// While it shows, the help bubbles over its ring hide: its digit and its Stop word are read.
class CountDownClockView : public View, public HelpOverlay {
public:
    static constexpr int kTag = 2806;

    ~CountDownClockView() override;
    bool initWithFrame(const Rect& frame) override;
    void initInfo();
    void initSubviews();
    void createLabelWithBackgroundInRect(const Rect& rect, const std::string& startText);

    void startCountDown();
    void timerFired();
    void stopTimer();
    void setDelegate(CountDownDelegate* delegate) { mDelegate = delegate; }
    CountDownDelegate* delegate() const { return mDelegate; }

    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;
    void touchesMoved(const std::vector<Touch*>&, Event*) override {}
    void touchesEnded(const std::vector<Touch*>&, Event*) override {}

    // The circle box of the ring for a view size.
    static Rect ringBox(Size size);
    Rect helpOverlayRect() const override { return ringBox(bounds().size); }
    void didMoveToSuperview() override {
        View::didMoveToSuperview();
        HelpOverlay::arrived(this);
    }
    void willMoveToSuperview(View* newSuperview) override {
        View::willMoveToSuperview(newSuperview);
        HelpOverlay::leaving(this, newSuperview);
    }
    int count() const { return mCount; }
    bool isCounting() const { return mTimer != nullptr; }
    bool isStopFace() const { return !mLedLabel[1] || mLedLabel[1]->isHidden(); }
    Label* digitLabel() const { return mLedLabel[1].get(); }
    std::string debugText() const override;

private:
    int mCount = 3;
    std::shared_ptr<Timer> mTimer;
    std::array<std::shared_ptr<Label>, 2> mLedLabel;
    CountDownDelegate* mDelegate = nullptr;
};
