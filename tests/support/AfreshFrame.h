#pragma once
// The frame a window composes from its damage, against the same screen drawn afresh
// (Window::renderAfresh): pixels left over from earlier frames, or a drawing kept after its view
// changed, show as differences.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QImage>
#include <QString>

#include "platform/graphics/QtBridge.h"
#include "platform/ui/Window.h"

namespace testsupport {

// Qt steps a smoothed image's samples from where each clipped span starts: a frame composed in
// pieces rounds a level or few apart from one composed whole along the pieces' edges. Pixels left
// over from an earlier frame differ by far more.
constexpr int kRoundingLevels = 6;
// Qt also rasterises the edge of a turned image a little differently under different clips: a
// few such pixels may differ by more.
constexpr long kEdgePixels = 8;

// "" when the frame render() gives now is, pixel for pixel, the one renderAfresh() gives (each
// channel within the rounding above, but for a few edge pixels); else how many pixels differ and
// the window points they lie within. With `keepAs`, both frames are written as
// keepAs-composed.png and keepAs-afresh.png when they differ, to be looked at.
inline std::string differenceFromAfresh(Window& window, const std::string& keepAs = "") {
    const ImagePtr composed = window.render();
    // A copy: the fresh frame is drawn into the same buffer.
    const QImage a = composed ? qtbridge::qImage(*composed).copy() : QImage();
    const ImagePtr afresh = window.renderAfresh();
    if (!composed || !afresh) return "no frame";
    const QImage& b = qtbridge::qImage(*afresh);
    if (a.size() != b.size() || a.format() != b.format() || a.depth() != 32) return "the frames differ in size or kind";
    const double scale = afresh->size().width > 0 ? b.width() / afresh->size().width : 1;
    long count = 0;
    int most = 0, minX = b.width(), minY = b.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < b.height(); ++y) {
        const uint8_t* pa = a.constScanLine(y);
        const uint8_t* pb = b.constScanLine(y);
        if (std::memcmp(pa, pb, size_t(b.width()) * 4) == 0) continue;
        for (int x = 0; x < b.width(); ++x) {
            int apart = 0;
            for (int c = 0; c < 4; ++c) apart = std::max(apart, std::abs(int(pa[4 * x + c]) - int(pb[4 * x + c])));
            if (apart <= kRoundingLevels) continue;
            ++count;
            most = std::max(most, apart);
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
    }
    if (count <= kEdgePixels) return "";
    if (!keepAs.empty()) {
        a.save(QString::fromStdString(keepAs + "-composed.png"));
        afresh->writePNG(keepAs + "-afresh.png");
    }
    auto points = [scale](int px) { return std::to_string(int(px / scale)); };
    return std::to_string(count) + " pixels differ, by up to " + std::to_string(most) + " levels, within points (" +
           points(minX) + ", " + points(minY) + ") to (" + points(maxX + 1) + ", " + points(maxY + 1) + ")";
}

}  // namespace testsupport
