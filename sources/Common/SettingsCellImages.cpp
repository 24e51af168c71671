/*
 * Draws settings row backgrounds from a source image cut into three equal horizontal bands. The
 * top or middle band goes at the head, the middle band is stretched down the rest, and the bottom
 * band goes at the foot for the bottom, single and edit-box shapes. createSettingsCellImages fills
 * the shared slots from the two source images; releaseSettingsCellImages empties them.
 */
#include "Common/SettingsCellImages.h"

#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/Window.h"

std::array<ImagePtr, kSettingsCellImageCount> gSettingsCellImages;

ImagePtr createSettingsCellImage(int kind, const ImagePtr& source, int heightMultiple, bool separator) {
    if (!source) return nullptr;
    const double w = source->size().width, h = source->size().height;
    double canvasHeight = std::trunc(h * heightMultiple);
    if (kind == kSettingsCellTop || kind == kSettingsCellBottom) canvasHeight -= 2;
    else if (kind == kSettingsCellMiddle) canvasHeight -= 4;
    const double canvasWidth = std::trunc(w);
    if (canvasWidth <= 0 || canvasHeight <= 0) return nullptr;

    ImageContext ctx(Size(canvasWidth, canvasHeight), Screen::main().scale(), false);
    Canvas& c = ctx.canvas();
    // Example: a 44-high source gives g = 15 and bands starting at 0, 15 and 29, each 15 high. A
    // middle row is 40 high: the middle band is drawn at 0, then stretched again from 15 over 25,
    // with the separator at 39.
    const double g = std::round(h / 3);
    const ImagePtr top = imageInRect(source, Rect(0, 0, w, g));
    const ImagePtr middle = imageInRect(source, Rect(0, g, w, g));
    const ImagePtr bottom = imageInRect(source, Rect(0, std::round(2 * h / 3), w, g));
    if (!top || !middle || !bottom) return nullptr;
    const Size ts = top->size(), ms = middle->size(), bs = bottom->size();

    const bool startsWithMiddle = kind == kSettingsCellMiddle || kind == kSettingsCellBottom;
    c.drawImage(startsWithMiddle ? middle : top, Point(0, 0));
    // Bottom, single and both edit-box shapes end with the bottom band; only top and middle rows
    // can take the separator line instead.
    const bool hasBottom = kind >= kSettingsCellBottom;
    const double reserve = hasBottom ? std::trunc(bs.height) : 0;
    const double stretch = canvasHeight - ts.height - reserve;
    if (stretch > 0) c.drawImage(middle, Rect(0, ts.height, ms.width, stretch));
    if (hasBottom) {
        c.drawImage(bottom, Point(0, canvasHeight - bs.height));
    } else if (separator) {
        c.fillRect(Rect(7, canvasHeight - 1, canvasWidth - 14, 1), Color(64 / 255.0, 64 / 255.0, 64 / 255.0, 1));
    }
    const ImagePtr image = ctx.image();
    if (!image) return nullptr;
    const Size s = image->size();
    return image->stretchable(std::trunc(s.width / 2), std::trunc(s.height / 2));
}

void createSettingsCellImages() {
    // Assigning a slot lets go of what it held, so a second run leaks nothing.
    const ImagePtr item = loadImageWithName("settings_list_item.png");
    ImagePtr normal, pressed;
    // A missing list-item image leaves normal and pressed null, and createSettingsCellImage then
    // puts nullptr in slots 0 to 7.
    if (item) {
        const Size s = item->size();
        normal = imageInRect(item, Rect(0, 0, s.width, s.height / 2));
        pressed = imageInRect(item, Rect(0, s.height / 2, s.width, s.height / 2));
    }
    const ImagePtr editBox = loadImageWithName("settings_editbox.png");
    // Pressed top, middle and bottom rows get no separator. The tall edit box is drawn from the
    // same source at twice its height.
    gSettingsCellImages[0] = createSettingsCellImage(kSettingsCellSingle, normal, 1, true);
    gSettingsCellImages[1] = createSettingsCellImage(kSettingsCellSingle, pressed, 1, true);
    gSettingsCellImages[2] = createSettingsCellImage(kSettingsCellTop, normal, 1, true);
    gSettingsCellImages[3] = createSettingsCellImage(kSettingsCellTop, pressed, 1, false);
    gSettingsCellImages[4] = createSettingsCellImage(kSettingsCellMiddle, normal, 1, true);
    gSettingsCellImages[5] = createSettingsCellImage(kSettingsCellMiddle, pressed, 1, false);
    gSettingsCellImages[6] = createSettingsCellImage(kSettingsCellBottom, normal, 1, true);
    gSettingsCellImages[7] = createSettingsCellImage(kSettingsCellBottom, pressed, 1, false);
    gSettingsCellImages[8] = createSettingsCellImage(kSettingsCellEditBox, editBox, 1, true);
    gSettingsCellImages[9] = createSettingsCellImage(kSettingsCellTallEditBox, editBox, 2, true);
}

void releaseSettingsCellImages() {
    for (ImagePtr& slot : gSettingsCellImages) slot.reset();
}
