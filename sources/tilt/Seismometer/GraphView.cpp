/*
 * Turns filtered acceleration samples into the seismometer's scrolling trace and its alarm marks.
 * deflection maps the monitored axis or axis pair of a sample to a signed horizontal offset in
 * points, on a linear or logarithmic scale, doubled on tablets. GraphView keeps a fixed-size
 * history that updateHistoryInfo appends to. drawHistoryInContext draws it newest first, one row
 * per sample, counting back from curDrawPointer. While locked, vertical drags move that pointer,
 * and a tap with no drag posts a notification. AlarmLineView draws threshold lines in the same
 * offset units, and OxyzView layers axis pictures over a phone image.
 */
#include "tilt/Seismometer/GraphView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/StringExtensions.h"
#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/SettingsStore.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/Responder.h"
#include "tilt/Seismometer/SeismometerSettingsView.h"

namespace {
const Color kTraceBlue(84 / 255.0, 143 / 255.0, 239 / 255.0, 1.0);
const Color kMarkBlue(0.282, 0.467, 0.769, 1.0);

// True only when a is positive and larger than |b|. Both zero, or a larger negative a, gives
// false.
bool dominant(float a, float b) { return a > 0 && a > std::fabs(b); }

// +r when either component is positive and dominates the other, else -r.
float pairMagnitude(float a, float b) {
    // For example, (0.3, -0.1) gives +0.316 because 0.3 dominates, while (-0.3, 0.1) gives -0.316
    // because neither value is both positive and dominant.
    const float r = std::sqrt(a * a + b * b);
    return (dominant(a, b) || dominant(b, a)) ? r : -r;
}

bool logarithmicScale() { return gSettings[kSettingSeismometerScaleType].intValue() == 1; }
}  // namespace

// ---- Deflection ----

int GraphView::getSignFromAcceleration(const AccelerationSample* sample, int monitor) {
    // A missing sample or an unknown monitor counts as positive.
    if (!sample) return 1;
    const float x = static_cast<float>(sample->x), y = static_cast<float>(sample->y), z = static_cast<float>(sample->z);
    switch (monitor) {
    case 1: return x < 0 ? -1 : 1;
    case 2: return y < 0 ? -1 : 1;
    case 3: return (dominant(x, y) || dominant(y, x)) ? 1 : -1;
    case 4: return z < 0 ? -1 : 1;
    case 5: return (dominant(x, z) || dominant(z, x)) ? 1 : -1;
    case 6: return (dominant(y, z) || dominant(z, y)) ? 1 : -1;
    case 7: {
        // A Z component decides only beyond 1 g.
        const int s = getSignFromAcceleration(sample, 3);
        // This gives +1 when the X–Y pair is positive and |z| is under 1, or when z exceeds 1.
        // Every other case, z of exactly 1 included, gives -1.
        return ((s == 1 && std::fabs(z) < 1.0f) || z > 1.0f) ? 1 : -1;
    }
    default: return 1;
    }
}

float GraphView::deflection(const AccelerationSample& a, bool logarithmic, bool tablet) {
    const float x = static_cast<float>(a.x), y = static_cast<float>(a.y), z = static_cast<float>(a.z);
    float b = 0;
    switch (a.monitor) {
    // Monitor 0 marks an empty slot, and drawHistoryInContext treats it as a gap.
    case 0: return 0;
    case 1: b = x; break;
    case 2: b = y; break;
    case 3: b = pairMagnitude(x, y); break;
    case 4: b = z; break;
    case 5: b = pairMagnitude(x, z); break;
    case 6: b = pairMagnitude(y, z); break;
    case 7: {
        const double r = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z);
        b = static_cast<float>(getSignFromAcceleration(&a, 7) * r);
        break;
    }
    default: b = 0; break;
    }
    // A NaN would pass through the clamp below, so it is set to zero first.
    if (std::isnan(b)) b = 0;
    b = std::clamp(b, static_cast<float>(-kMaxG), static_cast<float>(kMaxG));
    float f = 0;
    // g is scaled to points and capped at full scale before any logarithm is added.
    if (b != 0) f = static_cast<float>((b < 0 ? -1.0 : 1.0) * std::fabs(static_cast<double>(b)) * kPointsPerG);
    if (std::fabs(f) > kFullScale) f = static_cast<float>(f < 0 ? -kFullScale : kFullScale);
    // Below one point the logarithm turns negative and would throw a residue to full scale.
    if (logarithmic && std::fabs(f) >= 1.0f) {
        const double s = f < 0 ? -1.0 : 1.0;
        // This adds ln|f| / kLog13 in the direction of f. At f = 1 it adds nothing, so the two
        // scales meet at one point.
        f = static_cast<float>(f + s * std::log(std::fabs(static_cast<double>(f))) / kLog13);
        if (std::fabs(f) > kFullScale) f = static_cast<float>(f < 0 ? -kFullScale : kFullScale);
    }
    // Doubling comes after every clamp, so a tablet trace can reach twice kFullScale.
    return tablet ? 2 * f : f;
}

