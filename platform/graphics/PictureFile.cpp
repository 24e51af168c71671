// Pictures a person chooses (Image::fromPictureFile): read upright and no larger than the photo
// mode uses, so that even the largest photo never stands whole in memory.
// - PNG, with libpng, row by row whatever its colour type, bit depth or interlace, each row
//   averaged into the smaller picture as it comes. Qt's reader scales so only 8-bit RGB, RGBA and
//   grey with alpha without interlace, and decodes every other kind whole first.
// - JPEG, with Qt, scaled inside the decoder by eighths; other formats with Qt.
#include <png.h>

#include <QBuffer>
#include <QImageReader>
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
#include "platform/graphics/QtBridge.h"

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
// JPEG and other formats, by Qt.

// What a JPEG's markers say of its picture data (the scans' entropy-coded bytes).
enum class JpegData { None, CutShort, Whole };

JpegData jpegData(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const size_t n = size_t(bytes.size());
    bool data = false;
    size_t i = 2;  // after the start marker
    while (i < n) {
        if (p[i] != 0xFF) {  // not a marker where one belongs: look for the next
            ++i;
            continue;
        }
        while (i < n && p[i] == 0xFF) ++i;  // fill bytes
        if (i >= n) break;
        const unsigned char marker = p[i++];
        if (marker == 0xD9) return data ? JpegData::Whole : JpegData::None;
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
                data = data || next == 0x00;
                i += 2;
                continue;
            }
            data = true;
            ++i;
        }
    }
    return data ? JpegData::CutShort : JpegData::None;
}

// Upright (its EXIF orientation applied) and decoded no larger than the photo mode uses. A JPEG
// decodes scaled; formats that decode only whole hold the largest picture read before it is scaled.
QImage readWithQt(const QByteArray& bytes, std::string* why, bool* incomplete) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // A JPEG's decoder paints what its data lacks grey: one with no data at all is no picture,
    // and is refused before its header's size is ever allocated.
    if (reader.format() == "jpeg") {
        const JpegData data = jpegData(bytes);
        if (data == JpegData::None) {
            *why = notAPicture("a JPEG with no picture data");
            return {};
        }
        *incomplete = data == JpegData::CutShort;
    }
    // From the header, as stored: the scaled size applies before the orientation.
    const QSize size = reader.size();
    if (size.isValid() && !size.isEmpty()) {
        if (!notTooLarge(size.width(), size.height(), why)) return {};
        QSize target = withinPixels(size, Image::kMaxPictureDetailPixels);
        // A JPEG decoder scales by eighths: at the largest eighth within the bound nothing is
        // resampled after it, which halves the time a phone's photo takes.
        if (target != size && reader.format() == "jpeg") {
            for (int k = 7; k >= 1; --k) {
                const QSize eighths((size.width() * k + 7) / 8, (size.height() * k + 7) / 8);
                if ((long long)eighths.width() * eighths.height() <= Image::kMaxPictureDetailPixels) {
                    target = eighths;
                    break;
                }
            }
        }
        if (target != size) reader.setScaledSize(target);
    }
    reader.setAllocationLimit(int((Image::kMaxPicturePixels * 4) >> 20) + 1);
    QImage image = reader.read();
    if (image.isNull()) *why = notAPicture(reader.errorString().toStdString());
    return image;
}

QImage readPicture(const QByteArray& bytes, std::string* why, bool* incomplete) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    if (bytes.size() >= 8 && png_sig_cmp(p, 0, 8) == 0) return readPng(bytes, why);
    return readWithQt(bytes, why, incomplete);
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
    if (incomplete)
        Log::printf("Image: the picture %s is incomplete (the JPEG is cut off before its end); what it holds is used",
                    path.c_str());
    return qtbridge::imageFromQt(std::move(img), 1.0);
}
