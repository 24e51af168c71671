#pragma once
// The speech bubble cut from "tooltip_background.png": four corners, four edges and a centre,
// with an optional arrow on one side at a chosen fraction of that side. The bubble of the
// popup panels and the box of the custom alert.
//
// The image's top row marks the pieces (corner, edge, arrow, edge, corner) and its bottom row
// the content inset; the picture inside its one-point band holds the same pieces on all sides.
#include <array>

#include "platform/ui/View.h"

class UIBorderView : public View {
public:
    enum AnchorType { kAnchorNone = 0, kAnchorLeft = 1, kAnchorTop = 2, kAnchorRight = 3, kAnchorBottom = 4 };
    static constexpr const char* kImageName = "tooltip_background.png";

    bool initWithFrame(const Rect& frame) override { return initWithFrame(frame, kAnchorNone, 0); }
    virtual bool initWithFrame(const Rect& frame, int anchorType, float anchorPos);
    // Loads and scans the bubble image and keeps its drawable picture.
    void initImageAndCapSizes();

    float getCornerCapSize() const { return mCapPoints[0]; }                    // K
    float getEdgeCapSize() const { return mCapPoints[1] - mCapPoints[0]; }      // E
    float getArrowCapSize() const { return mCapPoints[2] - mCapPoints[1]; }     // A
    float getContentCapSize() const { return mContentPoints[0]; }
    int getAnchorType() const { return mAnchorType; }
    float getAnchorPos() const { return mAnchorPos; }
    const std::array<float, 4>& capPoints() const { return mCapPoints; }
    ImagePtr frameBitmap() const { return mFrameBitmap; }

    // Moves the view so that the arrow's tip lies on `position` (superview coordinates).
    void setAnchorPosition(Point position);
    Point getAnchorPosition() const { return mAnchorPosition; }
    // Where along its side the arrow sits (0 to 1); the tip stays where it is.
    void setAnchorPos(float pos);
    // A longer arrow: the box stands `length` points further from the tip, the arrow's point
    // drawn out to reach it (a callout under a crowded row of buttons). The tip stays put.
    void setArrowLength(double length);
    double arrowLength() const { return mArrowLength; }
    // How far the drawn box lies inside the picture's edge (the band around it is clear).
    float getBodyInset() const { return mBodyInset; }
    // The box without the drawn-out arrow, and the drawn body inside it, in own coordinates.
    Rect boxRect() const;
    Rect bodyRect() const;

    // One piece of the drawing: where it comes from in the picture and where it goes.
    struct Piece {
        Rect source;
        Rect dest;
    };
    // The pieces in drawing order for the present size (empty without a picture).
    std::vector<Piece> pieces() const;

    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
    std::string debugImageName() const override { return mFrameBitmap ? kImageName : ""; }

protected:
    int mAnchorType = kAnchorNone;
    float mAnchorPos = 0;
    std::array<float, 4> mCapPoints{0, 0, 0, 0};
    std::array<float, 4> mContentPoints{0, 0, 0, 0};
    ImagePtr mFrameBitmap;
    Point mAnchorPosition;
    double mArrowLength = 0;
    float mBodyInset = 0;
};
