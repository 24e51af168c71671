#pragma once
// What a person sees, not what the view tree holds: the alerts they can read (Window::seenParts
// says what is seen), and how much of a view's place in the frame its pixels make.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <QImage>

#include "Common/CustomAlertView.h"
#include "Common/UIBorderView.h"
#include "platform/graphics/QtBridge.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace testsupport {

// The messages of the alerts a person can read in `window` now, back to front: the program's
// alert boxes whose message is seen, and the system alerts seen.
inline std::vector<std::string> alertsOnScreen(Window* window) {
    std::vector<std::string> out;
    if (!window) return out;
    const auto seen = window->seenParts();
    std::vector<View*> order{window};  // the drawing order: a view, then its subviews back to front
    for (size_t i = 0; i < order.size(); ++i) {
        View* v = order[i];
        if (auto* system = dynamic_cast<AlertView*>(v)) {
            if (system->isVisible() && seen.count(v)) out.push_back(system->message());
        } else if (dynamic_cast<UIBorderView*>(v) && v->viewWithTag(CustomAlertView::kFirstButtonTag)) {
            for (const ViewPtr& sub : v->subviews())
                if (auto* label = dynamic_cast<Label*>(sub.get()); label && seen.count(label)) out.push_back(label->text());
        }
        std::vector<View*> subs;
        for (const ViewPtr& s : v->subviews()) subs.push_back(s.get());
        order.insert(order.begin() + long(i) + 1, subs.begin(), subs.end());
    }
    return out;
}

// The share (0 to 1) of the frame pixels under `v`'s bounds that show differently with `v`
// hidden: about 0 when nothing of it is drawn (it lies under something opaque), near 1 for an
// opaque view seen whole. Hides `v` for one frame and shows it again.
inline double drawnShare(View* v) {
    Window* window = v ? v->window() : nullptr;
    if (!window) return 0;
    const ImagePtr with = window->render();
    if (!with) return 0;
    const QImage a = qtbridge::qImage(*with).copy();  // the next frame reuses the buffer
    const bool wasHidden = v->isHidden();
    v->setHidden(true);
    const ImagePtr without = window->render();
    v->setHidden(wasHidden);
    window->render();
    if (!without) return 0;
    const QImage& b = qtbridge::qImage(*without);
    const double scale = window->scale();
    const Rect r = v->convertRect(v->bounds(), nullptr);
    const int x0 = std::max(0, int(r.minX() * scale)), y0 = std::max(0, int(r.minY() * scale));
    const int x1 = std::min(a.width(), int(r.maxX() * scale)), y1 = std::min(a.height(), int(r.maxY() * scale));
    long differ = 0, all = 0;
    for (int y = y0; y < y1; ++y) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = x0; x < x1; ++x, ++all)
            if (std::abs(qRed(pa[x]) - qRed(pb[x])) + std::abs(qGreen(pa[x]) - qGreen(pb[x])) +
                    std::abs(qBlue(pa[x]) - qBlue(pb[x])) > 12)
                ++differ;
    }
    return all > 0 ? double(differ) / double(all) : 0;
}

}  // namespace testsupport
