#pragma once
// The iris over the menu wheel: six blades that close over the face plate's opening and swing
// open, the face plate itself, and a rim overlay shown while the iris is open. Takes no touches
// (they reach the wheel below). The view that holds it receives the end of its animations.
#include <array>
#include <memory>

#include "platform/ui/View.h"

class ImageView;

class ShutterView : public View {
public:
    static constexpr int kBladeCount = 6;
    static constexpr double kDuration = 0.5;

    bool initWithFrame(const Rect& frame) override;
    void initInfo() {}
    void initSubviews();

    // Both animate the blades for 0.5 s ("shutterDidOpen", "shutterDidClose"), with the
    // shutter sound behind the menu's sound gate; the superview gets the end.
    void openShutter();
    void closeShutter();
    void showIrises();
    void hideIrises();
    void showFakeRim();
    void hideFakeRim();

    // The turn of blade i about its corner: i pi/3 closed, 60 degrees less open.
    static float bladeAngle(int blade, bool open);
    ImageView* blade(int i) const { return (i >= 0 && i < kBladeCount) ? mIrisViews[i].get() : nullptr; }
    ImageView* fakeRim() const { return mFakeRimView.get(); }
    ImageView* facePlate() const { return mFacePlate.get(); }

private:
    void moveBlades(bool open);

    std::array<std::shared_ptr<ImageView>, kBladeCount> mIrisViews;
    std::shared_ptr<ImageView> mFakeRimView;
    std::shared_ptr<ImageView> mFacePlate;
};
