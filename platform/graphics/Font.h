#pragma once
// Fonts by family and point size, with the metrics and text measuring the screens use.
// Cheap to copy: the resolved font and its metrics are shared.
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

// The platform's line-break values (word wrapping is 0).
enum class LineBreak { WordWrap = 0, CharWrap = 1, Clip = 2, TruncateHead = 3, TruncateTail = 4, TruncateMiddle = 5 };
// The platform's alignment values (left is 0).
enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

class Font {
public:
    struct Impl;

    Font();  // the system font at 17 points
    // A named family or face (bundle or installed): a family name ("Ostrich Sans"), the PostScript
    // name of a registered face ("OstrichSans-Bold"), or "Family-Style" of an installed family
    // ("DejaVuSans-BoldOblique" style words Bold/Black/Heavy and Italic/Oblique). An unknown name
    // falls back to the system font, with one log line.
    Font(const std::string& family, double pointSize, bool bold = false, bool italic = false);
    static Font named(const std::string& family, double pointSize) { return Font(family, pointSize); }
    static Font system(double pointSize);
    static Font boldSystem(double pointSize);
    static Font italicSystem(double pointSize);

    // Make the fonts of a file (or every .ttf/.otf in a folder) resolvable by their family names.
    // Returns the families added (empty on failure, with a log line).
    static std::vector<std::string> registerFontFile(const std::string& path);
    static std::vector<std::string> registerFontsIn(const std::string& folder);
    // The family behind system(), boldSystem() and italicSystem() (default: the desktop's sans).
    static void setSystemFamily(const std::string& family);
    static std::string systemFamily();
    // True only when `family` names a real installed or registered family (not a fallback).
    static bool resolvesToFamily(const std::string& family);
    // True when `name` is a family or the PostScript name of a registered face.
    static bool resolvesToFace(const std::string& name);

    const std::string& familyName() const;  // as asked for
    double pointSize() const;
    bool isBold() const;
    bool isItalic() const;
    Font withSize(double pointSize) const;

    // Metrics in points. descender is negative (below the baseline).
    double ascender() const;
    double descender() const;
    double lineHeight() const;  // ascender - descender + leading
    double leading() const;
    double capHeight() const;
    double xHeight() const;

    // One line: width of the advance (rounded up to whole points) x lineHeight (rounded up).
    Size measure(const std::string& text) const;
    // The exact advance of the text on one line.
    double advance(const std::string& text) const;
    // The single-line size for at most `width`: min(advance, width) x lineHeight, rounded up.
    Size measureLine(const std::string& text, double width) const;
    // Laid out within `width` as drawing in a rect lays it out (see wrapLines): the widest line's
    // advance (at most `width`) x lines * lineHeight, both rounded up. Empty text is 0 x 0.
    Size measure(const std::string& text, double width, LineBreak mode = LineBreak::WordWrap, int maxLines = 0) const;
    // The lines the text takes at that width. Newlines always break. CharWrap breaks anywhere;
    // the other modes break at blanks (a word wider than the line breaks by characters).
    // maxLines > 0 keeps that many lines; with a truncating mode the last kept line is the rest
    // of the text truncated to the width, with Clip it is simply cut. width <= 0 means unlimited.
    std::vector<std::string> wrapLines(const std::string& text, double width, LineBreak mode = LineBreak::WordWrap,
                                       int maxLines = 0) const;
    // The text cut to fit `width` on one line with an ellipsis per the mode (unchanged if it fits).
    std::string truncate(const std::string& text, double width, LineBreak mode = LineBreak::TruncateTail) const;

    // Per character (UTF-8 decoded to code points): each code point as its own string and its advance,
    // for drawing glyph by glyph (text along an arc).
    struct Glyph { std::string text; double advance = 0; };
    std::vector<Glyph> glyphs(const std::string& text) const;

    const Impl& impl() const { return *mImpl; }

    bool operator==(const Font& o) const;
    bool operator!=(const Font& o) const { return !(*this == o); }

private:
    Size measureWrapped(const std::string& text, double width, LineBreak mode, int maxLines) const;
    std::shared_ptr<const Impl> mImpl;
};
