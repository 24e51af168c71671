#include "Common/NinePatchImageView.h"

bool NinePatchImageView::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    return true;
}

void NinePatchImageView::setImageName(const std::string& name) {
    mImageName = name;
    if (ImagePtr image = loadImageWithName(name)) mContentSizes = getNinePatchContentSizes(image);
    setNeedsDisplay();
}

void NinePatchImageView::layoutSubviews() {
    View::layoutSubviews();
    // A new size needs the frame drawn again at that size.
    setNeedsDisplay();
}

void NinePatchImageView::drawRect(Canvas& canvas, const Rect& rect) {
    View::drawRect(canvas, rect);
    if (mImageName.empty()) return;
    // Read afresh: a skin change swaps the file under the same name.
    if (ImagePtr image = loadImageWithName(mImageName)) {
        const Size s = bounds().size;
        drawWith9PatchBitmap(canvas, image, Rect(0, 0, s.width, s.height));
    }
}
