/*
 * Draws one page of the mode strip and maps between mode values, slots and horizontal positions.
 * initWithFrame() sizes the page from the head picture, and drawRect() tiles that picture and
 * draws a tick and label per slot. labelFrame() places each label with the same line geometry
 * drawRect() uses. Positions are in page coordinates, with up to one extra page width accepted for
 * the second page.
 */
#include "rhythm/Flashlight/StrobeConfigurationPageView.h"

#include <algorithm>
#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"

namespace {
const char* const kLabels[StrobeConfigurationPageView::kSlots] = {"4", "5", "6", "7", "8", "SOS", "MORSE", "0", "1", "2", "3"};
const Color kPrint = Color::rgb255(100, 100, 100);
const Color kSOSRed = Color::rgb255(119, 57, 61);
}  // namespace

bool StrobeConfigurationPageView::initWithFrame(const Rect& frame) {
    // e is one on-screen slot. With a 360-wide frame e is 40; a 100-wide picture gives n =
    // round(440 / 100) = 4, a 400-wide page starting 40 left of the frame, and slots of about
    // 36.4.
    const double e = frame.width() / 9;
    const ImagePtr head = loadImageWithName("flashlight_head.png");
    if (!head) TR_LOG("Flashlight: image flashlight_head.png is missing");
    const double t = head && head->size().width > 0 ? head->size().width : e;
    const double n = std::max(1.0, std::round(11 * e / t));
    if (!View::initWithFrame(Rect(frame.x() - e, frame.y(), t * n, frame.height()))) return false;
    setOpaque(true);
    // The page takes no touches; they go to the views behind it.
    setUserInteractionEnabled(false);
    return true;
}

// E.g. 0 to 7, 3 to 10, 4 to 0, 8 to 4, -2 (SOS) to 5, -1 (MORSE) to 6; strobeOfSlot inverts this
// over slots 0..10.
int StrobeConfigurationPageView::slotOfStrobe(int value) { return value < 4 ? value + 7 : value - 4; }

int StrobeConfigurationPageView::strobeOfSlot(int slot) { return slot < 5 ? slot + 4 : slot - 7; }

const char* StrobeConfigurationPageView::labelOfSlot(int slot) { return slot >= 0 && slot < kSlots ? kLabels[slot] : ""; }

double StrobeConfigurationPageView::getPositionOfStrobe(int value) const {
    return (slotOfStrobe(value) + 0.5) * slotWidth();
}

int StrobeConfigurationPageView::getNearestStrobeWithPosition(double x) const {
    const double P = bounds().width();
    // One page width is subtracted once: with a 400-wide page, x = 410 falls in slot 0 and reads
    // 4. Positions before the page or past two pages clamp to the end slots.
    if (x > P) x -= P;
    const int slot = std::clamp(static_cast<int>(std::floor(x / slotWidth())), 0, kSlots - 1);
    return strobeOfSlot(slot);
}

double StrobeConfigurationPageView::getNearestPositionWithPosition(double x) const {
    const double P = bounds().width();
    // The page offset is added back, so 410 snaps to about 418.2, not 18.2.
    return getPositionOfStrobe(getNearestStrobeWithPosition(x)) + (x > P ? P : 0);
}

void StrobeConfigurationPageView::drawRect(Canvas& canvas, const Rect&) {
    const Rect b = bounds();
    if (const ImagePtr head = loadImageWithName("flashlight_head.png")) drawWithPatternBitmap(canvas, head, b);
    const double lineWidth = gIsIpad ? 2 : 1;
    canvas.setStrokeColor(kPrint);
    canvas.setFillColor(kPrint);
    canvas.setLineWidth(lineWidth);
    const double lineHeight = dimenInt("FLASHLIGHT_STROBE_LINE_HEIGHT");
    // The tick's base sits one line width above the bottom so its stroke stays inside the page.
    const double baseY = b.height() - lineWidth;
    const Font font = labelFont();
    for (int i = 0; i < kSlots; ++i) {
        const double x = slotWidth() * (i + 0.5);
        canvas.strokeLine(Point(x, baseY), Point(x, baseY - lineHeight));
        // Slot 5, SOS, is printed in red.
        canvas.drawText(kLabels[i], labelFrame(i).origin, font, i == 5 ? kSOSRed : kPrint);
    }
}

Font StrobeConfigurationPageView::labelFont() { return Font("EurostileLT", std::max(1, dimenInt("FLASHLIGHT_STROBE_LABELS_FONT_SIZE"))); }

Rect StrobeConfigurationPageView::labelFrame(int slot) const {
    if (slot < 0 || slot >= kSlots) return Rect();
    const double lineWidth = gIsIpad ? 2 : 1;
    const double top = bounds().height() - lineWidth - dimenInt("FLASHLIGHT_STROBE_LINE_HEIGHT");
    const Size size = labelFont().measure(kLabels[slot]);
    // The box's bottom meets the tick's top and its centre lies on the tick's x.
    return Rect(slotWidth() * (slot + 0.5) - size.width / 2, top - size.height, size.width, size.height);
}
