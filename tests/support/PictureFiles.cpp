/*
 * Builds picture files in memory for tests: small JPEGs and PNGs, and cut or altered copies of a
 * JPEG. flatJpeg writes a baseline JPEG whose every block decodes to the same value, and cutJpeg,
 * jpegCutHalfway and jpegClaiming walk its segments by their length fields to truncate it or
 * rewrite its frame size. png builds a picture from four flat quarters and streams its rows
 * through a Deflater, keeping only the current half's row. pngChunk wraps every PNG chunk with its
 * big-endian length and a zlib CRC over type and data.
 */
#include "support/PictureFiles.h"

#include <zlib.h>

#include <stdexcept>
#include <vector>

namespace testsupport {

namespace {

// Big-endian; only the low 16 bits of `v` are written.
void put16(std::string& s, unsigned v) {
    s += char((v >> 8) & 0xFF);
    s += char(v & 0xFF);
}

// Big-endian, high half first, as JPEG and PNG lengths expect.
void put32(std::string& s, uint32_t v) {
    put16(s, v >> 16);
    put16(s, v & 0xFFFF);
}

// A marker segment: the marker, its length (counting itself) and its bytes.
void segment(std::string& out, uint8_t marker, const std::string& body) {
    out += '\xFF';
    out += char(marker);
    put16(out, unsigned(body.size() + 2));
    out += body;
}

// An EXIF block with one tag, the orientation, little-endian.
std::string exifOrientation(int orientation) {
    // The header says little-endian ("II"), so the tag, type and count bytes below are low byte
    // first.
    std::string e("Exif\0\0", 6);
    e += std::string("II\x2A\0", 4);
    e += std::string("\x08\0\0\0", 4);  // the first directory right after this header
    e += std::string("\x01\0", 2);      // one entry
    e += std::string("\x12\x01", 2);    // tag 0x0112, orientation
    e += std::string("\x03\0", 2);      // SHORT
    e += std::string("\x01\0\0\0", 4);  // one value
    // The SHORT sits in the low byte of the 4-byte value field; callers pass only 1 to 8.
    e += char(orientation);
    e += std::string("\0\0\0", 3);
    e += std::string("\0\0\0\0", 4);  // no next directory
    return e;
}

void pngChunk(std::string& out, const char* type, const std::string& data) {
    put32(out, uint32_t(data.size()));
    std::string typed = std::string(type, 4) + data;
    out += typed;
    // The CRC covers the type and the data but not the length, as PNG requires.
    put32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

}  // namespace

std::string flatJpeg(int width, int height, int orientation) {
    std::string out("\xFF\xD8", 2);
    // Any other orientation, such as 0, leaves the EXIF segment out entirely.
    if (orientation >= 1 && orientation <= 8) segment(out, 0xE1, exifOrientation(orientation));
    // All-ones quantisation, so coefficients are not scaled.
    segment(out, 0xDB, std::string(1, '\0') + std::string(64, '\x01'));  // table 0, all ones
    std::string frame;
    // Sample precision 8, then height and width (only their low 16 bits), then three components.
    frame += char(8);
    put16(frame, unsigned(height));
    put16(frame, unsigned(width));
    frame += char(3);
    // Colour at half the resolution both ways, as cameras store it: four Y blocks to a Cb and a Cr.
    frame += std::string{'\x01', '\x22', '\0', '\x02', '\x11', '\0', '\x03', '\x11', '\0'};
    segment(out, 0xC0, frame);
    // One code each, "0": the DC table's for a difference of 0, the AC table's for end of block.
    std::string one(1, '\x01');
    one += std::string(15, '\0');
    // Table class/id 0x00 is DC table 0 and 0x10 is AC table 0; each lists one code of length 1
    // for symbol 0.
    segment(out, 0xC4, std::string(1, '\x00') + one + std::string(1, '\0') + std::string(1, '\x10') + one + std::string(1, '\0'));
    std::string scan;
    scan += char(3);
    for (int c = 1; c <= 3; ++c) scan += std::string{char(c), '\0'};
    // Coefficients 0 to 63 in one scan with no successive approximation, as baseline coding needs.
    scan += std::string{'\0', '\x3F', '\0'};
    segment(out, 0xDA, scan);
    // Four Y blocks plus one Cb and one Cr make 6 blocks per 16x16 unit, each coded as two one-bit
    // zeros. For 16x16: 6 blocks, 12 bits, one zero byte, then 0xFF>>4 = 0x0F.
    const uint64_t blocks = uint64_t((width + 15) / 16) * uint64_t((height + 15) / 16) * 6;
    const uint64_t bits = blocks * 2;
    out.append(size_t(bits / 8), '\0');
    // JPEG pads the last byte of entropy data with one bits.
    if (bits % 8) out += char(0xFF >> (bits % 8));  // the last byte filled with ones
    out += std::string("\xFF\xD9", 2);
    return out;
}

std::string cutJpeg(const std::string& jpeg, JpegCut cut) {
    const size_t scan = jpeg.find(std::string("\xFF\xDA", 2));
    if (scan == std::string::npos || scan + 4 > jpeg.size()) throw std::runtime_error("no scan in the JPEG");
    switch (cut) {
    // Ends just before the scan marker: headers and tables but no scan.
    case JpegCut::InTheHeader: return jpeg.substr(0, scan);
    // Keeps the whole scan header and no coded data; its length field counts itself, hence scan +
    // 2 + length.
    case JpegCut::AfterTheHeader: return jpeg.substr(0, scan + 2 + ((size_t(uint8_t(jpeg[scan + 2])) << 8) | uint8_t(jpeg[scan + 3])));
    // Drops the end marker and the last data byte.
    case JpegCut::NearTheEnd: return jpeg.substr(0, jpeg.size() - 3);
    }
    // Reached only for a value outside the enum.
    return jpeg;
}

namespace {
// Offset of the first coded byte after the scan header, computed as in cutJpeg's AfterTheHeader.
size_t scanData(const std::string& jpeg) {
    const size_t scan = jpeg.find(std::string("\xFF\xDA", 2));
    if (scan == std::string::npos || scan + 4 > jpeg.size()) throw std::runtime_error("no scan in the JPEG");
    return scan + 2 + ((size_t(uint8_t(jpeg[scan + 2])) << 8) | uint8_t(jpeg[scan + 3]));
}
}  // namespace

std::string jpegCutHalfway(const std::string& jpeg, bool closed) {
    const size_t data = scanData(jpeg);
    // A missing end marker leaves the coded data running to the end of the string.
    const size_t end = jpeg.size() >= 2 && jpeg.compare(jpeg.size() - 2, 2, "\xFF\xD9") == 0 ? jpeg.size() - 2 : jpeg.size();
    if (end <= data + 2) throw std::runtime_error("no picture data in the JPEG");
    // With data at 100 and end at 200, the first 150 bytes are kept.
    std::string out = jpeg.substr(0, data + (end - data) / 2);
    if (out.back() == '\xFF') out.pop_back();  // never half a marker
    if (closed) out += std::string("\xFF\xD9", 2);
    return out;
}

std::string jpegClaiming(const std::string& jpeg, int width, int height) {
    // Starts after the two-byte start marker and visits each segment by its length; fewer than
    // nine bytes left ends the search.
    for (size_t i = 2; i + 9 <= jpeg.size();) {
        if (uint8_t(jpeg[i]) != 0xFF) throw std::runtime_error("no frame header in the JPEG");
        const uint8_t marker = uint8_t(jpeg[i + 1]);
        // Markers 0xC0 to 0xC2 are frame headers. After marker and length, byte i+4 is the
        // precision, then height and width.
        if (marker >= 0xC0 && marker <= 0xC2) {
            std::string out = jpeg;
            out[i + 5] = char(height >> 8);
            out[i + 6] = char(height & 0xFF);
            out[i + 7] = char(width >> 8);
            out[i + 8] = char(width & 0xFF);
            return out;
        }
        i += 2 + ((size_t(uint8_t(jpeg[i + 2])) << 8) | uint8_t(jpeg[i + 3]));
    }
    throw std::runtime_error("no frame header in the JPEG");
}

// Colour types 0 (grey) and 3 (palette index) fall to the default of one channel.
int pngChannels(int colourType) {
    switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

namespace {

std::string pngHeader(int width, int height, int colourType, int bitDepth, bool interlaced) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put32(header, uint32_t(width));
    put32(header, uint32_t(height));
    header += char(bitDepth);
    header += char(colourType);
    header += '\0';  // deflate
    header += '\0';  // adaptive filters
    header += char(interlaced ? 1 : 0);
    pngChunk(out, "IHDR", header);
    return out;
}

// A row's bytes (without its filter byte): `count` pixels from `first`, every `step`th, of a row
// whose left half is `left` and right half `right`.
std::string packedRow(const PngPicture& p, const std::vector<uint16_t>& left, const std::vector<uint16_t>& right,
                      int first, int step, int count) {
    const int channels = pngChannels(p.colourType);
    // Bytes rounded up: 5 pixels, 1 channel, 2 bits is 10 bits, so 2 bytes.
    std::string row(size_t((int64_t(count) * channels * p.bitDepth + 7) / 8), '\0');
    size_t bit = 0;
    for (int i = 0; i < count; ++i) {
        // Pixel x = first + i*step; with width 5, x 0 and 1 take `left`, 2 to 4 take `right`.
        const std::vector<uint16_t>& px = first + i * step < p.width / 2 ? left : right;
        for (int c = 0; c < channels; ++c) {
            // at() throws if the quarter has fewer values than the colour type has channels.
            const uint16_t v = px.at(size_t(c));
            if (p.bitDepth == 16) {
                row[bit / 8] = char(v >> 8);
                row[bit / 8 + 1] = char(v & 0xFF);
            } else if (p.bitDepth == 8) {
                row[bit / 8] = char(v);
            } else {  // packed from the high bits down
                // At depth 2 and bit offset 2, the value is shifted left by 8-2-2 = 4 and ORed
                // into the byte.
                row[bit / 8] = char(uint8_t(row[bit / 8]) | ((v & ((1u << p.bitDepth) - 1)) << (8 - p.bitDepth - bit % 8)));
            }
            bit += size_t(p.bitDepth);
        }
    }
    return row;
}

// Deflates what it is given as it comes, never holding the picture's rows.
class Deflater {
public:
    Deflater() {
        // Best compression, a 15-bit window and run-length matching, which suits repeated zero
        // rows.
        if (deflateInit2(&mZ, 9, Z_DEFLATED, 15, 9, Z_RLE) != Z_OK) throw std::runtime_error("deflateInit2");
    }
    ~Deflater() { deflateEnd(&mZ); }
    void add(const std::string& bytes) { run(bytes.data(), bytes.size(), Z_NO_FLUSH); }
    std::string finish() {
        run(nullptr, 0, Z_FINISH);
        return std::move(mOut);
    }

private:
    void run(const char* data, size_t size, int flush) {
        mZ.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        mZ.avail_in = uInt(size);
        int status;
        do {
            mZ.next_out = mBuf.data();
            mZ.avail_out = uInt(mBuf.size());
            status = deflate(&mZ, flush);
            // Whatever deflate produced is appended before the buffer is reused.
            mOut.append(reinterpret_cast<const char*>(mBuf.data()), mBuf.size() - mZ.avail_out);
        } while (mZ.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }
    z_stream mZ{};
    std::vector<unsigned char> mBuf = std::vector<unsigned char>(1 << 16);
    std::string mOut;
};

}  // namespace

std::string png(const PngPicture& p) {
    std::string out = pngHeader(p.width, p.height, p.colourType, p.bitDepth, p.interlaced);
    if (p.colourType == 3) {
        std::string plte, trns;
        bool translucent = false;
        for (const auto& c : p.palette) {
            plte += std::string{char(c[0]), char(c[1]), char(c[2])};
            trns += char(c[3]);
            translucent = translucent || c[3] != 255;
        }
        pngChunk(out, "PLTE", plte);
        // tRNS is written only when some palette entry is not fully opaque.
        if (translucent) pngChunk(out, "tRNS", trns);
    } else if (!p.transparent.empty()) {
        std::string trns;
        // Each transparent sample is written as 16 bits.
        for (uint16_t v : p.transparent) put16(trns, v);
        pngChunk(out, "tRNS", trns);
    }
    // Adam7's passes: where each starts and how far it steps, across and down.
    struct Pass { int x0, y0, dx, dy; };
    static const Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                   {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    static const Pass kWhole[1] = {{0, 0, 1, 1}};
    const Pass* passes = p.interlaced ? kAdam7 : kWhole;
    Deflater z;
    for (int i = 0; i < (p.interlaced ? 7 : 1); ++i) {
        const Pass& pass = passes[i];
        // Width 10, pass x0=4, dx=8: (10-4+7)/8 = 1 column. A pass with no columns writes no rows,
        // as PNG requires.
        const int cols = p.width > pass.x0 ? (p.width - pass.x0 + pass.dx - 1) / pass.dx : 0;
        if (cols == 0) continue;
        // A half's first row as it is, every other one "as the row above" (filter 2): zeros.
        std::string top, bottom, same;
        bool first = true, inBottom = false;
        for (int y = pass.y0; y < p.height; y += pass.dy) {
            const bool bottomHalf = y >= p.height / 2;
            std::string* row = nullptr;
            // PNG treats the row above a pass's first row as zeros, so that row and the first row
            // of the bottom half are written whole with filter 0.
            if (first || bottomHalf != inBottom) {
                std::string& half = bottomHalf ? bottom : top;
                half = std::string(1, '\0') + packedRow(p, p.quarters[bottomHalf ? 2 : 0], p.quarters[bottomHalf ? 3 : 1],
                                                        pass.x0, pass.dx, cols);
                // A filter-2 row of zero differences repeats the row above; it is rebuilt to the
                // new row's length.
                same.assign(half.size(), '\0');
                same[0] = '\x02';
                row = &half;
            } else {
                row = &same;
            }
            first = false;
            inBottom = bottomHalf;
            z.add(*row);
        }
    }
    // The whole compressed stream goes into one IDAT chunk.
    pngChunk(out, "IDAT", z.finish());
    pngChunk(out, "IEND", "");
    return out;
}

std::string pngWithoutRows(int width, int height) {
    // An 8-bit RGB header whose data holds no rows.
    std::string out = pngHeader(width, height, 2, 8, false);
    pngChunk(out, "IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));  // an empty stream
    pngChunk(out, "IEND", "");
    return out;
}

std::string flatPng(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    PngPicture p;
    p.width = width;
    p.height = height;
    // Only the quarters are set; every other field keeps PngPicture's defaults.
    p.quarters.fill({r, g, b});
    return png(p);
}

}  // namespace testsupport
