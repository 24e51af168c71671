#pragma once
// The resolved font behind Font (internal).
#include <QFont>
#include <QFontMetricsF>
#include <memory>
#include <string>

#include "platform/graphics/Font.h"

struct Font::Impl {
    std::string family;
    double size = 17;
    bool bold = false, italic = false;
    QFont font;  // pointSizeF = size, for a 72-dpi device
    std::unique_ptr<QFontMetricsF> metrics;
    // The font to draw with on a device of `dpi` logical dots an inch, `size` units tall.
    const QFont& fontForDpi(double dpi) const;
    mutable QFont drawFont;  // the last fontForDpi result
    mutable double drawDpi = 0;
};
