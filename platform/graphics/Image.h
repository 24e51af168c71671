#pragma once
// Immutable bitmaps with a point size and a scale (points = pixels / scale). Shared as
// std::shared_ptr<Image>; every operation returns a new image. Decoding is done by Qt;
// the pixels stay in a draw-ready form, so drawing never converts them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

class Image;
using ImagePtr = std::shared_ptr<Image>;

class Image {
public:
    struct Impl;  // holds the pixel image (see QtBridge.h)

    // Decoding (PNG, JPEG and the other formats Qt reads). Missing or corrupt input gives
    // nullptr and a log line.
    // Files are read whole through Files::read: regular files of at most kMaxFileBytes.
    static ImagePtr fromFile(const std::string& path, double scale = 1.0);
    // A picture a person chose (a photo, a picture for the cameras): decoded upright, its EXIF
    // orientation applied, at scale 1, and no larger than kMaxPictureDetailPixels (decoded
    // scaled, keeping its shape: a PNG of any colour type row by row, a JPEG by eighths; see
    // PictureFile.cpp), and opaque: transparency is flattened over black, as the crop editor shows
    // it. A picture of more than kMaxPicturePixels is refused before decoding.
    // nullptr, a log line and why in *why when it cannot be read. A JPEG whose data runs out
    // before its picture does is used with what it holds, and the log says it is incomplete.
    static ImagePtr fromPictureFile(const std::string& path, std::string* why = nullptr);
    static constexpr size_t kMaxFileBytes = size_t(64) << 20;
    // What the photo mode uses of a picture at most: the crop editor keeps this much detail
    // and the stamped square needs far less.
    static constexpr long long kMaxPictureDetailPixels = 16'000'000;
    // The largest picture read: what today's phone cameras take (up to 200 megapixels).
    static constexpr long long kMaxPicturePixels = 200'000'000;
    static ImagePtr fromData(const std::vector<uint8_t>& bytes, double scale = 1.0);
    static ImagePtr fromData(const std::string& bytes, double scale = 1.0);
    // The bundle file `fileName` ("button_menu_2x.png", or "folder/name.png") decoded at `scale`,
    // named after the file. A missing file gives nullptr and a log line.
    static ImagePtr fromBundle(const std::string& fileName, double scale = 1.0);
    // The size in pixels a picture file gives in its header, nothing decoded (a PNG's header is
    // read here; other formats by Qt's reader). Nothing for a missing file or a bad header.
    struct PixelSize {
        int width = 0, height = 0;
        bool operator==(const PixelSize&) const = default;
    };
    static std::optional<PixelSize> pixelSizeOfFile(const std::string& path);
    // From straight (non-premultiplied) RGBA bytes, rows of width * 4 bytes.
    static ImagePtr fromRGBA(int pixelWidth, int pixelHeight, const uint8_t* rgba, double scale = 1.0);
    // An image of `points` at `scale` filled with the colour (a pattern colour tiles its image).
    static ImagePtr solid(Size points, const Color& color, double scale = 1.0);

    // The bundle name the code asked for ("" when not loaded from the bundle).
    const std::string& name() const { return mName; }
    void setName(std::string name) { mName = std::move(name); }

    Size size() const;  // in points
    double scale() const;
    int pixelWidth() const;
    int pixelHeight() const;

    // Straight RGBA, 4 bytes a pixel, alpha in the 4th byte, rows of exactly width * 4 bytes.
    std::vector<uint8_t> rgba() const;
    // One pixel, straight RGBA 0..255 packed as bytes; out-of-range gives all zero.
    struct Pixel { uint8_t r = 0, g = 0, b = 0, a = 0; bool operator==(const Pixel&) const = default; };
    Pixel pixel(int x, int y) const;
    Color colorAt(int x, int y) const;

    // Copies. Crops are in pixels (clamped to the image; empty gives nullptr) and keep the scale.
    ImagePtr cropped(int x, int y, int w, int h) const;
    // A crop given in points (the rect is multiplied by the scale and rounded outwards).
    ImagePtr croppedPoints(const Rect& r) const;
    // Stretched to `points` at `scale` (0 keeps this image's scale).
    ImagePtr scaledTo(Size points, double scale = 0) const;
    // Turned clockwise on screen by `degrees` on a canvas holding it whole.
    ImagePtr rotatedByDegrees(double degrees) const;
    ImagePtr flippedVertically() const;    // top to bottom
    ImagePtr flippedHorizontally() const;  // left to right
    // Each pixel's alpha multiplied by `alpha`.
    ImagePtr withAlpha(double alpha) const;
    // Same pixels at another scale (point size changes).
    ImagePtr withScale(double scale) const;

    // Stretchable caps: the copy draws with its corners kept and the middle stretched
    // (caps in points, left/top/right/bottom).
    ImagePtr stretchable(const EdgeInsets& caps) const;
    ImagePtr stretchable(double leftCap, double topCap) const;  // right = width - left - 1, likewise bottom
    bool isStretchable() const { return mStretchable; }
    const EdgeInsets& capInsets() const { return mCaps; }

    // Nine-patch pictures: a 1-pixel frame of marks (any alpha above 0) around the picture. The top
    // row and left column mark the stretchable columns and rows, the bottom row and right column
    // the content area. Results in points; only the first and last mark of a line count; a line
    // without marks gives 0 for both its sides; a mark in the frame's own corner gives -1/scale.
    EdgeInsets ninePatchCaps() const;
    EdgeInsets ninePatchContentInsets() const;
    // The picture inside the 1-pixel frame (same scale); nullptr when nothing is left.
    ImagePtr trimmingFrame() const;

    // Encoding; empty on failure. Quality 0..1.
    std::vector<uint8_t> encodePNG() const;
    std::vector<uint8_t> encodeJPEG(double quality = 0.9) const;
    bool writePNG(const std::string& path) const;  // written atomically

    // True when every pixel is opaque (decided once at creation).
    bool isOpaque() const;

    const Impl& impl() const { return *mImpl; }

    explicit Image(std::shared_ptr<Impl> impl);  // use the factories / QtBridge
    ~Image();

private:
    std::shared_ptr<Impl> mImpl;
    std::string mName;
    EdgeInsets mCaps;
    bool mStretchable = false;
};
