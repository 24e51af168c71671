/*
 * Holds decoded pictures as QImages in one of two layouts: RGB32 when every pixel is opaque,
 * otherwise premultiplied ARGB32. The device pixel ratio is set to the image's scale, so painters
 * work in points. Every constructor and transform goes through make, which normalizes the format,
 * records opacity and wraps the result in a new Image. Decoding reads files or bytes through a
 * QImageReader, and encoding writes PNG or JPEG bytes from the pixels at ratio 1. Nine-patch
 * helpers read the one-pixel frame marks, and stretchable copies share the pixels.
 */
#include "platform/graphics/Image.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/QtBridge.h"

namespace {

// Straight ARGB32 to premultiplied, in place and in one pass; true when every pixel is opaque
// (then nothing changed). Done here rather than by Qt's conversion, which hands large images
// to worker threads.
bool premultiplyInPlace(QImage& img) {
    // Fully transparent pixels become all zero; other non-opaque pixels are premultiplied, and
    // opaque pixels are left untouched.
    bool opaque = true;
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = row[x];
            const uint a = qAlpha(p);
            if (a == 255) continue;
            opaque = false;
            row[x] = a == 0 ? 0 : qPremultiply(p);
        }
    }
    return opaque;
}

// `img` is either without alpha or premultiplied ARGB32.
bool allOpaque(const QImage& img) {
    // Images without an alpha channel count as opaque without scanning.
    if (!img.hasAlphaChannel()) return true;
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(row[x]) != 255) return false;
    }
    return true;
}

