#pragma once
// The surface level: a bull's-eye bubble that moves in two dimensions inside a circle, X and
// Y readouts, centre marks that fade as the bubble leaves the centre, and angle and position
// offsets per landscape side kept in the settings store.
#include <memory>

#include "Common/ToolViewController.h"
#include "tilt/LevelFace/LevelFaceView.h"

class SurfaceLevelView : public LevelFaceView {
public:
    bool initWithFrame(const Rect& frame) override;
    void initInfo() override;

    void loadSkin() override;
    void layoutLabels() override;
    void updateBubbleWithAngles(float angle1, float angle2, float angle3) override;
    void onCalibrate() override;
    double beeperTravel() const override;

    // v reflected into [-π/2, π/2].
    static float fold(float v);

    float angleX() const { return mAngleX; }
    float angleY() const { return mAngleY; }
    float fx() const { return mFx; }
    float fy() const { return mFy; }
    // The X and Y angles shown by the last update (after offsets and fallbacks).
    float shownAngleX() const { return mShownX; }
    float shownAngleY() const { return mShownY; }
    // The bubble offset of the last update after the rim clamp (dy up).
    Point bubbleOffset() const { return mOffset; }

protected:
    const Keys& keys() const override;
    bool isSpiritLevel() const override { return false; }
    void initLabels() override;
    void bringInnerViewsToFront(View& strip) override;

private:
    float mAngleX = 0, mAngleY = 0, mAngleZ = 0;
    float mFx = 0, mFy = 0;
    float mShownX = 0, mShownY = 0;
    Point mOffset;
    ViewPtr mLabelContainer;
};

class SurfaceLevelViewController : public ToolViewControllerOf<SurfaceLevelView> {
protected:
    ToolViewFrame toolViewFrame() const override { return ToolViewFrame::ScreenWidthByHeight; }
    BannerSetup bannerSetup() const override { return BannerSetup::OnDidAppear; }
};
