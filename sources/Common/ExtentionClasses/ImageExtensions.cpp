/*
 * Finds bundle images for the current screen and device, decodes them through a process-wide
 * cache, and derives new images by drawing into offscreen contexts at the screen's scale. The
 * cache is keyed by path and scale, guarded by one mutex, rereads a file whose modification date
 * or size changed, and drops the least recently used entries once decoded pixels pass its budget.
 * Nine-patch images carry a one-pixel frame whose opaque marks give cap and content sizes; the
 * trimmed picture is drawn as four corners and five tiled pieces.
 */
#include "Common/ExtentionClasses/ImageExtensions.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

#include "Common/Globals.h"
#include "Common/UIDeviceHardware.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Window.h"

namespace {

double screenScale() { return Screen::main().scale(); }

// Remainders this small come from floating-point noise, not from the layout.
constexpr double kEpsilon = 1e-6;
// Guards against tiling a tiny image over a huge area (a sign of a broken layout).
constexpr long long kMaxTiles = 1 << 20;

// modified and bytes record the file as it was when decoded; a lookup that finds either changed
// treats the entry as absent.
struct CacheEntry {
    double modified = 0;
    long long bytes = 0;    // of the file
    size_t pixelBytes = 0;  // of the decoded image
    unsigned long long used = 0;
    ImagePtr image;
};

// Decoded bundle images by file and scale, the least recently asked for going first once
// their pixels pass the budget.
struct ImageCache {
    std::mutex mutex;
    std::map<std::string, CacheEntry> entries;
    size_t bytes = 0;
    size_t budget = kBundleImageCacheBudget;
    // Only grows; each hit and each put stamps its entry with the next value, so the smallest
    // stamp marks the least recently used.
    unsigned long long use = 0;

    // Each eviction scans every entry for the smallest stamp. A budget of 0 empties the cache; an
    // image larger than the budget is evicted right after its put, though the caller still gets
    // the decoded image.
    void trim() {
        while (bytes > budget && !entries.empty()) {
            auto oldest = entries.begin();
            for (auto it = entries.begin(); it != entries.end(); ++it)
                if (it->second.used < oldest->second.used) oldest = it;
            bytes -= oldest->second.pixelBytes;
            entries.erase(oldest);
        }
    }
    void put(const std::string& key, CacheEntry entry) {
        // A key already present has its old bytes taken out first, so the total counts each key
        // once.
        if (auto it = entries.find(key); it != entries.end()) {
            bytes -= it->second.pixelBytes;
            entries.erase(it);
        }
        entry.used = ++use;
        bytes += entry.pixelBytes;
        entries[key] = std::move(entry);
        trim();
    }
};

ImageCache& imageCache() {
    static ImageCache cache;
    return cache;
}

size_t pixelBytesOf(const Image& image) {
    // Four bytes per pixel, negative sizes counted as 0: 100 by 50 pixels counts 20000.
    return static_cast<size_t>(std::max(0, image.pixelWidth())) * static_cast<size_t>(std::max(0, image.pixelHeight())) * 4;
}

void logMissingOnce(const std::string& file) {
    // Each missing file name is logged only the first time it is asked for.
    static std::set<std::string> reported;
    if (reported.insert(file).second) TR_LOG("No bundle image %s", file.c_str());
}

void splitName(const std::string& name, std::string& base, std::string& ext) {
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    // The dot counts only after the last slash and not as the name's first character, so "a.b/c"
    // and ".hidden" get no extension; those, "foo." and "icons/arrow" take png.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot > (slash == std::string::npos ? 0 : slash + 1)) {
        base = name.substr(0, dot);
        ext = name.substr(dot + 1);
    } else {
        base = name;
        ext.clear();
    }
    if (ext.empty()) ext = "png";
}

bool isMark(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    // A mark is a pixel whose alpha byte is not 0; x and y must lie inside the image.
    return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3] != 0;
}

