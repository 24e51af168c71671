// Pictures a person chooses (Image::fromPictureFile): read upright and no larger than the photo
// mode uses, so that even the largest photo never stands whole in memory.
// - PNG, with libpng, row by row whatever its colour type, bit depth or interlace, each row
//   averaged into the smaller picture as it comes. Qt's reader scales so only 8-bit RGB, RGBA and
//   grey with alpha without interlace, and decodes every other kind whole first.
// - JPEG, with libjpeg, scaled inside the decoder by eighths, so that the decoder itself says when
//   the picture data ran out. Qt's reader paints what is missing grey and says nothing.
// - Other formats, with Qt.
#include <png.h>

#include <QBuffer>
#include <QImageReader>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Jpeglib.h"
#include "platform/graphics/QtBridge.h"

#include <jerror.h>

namespace {

const char* const kNotAPicture = "not a picture this program reads";

std::string notAPicture(const std::string& detail) { return std::string(kNotAPicture) + " (" + detail + ")"; }

// `size` made to hold at most `maxPixels`, keeping its shape.
QSize withinPixels(QSize size, long long maxPixels) {
    const long long pixels = (long long)size.width() * size.height();
    if (pixels <= maxPixels) return size;
    const double f = std::sqrt(double(maxPixels) / double(pixels));
    long long w = std::max(1LL, std::llround(size.width() * f)), h = std::max(1LL, std::llround(size.height() * f));
    while (w * h > maxPixels) {
        if (h == 1 || (w > 1 && w * size.height() >= h * size.width())) --w;
        else --h;
    }
    return QSize(int(w), int(h));
}

// False, with the reason, for a picture beyond the largest read: refused before decoding.
bool notTooLarge(long long width, long long height, std::string* why) {
    if (width * height <= Image::kMaxPicturePixels) return true;
    *why = stringWithFormat("larger than %lld megapixels (%lld × %lld pixels)", Image::kMaxPicturePixels / 1000000, width,
                            height);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Averaging a picture down as its rows come.

// Averages a picture of `from` into `out` (no larger either way, premultiplied ARGB32 or RGB32):
// each pixel of `out` the mean of the area of the picture it covers, a pixel of the picture
// straddling two of `out` shared between them by how much of it falls in each. The rows come in
// passes, each a grid of the picture's pixels (x0 + i dx, y0 + j dy) from the top down: one pass
// of every pixel, or Adam7's seven. A pass's rows are summed down into two rows of the pass's
// width (those of `out` open); each row of `out` is finished when the pass leaves it, summed
// across and written as the running mean of this pass's pixels and the earlier passes' (the
// areas they covered are known from the grids). So nothing is held but `out` and those rows, and
// the work per pixel of the picture is four multiply-adds.
class AreaAverager {
public:
    AreaAverager(int fromWidth, int fromHeight, QImage& out)
        : mOut(out), mIw(fromWidth), mIh(fromHeight), mOw(out.width()), mOh(out.height()), mAcross(size_t(mOw) * 4) {}

    // A pass of `columns` x `rows` pixels of the picture, at (x0 + i dx, y0 + j dy).
    void beginPass(int x0, int y0, int dx, int dy, int columns, int rows) {
        mX0 = x0;
        mY0 = y0;
        mDx = dx;
        mDy = dy;
        mColumns = columns;
        mRow = 0;
        mSumsRow = -1;
        for (std::vector<uint32_t>& sums : mSums) sums.assign(size_t(columns) * 4, 0);
        // The area of each column and row of `out` that this pass covers, in the units below.
        Coverage c{std::vector<uint64_t>(size_t(mOw)), std::vector<uint64_t>(size_t(mOh))};
        spread(x0, dx, columns, mIw, mOw, [&](int o, uint64_t w) { c.across[size_t(o)] += w; });
        spread(y0, dy, rows, mIh, mOh, [&](int o, uint64_t w) { c.down[size_t(o)] += w; });
        mCovered.push_back(std::move(c));
    }

    // The pass's next row: `columns` premultiplied pixels.
    void addRow(const QRgb* row) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(row);
        const size_t n = size_t(mColumns) * 4;
        spread(mY0 + mRow++ * mDy, 1, 1, mIh, mOh, [&](int o, uint64_t w) {
            // At most 255 x the picture's height (libpng reads a million rows at most) a sum.
            uint32_t* sums = sumsFor(o).data();
            const uint32_t weight = uint32_t(w);
            size_t i = 0;
            for (; i + 16 <= n; i += 16)  // in blocks the compiler can vectorise
                for (size_t k = 0; k < 16; ++k) sums[i + k] += weight * bytes[i + k];
            for (; i < n; ++i) sums[i] += weight * bytes[i];
        });
    }

    void endPass() {
        if (mSumsRow < 0) return;
        finish(0);
        finish(1);
        mSumsRow = -1;
    }

private:
    struct Coverage {
        std::vector<uint64_t> across, down;
    };

    // Calls `to(o, weight)` for the pixels of `out` that each of `count` pixels (first, first +
    // step, ...) of a line of the picture covers, and `next()` after each pixel. Units: a pixel of
    // the picture is `out` units long and one of `out` `in` units, so every weight is whole (a
    // pixel of `out` has an area of the picture's pixel count, at most 200 million).
    template <class To, class Next>
    static void spread(int first, int step, int count, int in, int out, To&& to, Next&& next) {
        const uint64_t length = uint64_t(out), outLength = uint64_t(in);
        uint64_t at = uint64_t(first) * length;
        int o = int(at / outLength);
        uint64_t border = uint64_t(o + 1) * outLength;
        const uint64_t stride = uint64_t(step) * length;
        for (int i = 0; i < count; ++i, at += stride) {
            while (at >= border) {
                ++o;
                border += outLength;
            }
            if (at + length <= border) {
                to(o, length);
            } else {  // no longer than a pixel of `out`: it reaches into the next one only
                to(o, border - at);
                to(o + 1, at + length - border);
            }
            next();
        }
    }
    template <class To>
    static void spread(int first, int step, int count, int in, int out, To&& to) {
        spread(first, step, count, in, out, std::forward<To>(to), [] {});
    }

    // The sums of row `o` of `out`. A pass's rows come from the top down, so once it reaches
    // below the two rows open, both are finished.
    std::vector<uint32_t>& sumsFor(int o) {
        if (mSumsRow >= 0 && o > mSumsRow + 1) {
            finish(0);
            finish(1);
            mSumsRow = -1;
        }
        if (mSumsRow < 0) mSumsRow = o;
        return mSums[size_t(o - mSumsRow)];
    }

    // Sums row `mSumsRow + which` across and writes it into `out` as the mean of what covered
    // it so far; clears its sums.
    void finish(int which) {
        const int oy = mSumsRow + which;
        std::vector<uint32_t>& sums = mSums[size_t(which)];
        if (oy >= mOh) return;
        std::fill(mAcross.begin(), mAcross.end(), 0);
        const uint32_t* column = sums.data();
        spread(
            mX0, mDx, mColumns, mIw, mOw,
            [&](int o, uint64_t w) {
                uint64_t* a = mAcross.data() + size_t(o) * 4;
                for (int k = 0; k < 4; ++k) a[k] += w * column[k];
            },
            [&] { column += 4; });
        auto* line = reinterpret_cast<uint8_t*>(mOut.scanLine(oy));
        const size_t pass = mCovered.size() - 1;
        const uint64_t down = mCovered[pass].down[size_t(oy)];
        for (int ox = 0; ox < mOw; ++ox) {
            const uint64_t now = mCovered[pass].across[size_t(ox)] * down;
            if (now == 0) continue;
            uint64_t before = 0;
            for (size_t p = 0; p < pass; ++p) before += mCovered[p].across[size_t(ox)] * mCovered[p].down[size_t(oy)];
            const uint64_t all = before + now;
            uint8_t* px = line + size_t(ox) * 4;
            const uint64_t* a = mAcross.data() + size_t(ox) * 4;
            for (int k = 0; k < 4; ++k) px[k] = uint8_t(((before ? px[k] * before : 0) + a[k] + all / 2) / all);
        }
        std::fill(sums.begin(), sums.end(), 0);
    }

    QImage& mOut;
    const int mIw, mIh, mOw, mOh;
    int mX0 = 0, mY0 = 0, mDx = 1, mDy = 1, mColumns = 0, mRow = 0;
    int mSumsRow = -1;  // the row of `out` mSums[0] sums (mSums[1] the one below); -1: none
    std::vector<uint32_t> mSums[2];
    std::vector<uint64_t> mAcross;   // a row of `out` summed across
    std::vector<Coverage> mCovered;  // each pass so far
};

void premultiplyRow(QRgb* px, int count) {
    for (int i = 0; i < count; ++i) {
        const uint a = qAlpha(px[i]);
        if (a != 255) px[i] = a == 0 ? 0 : qPremultiply(px[i]);
    }
}

// ---------------------------------------------------------------------------------------------
// PNG, by libpng.

// What a reading holds; libpng's errors jump back to the function that called it, which holds
// nothing a jump would have to unwind (the buffers live here).
struct PngReading {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const QByteArray& bytes;
    size_t at = 0;
    char message[160] = "";

