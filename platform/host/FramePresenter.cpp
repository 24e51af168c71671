#include "platform/host/FramePresenter.h"

#include <QBackingStore>
#include <QPainter>
#include <QRegion>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/graphics/QtBridge.h"
#include "platform/ui/Window.h"

namespace {

bool plainXrgb(QImage::Format f) {
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32_Premultiplied || f == QImage::Format_ARGB32;
}

// dst pixel (x, y) = the mean of src's 2x2 block at (2x, 2y), each channel (a + b + c + d + 2) / 4
// rounded down; both 0xAARRGGBB words, src opaque. Four window pixels at a time in 16-bit lanes
// where SSE2 is there (every x86-64): halving is most of what presenting a large frame costs.
void halve(const QImage& src, QImage& dst, const QRect& d) {
    for (int y = d.top(); y <= d.bottom(); ++y) {
        const quint32* a = reinterpret_cast<const quint32*>(src.constScanLine(2 * y)) + 2 * d.left();
        const quint32* b = reinterpret_cast<const quint32*>(src.constScanLine(2 * y + 1)) + 2 * d.left();
        quint32* out = reinterpret_cast<quint32*>(dst.scanLine(y)) + d.left();
        int x = 0;
#ifdef __SSE2__
        const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
        // Two source pixels of a row and the two below them, widened: the sums of their channels.
        auto pairSums = [&](__m128i top, __m128i bottom, __m128i& first, __m128i& second) {
            first = _mm_add_epi16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero));
            second = _mm_add_epi16(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero));
        };
        for (; x + 4 <= d.width(); x += 4, a += 8, b += 8) {
            __m128i s0, s1, s2, s3;
            pairSums(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), s0, s1);
            pairSums(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 4)),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 4)), s2, s3);
            // Each sum holds a left and a right column: add the two halves of each.
            const __m128i o01 = _mm_add_epi16(_mm_unpacklo_epi64(s0, s1), _mm_unpackhi_epi64(s0, s1));
            const __m128i o23 = _mm_add_epi16(_mm_unpacklo_epi64(s2, s3), _mm_unpackhi_epi64(s2, s3));
            const __m128i q01 = _mm_srli_epi16(_mm_add_epi16(o01, two), 2);
            const __m128i q23 = _mm_srli_epi16(_mm_add_epi16(o23, two), 2);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(q01, q23));
        }
#endif
        for (; x < d.width(); ++x, a += 2, b += 2) {
            // Red and blue, then alpha and green, two channels a word at a time.
            quint32 rb = (a[0] & 0xff00ff) + (a[1] & 0xff00ff) + (b[0] & 0xff00ff) + (b[1] & 0xff00ff);
            quint32 ag = ((a[0] >> 8) & 0xff00ff) + ((a[1] >> 8) & 0xff00ff) + ((b[0] >> 8) & 0xff00ff) +
                         ((b[1] >> 8) & 0xff00ff);
            out[x] = (((rb + 0x20002) >> 2) & 0xff00ff) | ((((ag + 0x20002) >> 2) & 0xff00ff) << 8);
        }
    }
}

void copy(const QImage& src, QImage& dst, const QRect& d) {
    for (int y = d.top(); y <= d.bottom(); ++y)
        std::memcpy(reinterpret_cast<quint32*>(dst.scanLine(y)) + d.left(),
                    reinterpret_cast<const quint32*>(src.constScanLine(y)) + d.left(), size_t(d.width()) * 4);
}

}  // namespace

FramePresenter::FramePresenter(QWindow* target) : mTarget(target), mStore(std::make_unique<QBackingStore>(target)) {}

FramePresenter::~FramePresenter() = default;

bool FramePresenter::renderAndPresent(Window* w) {
    unsigned long before = mPresented;
    present(w, false);
    return mPresented != before;
}

void FramePresenter::presentAll(Window* w) { present(w, true); }