// Scans one row (or column) of the frame for its first and last mark and turns them into
// the two sizes of that axis.
void scanFrameLine(const std::vector<uint8_t>& rgba, int width, int count, bool horizontal, int fixed,
                   double scale, double& first, double& last) {
    auto marked = [&](int i) { return horizontal ? isMark(rgba, width, i, fixed) : isMark(rgba, width, fixed, i); };
    for (int j = 0; j < count; ++j)
        if (marked(j)) {
            // Frame pixel 0 is the border, so mark j is picture pixel j - 1. A 10-pixel row marked
            // from 3 to 6 gives first (3-1) = 2 and last (10-2-6) = 2 pixels, 1 point each at
            // scale 2; a line with no mark leaves both as they were.
            first = (j - 1) / scale;
            break;
        }
    for (int j = count - 1; j >= 0; --j)
        if (marked(j)) {
            last = (count - 2 - j) / scale;
            break;
        }
}

NinePatchSizes scanNinePatch(const ImagePtr& image, bool content) {
    NinePatchSizes out{0, 0, 0, 0};
    if (!image) return out;
    const int w = image->pixelWidth(), h = image->pixelHeight();
    if (w <= 0 || h <= 0) return out;
    const double scale = image->scale() > 0 ? image->scale() : 1.0;
    const std::vector<uint8_t> rgba = image->rgba();
    // A buffer shorter than width * height * 4 cannot hold every pixel the scan reads, so all
    // zeros are returned.
    if (rgba.size() < static_cast<size_t>(w) * h * 4) return out;
    // Caps come from the top row and left column, content sizes from the bottom row and right
    // column.
    scanFrameLine(rgba, w, w, true, content ? h - 1 : 0, scale, out[kNinePatchLeft], out[kNinePatchRight]);
    scanFrameLine(rgba, w, h, false, content ? w - 1 : 0, scale, out[kNinePatchTop], out[kNinePatchBottom]);
    return out;
}

// Rounds to six decimals so floating-point noise in the rotated box, such as a cosine of 90
// degrees just off 0, does not widen the canvas by a fraction.
double snap(double v) { return std::round(v * 1e6) / 1e6; }

}  // namespace

std::string bundleFileNameForImage(const std::string& name, double* imageScale) {
    const double s = screenScale();
    // The branches are tried in order: with gIsIpad the rounded scale doubles, so scale 2 gives
    // "name_4x.png" with imageScale 2; isIphone6xPlus always asks for 4x; isIphone3GS asks for 2x
    // and reports scale 2 whatever the screen says.
    const int rounded = static_cast<int>(std::lround(s));
    int k = rounded;
    double scale = s;
    if (gIsIpad) {
        k = 2 * rounded;
    } else if (UIDeviceHardware::isIphone6xPlus()) {
        k = 4;
    } else if (UIDeviceHardware::isIphone6x()) {
        k = rounded;
    } else if (UIDeviceHardware::isIphone3GS()) {
        k = 2;
        scale = 2.0;
    }
    if (imageScale) *imageScale = scale;
    std::string base, ext;
    splitName(name, base, ext);
    return stringWithFormat("%s_%dx.%s", base.c_str(), k, ext.c_str());
}

ImagePtr imageWithName(const std::string& name) {
    if (name.empty()) return nullptr;
    double scale = 1.0;
    const std::string file = bundleFileNameForImage(name, &scale);
    const std::string path = Paths::bundleResource(file);
    if (path.empty()) {
        logMissingOnce(file);
        return nullptr;
    }
    // Decoded images are kept per file and scale; a file that changes on disk is read again.
    const std::string key = path + "@" + stringWithFormat("%g", scale);
    const double modified = Files::modificationDate(path).value_or(0);
    const long long bytes = Files::size(path);
    ImageCache& cache = imageCache();
    ImagePtr decoded;
    {
        // The lock covers only the lookup and the insert; reading and decoding run without it, so
        // two threads may decode the same file and the later put replaces the earlier entry.
        std::lock_guard lock(cache.mutex);
        auto it = cache.entries.find(key);
        if (it != cache.entries.end() && it->second.modified == modified && it->second.bytes == bytes) {
            it->second.used = ++cache.use;
            decoded = it->second.image;
        }
    }
    if (!decoded) {
        auto data = Files::read(path);
        if (!data) {
            TR_LOG("Cannot read bundle image %s", path.c_str());
            return nullptr;
        }
        decoded = Image::fromData(*data, scale);
        if (!decoded) return nullptr;  // Image logs the decoding failure
        std::lock_guard lock(cache.mutex);
        cache.put(key, CacheEntry{modified, bytes, pixelBytesOf(*decoded), 0, decoded});
    }
    // A new Image object is built from the cached one so setName names only the returned image,
    // not the cache entry.
    auto image = std::make_shared<Image>(*decoded);
    image->setName(name);
    return image;
}