ImagePtr make(QImage image, double scale) {
    if (image.isNull()) return nullptr;
    // A zero, negative, NaN or infinite scale becomes 1.
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    auto impl = std::make_shared<Image::Impl>();
    if (image.format() == QImage::Format_ARGB32) {
        // What PNG decoding gives: made draw-ready where it lies, no copy.
        impl->opaque = premultiplyInPlace(image);
        // The bytes are already right for the new format, so only the format tag changes: no pixel
        // changed when all were opaque, and their alpha bytes are 255.
        image.reinterpretAsFormat(impl->opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    } else {
        // Opaque pictures are kept without alpha: they draw as plain copies.
        if (image.hasAlphaChannel() && image.format() != QImage::Format_ARGB32_Premultiplied)
            image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        impl->opaque = allOpaque(image);
        // Premultiplied and opaque is the same bytes as RGB32.
        if (impl->opaque && image.format() == QImage::Format_ARGB32_Premultiplied)
            image.reinterpretAsFormat(QImage::Format_RGB32);
        else if (impl->opaque && image.format() != QImage::Format_RGB32)
            image = std::move(image).convertToFormat(QImage::Format_RGB32);
    }
    // With the ratio set to the scale, a QPainter draws this image at its size in points.
    image.setDevicePixelRatio(scale);
    impl->image = std::move(image);
    impl->scale = scale;
    return std::make_shared<Image>(std::move(impl));
}

// Whole pixels for `pt` points at `scale`; 0 for nothing drawable, too large or not a number.
int pixelCount(double pt, double scale) {
    // Rounds to the nearest pixel: 10.3 points at scale 2 gives 20.6, which becomes 21. NaN and
    // anything under one pixel fail the d >= 1 test.
    double d = std::round(pt * scale);
    if (!(d >= 1)) return 0;
    if (d > 32768) {
        Log::printf("Image: %g points at scale %g is too large", pt, scale);
        return 0;
    }
    return int(d);
}

QImage blank(int w, int h, double scale) {
    // Never smaller than 1 x 1, so the painter always gets a valid target.
    QImage img(std::max(w, 1), std::max(h, 1), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    img.setDevicePixelRatio(scale);
    return img;
}

// PNG files start with these eight bytes.
bool isPng(const char* data, qint64 size) {
    static const char kSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    return size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

// A reader of `buffer`: a PNG by Qt's own PNG reader, named so that no image-format plugin is
// loaded to guess; other formats as Qt detects them.
void readerFor(QImageReader& reader, QBuffer& buffer, const QByteArray& bytes) {
    // The reader only points at `buffer`, so the caller must keep the buffer alive until reading
    // ends. decode does this by holding both on its stack.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const bool png = isPng(bytes.constData(), bytes.size());
    reader.setDevice(&buffer);
    if (png) {
        reader.setFormat("png");
        reader.setAutoDetectImageFormat(false);  // known by its signature
    }
}

QImage decode(const QByteArray& bytes) {
    QBuffer buffer;
    QImageReader reader;
    readerFor(reader, buffer, bytes);
    // Orientation metadata in the file is not applied; pixels come back as stored.
    reader.setAutoTransform(false);
    return reader.read();
}

std::vector<uint8_t> encode(const QImage& img, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImage out = img;
    // The ratio is reset before saving, so the output is sized in pixels regardless of scale.
    out.setDevicePixelRatio(1);
    // JPEG cannot hold alpha, so the pixels are turned into RGB32 first.
    if (std::string(format) == "JPEG") out = out.convertToFormat(QImage::Format_RGB32);
    if (!out.save(&buf, format, quality)) return {};
    return {bytes.begin(), bytes.end()};
}

}  // namespace

namespace qtbridge {
ImagePtr imageFromQt(QImage image, double scale) { return make(std::move(image), scale); }

// Copies the pixels of `to` from the spot offset by -by in the same image, for a 32-bit format.
// When the content moves down (by.y > 0), rows go bottom-up so overlapping source rows are read
// before being overwritten; memmove covers overlap within a row. Source rows and columns are not
// bounds-checked.
void movePixels(QImage& img, const QRect& to, QPoint by) {
    const size_t bytes = size_t(to.width()) * 4;
    auto row = [&](int y) {
        std::memmove(reinterpret_cast<quint32*>(img.scanLine(y)) + to.left(),
                     reinterpret_cast<const quint32*>(img.constScanLine(y - by.y())) + to.left() - by.x(), bytes);
    };
    if (by.y() > 0)
        for (int y = to.bottom(); y >= to.top(); --y) row(y);
    else
        for (int y = to.top(); y <= to.bottom(); ++y) row(y);
}

QColor toQt(const Color& c) {
    // Components are clamped to 0...1 before the float conversion.
    return QColor::fromRgbF(float(std::clamp(c.r, 0.0, 1.0)), float(std::clamp(c.g, 0.0, 1.0)),
                            float(std::clamp(c.b, 0.0, 1.0)), float(std::clamp(c.a, 0.0, 1.0)));
}
Color fromQt(const QColor& c) { return {c.redF(), c.greenF(), c.blueF(), c.alphaF()}; }
}  // namespace qtbridge

Image::Image(std::shared_ptr<Impl> impl) : mImpl(std::move(impl)) {}
Image::~Image() = default;

ImagePtr Image::fromFile(const std::string& path, double scale) {
    std::string why;
    // A file over kMaxFileBytes or unreadable is logged with the reason Files::read reports.
    const std::optional<std::string> bytes = Files::read(path, kMaxFileBytes, &why);
    if (!bytes) {
        Log::printf("Image: cannot open %s (%s)", path.c_str(), why.c_str());
        return nullptr;
    }
    // fromRawData wraps the bytes without copying. The wrapper is used only within this statement,
    // while `bytes` is alive.
    QImage img = decode(QByteArray::fromRawData(bytes->data(), qsizetype(bytes->size())));
    if (img.isNull()) {
        Log::printf("Image: cannot decode %s", path.c_str());
        return nullptr;
    }
    return make(std::move(img), scale);
}

ImagePtr Image::fromBundle(const std::string& fileName, double scale) {
    const std::string path = Paths::bundleResource(fileName);
    if (path.empty()) {
        Log::printf("Image: no bundle file %s", fileName.c_str());
        return nullptr;
    }
    ImagePtr img = fromFile(path, scale);
    // Named by the bundle file name, and only when loading succeeded.
    if (img) img->setName(fileName);
    return img;
}

// Reads only the header when it can, so the size is known without decoding the pixels.
std::optional<Image::PixelSize> Image::pixelSizeOfFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // A PNG: the signature, then the IHDR chunk (length 13) with the width and the height.
    const QByteArray head = f.read(24);
    if (isPng(head.constData(), head.size())) {
        // The IHDR chunk type must sit at bytes 12 to 15. Width and height follow as big-endian
        // 32-bit values at bytes 16 and 20.
        if (head.size() < 24 || head.mid(12, 4) != "IHDR") return std::nullopt;
        auto u32 = [&](int at) {
            return (quint32(uchar(head[at])) << 24) | (quint32(uchar(head[at + 1])) << 16) |
                   (quint32(uchar(head[at + 2])) << 8) | quint32(uchar(head[at + 3]));
        };
        const quint32 w = u32(16), h = u32(20);
        // Zero or oversized dimensions are rejected, using the 32768 limit that pixelCount and
        // fromRGBA also apply.
        if (w == 0 || h == 0 || w > 32768 || h > 32768) return std::nullopt;
        return PixelSize{int(w), int(h)};
    }
    f.seek(0);
    // Other formats: QImageReader reports the size from the header without decoding the whole
    // image.
    QImageReader reader(&f);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return std::nullopt;
    return PixelSize{size.width(), size.height()};
}

namespace {
ImagePtr fromBytes(const char* data, size_t size, double scale) {
    QImage img;
    // Empty input and sizes that do not fit an int are not decoded, and fall through to the log
    // line.
    if (size > 0 && size < size_t(INT_MAX)) img = decode(QByteArray::fromRawData(data, qsizetype(size)));
    if (img.isNull()) {
        Log::printf("Image: cannot decode %zu bytes", size);
        return nullptr;
    }
    return make(std::move(img), scale);
}
}  // namespace

ImagePtr Image::fromData(const std::vector<uint8_t>& bytes, double scale) {
    return fromBytes(reinterpret_cast<const char*>(bytes.data()), bytes.size(), scale);
}

ImagePtr Image::fromData(const std::string& bytes, double scale) { return fromBytes(bytes.data(), bytes.size(), scale); }

ImagePtr Image::fromRGBA(int w, int h, const uint8_t* rgba, double scale) {
    if (w <= 0 || h <= 0 || !rgba) return nullptr;
    if (w > 32768 || h > 32768) {
        Log::printf("Image: %d x %d pixels is too large", w, h);
        return nullptr;
    }
    // Wraps the caller's buffer without copying, as straight (unpremultiplied) RGBA with rows
    // packed at w * 4 bytes. convertToFormat makes a separate image, so the caller's buffer need
    // only live for this call.
    QImage img(rgba, w, h, w * 4, QImage::Format_RGBA8888);
    return make(img.convertToFormat(QImage::Format_ARGB32_Premultiplied), scale);
}

ImagePtr Image::solid(Size points, const Color& color, double scale) {
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    int w = pixelCount(points.width, scale), h = pixelCount(points.height, scale);
    if (w <= 0 || h <= 0) return nullptr;
    QImage img = blank(w, h, scale);
    // A pattern color tiles its image as a brush. The painter works in points because blank set
    // the ratio to the scale.
    if (color.pattern) {
        QPainter p(&img);
        QBrush brush(qtbridge::qImage(*color.pattern));
        p.fillRect(QRectF(0, 0, points.width, points.height), brush);
    } else {
        img.fill(qtbridge::toQt(color));
    }
    return make(std::move(img), scale);
}

// Points are pixels divided by scale: 200 pixels at scale 2 is 100 points.
Size Image::size() const { return {mImpl->image.width() / mImpl->scale, mImpl->image.height() / mImpl->scale}; }
double Image::scale() const { return mImpl->scale; }
int Image::pixelWidth() const { return mImpl->image.width(); }
int Image::pixelHeight() const { return mImpl->image.height(); }
bool Image::isOpaque() const { return mImpl->opaque; }

// Converted to straight RGBA, then copied row by row into a tightly packed buffer of width *
// height * 4 bytes.
std::vector<uint8_t> Image::rgba() const {
    QImage c = mImpl->image.convertToFormat(QImage::Format_RGBA8888);
    std::vector<uint8_t> out(size_t(c.width()) * c.height() * 4);
    for (int y = 0; y < c.height(); ++y)
        std::memcpy(out.data() + size_t(y) * c.width() * 4, c.constScanLine(y), size_t(c.width()) * 4);
    return out;
}

Image::Pixel Image::pixel(int x, int y) const {
    const QImage& img = mImpl->image;
    // Out-of-range coordinates give the all-zero pixel.
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return {};
    QRgb p = reinterpret_cast<const QRgb*>(img.constScanLine(y))[x];
    // RGB32 leaves the top byte undefined, so it is forced to full alpha; premultiplied pixels are
    // unpremultiplied.
    p = mImpl->opaque ? (p | 0xff000000u) : qUnpremultiply(p);
    return {uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p)), uint8_t(qAlpha(p))};
}

