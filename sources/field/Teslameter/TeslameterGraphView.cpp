/*
 * Draws the teslameter's history graph, the scale column beside it and the alarm threshold line.
 * TeslameterGraphView turns the shared history arrays into a polyline, scaled by the graph paper's
 * cell height. It also recomputes gTeslameterGraphStep when the sensitivity notification arrives.
 * TeslameterIndexView writes a number at each cell line from the bottom up and moves the end
 * numbers inside its bounds. Both views size cells with caroGridHeight, so the numbers and the
 * line agree; ThresholdLineView strokes one line along its top edge, under its caption.
 */
#include "field/Teslameter/TeslameterGraphView.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "field/Teslameter/TeslameterData.h"
#include "platform/devices/LocationServices.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/graphics/Canvas.h"

namespace {
// One cell is two tiles high: a 10-point tile gives 20-point cells, that is 1 point per µT.
// Without the image a cell is 20 points.
int caroGridHeight() {
    const ImagePtr caro = loadImageWithName(kTeslameterCaroImage);
    return caro ? static_cast<int>(std::lround(2 * caro->size().height)) : 20;
}
Color thresholdColor(double alpha) { return Color::rgb255(255, 201, 67, alpha); }
}  // namespace

// ---- Graph ----

bool TeslameterGraphView::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    std::weak_ptr<View> weak = weak_from_this();
    // A weak capture, so the observer neither keeps the view alive nor calls into it once it is
    // gone.
    mSensitivityObserver = NotificationCenter::defaultCenter().addObserver(
        kNotifyTeslameterSensitivityChanged, [weak](const Notification&) {
            if (auto self = std::static_pointer_cast<TeslameterGraphView>(weak.lock())) self->changeSumPoint();
        });
    mGridHeight = caroGridHeight();
    return true;
}

void TeslameterGraphView::changeSumPoint() {
    // Example: period 0.2 s on a 300-point graph gives 0.2 × 10 = 2 points per sample, so 150
    // samples (30 seconds) fill the width.
    gTeslameterGraphStep = TeslameterSettings::period() * (bounds().width() / 30.0);
}

void TeslameterGraphView::touchesBegan(const std::vector<Touch*>&, Event*) {
    if (LocationServices::headingAvailable()) NotificationCenter::defaultCenter().post(kNotifyOpenActionView);
}

double TeslameterGraphView::pointY(double microtesla) const {
    const double h = bounds().height();
    const double g = pointsPerMicrotesla();
    // NaN, or a scale of zero, draws on the bottom edge. Other values are clamped to 0..h/g: with
    // g = 1 and h = 150, 900 µT draws at the top and −5 µT at the bottom.
    if (std::isnan(microtesla) || g <= 0) return h;
    return h - g * std::clamp(microtesla, 0.0, h / g);
}

void TeslameterGraphView::drawRect(Canvas& canvas, const Rect& rect) {
    if (gTeslameterGraphCount <= 0) return;
    std::vector<Point> points;
    points.reserve(static_cast<size_t>(gTeslameterGraphCount));
    // Bounded by both the count and the array size, so a count above 300 cannot read past the
    // arrays.
    for (int i = 0; i < gTeslameterGraphCount && i < kTeslameterHistorySize; ++i)
        points.emplace_back(gTeslameterGraphPointX[i], pointY(gTeslameterGraphValues[i]));
    canvas.setLineWidth(gIsIpad ? 3 : 2);
    canvas.setLineJoin(LineJoin::Round);
    canvas.setLineCap(LineCap::Round);
    canvas.setStrokeColor(Color(1, 1, 1, 0.8));
    canvas.strokePolyline(points);
}

// ---- Scale column ----

bool TeslameterIndexView::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color(24 / 255.0, 24 / 255.0, 24 / 255.0, 0.3));
    setUserInteractionEnabled(false);
    return true;
}

namespace {
Font indexFont() { return Font::named("EurostileLT", dimenInt("TESLAMETER_INDEX_FONT_SIZE")); }
}  // namespace

int TeslameterIndexView::labelCount() const {
    const double q = caroGridHeight();
    // One number per cell line, rounded up: h = 150 with 20-point cells gives 8 numbers, 0 to 140
    // µT.
    return q > 0 ? static_cast<int>(std::ceil(bounds().height() / q)) : 0;
}

Rect TeslameterIndexView::labelRect(int d) const {
    const double w = bounds().width(), h = bounds().height();
    const double q = caroGridHeight();
    // The box starts 7 points (phone) or 15 (iPad) above line d, so the text crosses the line. The
    // checks below test only the digits' cap-height band, not the whole box.
    double y = std::round(h - q * d - (gIsIpad ? 15 : 7));
    // Each number stands across its line; the one on the bottom edge (0) and one on a line
    // close under the top edge are moved in just far enough to show whole.
    const Font font = indexFont();
    const double digitsTop = y + font.ascender() - font.capHeight(), digitsBottom = y + font.ascender();
    if (digitsBottom > h) y -= std::ceil(digitsBottom - h);
    else if (digitsTop < 0) y += std::ceil(-digitsTop);
    return Rect(0, y, w - (gIsIpad ? 4 : 2), q);
}

Rect TeslameterIndexView::digitsRect(int d) const {
    const Rect r = labelRect(d);
    const Font font = indexFont();
    // Each cell stands for 20 µT, shown as 200 in mG, matching the texts drawRect writes.
    const int step = TeslameterSettings::unit() == 1 ? 200 : 20;
    const double textW = font.measure(std::to_string(d * step)).width;
    // Right-aligned like the drawn text, and covering only the cap height of the digits.
    return Rect(r.maxX() - textW, r.y() + font.ascender() - font.capHeight(), textW, font.capHeight());
}

void TeslameterIndexView::drawRect(Canvas& canvas, const Rect&) {
    const Font font = indexFont();
    const Color color(0.6, 0.7529412, 1.0, 0.75);
    const int step = TeslameterSettings::unit() == 1 ? 200 : 20;
    const int rows = labelCount();
    for (int d = 0; d < rows; ++d)
        canvas.drawText(std::to_string(d * step), labelRect(d), font, color, LineBreak::Clip, TextAlignment::Right);
}

// ---- Threshold line ----

bool ThresholdLineView::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setUserInteractionEnabled(false);
    mCaption = make<Label>(Rect());
    mCaption->setBackgroundColor(Color::clear());
    mCaption->setOpaque(false);
    mCaption->setTextAlignment(TextAlignment::Left);
    mCaption->setFont(Font::system(gIsIpad ? 15 : 9));
    mCaption->setTextColor(thresholdColor(0.5));
    mCaption->setText(LocalizedString("Alert Threshold"));
    // The caption is sized to its text at the view's top-left corner.
    mCaption->sizeToFit();
    addSubview(mCaption);
    return true;
}

void ThresholdLineView::drawRect(Canvas& canvas, const Rect&) {
    canvas.setStrokeColor(thresholdColor(0.6));
    const double width = gIsIpad ? 2 : 1;
    canvas.setLineWidth(width);
    // Stroked half a line width down, so the whole line lies inside the view instead of half above
    // its top edge.
    canvas.strokeLine(Point(0, width / 2), Point(frame().width(), width / 2));
}
