/*
 * Draws a nine-slice speech bubble from one image whose one-pixel border carries the slice sizes.
 * initImageAndCapSizes reads those marks into the cap points, the content inset and the body
 * inset, and keeps the picture inside the border. pieces() maps source slices to destinations for
 * the current box, arrow side and fraction, and drawRect cuts and stretches each one.
 * setArrowLength re-places the view from the stored tip, so the frame moves when the arrow grows.
 */
#include "Common/UIBorderView.h"

#include <algorithm>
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
    // Reset first, so a failed load leaves zero sizes and no picture, which drawRect turns into
    // the plain box.
    mCapPoints = {0, 0, 0, 0};
    mContentPoints = {0, 0, 0, 0};
    mFrameBitmap.reset();
    const ImagePtr image = loadImageWithName(kImageName);
    if (!image) {
        TR_LOG("UIBorderView: %s missing, the bubble draws a plain box", kImageName);
        return;
    }
    const int w = image->pixelWidth(), h = image->pixelHeight();
    // Pixels are 4 bytes each, row by row; a non-zero alpha byte (offset 3) counts as a mark.
    if (w >= 2 && h >= 1) {
        const double scale = image->scale() > 0 ? image->scale() : 1.0;
        const std::vector<uint8_t> rgba = image->rgba();
        auto mark = [&](int x, int y) { return rgba[(static_cast<size_t>(y) * w + x) * 4 + 3] != 0; };
        // Converts a pixel column to points inside the border: column 0 is skipped, then the value
        // is divided by scale, so x = 13 at scale 2 gives 6.
        auto pos = [&](int x) { return static_cast<float>((x - 1) / scale); };
        // Top row: corner (no marks), edge (marks), arrow (no marks), edge (marks), corner.
        int step = 0;
        // The steps alternate between finding a mark and finding a gap. For example, at scale 1
        // with marks on 11–20 and 31–40, the cap points are 10, 20, 30 and 40, so K = 10, E = 10
        // and A = 10. Any step that is never reached stays 0.
        for (int x = 1; x < w && step < 4; ++x) {
            const bool wanted = (step % 2 == 0);  // steps 0 and 2 look for a mark
            if (mark(x, 0) == wanted) mCapPoints[step++] = pos(x);
        }
        // The first mark on the bottom row gives the content inset; no mark leaves it at 0.
        for (int x = 1; x < w; ++x)
            if (mark(x, h - 1)) {
                mContentPoints[0] = pos(x);
                break;
            }
    }
    const Size s = image->size();
    mFrameBitmap = imageInRect(image, Rect(1, 1, s.width - 2, s.height - 2));
    mBodyInset = 0;
    if (w > 2 && h > 2) {
        // The first drawn pixel of a row through the left edge piece (between the corner and
        // the arrow): the box's edge.
        const double scale = image->scale() > 0 ? image->scale() : 1.0;
        const std::vector<uint8_t> rgba = image->rgba();
        // Picks the pixel row through the middle of the left edge piece, clamped inside the
        // border. For example, K = 10, E = 10 and scale 2 give y = 1 + 15·2 = 31.
        const int y = std::clamp(1 + static_cast<int>((getCornerCapSize() + getEdgeCapSize() / 2) * scale), 1, h - 2);
        for (int x = 1; x < w - 1; ++x)
            if (rgba[(static_cast<size_t>(y) * w + x) * 4 + 3] != 0) {
                mBodyInset = static_cast<float>((x - 1) / scale);
                break;
            }
    }
}

void UIBorderView::setAnchorPos(float pos) {
    if (pos == mAnchorPos) return;
    mAnchorPos = pos;
    setNeedsDisplay();
}

