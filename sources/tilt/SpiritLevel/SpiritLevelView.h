#pragma once
// The spirit level: a bubble in a round tube that slides along one axis as the device tilts,
// in two postures (lying flat or standing on its long edge), with eight calibration slots
// kept in memory and mirrored in the settings store.
#include <array>
#include <memory>

#include "Common/ToolViewController.h"
#include "tilt/LevelFace/LevelFaceView.h"

class SpiritLevelView : public LevelFaceView {
public:
    static constexpr int kCalibrationSlots = 8;
    static const std::array<const char*, kCalibrationSlots>& calibrationKeys();

    bool initWithFrame(const Rect& frame) override;
    void initInfo() override;
    void getCalibrationSettings();

    void loadSkin() override;
    void loadBubbles();
    void layoutLabels() override;
    void updateBubbleWithAngles(float angle1, float angle2, float angle3) override;
    float getCalibrationWithAngle1(float angle1, float angle2, float angle3) const;
    void onCalibrate() override;
    void onCalibrateWithAngle1(float angle1, float angle2, float angle3);
    double beeperTravel() const override;

    // The calibration slot of an orientation and posture: 2..5, or -1 outside 3 and 4.
    static int calibrationSlot(int orientation, float angle2);
    // The tube angle before correction (0 outside orientations 3 and 4).
    static float tubeAngle(int orientation, float angle1, float angle2, float angle3);
    // The bubble's offset from the centre for a corrected angle: travel T, sensitivity s.
    static float bubbleOffset(float T, float s, float theta);

    float calibration(int slot) const { return slot >= 0 && slot < kCalibrationSlots ? mCalibration[slot] : 0; }
    float displayAngle() const { return mDisplayAngle; }
    bool isRotating() const { return mRotating; }
    float bubbleOffsetX() const { return mOffsetX; }

protected:
    const Keys& keys() const override;
    bool isSpiritLevel() const override { return true; }
    void initLabels() override;
    void addInnerViews(View& strip) override;
    void bringInnerViewsToFront(View& strip) override;
    void onRotationStopped() override { mRotating = false; }
    void reloadCalibration() override { getCalibrationSettings(); }

private:
    std::array<ImagePtr, 2> mBubbleImages;
    float mDisplayAngle = 0;
    std::array<float, kCalibrationSlots> mCalibration{};
    std::array<float, 3> mAngles{};
    float mOffsetX = 0;
    std::shared_ptr<ImageView> mTubeView;
};

class SpiritLevelViewController : public ToolViewControllerOf<SpiritLevelView> {
protected:
    ToolViewFrame toolViewFrame() const override { return ToolViewFrame::ScreenWidthByHeight; }
    BannerSetup bannerSetup() const override { return BannerSetup::OnDidAppear; }
};