Color Image::colorAt(int x, int y) const {
    Pixel p = pixel(x, y);
    return Color::rgb255(p.r, p.g, p.b, p.a / 255.0);
}

ImagePtr Image::cropped(int x, int y, int w, int h) const {
    // The requested rect is clipped to the image; nothing left gives nullptr.
    QRect r = QRect(x, y, w, h).intersected(mImpl->image.rect());
    if (r.isEmpty()) return nullptr;
    return make(mImpl->image.copy(r), mImpl->scale);
}

ImagePtr Image::croppedPoints(const Rect& r) const {
    double s = mImpl->scale;
    // Rounds outward, with 1e-9 keeping float noise from adding a pixel. At scale 2, (0.5, 0.25,
    // 1, 1) covers pixels x 1 to 3 and y 0 to 3, which gives a 2 x 3 crop.
    int x0 = int(std::floor(r.minX() * s + 1e-9)), y0 = int(std::floor(r.minY() * s + 1e-9));
    int x1 = int(std::ceil(r.maxX() * s - 1e-9)), y1 = int(std::ceil(r.maxY() * s - 1e-9));
    return cropped(x0, y0, x1 - x0, y1 - y0);
}

ImagePtr Image::scaledTo(Size points, double scale) const {
    // An invalid scale keeps this image's own scale.
    if (!(scale > 0) || !std::isfinite(scale)) scale = mImpl->scale;
    int w = pixelCount(points.width, scale), h = pixelCount(points.height, scale);
    if (w <= 0 || h <= 0) return nullptr;
    QImage src = mImpl->image;
    // Ratio 1 so that scaled() works in the pixel counts computed above.
    src.setDevicePixelRatio(1);
    return make(src.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), scale);
}

