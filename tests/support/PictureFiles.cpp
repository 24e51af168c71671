#include "support/PictureFiles.h"

#include <zlib.h>

#include <stdexcept>
#include <vector>

namespace testsupport {

namespace {

void put16(std::string& s, unsigned v) {
    s += char((v >> 8) & 0xFF);
    s += char(v & 0xFF);
}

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
    std::string e("Exif\0\0", 6);
    e += std::string("II\x2A\0", 4);
    e += std::string("\x08\0\0\0", 4);  // the first directory right after this header
    e += std::string("\x01\0", 2);      // one entry
    e += std::string("\x12\x01", 2);    // tag 0x0112, orientation
    e += std::string("\x03\0", 2);      // SHORT
    e += std::string("\x01\0\0\0", 4);  // one value
    e += char(orientation);
    e += std::string("\0\0\0", 3);
    e += std::string("\0\0\0\0", 4);  // no next directory
    return e;
}

void pngChunk(std::string& out, const char* type, const std::string& data) {
    put32(out, uint32_t(data.size()));
    std::string typed = std::string(type, 4) + data;
    out += typed;
    put32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

}  // namespace

std::string flatJpeg(int width, int height, int orientation) {
    std::string out("\xFF\xD8", 2);
    if (orientation >= 1 && orientation <= 8) segment(out, 0xE1, exifOrientation(orientation));
    segment(out, 0xDB, std::string(1, '\0') + std::string(64, '\x01'));  // table 0, all ones
    std::string frame;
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
    segment(out, 0xC4, std::string(1, '\x00') + one + std::string(1, '\0') + std::string(1, '\x10') + one + std::string(1, '\0'));
    std::string scan;
    scan += char(3);
    for (int c = 1; c <= 3; ++c) scan += std::string{char(c), '\0'};
    scan += std::string{'\0', '\x3F', '\0'};
    segment(out, 0xDA, scan);
    const uint64_t blocks = uint64_t((width + 15) / 16) * uint64_t((height + 15) / 16) * 6;
    const uint64_t bits = blocks * 2;
    out.append(size_t(bits / 8), '\0');
    if (bits % 8) out += char(0xFF >> (bits % 8));  // the last byte filled with ones
    out += std::string("\xFF\xD9", 2);
    return out;
}

std::string cutJpeg(const std::string& jpeg, JpegCut cut) {
    const size_t scan = jpeg.find(std::string("\xFF\xDA", 2));
    if (scan == std::string::npos || scan + 4 > jpeg.size()) throw std::runtime_error("no scan in the JPEG");
    switch (cut) {
    case JpegCut::InTheHeader: return jpeg.substr(0, scan);
    case JpegCut::AfterTheHeader: return jpeg.substr(0, scan + 2 + ((size_t(uint8_t(jpeg[scan + 2])) << 8) | uint8_t(jpeg[scan + 3])));
    case JpegCut::NearTheEnd: return jpeg.substr(0, jpeg.size() - 3);
    }
    return jpeg;
}

namespace {
std::string pngHeader(int width, int height) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put32(header, uint32_t(width));
    put32(header, uint32_t(height));
    header += std::string{'\x08', '\x02', '\0', '\0', '\0'};  // 8 bits, RGB, no interlace
    pngChunk(out, "IHDR", header);
    return out;
}
}  // namespace

std::string pngWithoutRows(int width, int height) {
    std::string out = pngHeader(width, height);
    pngChunk(out, "IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));  // an empty stream
    pngChunk(out, "IEND", "");
    return out;
}

std::string flatPng(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    std::string out = pngHeader(width, height);
    // The first row as it is, every other one "as the row above" (filter 2): runs of zeros.
    std::string first(1, '\0');
    for (int x = 0; x < width; ++x) first += std::string{char(r), char(g), char(b)};
    std::string same(first.size(), '\0');
    same[0] = '\x02';
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_RLE) != Z_OK) throw std::runtime_error("deflateInit2");
    std::string data;
    std::vector<unsigned char> buf(1 << 16);
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        std::string& row = y == 0 ? first : same;
        z.next_in = reinterpret_cast<Bytef*>(last ? nullptr : row.data());
        z.avail_in = last ? 0 : uInt(row.size());
        int status;
        do {
            z.next_out = buf.data();
            z.avail_out = uInt(buf.size());
            status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            data.append(reinterpret_cast<const char*>(buf.data()), buf.size() - z.avail_out);
        } while (z.avail_out == 0 || (last && status != Z_STREAM_END));
    }
    deflateEnd(&z);
    pngChunk(out, "IDAT", data);
    pngChunk(out, "IEND", "");
    return out;
}

}  // namespace testsupport
