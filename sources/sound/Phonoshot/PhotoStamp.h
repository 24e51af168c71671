#pragma once
// The photo mode's picture arithmetic and drawing, apart from its views so it can be tested:
// which part of a still the viewfinder showed, how the crop editor fits and cuts a library
// photo, and the three stamped styles of the sound-level band.
#include <string>

#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

// The levels and texts frozen at capture or pick.
struct PhonoshotSnapshot {
    int current = 0, average = 0, peak = 0, max = 0;
    std::string time, date;  // the clock's time and date texts
    std::string place;       // the place the time line named ("" for none)
};

namespace PhotoStamp {

// The square of a still (pixels) that the viewfinder (screen width square, its top at
// `viewfinderTop`) showed while the preview filled the screen aspect-fill. Always inside the
// still; for a still of the screen's shape it is (0, top x s, width, width), s = width / screen width.
Rect stillCropRect(Size still, Size screen, double viewfinderTop);

// The crop editor's start: the photo fitted to a square window as wide as the editor.
struct CropLayout {
    double windowSide = 0;  // w: the editor's width, whole points
    double windowY = 0;     // the window's top in the editor
    Size imageView;         // the photo's view at zoom 1
    double maximumZoom = 1; // one photo pixel a point
    Point startOffset;      // the content offset that centres the photo in the window
};
CropLayout cropLayout(Size editor, Size photoPixels);
// The square cut (photo pixels) for a content offset and zoom; kept inside the photo.
Rect cropRect(Point contentOffset, double maximumZoom, double zoom, double editorWidth, Size photoPixels);

// The stamping fonts and margin at drawing scale k0 (1 on a tablet, else the screen scale).
struct Fonts {
    Font big, unit, small, time, date, signature;
    double f = 0;  // the margin
};
Fonts fonts(double k0);

// The time line "place, time" cut to `width`: the place shortened with an ellipsis, the time
// always whole (alone when not even an ellipsis of the place fits); the time alone without a place.
std::string timeLine(const std::string& place, const std::string& time, const Font& font, double width);
// A text shortened with an ellipsis to `width` ("" when not even the ellipsis fits).
std::string fitted(const std::string& text, const Font& font, double width);

// Style 0 (full), 1 (right-aligned) or 2 (compact; the place right-aligned on the level's
// baseline) drawn over the photo, with the signature "created with Phonoshot" at the bottom
// right. As many pixels as the photo has points.
ImagePtr render(int style, const ImagePtr& photo, const PhonoshotSnapshot& snapshot, const std::string& place, double k0);

// What the band draws, for tests: the rectangles and text origins of a style.
struct Layout {
    Rect band;
    Rect separator;          // empty when the style has none
    Point level, unit;
    Point values[3];         // style 0 only
    Point time, date;        // styles 0 and 1
    Point place;             // style 2 with a place
    Point signature;
    std::string timeText, dateText, placeText;  // the lines as drawn, fitted to the band
};
Layout layout(int style, Size photo, const PhonoshotSnapshot& snapshot, const std::string& place, double k0);

// "created with Phonoshot" in the current language.
std::string signature();

}  // namespace PhotoStamp
