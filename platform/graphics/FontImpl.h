#pragma once
// The resolved font behind Font (internal).
#include <QFont>
#include <QFontMetricsF>
#include <memory>
#include <string>
#include <unordered_map>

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
    double ascent = 0, descent = 0, leading = 0;  // the metrics', read once
    // Advances and wrapped sizes of recent texts: readouts measure the same few strings at
    // every sample.
    mutable std::unordered_map<std::string, double> advances;
    mutable std::unordered_map<std::string, Size> wrapped;
};
