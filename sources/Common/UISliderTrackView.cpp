/*
 * Draws a UICustomSlider's track from four pieces cut from the slider image, then draws the
 * slider's thumb over them. initWithFrame cuts the pieces once. drawRect reads fraction() from the
 * slider it sits in, lays the pieces out with trackPieces and converts the thumb rect into its own
 * coordinates.
 */
#include "Common/UISliderTrackView.h"

#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/UICustomSlider.h"
#include "platform/graphics/Canvas.h"

bool UISliderTrackView::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setUserInteractionEnabled(false);
    if (const ImagePtr image = loadImageWithName(UICustomSlider::kSliderImage)) {
        const double W = image->size().width, H = image->size().height;
        auto r = [](double v) { return std::round(v); };
        // The image is cut at ninths, rounded: a 90-wide image gives filled head 0–10, filled body
        // 10–30, empty body 60–80 and empty head 80–90.
        imgMinHead = imageInRect(image, Rect(0, 0, r(W / 9), H));
        imgMinBody = imageInRect(image, Rect(r(W / 9), 0, r(2 * W / 9), H));
        imgMaxBody = imageInRect(image, Rect(r(2 * W / 3), 0, r(2 * W / 9), H));
        imgMaxHead = imageInRect(image, Rect(r(8 * W / 9), 0, r(W / 9), H));
    }
    return true;
}

std::vector<UISliderTrackView::Piece> UISliderTrackView::trackPieces(double f) const {
    std::vector<Piece> out;
    // Without both heads nothing is drawn.
    if (!imgMinHead || !imgMaxHead) return out;
    const Size minHead = imgMinHead->size(), maxHead = imgMaxHead->size();
    const double M = std::trunc(minHead.width);
    const double L = std::trunc(bounds().width() - 2 * M);
    // With width 200 and heads 10 wide: M = 10, L = 180, S = 160. At f = 0.25 the filled body
    // spans 20–60, the empty body 60–180 and the empty head 180–190.
    const double S = L - minHead.width - maxHead.width;
    out.push_back({imgMinHead, Rect(M, 0, minHead.width, minHead.height)});
    if (imgMinBody) out.push_back({imgMinBody, Rect(M + minHead.width, 0, f * S, imgMinBody->size().height)});
    if (imgMaxBody)
        out.push_back({imgMaxBody, Rect(M + minHead.width + f * S, 0, (1 - f) * S, imgMaxBody->size().height)});
    out.push_back({imgMaxHead, Rect(M + L - maxHead.width, 0, maxHead.width, maxHead.height)});
    return out;
}

void UISliderTrackView::drawRect(Canvas& canvas, const Rect& rect) {
    auto* slider = dynamic_cast<UICustomSlider*>(superview());
    // Draws only inside a UICustomSlider, whose fraction and thumb it needs.
    if (!slider) return;
    for (const Piece& piece : trackPieces(slider->fraction()))
        if (piece.dest.width() > 0 && piece.dest.height() > 0) canvas.drawImage(piece.image, piece.dest);
    // The thumb goes over the track.
    if (ImagePtr thumb = slider->currentThumbImage()) {
        const Rect b = slider->bounds();
        const Rect thumbRect = slider->thumbRectForBounds(b, slider->trackRectForBounds(b), slider->value());
        // The thumb rect is in the slider's coordinates, and this view is offset within the
        // slider.
        const Rect local = slider->convertRect(thumbRect, this);
        if (!slider->isEnabled()) canvas.setAlpha(0.5);
        canvas.drawImage(thumb, local);
    }
}