float GraphView::calculateValueFromAcceleration(const AccelerationSample* sample) {
    if (!sample) return 0;
    return deflection(*sample, logarithmicScale(), gIsIpad);
}

int seismometerAlarmThreshold(int level, bool logarithmic, bool tablet) {
    static const int kLinear[] = {20, 40, 60}, kLog[] = {40, 60, 80};
    // Levels outside 0..2 are clamped. For example, level 1 on a logarithmic tablet gives 60 * 2 =
    // 120 points from centre, the same unit that deflection returns.
    level = std::clamp(level, 0, 2);
    const int t = logarithmic ? kLog[level] : kLinear[level];
    return tablet ? 2 * t : t;
}

int seismometerAlarmLevel() { return storedChoice(gSettings, kSettingSeismometerAlarmLevel); }

double seismometerFrequency() {
    return storedNumber(gSettings, kSettingSeismometerFrequency, SeismometerSettingsView::kMinimumFrequency,
                        SeismometerSettingsView::kMaximumFrequency);
}

// ---- Graph ----

bool GraphView::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    initInfo();
    return true;
}

void GraphView::initInfo() {
    // Row spacing follows the view height: a 447-point-high view gives about 3.0 points per row.
    mBackgroundPassLength = static_cast<float>(bounds().height() * 0.0067114094);
    history.assign(kHistorySize, AccelerationSample{});
    // With both pointers at zero, every row index falls below zero, so nothing is drawn until
    // samples arrive.
    curPointer = 0;
    curDrawPointer = 0;
}

void GraphView::layoutSubviews() {
    View::layoutSubviews();
    // Only the row spacing follows a resize; the history is kept.
    mBackgroundPassLength = static_cast<float>(bounds().height() * 0.0067114094);
}

void GraphView::clearGraph() {
    initInfo();
    setNeedsDisplay();
}

void GraphView::updateHistoryInfo(const AccelerationSample* sample) {
    if (!sample) return;
    // The buffer is rebuilt if its size ever differs, so the memmove below stays inside it.
    if (history.size() != static_cast<size_t>(kHistorySize)) history.assign(kHistorySize, AccelerationSample{});
    // Until the buffer is full, samples fill it from index 0. Once full, the oldest sample is
    // shifted out and the new one is written last. Either way, the newest sample sits at
    // curPointer - 1.
    if (curPointer >= kHistorySize) {
        std::memmove(&history[0], &history[1], sizeof(AccelerationSample) * (kHistorySize - 1));
        history[kHistorySize - 1] = *sample;
        curPointer = kHistorySize;
    } else {
        history[curPointer] = *sample;
        ++curPointer;
    }
    // The draw pointer moves on by one with each sample, up to the buffer size.
    curDrawPointer = std::min(curDrawPointer + 1, kHistorySize);
    setNeedsDisplay();
}

void GraphView::drawRect(Canvas& canvas, const Rect& rect) {
    canvas.setAntialias(true);
    drawHistoryInContext(canvas, bounds());
}

