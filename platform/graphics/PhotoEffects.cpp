/*
 * Applies one of nine named colour transforms to each pixel of an image. effects() holds a fixed
 * table that pairs each name with a function on colour channels in 0..1, in the order names()
 * reports. find() looks a name up in that table. apply() turns each pixel's bytes into 0..1, runs
 * the function, rounds the result back to bytes and builds a new image of the same pixel size and
 * scale.
 */
#include "platform/graphics/PhotoEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace {

struct RGB {
    double r, g, b;
};

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
// The Rec. 709 weights sum to 1, so a grey (v, v, v) has luma v, and white stays 1.
double luma(const RGB& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }
// A smooth S-curve around 0.5 of strength s (0: none).
double sCurve(double v, double s) {
    const double t = v - 0.5;
    // For any s, the values 0, 0.5 and 1 map to themselves. For example, v = 0.75 and s = 0.15
    // give t = 0.25 and 0.5 + 0.2875 − 0.009375 = 0.778.
    return clamp01(0.5 + t * (1 + s) - 4 * s * t * t * t);
}
RGB saturate(const RGB& c, double k) {
    const double y = luma(c);
    // A k of 1 leaves the colour as it is, and a k of 0 gives its grey. A k above 1 pushes the
    // channels away from luma, and the result is clamped.
    return {clamp01(y + (c.r - y) * k), clamp01(y + (c.g - y) * k), clamp01(y + (c.b - y) * k)};
}
RGB grey(double v) { return {v, v, v}; }
RGB lift(const RGB& c, double black, double white) {
    // Maps 0 to black and 1 to white linearly, so Fade's black of 0.18 becomes the byte 46 (0.18 ×
    // 255 = 45.9).
    auto f = [&](double v) { return black + v * (white - black); };
    return {f(c.r), f(c.g), f(c.b)};
}

using Transform = std::function<RGB(const RGB&)>;

struct Effect {
    const char* name;
    Transform fn;  // empty: no change
};

const std::array<Effect, 9>& effects() {
    static const std::array<Effect, 9> kEffects = {{
        {"CIPhotoEffectMono", [](const RGB& c) { return grey(sCurve(luma(c), 0.15)); }},
        {"CIPhotoEffectTonal", [](const RGB& c) { return grey(0.06 + 0.9 * sCurve(luma(c), 0.3)); }},
        {"CIPhotoEffectNoir", [](const RGB& c) { return grey(sCurve(sCurve(luma(c), 0.9), 0.6)); }},
        {"CIPhotoEffectFade",
         [](const RGB& c) {
             const double y = luma(c);
             const RGB half{(c.r + y) / 2, (c.g + y) / 2, (c.b + y) / 2};
             return lift(half, 0.18, 0.92);
         }},
        {"None", {}},
        {"CIPhotoEffectChrome",
         [](const RGB& c) {
             const RGB s = saturate(c, 1.3);
             return RGB{sCurve(s.r, 0.2), sCurve(s.g, 0.2), sCurve(s.b, 0.2)};
         }},
        {"CIPhotoEffectProcess",
         [](const RGB& c) {
             const double y = luma(c);
             // At luma 1, red gains 0.04 and blue loses 0.02. At luma 0, red loses 0.04 and blue
             // gains 0.08.
             const double warm = y - 0.5;  // shadows cool, highlights warm
             RGB o{c.r + 0.08 * warm, c.g, c.b - 0.1 * warm + 0.03};
             o = saturate({clamp01(o.r), clamp01(o.g), clamp01(o.b)}, 0.9);
             return lift(o, 0.05, 0.97);
         }},
        {"CIPhotoEffectTransfer",
         [](const RGB& c) {
             RGB o = saturate(c, 0.85);
             o = {clamp01(o.r * 1.06 + 0.03), clamp01(o.g * 1.02 + 0.02), clamp01(o.b * 0.86)};
             return RGB{sCurve(o.r, 0.1), sCurve(o.g, 0.1), o.b};
         }},
        {"CIPhotoEffectInstant",
         [](const RGB& c) {
             RGB o = saturate(c, 0.8);
             o = {clamp01(o.r * 1.04 + 0.02), o.g, clamp01(o.b * 0.9)};
             return lift(o, 0.1, 0.94);
         }},
    }};
    return kEffects;
}

const Effect* find(const std::string& name) {
    for (const Effect& e : effects())
        if (name == e.name) return &e;
    return nullptr;
}

}  // namespace

namespace PhotoEffects {

const std::vector<std::string>& names() {
    static const std::vector<std::string> kNames = [] {
        std::vector<std::string> v;
        for (const Effect& e : effects()) v.emplace_back(e.name);
        return v;
    }();
    return kNames;
}

bool exists(const std::string& name) { return find(name) != nullptr; }

ImagePtr apply(const std::string& name, const ImagePtr& image) {
    const Effect* e = find(name);
    if (!e || !image) return nullptr;
    // "None" has no function, so the caller gets back the same pointer it passed in.
    if (!e->fn) return image;
    std::vector<uint8_t> px = image->rgba();
    // A table per channel would not do: every effect mixes the channels.
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        const RGB in{px[i] / 255.0, px[i + 1] / 255.0, px[i + 2] / 255.0};
        const RGB out = e->fn(in);
        // Clamping again keeps the rounded value within 0..255 for the byte cast.
        px[i] = static_cast<uint8_t>(std::lround(clamp01(out.r) * 255));
        px[i + 1] = static_cast<uint8_t>(std::lround(clamp01(out.g) * 255));
        px[i + 2] = static_cast<uint8_t>(std::lround(clamp01(out.b) * 255));
    }
    return Image::fromRGBA(image->pixelWidth(), image->pixelHeight(), px.data(), image->scale());
}

}  // namespace PhotoEffects
