#pragma once
// One page of the flashlight head's endless strip: eleven slots labelled 4 5 6 7 8 SOS MORSE
// 0 1 2 3, a tick under each label, drawn over the head picture repeated. Two pages side by
// side make the strip; the slot under the screen's centre line is the mode.
#include "platform/graphics/Font.h"
#include "platform/ui/View.h"

class StrobeConfigurationPageView : public View {
public:
    static constexpr int kSlots = 11;

    // The page is as wide as a whole number of head pictures close to 11 slots of width / 9
    // (so about nine slots show), and moved left by one such slot.
    bool initWithFrame(const Rect& frame) override;

    // Mode value <-> slot: 0..3 sit in slots 7..10, 4..8 in 0..4, SOS (-2) in 5, MORSE (-1) in 6.
    static int slotOfStrobe(int value);
    static int strobeOfSlot(int slot);
    static const char* labelOfSlot(int slot);

    double slotWidth() const { return bounds().width() / kSlots; }
    // Centre of the value's slot in page coordinates.
    double getPositionOfStrobe(int value) const;
    // The value whose slot holds x (a position on the second page counts as on this one).
    int getNearestStrobeWithPosition(double x) const;
    // The centre of that slot, on the page x was on.
    double getNearestPositionWithPosition(double x) const;

    // A slot's label: the text box it is drawn in (page coordinates), centred over its tick.
    Rect labelFrame(int slot) const;
    static Font labelFont();

    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
};
