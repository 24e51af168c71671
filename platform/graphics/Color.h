/*
 * RGBA colour value with components from 0 to 1, and an optional shared image that tiles as a
 * pattern. Static factories build common colours from components, from 0–255 values or from hex
 * text. Equality compares the pattern by pointer.
 */
#pragma once
// RGBA colours (components 0..1), optionally a pattern image that tiles.
#include <memory>
#include <string>

class Image;

struct Color {
    // Default-constructed colours are fully transparent black.
    double r = 0, g = 0, b = 0, a = 0;
    std::shared_ptr<Image> pattern;  // a pattern colour tiles this image

    Color() = default;
    Color(double r_, double g_, double b_, double a_ = 1.0) : r(r_), g(g_), b(b_), a(a_) {}
    static Color white(double w, double alpha = 1.0) { return {w, w, w, alpha}; }
    // Each channel is divided by 255, so 128 gives about 0.502.
    static Color rgb255(int r, int g, int b, double alpha = 1.0) { return {r / 255.0, g / 255.0, b / 255.0, alpha}; }
    static Color clear() { return {0, 0, 0, 0}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color whiteColor() { return {1, 1, 1, 1}; }
    static Color red() { return {1, 0, 0, 1}; }
    static Color green() { return {0, 1, 0, 1}; }
    static Color blue() { return {0, 0, 1, 1}; }
    static Color gray() { return {0.5, 0.5, 0.5, 1}; }
    static Color darkGray() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }
    static Color lightGray() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
    static Color yellow() { return {1, 1, 0, 1}; }
    static Color orange() { return {1, 0.5, 0, 1}; }
    // "99c0ff", "#99c0ff", "99c0ff80" (with alpha); malformed input gives clear.
    static Color fromHex(const std::string& hex, double alpha = 1.0);
    // The colour is opaque black, with the image held by shared ownership.
    static Color patternImage(std::shared_ptr<Image> img) { Color c(0, 0, 0, 1); c.pattern = std::move(img); return c; }

    // The copy keeps any pattern.
    Color withAlpha(double alpha) const { Color c = *this; c.a = alpha; return c; }
    // A pattern colour with alpha 0 is not clear.
    bool isClear() const { return a == 0 && !pattern; }
    bool operator==(const Color& o) const {
        // Two patterns loaded separately from the same picture compare unequal, since only the
        // pointers are compared.
        return r == o.r && g == o.g && b == o.b && a == o.a && pattern == o.pattern;
    }
    bool operator!=(const Color& o) const { return !(*this == o); }
};
