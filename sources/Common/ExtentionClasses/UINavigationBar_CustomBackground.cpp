/*
 * Draws the bar's own background and re-centres its subviews after the base layout has placed
 * them.
 */
#include "Common/ExtentionClasses/UINavigationBar_CustomBackground.h"

#include "platform/graphics/Canvas.h"

void UINavigationBar_CustomBackground::layoutSubviews() {
    NavigationBar::layoutSubviews();
    const double middle = bounds().midY();
    for (const ViewPtr& sub : subviews()) {
        Rect f = sub->frame();
        // Only y changes: each subview keeps the x and size the base layout gave it, centred on
        // the bounds' middle.
        f.origin.y = middle - f.height() / 2;
        sub->setFrame(f);
    }
}

void UINavigationBar_CustomBackground::drawRect(Canvas& canvas, const Rect& rect) {
    const Rect f = frame();
    const Rect b = bounds();
    canvas.fillRect(Rect(0, 0, f.width(), f.height()), Color::white(45 / 255.0));
    canvas.fillRect(Rect(0, b.height() - 2, b.width(), 1), Color::white(16 / 255.0));
    canvas.fillRect(Rect(0, b.height() - 1, b.width(), 1), Color::white(92 / 255.0));
}