ImagePtr Image::rotatedByDegrees(double degrees) const {
    const double s = mImpl->scale;
    const QImage& src = mImpl->image;
    // Quarter turns move whole pixels: copy them exactly (no resampling, no half-pixel shift
    // on odd sizes).
    double turns = degrees / 90.0;
    if (std::fabs(turns - std::round(turns)) < 1e-9) {
        // Normalizes to 0...3 quarter turns, negatives included: -90 degrees gives turns -1, and
        // (-1 % 4 + 4) % 4 is 3.
        int q = int(((long long)std::llround(turns) % 4 + 4) % 4);
        if (q == 0) return make(src.copy(), s);
        if (q == 2) return make(src.mirrored(true, true), s);
        const int w = src.width(), h = src.height();
        QImage out(h, w, src.format());  // both stored formats are 32-bit
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                // Clockwise on screen: (x, y) -> (h - 1 - y, x); anticlockwise: (y, w - 1 - x).
                if (q == 1) reinterpret_cast<QRgb*>(out.scanLine(x))[h - 1 - y] = row[x];
                else reinterpret_cast<QRgb*>(out.scanLine(w - 1 - x))[y] = row[x];
            }
        }
        return make(std::move(out), s);
    }
    Size sz = size();
    double rad = degrees * M_PI / 180.0;
    // Other angles get a canvas the size of the rotated bounding box, in pixels, with the image
    // drawn about its centre.
    Rect box = AffineTransform::rotation(rad).apply(Rect(0, 0, sz.width, sz.height));
    // Other angles round the canvas up to whole pixels and turn about its exact centre.
    int w = int(std::ceil(box.width() * s - 1e-6)), h = int(std::ceil(box.height() * s - 1e-6));
    // Ratio 1 keeps the painter in pixels; make applies the scale afterward.
    QImage out = blank(w, h, 1);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(w / 2.0, h / 2.0);
    p.rotate(degrees);
    QImage px = src;
    px.setDevicePixelRatio(1);
    p.drawImage(QPointF(-px.width() / 2.0, -px.height() / 2.0), px);
    p.end();
    return make(std::move(out), s);
}

ImagePtr Image::flippedVertically() const {
    return make(mImpl->image.mirrored(false, true), mImpl->scale);
}

ImagePtr Image::flippedHorizontally() const {
    return make(mImpl->image.mirrored(true, false), mImpl->scale);
}

ImagePtr Image::withAlpha(double alpha) const {
    // Paints the pixels with the clamped opacity over a transparent canvas. make then checks
    // opacity again, so alpha 1 on an opaque image stays opaque.
    QImage out = blank(pixelWidth(), pixelHeight(), 1);
    QPainter p(&out);
    p.setOpacity(std::clamp(alpha, 0.0, 1.0));
    QImage src = mImpl->image;
    src.setDevicePixelRatio(1);
    p.drawImage(0, 0, src);
    p.end();
    return make(std::move(out), mImpl->scale);
}

