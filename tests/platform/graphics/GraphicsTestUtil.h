#pragma once
// Small helpers shared by the graphics tests.
#include <QBuffer>
#include <QImage>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

namespace gfxtest {

// A PNG of w x h pixels whose pixel (x, y) is fn(x, y) as straight ARGB.
template <class F>
std::vector<uint8_t> makePng(int w, int h, F fn) {
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, fn(x, y));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return {bytes.begin(), bytes.end()};
}

inline Image::Pixel px(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { return {r, g, b, a}; }

inline std::string str(const Image::Pixel& p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," +
           std::to_string(p.a) + ")";
}

// Channel-wise closeness.
inline bool near(const Image::Pixel& a, const Image::Pixel& b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol &&
           std::abs(a.a - b.a) <= tol;
}

}  // namespace gfxtest
