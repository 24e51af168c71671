#pragma once
// Recessed readout screens: a hole frame drawn from a nine-patch, a faint light strip over
// the upper half of the glass and, for the dotted kinds, a dot pattern behind the contents.
//
// Stacking, back to front:
//   HoleScreenView:    caller's views, light strip, frame
//   DotHoleScreenView: dots, caller's views, light strip, frame
//   LedScreenView:     dots, light strip, [addSubviewBelowHoleFrame views], frame, caller's views
// The order is kept by didAddSubview, which the platform sends after every add or insert.
#include <memory>
#include <string>

#include "Common/NinePatchImageView.h"
#include "platform/ui/View.h"

class HoleScreenView : public View {
public:
    static constexpr const char* kDefaultFrameImage = "led_screen_hole_ninepatch.png";
    // The same frame with its shadow kept off the glass, which then dims nothing behind it: for
    // a chart whose lines must show at their own colours.
    static constexpr const char* kClearGlassFrameImage = "led_screen_hole_clear_ninepatch.png";

    bool initWithFrame(const Rect& frame) override { return initWithFrame(frame, kDefaultFrameImage); }
    virtual bool initWithFrame(const Rect& frame, const std::string& frameImage);

    // Left, top, right, bottom content insets of the frame image (zeros when it did not load).
    NinePatchSizes getContentSizes() const;
    // Inserts the view directly below the frame.
    void addSubviewBelowHoleFrame(const ViewPtr& view);
    // Removes the light strip for good.
    void turnOffLightEffect();

    // Half the frame's left and top insets on each side; the strip is its upper half.
    Rect contentRect() const;
    Rect lightStripRect() const;

    NinePatchImageView* frameView() const { return mFrameView.get(); }
    View* lightEffectView() const { return mLightEffectView.get(); }

    void didAddSubview(View* subview) override;
    void layoutSubviews() override;

protected:
    std::shared_ptr<NinePatchImageView> mFrameView;
    ViewPtr mLightEffectView;
};

class DotHoleScreenView : public HoleScreenView {
public:
    bool initWithFrame(const Rect& frame) override;
    bool initWithFrame(const Rect& frame, const std::string& frameImage) override;
    View* dotBackgroundView() const { return mDotBackgroundView.get(); }
    void didAddSubview(View* subview) override;
    void layoutSubviews() override;

private:
    ViewPtr mDotBackgroundView;
};

class LedScreenView : public HoleScreenView {
public:
    static constexpr const char* kFrameImage = "led_screen_hole_small_ninepatch.png";
    bool initWithFrame(const Rect& frame) override;
    using HoleScreenView::initWithFrame;
    // The menu recolours it for its advertising slot.
    View* mDotBackgroundView() const { return mDotView.get(); }
    void didAddSubview(View* subview) override;
    void layoutSubviews() override;

private:
    ViewPtr mDotView;
};

// The dot-matrix layer the dotted screens put behind their contents.
ViewPtr makeDotPatternView(const Rect& frame);