ImagePtr Image::withScale(double scale) const {
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    // Copies the Impl (the QImage shares its pixels until written) and the name. Stretch caps are
    // not carried over.
    auto impl = std::make_shared<Impl>(*mImpl);
    impl->scale = scale;
    impl->image.setDevicePixelRatio(scale);
    auto out = std::make_shared<Image>(std::move(impl));
    out->mName = mName;
    return out;
}

ImagePtr Image::stretchable(const EdgeInsets& caps) const {
    // Shares this image's Impl, so the pixels are not copied; only the name, caps and stretch flag
    // are set.
    auto out = std::make_shared<Image>(mImpl);
    out->mName = mName;
    out->mCaps = caps;
    out->mStretchable = true;
    return out;
}

ImagePtr Image::stretchable(double leftCap, double topCap) const {
    Size sz = size();
    double px = 1.0;  // the stretched middle is one point
    // The caps leave one point in the middle to stretch. A 20 x 10 image with caps 8 and 4 gets
    // right 11 and bottom 5. A zero cap gives zero on the opposite side too.
    EdgeInsets caps(topCap, leftCap, topCap > 0 ? std::max(0.0, sz.height - topCap - px) : 0,
                    leftCap > 0 ? std::max(0.0, sz.width - leftCap - px) : 0);
    return stretchable(caps);
}

namespace {
// First and last marked pixel of a frame line; (-1, -1) when it has none.
std::pair<int, int> marks(const QImage& img, bool row, int fixed) {
    const int n = row ? img.width() : img.height();
    // In an image without alpha every pixel counts as marked, so the whole line is one mark.
    const bool opaque = !img.hasAlphaChannel();
    auto marked = [&](int i) {
        if (opaque) return true;
        int x = row ? i : fixed, y = row ? fixed : i;
        return qAlpha(reinterpret_cast<const QRgb*>(img.constScanLine(y))[x]) != 0;
    };
    int first = -1, last = -1;
    for (int i = 0; i < n; ++i)
        if (marked(i)) { first = i; break; }
    for (int i = n - 1; i >= 0; --i)
        if (marked(i)) { last = i; break; }
    return {first, last};
}

// Caps are read from the top row and left column; content insets from the bottom row and right
// column. The row gives left/right and the column top/bottom. Each is measured from the inner
// edge, past the one-pixel frame. With width 12, marks from 4 to 7 at scale 1 give left 3 and
// right 3.
EdgeInsets ninePatchInsets(const QImage& img, double scale, bool content) {
    EdgeInsets e;
    if (img.width() < 1 || img.height() < 1) return e;
    auto [l, r] = marks(img, true, content ? img.height() - 1 : 0);
    auto [t, b] = marks(img, false, content ? img.width() - 1 : 0);
    if (l >= 0) {
        e.left = (l - 1) / scale;
        e.right = (img.width() - 2 - r) / scale;
    }
    if (t >= 0) {
        e.top = (t - 1) / scale;
        e.bottom = (img.height() - 2 - b) / scale;
    }
    return e;
}
}  // namespace

EdgeInsets Image::ninePatchCaps() const { return ninePatchInsets(mImpl->image, mImpl->scale, false); }
EdgeInsets Image::ninePatchContentInsets() const { return ninePatchInsets(mImpl->image, mImpl->scale, true); }

ImagePtr Image::trimmingFrame() const {
    // A frame takes one pixel per side, so under 3 pixels nothing would be left inside it.
    if (pixelWidth() < 3 || pixelHeight() < 3) return nullptr;
    return cropped(1, 1, pixelWidth() - 2, pixelHeight() - 2);
}

std::vector<uint8_t> Image::encodePNG() const { return encode(mImpl->image, "PNG", -1); }

std::vector<uint8_t> Image::encodeJPEG(double quality) const {
    // Quality 0...1 is clamped and mapped to Qt's 0...100 scale.
    return encode(mImpl->image, "JPEG", int(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
}

bool Image::writePNG(const std::string& path) const {
    std::vector<uint8_t> bytes = encodePNG();
    if (bytes.empty()) return false;
    // QSaveFile writes a temporary file and replaces the target only on commit, so a failed write
    // leaves any existing file untouched.
    QSaveFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly)) {
        Log::printf("Image: cannot write %s", path.c_str());
        return false;
    }
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    if (!f.commit()) {
        Log::printf("Image: cannot write %s", path.c_str());
        return false;
    }
    return true;
}