void GraphView::drawHistoryInContext(Canvas& canvas, const Rect& r) {
    const double p = mBackgroundPassLength;
    const double X0 = r.x(), Y0 = r.y(), Wb = r.width();
    // Row 0, the newest shown sample, is at the top, and each older sample sits p points lower.
    auto rowY = [&](int i) { return 2 * Y0 + i * p; };

    if (gSettings[kSettingSeismometerTimelineEnable].boolValue()) {
        canvas.save();
        canvas.setStrokeColor(kMarkBlue.withAlpha(0.5));
        canvas.setFillColor(kMarkBlue.withAlpha(0.5));
        canvas.setLineWidth(gIsIpad ? 2 : 1);
        const Font font = Font::system(dimenInt("SEISMOMETER_GRAPH_TIMELINE_FONT_SIZE"));
        const double lineMargin = dimenInt("SEISMOMETER_GRAPH_TIMELINE_LINE_MARGIN");
        const double left = dimenInt("SEISMOMETER_GRAPH_TIMELINE_LEFT_MARGIN");
        const double bottom = dimenInt("SEISMOMETER_GRAPH_TIMELINE_BOTTOM_MARGIN");
        for (int i = 0; i < kVisibleRows; ++i) {
            const int k = curDrawPointer - 1 - i;
            // Row i shows sample curDrawPointer - 1 - i. Rows outside the buffer, or without a
            // timestamp, get no mark.
            if (k < 0 || k >= static_cast<int>(history.size())) continue;
            const AccelerationSample& rec = history[k];
            if (rec.timestamp[0] == 0) continue;
            const double y = rowY(i);
            canvas.strokeLine(Point(lineMargin, y), Point(Wb - lineMargin, y));
            // strnlen bounds the read, so a stamp that fills the array with no terminating zero is
            // cut at the array's end.
            const std::string stamp(rec.timestamp, strnlen(rec.timestamp, sizeof rec.timestamp));
            drawAtPoint(canvas, stamp, Point(left, y - bottom), font);
        }
        canvas.restore();
    }

    canvas.save();
    canvas.setStrokeColor(kTraceBlue);
    canvas.setLineWidth(2.0);
    const bool logarithmic = logarithmicScale();
    Path path;
    int points = 0;
    // Consecutive rows with data form one polyline, and a gap ends it. A run of a single point is
    // dropped because one point makes no line.
    auto strokeRun = [&] {
        if (points > 1) canvas.strokePath(path);
        path = Path();
        points = 0;
    };
    for (int i = 0; i < kVisibleRows; ++i) {
        const int k = curDrawPointer - 1 - i;
        if (k >= 0 && k < static_cast<int>(history.size()) && history[k].monitor != 0) {
            const Point pt(X0 + Wb / 2 + deflection(history[k], logarithmic, gIsIpad), rowY(i));
            if (points == 0)
                path.moveTo(pt);
            else
                path.lineTo(pt);
            ++points;
        } else {
            strokeRun();
        }
    }
    strokeRun();
    canvas.restore();
}

void GraphView::touchesBegan(const std::vector<Touch*>& touches, Event* event) { mIsMoved = false; }

void GraphView::touchesMoved(const std::vector<Touch*>& touches, Event* event) {
    mIsMoved = true;
    // Scrolling needs the lock, at least kVisibleRows + 1 samples, and a positive row spacing,
    // which also keeps the division below from dividing by zero.
    if (!mIsLocked || curPointer < kVisibleRows + 1 || mBackgroundPassLength <= 0) return;
    Touch* touch = nullptr;
    for (Touch* t : touches)
        if (t && t->view() == this) {
            touch = t;
            break;
        }
    if (!touch) return;
    const double dy = touch->locationInView(this).y - touch->previousLocationInView(this).y;
    // The drag is turned into whole rows: with 3-point rows, a 7-point drag moves 2 rows. A
    // downward drag moves toward newer samples. The pointer is kept between kVisibleRows and
    // curPointer.
    const int n = static_cast<int>(std::round(dy / mBackgroundPassLength));
    curDrawPointer = std::min(std::max(curDrawPointer + n, kVisibleRows), curPointer);
    // The move is posted only while the pointer is strictly inside that range, not when it rests
    // at either end.
    if (curDrawPointer > kVisibleRows && curDrawPointer < curPointer)
        NotificationCenter::defaultCenter().post(kNotifyMoveGraph, Value(static_cast<double>(n * mBackgroundPassLength)));
    setNeedsDisplay();
}

