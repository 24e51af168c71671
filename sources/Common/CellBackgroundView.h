#pragma once
// One list-row background drawn by position from slices of "settings_list_item.png" (its
// upper half, or its lower half when selected). Positions, in this class's own numbering:
// 0 single, 1 top, 2 bottom, 3 middle, 4 separator line only, 5 filled with a bottom separator.
#include <cstdint>

#include "platform/ui/View.h"

class CellBackgroundView : public View {
public:
    enum Position { kSingle = 0, kTop = 1, kBottom = 2, kMiddle = 3, kSeparatorOnly = 4, kFilled = 5 };

    bool initWithFrame(const Rect& frame) override { return initWithFrame(frame, false); }
    virtual bool initWithFrame(const Rect& frame, bool isSelected);

    int32_t position() const { return mPosition; }
    // Redraws only when the value changes.
    void setPosition(int32_t position);
    bool isSelect() const { return mIsSelect; }

    // One drawn piece: which slice (or the separator) and where.
    struct Piece {
        const char* name;  // "TL", "TC", ..., "CE", "P"
        Rect dest;
    };
    std::vector<Piece> pieces() const;

    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }

private:
    bool mIsSelect = false;
    int32_t mPosition = 0;
};
