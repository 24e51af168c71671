#pragma once
// Additions to views that the whole program uses: frame and position shortcuts, stacking,
// the pop-in and fade-in animations of the custom alert, and drawing a picture once into an
// image view. Values in points; the other frame values are kept.
#include <functional>
#include <vector>

#include "platform/ui/View.h"

class Canvas;
class ImageView;

// Position and size.
void setX(View& view, double x);
void setY(View& view, double y);
void setPos(View& view, Point origin);  // frame := (origin, bounds size)
void setWidth(View& view, double width);
void setHeight(View& view, double height);
void setSize(View& view, Size size);
void setRight(View& view, double right);  // origin x := right - width
void setCenterX(View& view, double x);
void setMidX(View& view, double x);  // the same as setCenterX
void setCenterY(View& view, double y);
double getY(const View& view);
double getWidth(const View& view);
double getHeight(const View& view);
double getMaxY(const View& view);

// A face laid out for a taller screen, fitted into a shorter one: the view's bounds become
// `size` (its own layout stays as it is) and its transform the scale, at most 1, that brings it
// inside `room` (superview points), where it stands centred across and at the top. Returns the
// scale: 1 where the face fits as it is, and for an empty face or room.
double fitIntoRect(View& view, Size size, const Rect& room);

// Stacking among the siblings; nothing without a superview.
void bringToFront(View& view);
void sendToBack(View& view);
// The views to the front of their superviews in this order, back to front; nothing is restacked
// when they already stand so, as a restack asks for a frame. Null views are skipped.
void bringToFront(const std::vector<View*>& views);

// Alert animations, under the layer keys "transform.scale" and "opacity", 0.2555 s each.
struct AnimationDelegateBlocks {
    std::function<void()> didStart;
    std::function<void(bool finished)> didStop;
};
inline constexpr double kAlertAnimationDuration = 0.2555;
void doPopInAnimationWithDelegate(View& view, const AnimationDelegateBlocks* delegate);
void doFadeInAnimation(View& view);
void doFadeInAnimationWithDelegate(View& view, const AnimationDelegateBlocks* delegate);

// Draws once into a new image view pinned to the view's edges, at the view's present size,
// then hands the image view to `result`. Without a drawing block nothing happens.
using DrawBlock = std::function<void(Canvas& canvas, const Rect& rect)>;
using DrawResultBlock = std::function<void(ImageView* imageView)>;
void drawInside(View& view, const DrawBlock& draw, const DrawResultBlock& result);