void UIBorderView::setArrowLength(double length) {
    // Negative lengths count as 0. No change, or no arrow side, returns without storing the
    // length.
    length = std::max(0.0, length);
    const double delta = length - mArrowLength;
    if (delta == 0 || mAnchorType == kAnchorNone) return;
    mArrowLength = length;
    Rect f = frame();
    const bool vertical = mAnchorType == kAnchorTop || mAnchorType == kAnchorBottom;
    // The view grows by the difference along the arrow's axis: an arrow going from 0 to 12 on a
    // top anchor adds 12 to the height.
    if (vertical) f.size.height += delta;
    else f.size.width += delta;
    setFrame(f);
    // The contents move with the box when the arrow comes in from the top or the left.
    if (mAnchorType == kAnchorTop || mAnchorType == kAnchorLeft)
        for (const ViewPtr& sub : subviews())
            sub->setFrame(sub->frame().offsetBy(vertical ? 0 : delta, vertical ? delta : 0));
    setNeedsDisplay();
    // Re-placing from the stored tip moves the origin so that the larger view keeps its tip on the
    // same point.
    setAnchorPosition(mAnchorPosition);
}

Rect UIBorderView::boxRect() const {
    const Size s = bounds().size;
    const double e = mArrowLength;
    switch (mAnchorType) {
    case kAnchorTop: return Rect(0, e, s.width, s.height - e);
    case kAnchorBottom: return Rect(0, 0, s.width, s.height - e);
    case kAnchorLeft: return Rect(e, 0, s.width - e, s.height);
    case kAnchorRight: return Rect(0, 0, s.width - e, s.height);
    default: return Rect(0, 0, s.width, s.height);
    }
}

Rect UIBorderView::bodyRect() const {
    const Rect b = boxRect();
    const double i = mBodyInset;
    // Clamped at 0, so a box smaller than twice the inset gives an empty body rather than a
    // negative one.
    return Rect(b.x() + i, b.y() + i, std::max(0.0, b.width() - 2 * i), std::max(0.0, b.height() - 2 * i));
}