    explicit PngReading(const QByteArray& b) : bytes(b) {}
    ~PngReading() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

void pngFailed(png_structp png, png_const_charp message) {
    auto* r = static_cast<PngReading*>(png_get_error_ptr(png));
    std::snprintf(r->message, sizeof r->message, "%s", message);
    longjmp(png_jmpbuf(png), 1);
}

void pngWarned(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, size_t length) {
    auto* r = static_cast<PngReading*>(png_get_io_ptr(png));
    if (size_t(r->bytes.size()) - r->at < length) png_error(png, "the PNG is cut off before its end");
    std::memcpy(out, r->bytes.constData() + r->at, length);
    r->at += length;
}

bool pngHeader(PngReading& r) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_read_info(r.png, r.info);
    return true;
}

// Every colour type and depth made 8-bit BGRA (ARGB32 as Qt lays it out), alpha straight: a
// palette, grey below 8 bits and a transparent colour expanded, 16 bits rounded to 8, grey
// made RGB, and an opaque picture given its alpha of 255.
void askPngForArgb32(png_structp png, png_infop info) {
    const int type = png_get_color_type(png, info);
    const bool key = png_get_valid(png, info, PNG_INFO_tRNS);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (key) png_set_tRNS_to_alpha(png);
    if (png_get_bit_depth(png, info) == 16) png_set_scale_16(png);
    if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    if (!(type & PNG_COLOR_MASK_ALPHA) && !key) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
#else
    if (!(type & PNG_COLOR_MASK_ALPHA) && !key) png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    png_set_swap_alpha(png);
#endif
    png_read_update_info(png, info);
}

bool pngTransforms(PngReading& r) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    askPngForArgb32(r.png, r.info);
    return true;
}