void GraphView::touchesEnded(const std::vector<Touch*>& touches, Event* event) {
    // A touch that never moved counts as a tap.
    if (!mIsMoved) NotificationCenter::defaultCenter().post(kNotifyOpenActionView);
}

// ---- Threshold lines ----

bool AlarmLineView::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setUserInteractionEnabled(false);
    return true;
}

std::vector<double> AlarmLineView::lineXs() const {
    // There are no lines when the alarm is off or the threshold is not positive.
    if (!gSettings[kSettingSeismometerAlarmEnable].boolValue()) return {};
    const int t = seismometerAlarmThreshold(seismometerAlarmLevel(), logarithmicScale(), gIsIpad);
    if (t <= 0) return {};
    return {bounds().midX() - t, bounds().midX() + t};
}

std::vector<Rect> AlarmLineView::labelRects() const {
    const std::vector<double> x = lineXs();
    if (x.size() != 2) return {};
    const double top = dimenInt("SEISMOMETER_ALARM_LINE_THRESHOLD_TOP_MARGIN");
    // Each 40 x 11 box sits 3 points outside its line. With midX 160 and threshold 40, the lines
    // at 120 and 200 give boxes starting at 77 and 203.
    return {Rect(x[0] - 43, top, 40, 11), Rect(x[1] + 3, top, 40, 11)};
}

void AlarmLineView::drawRect(Canvas& canvas, const Rect& rect) {
    const std::vector<double> x = lineXs();
    const std::vector<Rect> boxes = labelRects();
    if (x.size() != 2 || boxes.size() != 2) return;
    const Color c = kMarkBlue.withAlpha(gIsIpad ? 0.75 : 0.5);
    canvas.save();
    canvas.setStrokeColor(c);
    canvas.setFillColor(c);
    canvas.setLineWidth(gIsIpad ? 2 : 1);
    const Rect b = bounds();
    for (double lineX : x) canvas.strokeLine(Point(lineX, b.minY()), Point(lineX, b.maxY()));
    const Font font = Font::system(dimenInt("SEISMOMETER_ALARM_LINE_THRESHOLD_FONT_SIZE"));
    // The caption is the stored alarm level plus one.
    const std::string label = std::to_string(seismometerAlarmLevel() + 1);
    drawInRect(canvas, label, boxes[0], font, LineBreak::Clip, TextAlignment::Right);
    drawInRect(canvas, label, boxes[1], font, LineBreak::Clip, TextAlignment::Left);
    canvas.restore();
}

// ---- Axis picture ----

bool OxyzView::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setUserInteractionEnabled(false);
    return true;
}

void OxyzView::initImages() {
    mImage = {loadImageWithName("seismometer_axis_x.png"), loadImageWithName("seismometer_axis_y.png"),
              loadImageWithName("seismometer_axis_z.png"), loadImageWithName("seismometer_iphone.png")};
}

void OxyzView::releaseImages() { mImage = {}; }

void OxyzView::drawRect(Canvas& canvas, const Rect& rect) {
    // Images are loaded for each draw and released afterwards, so none are held between redraws,
    // and a missing image is skipped. The phone is drawn first, with each enabled axis layered on
    // top.
    initImages();
    if (mImage[3]) canvas.drawImage(mImage[3], Point(0, 0));
    const char* keys[] = {kSettingSeismometerAxisX, kSettingSeismometerAxisY, kSettingSeismometerAxisZ};
    for (int i = 0; i < 3; ++i)
        if (gSettings[keys[i]].boolValue() && mImage[i]) canvas.drawImage(mImage[i], Point(0, 0));
    releaseImages();
}