ImagePtr loadImageWithName(const std::string& name) { return imageWithName(name); }

void clearImageCache() {
    ImageCache& cache = imageCache();
    std::lock_guard lock(cache.mutex);
    cache.entries.clear();
    cache.bytes = 0;
}

size_t bundleImageCacheBytes() {
    ImageCache& cache = imageCache();
    std::lock_guard lock(cache.mutex);
    return cache.bytes;
}

void setBundleImageCacheBudget(size_t bytes) {
    ImageCache& cache = imageCache();
    std::lock_guard lock(cache.mutex);
    cache.budget = bytes;
    // Trims at once, so lowering the budget frees entries now rather than at the next insert.
    cache.trim();
}

CachedImageBytes cachedImageBytes() {
    const Window::CacheBytes compositor = Window::cacheBytes();
    return CachedImageBytes{bundleImageCacheBytes(), compositor.views, compositor.turned};
}

NinePatchSizes getNinePatchCapSizes(const ImagePtr& ninePatch) { return scanNinePatch(ninePatch, false); }
NinePatchSizes getNinePatchContentSizes(const ImagePtr& ninePatch) { return scanNinePatch(ninePatch, true); }

ImagePtr imageByTrim1PixelBorder(const ImagePtr& image) {
    // Needs at least 3 pixels each way, so at least one pixel of picture remains once the frame is
    // cut off.
    if (!image || image->pixelWidth() <= 2 || image->pixelHeight() <= 2) return nullptr;
    return image->cropped(1, 1, image->pixelWidth() - 2, image->pixelHeight() - 2);
}

void drawWith9PatchBitmap(Canvas& canvas, const ImagePtr& ninePatch, const Rect& rect) {
    if (!ninePatch) return;
    // Caps come from the framed image, the drawing from the trimmed one; a frame too small to trim
    // draws nothing.
    const NinePatchSizes caps = getNinePatchCapSizes(ninePatch);
    drawWith9PatchBitmap(canvas, imageByTrim1PixelBorder(ninePatch), caps, rect);
}

void drawWith9PatchBitmap(Canvas& canvas, const ImagePtr& picture, const NinePatchSizes& caps, const Rect& rect) {
    if (!picture) return;
    // Caps and target size are truncated to whole points, NaN or infinite to 0. A 30 by 30 picture
    // with caps of 10 in a 100 by 40 target puts 10 by 10 corners at (0,0), (90,0), (0,30) and
    // (90,30) and tiles the centre piece over 80 by 20.
    auto whole = [](double v) { return std::isfinite(v) ? std::trunc(v) : 0.0; };
    const double l = whole(caps[kNinePatchLeft]), t = whole(caps[kNinePatchTop]);
    const double r = whole(caps[kNinePatchRight]), b = whole(caps[kNinePatchBottom]);
    const double W = whole(rect.width()), H = whole(rect.height());
    const Size ps = picture->size();
    const double w = ps.width, h = ps.height;

    // Each piece with its place; pieces of no size (a cap of 0, caps wider than the
    // picture or the target) are left out.
    auto cut = [&](double x, double y, double cw, double ch) -> ImagePtr {
        if (cw <= kEpsilon || ch <= kEpsilon) return nullptr;
        return imageInRect(picture, Rect(x, y, cw, ch));
    };
    auto corner = [&](double x, double y, double cw, double ch, Point at) {
        if (ImagePtr p = cut(x, y, cw, ch)) canvas.drawImage(p, at);
    };
    auto tile = [&](double x, double y, double cw, double ch, const Rect& area) {
        if (area.width() <= kEpsilon || area.height() <= kEpsilon) return;
        if (ImagePtr p = cut(x, y, cw, ch)) drawWithPatternBitmap(canvas, p, area);
    };

    corner(0, 0, l, t, Point(0, 0));
    corner(w - r, 0, r, t, Point(W - r, 0));
    corner(0, h - b, l, b, Point(0, H - b));
    corner(w - r, h - b, r, b, Point(W - r, H - b));

    tile(l, 0, w - l - r, t, Rect(l, 0, W - l - r, t));
    tile(l, h - b, w - l - r, b, Rect(l, H - b, W - l - r, b));
    tile(0, t, l, h - t - b, Rect(0, t, l, H - t - b));
    tile(w - r, t, r, h - t - b, Rect(W - r, t, r, H - t - b));
    tile(l, t, w - l - r, h - t - b, Rect(l, t, W - l - r, H - t - b));
}