void FramePresenter::present(Window* w, bool all) {
    if (!mTarget->isExposed()) {
        // Keep the frame current; the expose that follows presents it whole.
        if (w) w->render();
        return;
    }
    const QSize size = mTarget->size();
    if (mStore->size() != size) {
        mStore->resize(size);
        all = true;
    }
    ImagePtr frame = w ? w->render() : nullptr;
    const double dpr = mTarget->devicePixelRatio();
    const QRect windowPx(0, 0, int(std::lround(size.width() * dpr)), int(std::lround(size.height() * dpr)));

    // The damage in frame pixels, mapped outwards to whole window pixels.
    QRegion region;  // window coordinates (logical)
    std::vector<QRect> targets;  // backing-store pixels
    const QImage* src = frame ? &qtbridge::qImage(*frame) : nullptr;
    double k = src && src->width() > 0 ? double(windowPx.width()) / src->width() : 1;
    size_t movedTarget = size_t(-1);  // the target of the frame's moved area
    if (all || !src) {
        targets.push_back(windowPx);
    } else {
        for (const Rect& r : w->lastDamage()) {
            QRect t(QPoint(int(std::floor(r.x() * k)), int(std::floor(r.y() * k))),
                    QPoint(int(std::ceil((r.x() + r.width()) * k)) - 1, int(std::ceil((r.y() + r.height()) * k)) - 1));
            t = t.intersected(windowPx);
            if (t.isEmpty()) continue;
            if (w->lastMove() && r == w->lastMove()->area) movedTarget = targets.size();
            targets.push_back(t);
        }
        if (targets.empty()) return;
    }
    for (const QRect& t : targets) {
        QRect l(QPoint(int(std::floor(t.left() / dpr)), int(std::floor(t.top() / dpr))),
                QPoint(int(std::ceil((t.right() + 1) / dpr)) - 1, int(std::ceil((t.bottom() + 1) / dpr)) - 1));
        region += l;
    }

    mStore->beginPaint(region);
    QPaintDevice* device = mStore->paintDevice();
    QImage* dst = dynamic_cast<QImage*>(device);
    bool direct = src && dst && plainXrgb(dst->format()) && plainXrgb(src->format());
    bool halves = direct && src->width() == 2 * dst->width() && src->height() == 2 * dst->height();
    bool same = direct && src->size() == dst->size();
    if (halves || same) {
        // Pixels the frame moved rather than composed are moved here too where the move is
        // whole window pixels (what the last frame showed is still in the store): only the
        // rest of the moved area is scaled down again.
        QRect moved;
        const int f = halves ? 2 : 1;
        // (A see-through window's store is cleared where it is painted: its last pixels are gone.)
        if (movedTarget < targets.size() && !mTarget->format().hasAlpha()) {
            const ::Window::Move* move = &*w->lastMove();
            const Rect& a = move->area;
            const QRect movedArea(int(a.x()), int(a.y()), int(a.width()), int(a.height()));
            const QPoint by(int(move->by.x), int(move->by.y));
            if (by.x() % f == 0 && by.y() % f == 0 && movedArea.left() >= 0 && movedArea.top() >= 0) {
                const QPoint wby(by.x() / f, by.y() / f);
                const QRect wa = QRect(QPoint((movedArea.left() + f - 1) / f, (movedArea.top() + f - 1) / f),
                                       QPoint((movedArea.right() + 1) / f - 1, (movedArea.bottom() + 1) / f - 1))
                                     .intersected(dst->rect());
                if (!wa.isEmpty() && dst->rect().contains(wa.translated(-wby))) {
                    qtbridge::movePixels(*dst, wa, wby);
                    moved = wa;
                }
            }
        }
        auto scaleDown = [&](const QRect& t) {
            QRect d = t.intersected(dst->rect());
            if (d.isEmpty()) return;
            if (halves) halve(*src, *dst, d);
            else copy(*src, *dst, d);
        };
        for (size_t i = 0; i < targets.size(); ++i) {
            // The moved area's own rectangle: what the move left over; the composed rest whole.
            if (i == movedTarget && !moved.isEmpty()) {
                for (const QRect& r : QRegion(targets[i]).subtracted(moved)) scaleDown(r);
                continue;
            }
            scaleDown(targets[i]);
        }
    } else {
        QPainter p(device);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        if (!src) {
            p.fillRect(QRect(QPoint(0, 0), size), Qt::black);
        } else {
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            for (const QRect& t : targets) {
                QRectF target(t.x() / dpr, t.y() / dpr, t.width() / dpr, t.height() / dpr);
                QRectF source(t.x() / k, t.y() / k, t.width() / k, t.height() / k);
                p.setClipRect(target);
                p.drawImage(target, *src, source);
            }
        }
    }
    mStore->endPaint();
    mStore->flush(region);
    mPresented++;
    for (const QRect& t : targets) mPixels += (unsigned long long)t.width() * t.height();
}
