#include "Common/UIBorderView.h"

#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/ViewExtensions.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Canvas.h"

namespace {

// Halves away from zero.
double roundHalfAway(double v) { return std::round(v); }

}  // namespace

bool UIBorderView::initWithFrame(const Rect& frame, int anchorType, float anchorPos) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    mAnchorType = anchorType;
    mAnchorPos = anchorPos;
    initImageAndCapSizes();
    return true;
}

void UIBorderView::initImageAndCapSizes() {
    mCapPoints = {0, 0, 0, 0};
    mContentPoints = {0, 0, 0, 0};
    mFrameBitmap.reset();
    const ImagePtr image = loadImageWithName(kImageName);
    if (!image) {
        TR_LOG("UIBorderView: %s missing, the bubble draws a plain box", kImageName);
        return;
    }
    const int w = image->pixelWidth(), h = image->pixelHeight();
    if (w >= 2 && h >= 1) {
        const double scale = image->scale() > 0 ? image->scale() : 1.0;
        const std::vector<uint8_t> rgba = image->rgba();
        auto mark = [&](int x, int y) { return rgba[(static_cast<size_t>(y) * w + x) * 4 + 3] != 0; };
        auto pos = [&](int x) { return static_cast<float>((x - 1) / scale); };
        // Top row: corner (no marks), edge (marks), arrow (no marks), edge (marks), corner.
        int step = 0;
        for (int x = 1; x < w && step < 4; ++x) {
            const bool wanted = (step % 2 == 0);  // steps 0 and 2 look for a mark
            if (mark(x, 0) == wanted) mCapPoints[step++] = pos(x);
        }
        for (int x = 1; x < w; ++x)
            if (mark(x, h - 1)) {
                mContentPoints[0] = pos(x);
                break;
            }
    }
    const Size s = image->size();
    mFrameBitmap = imageInRect(image, Rect(1, 1, s.width - 2, s.height - 2));
}

void UIBorderView::setAnchorPosition(Point p) {
    const Size s = bounds().size;
    const double k = getCornerCapSize(), a = getArrowCapSize();
    const double fh = s.width - 2 * k - a, fv = s.height - 2 * k - a;
    Point origin = p;
    switch (mAnchorType) {
    case kAnchorLeft: origin = Point(p.x, p.y - k - fv * mAnchorPos - a / 2); break;
    case kAnchorTop: origin = Point(p.x - k - fh * mAnchorPos - a / 2, p.y); break;
    case kAnchorRight: origin = Point(p.x - s.width, p.y - k - fv * mAnchorPos - a / 2); break;
    case kAnchorBottom: origin = Point(p.x - k - fh * mAnchorPos - a / 2, p.y - s.height); break;
    default: break;
    }
    setPos(*this, origin);
    mAnchorPosition = p;
}

std::vector<UIBorderView::Piece> UIBorderView::pieces() const {
    std::vector<Piece> out;
    if (!mFrameBitmap) return out;
    const Size vs = bounds().size, bs = mFrameBitmap->size();
    const double W = vs.width, H = vs.height, w = bs.width, h = bs.height;
    const double K = getCornerCapSize(), E = getEdgeCapSize(), A = getArrowCapSize();
    const double fh = W - 2 * K - A, fv = H - 2 * K - A;
    const double S = roundHalfAway(fh * mAnchorPos), Sv = roundHalfAway(fv * mAnchorPos);
    auto add = [&](Rect src, Rect dst) { out.push_back({src, dst}); };

    add(Rect(0, 0, K, K), Rect(0, 0, K, K));
    add(Rect(w - K, 0, K, K), Rect(W - K, 0, K, K));
    add(Rect(0, h - K, K, K), Rect(0, H - K, K, K));
    add(Rect(w - K, h - K, K, K), Rect(W - K, H - K, K, K));

    if (mAnchorType == kAnchorTop) {
        add(Rect(K + E, 0, A, K), Rect(K + S, 0, A, K));
        add(Rect(K, 0, E, K), Rect(K, 0, S, K));
        add(Rect(K, 0, E, K), Rect(K + S + A, 0, fh - S, K));
    } else {
        add(Rect(K, 0, E, K), Rect(K, 0, W - 2 * K, K));
    }
    if (mAnchorType == kAnchorBottom) {
        add(Rect(K + E, h - K, A, K), Rect(K + S, H - K, A, K));
        add(Rect(K, h - K, E, K), Rect(K, H - K, S, K));
        add(Rect(K, h - K, E, K), Rect(K + S + A, H - K, fh - S, K));
    } else {
        add(Rect(K, h - K, E, K), Rect(K, H - K, W - 2 * K, K));
    }
    if (mAnchorType == kAnchorLeft) {
        add(Rect(0, K + E, K, A), Rect(0, K + Sv, K, A));
        add(Rect(0, K, K, E), Rect(0, K, K, Sv));
        add(Rect(0, K, K, E), Rect(0, K + Sv + A, K, fv - Sv));
    } else {
        add(Rect(0, K, K, E), Rect(0, K, K, H - 2 * K));
    }
    if (mAnchorType == kAnchorRight) {
        add(Rect(w - K, K + E, K, A), Rect(W - K, K + Sv, K, A));
        add(Rect(w - K, K, K, E), Rect(W - K, K, K, Sv));
        add(Rect(w - K, K, K, E), Rect(W - K, K + Sv + A, K, fv - Sv));
    } else {
        add(Rect(w - K, K, K, E), Rect(W - K, K, K, H - 2 * K));
    }
    add(Rect(K, K, K, K), Rect(K, K, W - 2 * K, H - 2 * K));
    return out;
}

void UIBorderView::drawRect(Canvas& canvas, const Rect& rect) {
    if (!mFrameBitmap) {
        // Without the bubble image a plain dark box keeps the contents readable.
        const Size s = bounds().size;
        canvas.setFillColor(Color(0.12, 0.12, 0.12, 0.92));
        canvas.fillPath(Path::roundedRect(Rect(0, 0, s.width, s.height), 8));
        return;
    }
    for (const Piece& piece : pieces()) {
        if (piece.source.width() <= 0 || piece.source.height() <= 0) continue;
        if (piece.dest.width() <= 0 || piece.dest.height() <= 0) continue;
        // Cut anew on each redraw; stretched into place.
        if (ImagePtr part = imageInRect(mFrameBitmap, piece.source)) canvas.drawImage(part, piece.dest);
    }
}