ImagePtr createBitmapFrom9PatchBitmap(const ImagePtr& ninePatch, Size size) {
    if (size.width <= 0 || size.height <= 0) return nullptr;
    ImageContext ctx(size, screenScale(), false);
    drawWith9PatchBitmap(ctx.canvas(), ninePatch, Rect(Point(0, 0), size));
    return ctx.image();
}

ImagePtr createBitmapFromBitmap(const ImagePtr& picture, const NinePatchSizes& caps, Size size) {
    if (size.width <= 0 || size.height <= 0) return nullptr;
    ImageContext ctx(size, screenScale(), false);
    drawWith9PatchBitmap(ctx.canvas(), picture, caps, Rect(Point(0, 0), size));
    return ctx.image();
}

void drawWithPatternBitmap(Canvas& canvas, const ImagePtr& image, const Rect& rect) {
    if (!image) return;
    const double iw = image->size().width, ih = image->size().height;
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    // An empty image or area has nothing to tile (and would never end the loops).
    if (!(iw > kEpsilon) || !(ih > kEpsilon) || !(w > kEpsilon) || !(h > kEpsilon)) return;
    if (!std::isfinite(w) || !std::isfinite(h)) return;
    // Whole tiles first, then pieces cut from the image's top-left for the rest: a 10 by 10 image
    // over 25 by 15 draws 2 by 1 tiles, a 10 by 5 bottom strip twice, a 5 by 10 right strip once
    // and a 5 by 5 corner at (x+20, y+10).
    const double colsF = std::floor(w / iw), rowsF = std::floor(h / ih);
    // Counted as doubles before the int casts; above kMaxTiles nothing is drawn.
    if (colsF * rowsF > static_cast<double>(kMaxTiles)) {
        TR_LOG("drawWithPatternBitmap: %.0f x %.0f tiles refused", colsF, rowsF);
        return;
    }
    const int cols = static_cast<int>(colsF), rows = static_cast<int>(rowsF);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) canvas.drawImage(image, Point(x + i * iw, y + j * ih));

    const double restH = h - rows * ih;
    const double restW = w - cols * iw;
    const bool hasRestH = restH > kEpsilon, hasRestW = restW > kEpsilon;
    if (hasRestH) {
        if (ImagePtr strip = imageInRect(image, Rect(0, 0, iw, restH)))
            for (int i = 0; i < cols; ++i) canvas.drawImage(strip, Point(x + i * iw, y + rows * ih));
    }
    // An area smaller than the image both ways has no whole tile and gets only the corner piece.
    if (!hasRestW) return;
    if (ImagePtr strip = imageInRect(image, Rect(0, 0, restW, ih)))
        for (int j = 0; j < rows; ++j) canvas.drawImage(strip, Point(x + cols * iw, y + j * ih));
    if (hasRestH) {
        if (ImagePtr corner = imageInRect(image, Rect(0, 0, restW, restH)))
            canvas.drawImage(corner, Point(x + cols * iw, y + rows * ih));
    }
}

ImagePtr imageInRect(const ImagePtr& image, const Rect& rect) {
    if (!image || !(rect.width() > 0) || !(rect.height() > 0)) return nullptr;
    ImageContext ctx(rect.size, screenScale(), false);
    // The whole image is drawn shifted by the rect's origin into a context of the rect's size, so
    // only that part lands on it.
    ctx.canvas().drawImage(image, Point(-rect.x(), -rect.y()));
    return ctx.image();
}