// The rows: straight into `out` when it has the picture's size and no interlace, else through
// the averager, one row buffer of the picture's width.
void pngRowsInto(png_structp png, QImage& out, bool interlaced, QRgb* row, AreaAverager* averager, int width,
                 int height) {
    if (!averager) {
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            png_read_row(png, reinterpret_cast<png_bytep>(line), nullptr);
            premultiplyRow(line, width);
        }
        return;
    }
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        const int columns = interlaced ? int(PNG_PASS_COLS(png_uint_32(width), pass)) : width;
        const int rows = interlaced ? int(PNG_PASS_ROWS(png_uint_32(height), pass)) : height;
        if (columns == 0 || rows == 0) continue;  // libpng skips an empty pass too
        if (interlaced)
            averager->beginPass(PNG_PASS_START_COL(pass), PNG_PASS_START_ROW(pass), PNG_PASS_COL_OFFSET(pass),
                                PNG_PASS_ROW_OFFSET(pass), columns, rows);
        else averager->beginPass(0, 0, 1, 1, columns, rows);
        for (int y = 0; y < rows; ++y) {
            png_read_row(png, reinterpret_cast<png_bytep>(row), nullptr);
            premultiplyRow(row, columns);
            averager->addRow(row);
        }
        averager->endPass();
    }
}

bool pngRows(PngReading& r, QImage& out, bool interlaced, QRgb* row, AreaAverager* averager, int width, int height) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    pngRowsInto(r.png, out, interlaced, row, averager, width, height);
    return true;
}

// A PNG of any colour type, no larger than the photo mode uses, premultiplied.
QImage readPng(const QByteArray& bytes, std::string* why) {
    PngReading r(bytes);
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, pngFailed, pngWarned);
    if (r.png) r.info = png_create_info_struct(r.png);
    if (!r.info) {
        *why = notAPicture("out of memory");
        return {};
    }
