#pragma once
// Bundle image loading by device class and screen scale, nine-patch reading and drawing,
// tiling, and the derived images the screens need. New images are made at the main
// screen's scale and are not opaque.
#include <array>
#include <cstddef>
#include <string>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

// Nine-patch caps or content insets in points: left, top, right, bottom.
using NinePatchSizes = std::array<double, 4>;
enum NinePatchSide { kNinePatchLeft = 0, kNinePatchTop = 1, kNinePatchRight = 2, kNinePatchBottom = 3 };

// The bundle image `name` made for this device: "button_menu.png" reads
// button_menu_<k>x.png, k from the device class and the screen scale. nullptr when missing.
ImagePtr loadImageWithName(const std::string& name);
ImagePtr imageWithName(const std::string& name);
// The bundle file name the loader reads for `name` on this device ("button_menu_2x.png"),
// and the scale it gives the decoded image.
std::string bundleFileNameForImage(const std::string& name, double* imageScale = nullptr);
// Forget decoded bundle images (tests that rewrite a bundle).
void clearImageCache();
// Decoded bundle images are kept for the next ask while their pixels stay within a budget, the
// least recently asked for going first beyond it. (An image still shown lives on with its view.)
constexpr size_t kBundleImageCacheBudget = size_t(12) << 20;
size_t bundleImageCacheBytes();
void setBundleImageCacheBudget(size_t bytes);

// The pixels the program keeps in its image caches: decoded bundle images, the compositor's
// drawings of live views (with shadows, masks and flip snapshots) and their turned copies.
struct CachedImageBytes {
    size_t bundle = 0, views = 0, turned = 0;
    size_t total() const { return bundle + views + turned; }
};
CachedImageBytes cachedImageBytes();

// Nine-patch marks (the image still has its 1-pixel frame).
NinePatchSizes getNinePatchCapSizes(const ImagePtr& ninePatch);
NinePatchSizes getNinePatchContentSizes(const ImagePtr& ninePatch);
// The picture inside the 1-pixel frame, same scale.
ImagePtr imageByTrim1PixelBorder(const ImagePtr& image);

// Draws the framed nine-patch stretched to rect's size, laid out from (0, 0) of the canvas.
void drawWith9PatchBitmap(Canvas& canvas, const ImagePtr& ninePatch, const Rect& rect);
// Draws a picture without frame with the given caps: corners once, edges and centre tiled.
void drawWith9PatchBitmap(Canvas& canvas, const ImagePtr& picture, const NinePatchSizes& caps, const Rect& rect);
ImagePtr createBitmapFrom9PatchBitmap(const ImagePtr& ninePatch, Size size);
ImagePtr createBitmapFromBitmap(const ImagePtr& picture, const NinePatchSizes& caps, Size size);

// Tiles the image over rect from its top-left corner; the last row and column show the
// top-left part of a tile.
void drawWithPatternBitmap(Canvas& canvas, const ImagePtr& image, const Rect& rect);

ImagePtr imageInRect(const ImagePtr& image, const Rect& rect);   // at the screen scale
ImagePtr imageInRect2(const ImagePtr& image, const Rect& rect);  // pixels, at the image's scale
ImagePtr imageByScalingToSize(const ImagePtr& image, Size size);
ImagePtr imageRotatedByDegrees(const ImagePtr& image, double degrees);  // clockwise on screen
ImagePtr imageByVFlipping(const ImagePtr& image);  // top to bottom
ImagePtr imageByHFlipping(const ImagePtr& image);  // left to right
ImagePtr createImage(Size size, const Color& color);
ImagePtr imageByApplyingAlpha(const ImagePtr& image, double alpha);  // translucent, upright

// Fills rect with a two-colour gradient, left to right when horizontal, else top to bottom.
void fillLinearGradient(Canvas& canvas, const Rect& rect, const Color& start, const Color& end, bool horizontal);
