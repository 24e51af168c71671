#pragma once
// The seismometer's recording screen: the trace of the last samples on scrolling paper
// (GraphView), the two threshold lines of the alarm level (AlarmLineView) and the small
// picture of the enabled axes (OxyzView). The deflection of a sample in points is computed
// here for the trace and the alarm alike.
#include <array>
#include <vector>

#include "Common/Utilities.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

class GraphView : public View {
public:
    static constexpr int kHistorySize = 1500;
    static constexpr int kVisibleRows = 150;
    static constexpr double kPointsPerG = 165.6666717529297;
    static constexpr double kFullScale = 142;
    static constexpr double kMaxG = 1.5;
    static constexpr double kLog13 = 0.26236426446749106;

    bool initWithFrame(const Rect& frame) override;
    void initInfo();
    void layoutSubviews() override;
    void clearGraph();
    void setLock(bool locked) { mIsLocked = locked; }
    bool isLocked() const { return mIsLocked; }
    void unlock() { curDrawPointer = curPointer; }
    float getBackgroundPassLength() const { return mBackgroundPassLength; }
    void updateHistoryInfo(const AccelerationSample* sample);

    // Deflection in points of a record with the stored scale on this device class.
    static float calculateValueFromAcceleration(const AccelerationSample* sample);
    // The same with the scale and device class given.
    static float deflection(const AccelerationSample& sample, bool logarithmic, bool tablet);
    static int getSignFromAcceleration(const AccelerationSample* sample, int monitor);

    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
    void drawHistoryInContext(Canvas& canvas, const Rect& bounds);

    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;
    void touchesMoved(const std::vector<Touch*>& touches, Event* event) override;
    void touchesEnded(const std::vector<Touch*>& touches, Event* event) override;

    // Read by tests.
    int pointer() const { return curPointer; }
    int drawPointer() const { return curDrawPointer; }
    const AccelerationSample& record(int i) const { return history[i]; }

private:
    std::vector<AccelerationSample> history;
    float mBackgroundPassLength = 0;
    int curPointer = 0;
    int curDrawPointer = 0;
    bool mIsMoved = false;
    bool mIsLocked = false;
};

// Alarm threshold in points for a level (0 High, 1 Medium, 2 Low, a level outside them limited
// into them) and scale.
int seismometerAlarmThreshold(int level, bool logarithmic, bool tablet);
// The stored alarm level as the alarm, its lines and the settings page all read it: limited to
// 0..2 (storedChoice).
int seismometerAlarmLevel();
// The stored sampling rate in Hz, within the settings page's range (a rate at or below zero
// reads the default).
double seismometerFrequency();

class AlarmLineView : public View {
public:
    bool initWithFrame(const Rect& frame) override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
    // The x of the left and the right threshold line, and the boxes of their numbers (left,
    // right); none while no line is drawn.
    std::vector<double> lineXs() const;
    std::vector<Rect> labelRects() const;
};

class OxyzView : public View {
public:
    bool initWithFrame(const Rect& frame) override;
    void initImages();
    void releaseImages();
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }

private:
    std::array<ImagePtr, 4> mImage;
};