#if defined(PNG_SET_OPTION_SUPPORTED) && defined(PNG_MAXIMUM_INFLATE_WINDOW)
    // As Qt's reader does: reads pictures whose compressor misstated its window.
    png_set_option(r.png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
#endif
    png_set_read_fn(r.png, &r, pngRead);
    if (!pngHeader(r)) {
        *why = notAPicture(r.message);
        return {};
    }
    const int width = int(png_get_image_width(r.png, r.info)), height = int(png_get_image_height(r.png, r.info));
    if (!notTooLarge(width, height, why)) return {};
    const int type = png_get_color_type(r.png, r.info);
    const bool alpha = (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(r.png, r.info, PNG_INFO_tRNS);
    const bool interlaced = png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE;
    if (!pngTransforms(r)) {
        *why = notAPicture(r.message);
        return {};
    }
    if (png_get_rowbytes(r.png, r.info) != size_t(width) * 4) {
        *why = notAPicture("a PNG of a kind this program does not read");
        return {};
    }
    const QSize size = withinPixels(QSize(width, height), Image::kMaxPictureDetailPixels);
    QImage out(size, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull()) {
        *why = notAPicture("out of memory");
        return {};
    }
    const bool direct = size == QSize(width, height) && !interlaced;
    std::vector<QRgb> row(direct ? 0 : size_t(width));
    std::optional<AreaAverager> averager;
    if (!direct) averager.emplace(width, height, out);
    if (!pngRows(r, out, interlaced, row.data(), averager ? &*averager : nullptr, width, height)) {
        *why = notAPicture(r.message);
        return {};
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// JPEG, by libjpeg.

// Whether a JPEG's markers show any picture data (entropy-coded bytes of a scan) at all: one
// without is refused before its header's size is ever allocated.
bool jpegHasPictureData(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const size_t n = size_t(bytes.size());
    size_t i = 2;  // after the start marker
    while (i < n) {
        if (p[i] != 0xFF) {  // not a marker where one belongs: look for the next
            ++i;
            continue;
        }
        while (i < n && p[i] == 0xFF) ++i;  // fill bytes
        if (i >= n) break;
        const unsigned char marker = p[i++];
        if (marker == 0xD9) return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (i + 2 > n) break;
        const size_t length = (size_t(p[i]) << 8) | p[i + 1];
        if (length < 2) break;
        i += length;
        if (marker != 0xDA) continue;
        // A scan: its data runs to the next marker that is neither a stuffed 0xFF nor a restart.
        while (i < n) {
            if (p[i] == 0xFF && i + 1 < n) {
                const unsigned char next = p[i + 1];
                if (next == 0xFF) {  // fill before a marker
                    ++i;
                    continue;
                }
                if (next != 0x00 && (next < 0xD0 || next > 0xD7)) break;
                if (next == 0x00) return true;
                i += 2;
                continue;
            }
            return true;
        }
    }
    return false;
}

// The EXIF orientation (1 to 8) of a JPEG's saved APP1 markers; 1 without one.
int exifOrientation(jpeg_saved_marker_ptr m) {
    for (; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 + 8 || std::memcmp(m->data, "Exif\0\0", 6) != 0) continue;
        const unsigned char* t = m->data + 6;  // the TIFF header and its directories
        const size_t n = m->data_length - 6;
        const bool little = t[0] == 'I' && t[1] == 'I';
        if (!little && !(t[0] == 'M' && t[1] == 'M')) continue;
        auto u16 = [&](size_t at) { return little ? unsigned(t[at] | t[at + 1] << 8) : unsigned(t[at] << 8 | t[at + 1]); };
        auto u32 = [&](size_t at) { return little ? size_t(u16(at)) | size_t(u16(at + 2)) << 16 : size_t(u16(at)) << 16 | u16(at + 2); };
        if (u16(2) != 42) continue;
        const size_t directory = u32(4);
        if (directory + 2 > n) continue;
        const unsigned entries = u16(directory);
        for (unsigned e = 0; e < entries; ++e) {
            const size_t at = directory + 2 + size_t(e) * 12;
            if (at + 12 > n) break;
            if (u16(at) != 0x0112) continue;  // the orientation, a SHORT
            const unsigned v = u16(at + 2) == 3 ? u16(at + 8) : 1;
            return v >= 1 && v <= 8 ? int(v) : 1;
        }
    }
    return 1;
}

// `img` turned and mirrored as an EXIF orientation says, to stand upright (as Qt's reader does).
QImage upright(QImage img, int orientation) {
    const QTransform quarter = QTransform().rotate(90);
    switch (orientation) {
    case 2: return std::move(img).mirrored(true, false);
    case 3: return std::move(img).mirrored(true, true);
    case 4: return std::move(img).mirrored(false, true);
    case 5: return std::move(img).mirrored(false, true).transformed(quarter);
    case 6: return img.transformed(quarter);
    case 7: return std::move(img).mirrored(true, false).transformed(quarter);
    case 8: return img.transformed(QTransform().rotate(270));
    default: return img;
    }
}

// The decoder's error manager: errors jump back with their message; of the warnings, only those
// that say the picture data ran out count, which is what makes a JPEG incomplete: cut off
// before its end, cut off and closed with an end marker, or a header claiming more rows than the
// data holds all come to that.
struct JpegErrors {
    jpeg_error_mgr manager;  // first: libjpeg hands back its address
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = "";
    bool dataRanOut = false;
};

void jpegFailed(j_common_ptr info) {
    auto* e = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, e->message);
    longjmp(e->jump, 1);
}

void jpegWarned(j_common_ptr info, int level) {
    if (level >= 0) return;  // traces
    auto* e = reinterpret_cast<JpegErrors*>(info->err);
    const int code = info->err->msg_code;
    if (code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF) e->dataRanOut = true;
    ++info->err->num_warnings;
}

void jpegSaid(j_common_ptr) {}

struct JpegReading {
    const Jpeglib::Api& jpeg;
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    bool created = false;
    bool scansMissing = false;

    explicit JpegReading(const Jpeglib::Api& api) : jpeg(api) {
        info.err = jpeg.stdError(&errors.manager);
        errors.manager.error_exit = jpegFailed;
        errors.manager.emit_message = jpegWarned;
        errors.manager.output_message = jpegSaid;
    }
    ~JpegReading() {
        if (created) jpeg.destroyDecompress(&info);
    }
};

bool jpegHeader(JpegReading& r, const QByteArray& bytes) {
    if (setjmp(r.errors.jump)) return false;
    r.jpeg.createDecompress(&r.info, JPEG_LIB_VERSION, sizeof r.info);
    r.created = true;
    r.jpeg.memSrc(&r.info, reinterpret_cast<const unsigned char*>(bytes.constData()), (unsigned long)bytes.size());
    r.jpeg.saveMarkers(&r.info, JPEG_APP0 + 1, 0xFFFF);
    r.jpeg.readHeader(&r.info, TRUE);
    return true;
}

bool jpegOutputSize(JpegReading& r) {
    if (setjmp(r.errors.jump)) return false;
    r.jpeg.calcOutputDimensions(&r.info);
    return true;
}

// Whether a progressive JPEG's scans left a coefficient of a component unsent or unrefined (an
// end marker before its last scans): its picture lacks what they held.
bool jpegScansMissing(const jpeg_decompress_struct& info) {
    if (!info.progressive_mode || !info.coef_bits) return false;
    for (int c = 0; c < info.num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (info.coef_bits[c][k] != 0) return true;
    return false;
}

// The scanlines, straight into `out` (or through `cmykRow`, converted as Qt's reader converts
// Adobe's inverted CMYK).
void jpegScanlinesInto(JpegReading& r, QImage& out, unsigned char* cmykRow) {
    r.jpeg.startDecompress(&r.info);
    // A progressive picture's scans are all read by now.
    r.scansMissing = jpegScansMissing(r.info);
    while (r.info.output_scanline < r.info.output_height) {
        const int y = int(r.info.output_scanline);
        JSAMPROW row = cmykRow ? cmykRow : out.scanLine(y);
        if (r.jpeg.readScanlines(&r.info, &row, 1) != 1) break;
        if (!cmykRow) continue;
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const unsigned char* c = cmykRow + size_t(x) * 4;
            const int k = c[3];
            line[x] = qRgb(k * c[0] / 255, k * c[1] / 255, k * c[2] / 255);
        }
    }
    r.jpeg.finishDecompress(&r.info);
}

bool jpegScanlines(JpegReading& r, QImage& out, unsigned char* cmykRow) {
    if (setjmp(r.errors.jump)) return false;
    jpegScanlinesInto(r, out, cmykRow);
    return true;
}

// A JPEG, upright, at the largest eighth of its size within the photo mode's bound (the decoder
// scales by eighths, so nothing is resampled after it). *incomplete when its data ran out before
// the picture did; what it holds is kept, the rest grey as the decoder leaves it.
QImage readJpeg(const QByteArray& bytes, std::string* why, bool* incomplete) {
    const Jpeglib::Api* jpeg = Jpeglib::api();
    if (!jpeg) {
        *why = notAPicture(std::string(Jpeglib::libraryName()) + " cannot be loaded");
        return {};
    }
    if (!jpegHasPictureData(bytes)) {
        *why = notAPicture("a JPEG with no picture data");
        return {};
    }
    JpegReading r(*jpeg);
    if (!jpegHeader(r, bytes)) {
        *why = notAPicture(r.errors.message);
        return {};
    }
    const long long width = r.info.image_width, height = r.info.image_height;
    if (!notTooLarge(width, height, why)) return {};
    const int orientation = exifOrientation(r.info.marker_list);  // the markers go when the reading ends
    int eighths = 8;
    while (eighths > 1 && ((width * eighths + 7) / 8) * ((height * eighths + 7) / 8) > Image::kMaxPictureDetailPixels)
        --eighths;
    r.info.scale_num = unsigned(eighths);
    r.info.scale_denom = 8;
    const bool cmyk = r.info.jpeg_color_space == JCS_CMYK || r.info.jpeg_color_space == JCS_YCCK;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    r.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
#else
    r.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_XRGB;
#endif
    if (!jpegOutputSize(r)) {
        *why = notAPicture(r.errors.message);
        return {};
    }
    QImage out(int(r.info.output_width), int(r.info.output_height), QImage::Format_RGB32);
    if (out.isNull()) {
        *why = notAPicture("out of memory");
        return {};
    }
    std::vector<unsigned char> cmykRow(cmyk ? size_t(out.width()) * 4 : 0);
    if (!jpegScanlines(r, out, cmyk ? cmykRow.data() : nullptr)) {
        *why = notAPicture(r.errors.message);
        return {};
    }
    *incomplete = r.errors.dataRanOut || r.scansMissing;
    return upright(std::move(out), orientation);
}

// ---------------------------------------------------------------------------------------------
// Other formats, by Qt: scaled by its reader where the format can be, else decoded whole within
// what the largest picture read needs.
QImage readWithQt(const QByteArray& bytes, std::string* why) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // From the header, as stored: the scaled size applies before the orientation.
    const QSize size = reader.size();
    if (size.isValid() && !size.isEmpty()) {
        if (!notTooLarge(size.width(), size.height(), why)) return {};
        const QSize target = withinPixels(size, Image::kMaxPictureDetailPixels);
        if (target != size) reader.setScaledSize(target);
    }
    reader.setAllocationLimit(int((Image::kMaxPicturePixels * 4) >> 20) + 1);
    QImage image = reader.read();
    if (image.isNull()) *why = notAPicture(reader.errorString().toStdString());
    return image;
}

