#pragma once
// The share sheet of the photo mode: slides up from the bottom with two rows of buttons
// ("Save to Photos", "Send to other apps"; the services and More) over a Cancel button. A
// choice posts kNotifySocialShareSelection with the button's caption, then the sheet slides
// down and posts kNotifyCloseSocialShareView.
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

class SocialShareView : public View {
public:
    bool initWithFrame(const Rect& frame) override;
    void close();
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
    void touchesBegan(const std::vector<Touch*>&, Event*) override {}
    void touchesEnded(const std::vector<Touch*>& touches, Event* event) override;
    ScrollView* lowerRow() const { return scrollView.get(); }
    ScrollView* upperRow() const { return scrollView2.get(); }

private:
    std::shared_ptr<ScrollView> buildRow(const std::vector<std::pair<const char*, std::string>>& entries, int lines, double bottom);
    void choose(ScrollView* row, int tag);
    std::shared_ptr<ScrollView> scrollView, scrollView2;
    std::shared_ptr<Button> mCancel;
    bool mClosing = false;
};
