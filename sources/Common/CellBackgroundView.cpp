/*
 * Draws a list-row background by cutting one half of an image into a 3 by 3 grid of named slices
 * and placing them by the row's position. drawRect loads the slices for the selected or unselected
 * half. It asks pieces() for named destination rects worked out from the view's bounds and the
 * slice size, then draws each named slice into its rect. setPosition picks which pieces are laid
 * out and asks for a redraw.
 */
#include "Common/CellBackgroundView.h"

#include <cstring>
#include <map>
#include <string>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "platform/graphics/Canvas.h"

namespace {

struct Slices {
    std::map<std::string, ImagePtr> images;
    Size piece;           // every slice is d/3 x e/3
    // Size of the separator image; it stays zero when that image cannot be loaded.
    Size separator;
};

// Read and sliced afresh on every draw.
Slices loadSlices(bool selected) {
    Slices out;
    const ImagePtr item = loadImageWithName("settings_list_item.png");
    // An empty map makes drawRect draw nothing, leaving only the clear background.
    if (!item) return out;
    const Size ls = item->size();
    // A selected row takes the lower half: a 90x120 image gives a 90x60 half and 30x20 slices.
    const ImagePtr half = imageInRect(item, Rect(0, selected ? ls.height / 2 : 0, ls.width, ls.height / 2));
    if (!half) return out;
    const double d = half->size().width, e = half->size().height;
    out.piece = Size(d / 3, e / 3);
    // The last column and row start at two thirds: for d = 90 the x offsets are 0, 30 and 60.
    const double xs[3] = {0, d / 3, d - d / 3}, ys[3] = {0, e / 3, e - e / 3};
    const char* names[3][3] = {{"TL", "TC", "TR"}, {"ML", "CE", "MR"}, {"BL", "BC", "BR"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out.images[names[r][c]] = imageInRect(half, Rect(xs[c], ys[r], d / 3, e / 3));
    // The separator is optional; without it there is no "P" entry and drawRect skips those pieces.
    if (const ImagePtr sep = loadImageWithName("settings_list_item_separator.png")) {
        out.images["P"] = sep;
        out.separator = sep->size();
    }
    return out;
}

}  // namespace

bool CellBackgroundView::initWithFrame(const Rect& frame, bool isSelected) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    mIsSelect = isSelected;
    mPosition = 0;
    return true;
}

void CellBackgroundView::setPosition(int32_t position) {
    if (position == mPosition) return;
    mPosition = position;
    setNeedsDisplay();
}

std::vector<CellBackgroundView::Piece> CellBackgroundView::pieces() const {
    // Every slice has the same size; P is the separator.
    const ImagePtr item = loadImageWithName("settings_list_item.png");
    if (!item) return {};
    const Size ls = item->size();
    // Works out the same slice size as loadSlices, from the whole image: 90x120 gives pw 30 and ph
    // 20. Pieces are pushed in draw order, so later ones are drawn over earlier ones.
    const double pw = ls.width / 3, ph = ls.height / 2 / 3;
    const ImagePtr sep = loadImageWithName("settings_list_item_separator.png");
    const double sepH = sep ? sep->size().height : 0;
    const Size s = bounds().size;
    const double W = s.width, H = s.height;
    std::vector<Piece> p;
    auto at = [&](const char* n, double x, double y) { p.push_back({n, Rect(x, y, pw, ph)}); };
    auto in = [&](const char* n, double x, double y, double w, double h) { p.push_back({n, Rect(x, y, w, h)}); };
    switch (mPosition) {
    case kSingle:
        // For a 300x44 row, CE fills (30, 20, 240, 4) and the edges and corners surround it.
        in("CE", pw, ph, W - 2 * pw, H - 2 * ph);
        in("TC", pw, 0, W - 2 * pw, ph);
        at("TL", 0, 0);
        at("TR", W - pw, 0);
        in("ML", 0, ph, pw, H - 2 * ph);
        in("MR", W - pw, ph, pw, H - 2 * ph);
        in("BC", pw, H - ph, W - 2 * pw, ph);
        at("BL", 0, H - ph);
        at("BR", W - pw, H - ph);
        break;
    case kTop:
        // A top row has no bottom edge: the centre and side edges reach the bottom of the bounds.
        in("CE", pw, ph, W - 2 * pw, H - ph);
        in("TC", pw, 0, W - 2 * pw, ph);
        at("TL", 0, 0);
        at("TR", W - pw, 0);
        in("ML", 0, ph, pw, H - ph);
        in("MR", W - pw, ph, pw, H - ph);
        break;
    case kBottom:
        in("CE", pw, 0, W - 2 * pw, H - ph);
        // Middle and bottom rows draw the separator along their top edge, over the centre.
        in("P", 0, 0, W, sepH);
        in("BC", pw, H - ph, W - 2 * pw, ph);
        at("BL", 0, H - ph);
        at("BR", W - pw, H - ph);
        in("ML", 0, 0, pw, H - ph);
        in("MR", W - pw, 0, pw, H - ph);
        break;
    case kMiddle:
        in("CE", pw, 0, W - 2 * pw, H);
        in("P", 0, 0, W, sepH);
        in("ML", 0, 0, pw, H);
        in("MR", W - pw, 0, pw, H);
        break;
    case kSeparatorOnly:
        // Here, and for kFilled, the separator lies along the bottom edge instead.
        in("P", 0, H - sepH, W, sepH);
        break;
    case kFilled:
        in("CE", 0, 0, W, H);
        in("P", 0, H - sepH, W, sepH);
        break;
    // An unknown position gives no pieces, so nothing is drawn.
    default:
        break;
    }
    return p;
}

void CellBackgroundView::drawRect(Canvas& canvas, const Rect& rect) {
    const Slices slices = loadSlices(mIsSelect);
    if (slices.images.empty()) return;
    canvas.setBlendMode(BlendMode::Normal);
    canvas.setAlpha(1);
    for (const Piece& piece : pieces()) {
        auto it = slices.images.find(piece.name);
        if (it == slices.images.end() || !it->second) continue;
        // Skips rects that come out empty or negative, such as CE in a row shorter than two slice
        // heights.
        if (piece.dest.width() <= 0 || piece.dest.height() <= 0) continue;
        canvas.drawImage(it->second, piece.dest);
    }
}