// A picture with transparency made opaque, over black, where it lies: as the crop editor shows it
// on its black, so the share view (over the camera's picture) and the saved JPEG (which has no
// alpha) show the same pixels. Premultiplied over black keeps the colour bytes as they are.
void flattenOverBlack(QImage& image) {
    if (!image.hasAlphaChannel()) return;
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) row[x] |= 0xff000000u;
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
}

QImage readPicture(const QByteArray& bytes, std::string* why, bool* incomplete) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    if (bytes.size() >= 8 && png_sig_cmp(p, 0, 8) == 0) return readPng(bytes, why);
    if (bytes.size() >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return readJpeg(bytes, why, incomplete);
    return readWithQt(bytes, why);
}

}  // namespace

ImagePtr Image::fromPictureFile(const std::string& path, std::string* why) {
    std::string reason;
    QImage img;
    bool incomplete = false;
    if (const std::optional<std::string> bytes = Files::read(path, kMaxFileBytes, &reason)) {
        if (bytes->empty()) reason = "an empty file";
        else img = readPicture(QByteArray::fromRawData(bytes->data(), qsizetype(bytes->size())), &reason, &incomplete);
    }
    if (img.isNull()) {
        Log::printf("Image: cannot read the picture %s (%s)", path.c_str(), reason.c_str());
        if (why) *why = reason;
        return nullptr;
    }
    flattenOverBlack(img);
    if (incomplete)
        Log::printf("Image: the picture %s is incomplete (its JPEG data ends before the picture does); what it holds is used",
                    path.c_str());
    return qtbridge::imageFromQt(std::move(img), 1.0);
}