ImagePtr imageInRect2(const ImagePtr& image, const Rect& rect) {
    if (!image) return nullptr;
    // Our images are always upright: the orientation transform is the identity, and the
    // rectangle only needs scaling into pixels.
    return image->croppedPoints(rect);
}

ImagePtr imageByScalingToSize(const ImagePtr& image, Size size) {
    if (!image || !(size.width > 0) || !(size.height > 0)) return nullptr;
    ImageContext ctx(size, screenScale(), false);
    // Stretched to fill size; the aspect ratio is not kept.
    ctx.canvas().drawImage(image, Rect(Point(0, 0), size));
    return ctx.image();
}

ImagePtr imageRotatedByDegrees(const ImagePtr& image, double degrees) {
    if (!image) return nullptr;
    const double radians = degrees * M_PI / 180.0;
    const Size s = image->size();
    // The canvas is the rotated rect's bounding box: 90 degrees turns 40 by 20 into 20 by 40.
    const Rect box = AffineTransform::rotation(radians).apply(Rect(0, 0, s.width, s.height));
    const Size canvasSize(snap(box.width()), snap(box.height()));
    if (canvasSize.width <= 0 || canvasSize.height <= 0) return nullptr;
    ImageContext ctx(canvasSize, screenScale(), false);
    Canvas& c = ctx.canvas();
    // Centre and draw origin are both rounded, so for a width of 15 the image's corner lands on 8
    // - 8 = 0.
    c.translate(std::round(canvasSize.width / 2), std::round(canvasSize.height / 2));
    c.rotate(radians);
    c.drawImage(image, Rect(std::round(-s.width / 2), std::round(-s.height / 2), s.width, s.height));
    return ctx.image();
}

ImagePtr imageByVFlipping(const ImagePtr& image) {
    if (!image) return nullptr;
    const Size s = image->size();
    ImageContext ctx(s, screenScale(), false);
    Canvas& c = ctx.canvas();
    // Translating by the height then scaling y by -1 maps y to height - y, so the flipped image
    // still lands inside the canvas.
    c.translate(0, s.height);
    c.scaleBy(1, -1);
    c.drawImage(image, Rect(Point(0, 0), s));
    return ctx.image();
}

ImagePtr imageByHFlipping(const ImagePtr& image) {
    if (!image) return nullptr;
    const Size s = image->size();
    ImageContext ctx(s, screenScale(), false);
    Canvas& c = ctx.canvas();
    c.translate(s.width, 0);
    c.scaleBy(-1, 1);
    c.drawImage(image, Rect(Point(0, 0), s));
    return ctx.image();
}

ImagePtr createImage(Size size, const Color& color) {
    // A NaN size fails the > test and gives null as well.
    if (!(size.width > 0) || !(size.height > 0)) return nullptr;
    ImageContext ctx(size, screenScale(), false);
    Canvas& c = ctx.canvas();
    const Rect all(Point(0, 0), size);
    c.setFillColor(color);
    c.clearRect(all);
    c.fillRect(all);
    return ctx.image();
}

ImagePtr imageByApplyingAlpha(const ImagePtr& image, double alpha) {
    if (!image) return nullptr;
    const Size s = image->size();
    ImageContext ctx(s, screenScale(), false);
    Canvas& c = ctx.canvas();
    c.setBlendMode(BlendMode::Multiply);
    c.setAlpha(alpha);
    // Drawn upright: the copy replaces the original in place (pressed keys, selected cells).
    c.drawImage(image, Rect(Point(0, 0), s));
    return ctx.image();
}

void fillLinearGradient(Canvas& canvas, const Rect& rect, const Color& start, const Color& end, bool horizontal) {
    const Point from = horizontal ? Point(rect.minX(), rect.midY()) : Point(rect.midX(), rect.minY());
    const Point to = horizontal ? Point(rect.maxX(), rect.midY()) : Point(rect.midX(), rect.maxY());
    canvas.save();
    canvas.clipToRect(rect);
    // The gradient runs between the midpoints of opposite edges; the clip keeps it inside rect,
    // and restore removes the clip for later drawing.
    canvas.drawLinearGradient(Gradient(start, end), from, to, GradientNoExtend);
    canvas.restore();
}