void UIBorderView::setAnchorPosition(Point p) {
    const Size s = bounds().size;
    const Size box = boxRect().size;
    const double k = getCornerCapSize(), a = getArrowCapSize();
    // fh and fv are the run the arrow slides along: the box side less two corners and the arrow.
    // For a box 200 wide with K = 10 and A = 20, fh = 160, and a fraction of 0.5 puts the tip at x
    // = 100.
    const double fh = box.width - 2 * k - a, fv = box.height - 2 * k - a;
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
    const Rect box = boxRect();
    const Size bs = mFrameBitmap->size();
    const double W = box.width(), H = box.height(), w = bs.width, h = bs.height;
    const double K = getCornerCapSize(), E = getEdgeCapSize(), A = getArrowCapSize();
    const double fh = W - 2 * K - A, fv = H - 2 * K - A;
    // Rounded to whole points; S is the offset on the top and bottom sides, Sv on the left and
    // right.
    const double S = roundHalfAway(fh * mAnchorPos), Sv = roundHalfAway(fv * mAnchorPos);
    const double ox = box.x(), oy = box.y(), e = mArrowLength;
    auto add = [&](Rect src, Rect dst) { out.push_back({src, dst.offsetBy(ox, oy)}); };
    // The arrow piece: drawn out by `e` between its point and the box's edge (the picture's
    // band outside the body), the part inside the body as it is.
    auto arrow = [&](Rect src, Rect dst) {
        // i is the clear band outside the body, capped at K. The outer i of the arrow is stretched
        // to i + e and moved out by e; the rest is drawn unchanged. With i = 3 and e = 12, a top
        // arrow's first 3 rows cover the 15 rows above the box.
        const double i = std::min<double>(mBodyInset, K);
        if (e <= 0 || i <= 0) return add(src, dst);
        const Rect d = dst.offsetBy(ox, oy);
        switch (mAnchorType) {
        case kAnchorTop:
            out.push_back({Rect(src.x(), src.y(), src.width(), i), Rect(d.x(), d.y() - e, d.width(), i + e)});
            out.push_back({Rect(src.x(), src.y() + i, src.width(), src.height() - i), Rect(d.x(), d.y() + i, d.width(), d.height() - i)});
            break;
        case kAnchorBottom:
            out.push_back({Rect(src.x(), src.y(), src.width(), src.height() - i), Rect(d.x(), d.y(), d.width(), d.height() - i)});
            out.push_back({Rect(src.x(), src.maxY() - i, src.width(), i), Rect(d.x(), d.maxY() - i, d.width(), i + e)});
            break;
        case kAnchorLeft:
            out.push_back({Rect(src.x(), src.y(), i, src.height()), Rect(d.x() - e, d.y(), i + e, d.height())});
            out.push_back({Rect(src.x() + i, src.y(), src.width() - i, src.height()), Rect(d.x() + i, d.y(), d.width() - i, d.height())});
            break;
        default:
            out.push_back({Rect(src.x(), src.y(), src.width() - i, src.height()), Rect(d.x(), d.y(), d.width() - i, d.height())});
            out.push_back({Rect(src.maxX() - i, src.y(), i, src.height()), Rect(d.maxX() - i, d.y(), i + e, d.height())});
            break;
        }
    };

    add(Rect(0, 0, K, K), Rect(0, 0, K, K));
    add(Rect(w - K, 0, K, K), Rect(W - K, 0, K, K));
    add(Rect(0, h - K, K, K), Rect(0, H - K, K, K));
    add(Rect(w - K, h - K, K, K), Rect(W - K, H - K, K, K));

    if (mAnchorType == kAnchorTop) {
        // The edge is split around the arrow from one edge slice: S before and fh − S after, so K
        // + S + A + (fh − S) + K = W.
        arrow(Rect(K + E, 0, A, K), Rect(K + S, 0, A, K));
        add(Rect(K, 0, E, K), Rect(K, 0, S, K));
        add(Rect(K, 0, E, K), Rect(K + S + A, 0, fh - S, K));
    } else {
        // Without an arrow on this side, one edge slice stretches over W − 2K.
        add(Rect(K, 0, E, K), Rect(K, 0, W - 2 * K, K));
    }
    if (mAnchorType == kAnchorBottom) {
        arrow(Rect(K + E, h - K, A, K), Rect(K + S, H - K, A, K));
        add(Rect(K, h - K, E, K), Rect(K, H - K, S, K));
        add(Rect(K, h - K, E, K), Rect(K + S + A, H - K, fh - S, K));
    } else {
        add(Rect(K, h - K, E, K), Rect(K, H - K, W - 2 * K, K));
    }
    if (mAnchorType == kAnchorLeft) {
        arrow(Rect(0, K + E, K, A), Rect(0, K + Sv, K, A));
        add(Rect(0, K, K, E), Rect(0, K, K, Sv));
        add(Rect(0, K, K, E), Rect(0, K + Sv + A, K, fv - Sv));
    } else {
        add(Rect(0, K, K, E), Rect(0, K, K, H - 2 * K));
    }
    if (mAnchorType == kAnchorRight) {
        arrow(Rect(w - K, K + E, K, A), Rect(W - K, K + Sv, K, A));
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
        canvas.setFillColor(Color(0.12, 0.12, 0.12, 0.92));
        canvas.fillPath(Path::roundedRect(boxRect(), 8));
        return;
    }
    for (const Piece& piece : pieces()) {
        // Pieces with zero or negative size, such as those of a box smaller than its corners or of
        // an unfound cap, are skipped.
        if (piece.source.width() <= 0 || piece.source.height() <= 0) continue;
        if (piece.dest.width() <= 0 || piece.dest.height() <= 0) continue;
        // Cut anew on each redraw; stretched into place.
        if (ImagePtr part = imageInRect(mFrameBitmap, piece.source)) canvas.drawImage(part, piece.dest);
    }
}
