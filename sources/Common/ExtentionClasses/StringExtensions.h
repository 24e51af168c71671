#pragma once
// Text helpers: the file-name comparison that sorts sound lists, line counting, measuring and
// drawing with a font, and the two in-place edits the Morse text needs. Texts are UTF-8.
#include <string>

#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"

class Canvas;

// -1, 0 or 1. Names whose stems (digits trimmed from both ends) are equal compare by their
// numbers ("Sound 4" before "Sound 10"); other names compare as plain strings.
int compareByName(const std::string& a, const std::string& b);

// The integer value of a text the lenient way: leading blanks, an optional sign, the digits
// that follow; no number gives 0 and values beyond 64 bits saturate. Never throws.
long long lenientIntegerValue(const std::string& text);

// Lines the text takes when wrapped at word boundaries to `width`.
int lineCountForString(const std::string& text, double width, const Font& font);

// The text's size on one line.
Size sizeWithFont(const std::string& text, const Font& font);
// The single-line size of the text limited to `width`.
Size sizeWithFont(const std::string& text, const Font& font, double width, LineBreak mode);
// Draws at a point / in a rectangle with the canvas's fill colour; returns the drawn size.
Size drawAtPoint(Canvas& canvas, const std::string& text, Point point, const Font& font);
Size drawInRect(Canvas& canvas, const std::string& text, const Rect& rect, const Font& font, LineBreak mode,
                TextAlignment alignment);

// Replaces every occurrence of `target`, letter case ignored. An empty target changes nothing.
void replaceString(std::string& text, const std::string& target, const std::string& replacement);
// Removes copies of `character` from the start, letter case ignored.
void trimLeftCharacter(std::string& text, char32_t character);
