/*
 * Draws the decibel history and its scale. A transparent grid view draws eleven 10 dB lines and
 * their numbers. The graph view owns that grid as a subview, fills black and strokes the stored
 * history as one polyline. Both views map a level to height the same way: 110 dB spans the height
 * less three points. The graph recomputes the history's step from the poll interval whenever the
 * sensitivity-changed notification arrives.
 */
#include "sound/Decibel/DecibelGraphView.h"

#include <cmath>
#include <vector>

#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SettingsKeys.h"
#include "platform/graphics/Canvas.h"
#include "sound/Decibel/DecibelCore.h"

namespace {
// The size is at least 1, so a zero or negative dimension still gives a font.
Font labelFont() { return Font("EurostileLT", std::max(1, dimenInt("DECIBEL_GRAPH_INDEX_FONT_SIZE"))); }
}  // namespace

// ---- Grid ----

bool DecibelGridView::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setUserInteractionEnabled(false);
    return true;
}

void DecibelGridView::drawRect(Canvas& canvas, const Rect&) {
    const Rect b = bounds();
    // Example: a height of 113 gives H = 110 and s = 10. The lines for 0 to 100 dB then sit at y =
    // 110, 100, …, 10, and 110 dB would reach the top edge.
    const double H = b.height() - 3;
    const double s = H / 11;
    canvas.setStrokeColor(Color(0.6, 0.7529412, 1.0, 0.25));
    canvas.setLineWidth(1);
    std::vector<Point> lines;
    for (int d = 0; d <= 10; ++d) {
        const double y = std::round(H - s * d);
        lines.push_back(Point(0, y));
        lines.push_back(Point(b.width(), y));
    }
    canvas.strokeLineSegments(lines);
    const Font font = labelFont();
    const Color label(0.6, 0.7529412, 1.0, 0.65);
    for (int d : labelledLines())
        canvas.drawText(std::to_string(10 * d), labelRect(d), font, label, LineBreak::Clip, TextAlignment::Right);
}

Rect DecibelGridView::labelRect(int d) const {
    const Rect b = bounds();
    const double H = b.height() - 3;
    const Font font = labelFont();
    const Size size = font.measure(std::to_string(10 * d));
    // The box is right-aligned 3 points from the right edge, and its bottom sits on line d.
    return Rect(b.width() - 3 - size.width, std::round(H - H / 11 * d - size.height), size.width, size.height);
}

Rect DecibelGridView::digitsRect(int d) const {
    const Rect r = labelRect(d);
    const Font font = labelFont();
    // The box moves down by ascender minus cap height and is one cap height tall, which leaves
    // only the part the digits cover.
    return Rect(r.x(), r.y() + font.ascender() - font.capHeight(), r.width(), font.capHeight());
}

std::vector<int> DecibelGridView::labelledLines() const {
    std::vector<int> out;
    for (const auto& [dB, r] : scaleLabels(bounds().size)) out.push_back(dB / 10);
    return out;
}

std::vector<std::pair<int, Rect>> DecibelGridView::scaleLabels(Size size) {
    const double H = size.height - 3;
    const double s = H / 11;
    const Font font = labelFont();
    // Each line has its number while the digits (not their line boxes, whose blank tops may
    // overlap) stand a point apart; a lower graph (a small screen) numbers every other line.
    const double digits = font.capHeight() + 1;
    // Example: a cap height of 9 gives a 10-point need. With s = 6, every = ceil(10 / 6) = 2, so
    // only 0, 20, …, 100 are labelled.
    const int every = s > 0 && s < digits ? static_cast<int>(std::ceil(digits / s)) : 1;
    std::vector<std::pair<int, Rect>> out;
    for (int d = 0; d <= 10; d += every) {
        const Size m = font.measure(std::to_string(10 * d));
        const Rect r(size.width - 3 - m.width, std::round(H - s * d - m.height), m.width, m.height);
        // When thinned, a label whose box would start above the view is dropped instead of being
        // clipped.
        if (every > 1 && r.y() < 0) continue;  // no room above the top line
        out.push_back({10 * d, r});
    }
    return out;
}

// ---- Graph ----

bool DecibelGraphView::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    mGridView = make<DecibelGridView>(bounds());
    addSubview(mGridView);
    // The label column is measured once, at initialisation.
    mGraphOffsetX = static_cast<int>(labelFont().advance("1200"));
    mObservers.observe(kNotifyDecibelSensitivityChanged, [this](const Notification&) { changeSumPoint(); });
    return true;
}

void DecibelGraphView::layoutSubviews() {
    if (mGridView) mGridView->setFrame(bounds());
}

void DecibelGraphView::touchesBegan(const std::vector<Touch*>&, Event*) {
    if (gSettings[kGeneralSoundEnable].boolValue()) playClickSound(1.0f);
    NotificationCenter::defaultCenter().post(kNotifyOpenActionView);
}

void DecibelGraphView::changeSumPoint() {
    // Example: a 0.1 s interval on a 300-point-wide view gives 0.1 × 2 × 10 = 2 points per entry.
    // That makes 150 polls, or 15 s, span the width.
    gDecibelGraphStep = decibelPollInterval() * 2 * (bounds().width() / 30);
}

void DecibelGraphView::drawRect(Canvas& canvas, const Rect& rect) {
    canvas.fillRect(rect, Color::black());
    if (gDecibelGraphCount <= 0) return;
    const double H = bounds().height() - 3;
    // The y position is the bottom minus value × H / 110. Example: with H = 110, 50 dB lands 50
    // points above the bottom line. x positions are used as stored.
    const double bottom = frame().height() - 3;
    std::vector<Point> points;
    points.reserve(static_cast<size_t>(gDecibelGraphCount));
    // The count is also capped at the array's capacity.
    for (int i = 0; i < gDecibelGraphCount && i < kDecibelGraphCapacity; ++i)
        points.push_back(Point(gDecibelGraphPointX[i], bottom - gDecibelGraphValues[i] * H / 110));
    canvas.setLineWidth(gIsIpad ? 3 : 2);
    canvas.setStrokeColor(Color(1, 1, 1, 0.9));
    canvas.setLineJoin(LineJoin::Round);
    canvas.strokePolyline(points);
}
