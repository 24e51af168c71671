/*
 * Resolves font names into Qt fonts whose metrics are read on a 72-dpi image, so every measurement
 * is in points. A name is tried first as an installed family, then as the PostScript name of a
 * registered face, and then as "Family-Style". If all three fail it becomes the system family.
 * Resolved fonts are shared through a cache keyed by the asked-for name, size and flags, and each
 * one also caches advances and wrapped sizes. Registering a font file queues it for a lazy
 * PostScript-name scan and clears the name and font caches. Wrapping splits text at newlines,
 * wraps each paragraph by words or by characters, and then cuts or truncates the result to the
 * line limit.
 */
#include "platform/graphics/Font.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QRawFont>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/graphics/FontImpl.h"
#include "platform/graphics/QtBridge.h"

namespace {

// Empty until systemFamily() reads the desktop's general font or setSystemFamily() sets it.
// Setting it back to empty makes the next systemFamily() query Qt again.
std::string gSystemFamily;

// Metrics are taken on a 72-dpi device so that one font unit is one point.
QImage& referenceDevice() {
    // Built once on first use and static, so the device outlives every QFontMetricsF made against
    // it in makeImpl.
    static QImage img = [] {
        QImage i(1, 1, QImage::Format_ARGB32_Premultiplied);
        i.setDotsPerMeterX(2835);  // 72 dpi
        i.setDotsPerMeterY(2835);
        return i;
    }();
    return img;
}

// Declared ahead because qs and ss are defined at the end of this namespace but used above that
// point.
QString qs(const std::string& s);
std::string ss(const QString& s);

// A face of a registered font file, found by its PostScript name ("OstrichSans-Bold").
struct Face {
    // The family and style names as the font file reports them; resolve passes the style to
    // QFont::setStyleName.
    QString family, style;
};
// Faces already scanned, keyed by PostScript name. This map only grows: forgetInstalledFamilies
// does not clear it.
std::map<QString, Face>& scannedFaces() {
    static std::map<QString, Face> faces;
    return faces;
}
// Registered files whose PostScript names are not read yet: only a name that is no family
// needs them, and reading one opens the file again and builds a font engine.
std::vector<QString>& unscannedFontFiles() {
    static std::vector<QString> files;
    return files;
}
QString postScriptName(const QByteArray& table);
// Drains the queue of unscanned files, so each file is opened once. Files that Qt cannot open as
// raw fonts are dropped. A later file with the same PostScript name overwrites the earlier entry.
std::map<QString, Face>& postScriptFaces() {
    auto& faces = scannedFaces();
    auto& files = unscannedFontFiles();
    for (const QString& path : files) {
        QRawFont raw(path, 12);
        if (!raw.isValid()) continue;
        QString ps = postScriptName(raw.fontTable("name"));
        if (!ps.isEmpty()) faces[ps] = Face{raw.familyName(), raw.styleName()};
    }
    files.clear();
    return faces;
}

// The PostScript name (name id 6) from a font's 'name' table; empty when absent.
QString postScriptName(const QByteArray& table) {
    auto u16 = [&](int at) -> int {
        // Reads past the end give -1, so a truncated table makes the count or fields negative and
        // they are skipped.
        if (at < 0 || at + 2 > table.size()) return -1;
        return (uchar(table[at]) << 8) | uchar(table[at + 1]);
    };
    const int count = u16(2), strings = u16(4);
    if (count < 0 || strings < 0) return {};
    QString fallback;
    for (int i = 0; i < count; ++i) {
        const int rec = 6 + 12 * i;
        const int platform = u16(rec), nameId = u16(rec + 6), length = u16(rec + 8), offset = u16(rec + 10);
        if (nameId != 6 || length <= 0 || offset < 0) continue;
        const int at = strings + offset;
        // A record whose string would run past the table is ignored rather than read partially.
        if (at + length > table.size()) continue;
        if (platform == 3 || platform == 0) {  // UTF-16BE
            QString out;
            // Reads two bytes per character; an odd length drops the last byte.
            for (int k = 0; k + 1 < length; k += 2) out.append(QChar(ushort(u16(at + k))));
            return out;
        }
        if (platform == 1) fallback = QString::fromLatin1(table.constData() + at, length);
    }
    return fallback;
}

// What a requested name means: a family, or a PostScript face, or "Family-Style" of an
// installed family; else the system family (logged once).
struct Resolved {
    QString family, style;
    bool bold = false, italic = false;
};

// Maps each asked-for name to its installed family, or to an empty string for no match. Misses are
// cached too, so an unknown name does not rescan the database until forgetInstalledFamilies clears
// this.
std::map<QString, QString>& installedCache() {
    static std::map<QString, QString> known;
    return known;
}

// The installed family `name` stands for (case and blanks ignored: "DejaVuSans" is
// "DejaVu Sans"); empty when none.
QString installedFamily(const QString& name) {
    auto& known = installedCache();
    if (auto it = known.find(name); it != known.end()) return it->second;
    auto squash = [](QString s) { return s.remove(QLatin1Char(' ')).toLower(); };
    const QString want = squash(name);
    QString found;
    const QStringList families = QFontDatabase::families();
    // An exact case-insensitive match is preferred over a squashed one, so "Arial" never lands on
    // some other family that squashes the same way.
    for (const QString& fam : families)
        if (fam.compare(name, Qt::CaseInsensitive) == 0) { found = fam; break; }
    // Second pass with blanks removed on both sides: "DejaVuSans" squashes to "dejavusans", as
    // "DejaVu Sans" does.
    if (found.isEmpty() && !want.isEmpty())
        for (const QString& fam : families)
            if (squash(fam) == want) { found = fam; break; }
    return known[name] = found;
}
bool familyInstalled(const QString& name) { return !installedFamily(name).isEmpty(); }

void forgetInstalledFamilies();

// The order matters. The family lookup is cheap and runs first; the PostScript lookup may open
// every queued font file. The dash split runs only when both fail. For "DejaVuSans-BoldOblique",
// the last dash splits off "DejaVuSans", which maps to "DejaVu Sans", and the style gives both
// bold and italic.
Resolved resolve(const std::string& name) {
    const QString q = qs(name);
    Resolved r;
    if (QString fam = installedFamily(q); !fam.isEmpty()) {
        r.family = fam;
        return r;
    }
    auto& faces = postScriptFaces();
    if (auto it = faces.find(q); it != faces.end()) {
        r.family = it->second.family;
        r.style = it->second.style;
        return r;
    }
    // dash > 0 excludes a leading dash, which would leave an empty family part.
    const qsizetype dash = q.lastIndexOf(QLatin1Char('-'));
    if (QString fam = dash > 0 ? installedFamily(q.left(dash)) : QString(); !fam.isEmpty()) {
        const QString style = q.mid(dash + 1);
        r.family = fam;
        r.bold = style.contains(QLatin1String("Bold"), Qt::CaseInsensitive) ||
                 style.contains(QLatin1String("Black"), Qt::CaseInsensitive) ||
                 style.contains(QLatin1String("Heavy"), Qt::CaseInsensitive);
        r.italic = style.contains(QLatin1String("Italic"), Qt::CaseInsensitive) ||
                   style.contains(QLatin1String("Oblique"), Qt::CaseInsensitive);
        return r;
    }
    // Holds each name logged so far and is never cleared, so a name is logged at most once per
    // run.
    static std::set<std::string> reported;
    if (reported.insert(name).second) Log::printf("Font: no font named %s, using the system font", name.c_str());
    r.family = qs(Font::systemFamily());
    return r;
}

using ImplKey = std::tuple<std::string, double, bool, bool>;
std::map<ImplKey, std::shared_ptr<const Font::Impl>>& implCache() {
    static std::map<ImplKey, std::shared_ptr<const Font::Impl>> cache;
    return cache;
}

// A size that is zero, negative or NaN becomes 17, since !(size > 0) is also true for NaN. The key
// holds the asked-for name, not the resolved family, so two names that resolve to one font get
// separate entries.
std::shared_ptr<const Font::Impl> makeImpl(const std::string& family, double size, bool bold, bool italic) {
    if (!(size > 0)) size = 17;
    // Fonts are made in every drawRect: share the resolved font and its metrics.
    ImplKey key{family, size, bold, italic};
    auto& cache = implCache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto impl = std::make_shared<Font::Impl>();
    impl->family = family;
    impl->size = size;
    impl->bold = bold;
    impl->italic = italic;
    Resolved r = resolve(family);
    QFont f(r.family);
    if (!r.style.isEmpty()) f.setStyleName(r.style);
    f.setPointSizeF(impl->size);
    // Bold or italic comes from either the caller's flag or the style words of a "Family-Style"
    // name.
    if (bold || r.bold) f.setBold(true);
    if (italic || r.italic) f.setItalic(true);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    impl->font = f;
    impl->metrics = std::make_unique<QFontMetricsF>(f, &referenceDevice());
    impl->ascent = impl->metrics->ascent();
    impl->descent = impl->metrics->descent();
    impl->leading = impl->metrics->leading();
    // At 512 entries the whole cache is dropped. Fonts already made keep their Impl through the
    // shared pointer.
    if (cache.size() >= 512) cache.clear();
    cache.emplace(std::move(key), impl);
    return impl;
}

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::string ss(const QString& s) { return s.toStdString(); }

}  // namespace

// At 72 dpi, or a non-positive dpi, the base font is used. Otherwise the point size is scaled by
// 72/dpi, so the text is `size` device units tall: size 17 at 144 dpi gives 8.5 pt. The last
// result is kept in the mutable drawFont and drawDpi.
const QFont& Font::Impl::fontForDpi(double dpi) const {
    if (dpi <= 0 || std::fabs(dpi - 72) < 1e-6) return font;
    if (dpi != drawDpi) {
        drawFont = font;
        drawFont.setPointSizeF(size * 72.0 / dpi);
        drawDpi = dpi;
    }
    return drawFont;
}

namespace qtbridge {
const QFont& qFont(const Font& f) { return f.impl().font; }
}  // namespace qtbridge

Font::Font() : mImpl(makeImpl(systemFamily(), 17, false, false)) {}

// An empty family means the system family.
Font::Font(const std::string& family, double pointSize, bool bold, bool italic)
    : mImpl(makeImpl(family.empty() ? systemFamily() : family, pointSize, bold, italic)) {}

Font Font::system(double pointSize) { return Font(systemFamily(), pointSize); }
Font Font::boldSystem(double pointSize) { return Font(systemFamily(), pointSize, true, false); }
Font Font::italicSystem(double pointSize) { return Font(systemFamily(), pointSize, false, true); }

void Font::setSystemFamily(const std::string& family) { gSystemFamily = family; }

std::string Font::systemFamily() {
    // Reads Qt only while the stored family is empty, so a family set earlier with setSystemFamily
    // stands.
    if (gSystemFamily.empty()) gSystemFamily = ss(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    return gSystemFamily;
}

// Returns an empty list and logs when Qt rejects the file. On success the caches are cleared, so a
// name that fell back to the system font earlier can resolve to the new family.
std::vector<std::string> Font::registerFontFile(const std::string& path) {
    int id = QFontDatabase::addApplicationFont(qs(path));
    if (id < 0) {
        Log::printf("Font: cannot load %s", path.c_str());
        return {};
    }
    std::vector<std::string> out;
    for (const QString& fam : QFontDatabase::applicationFontFamilies(id)) out.push_back(ss(fam));
    // Code names faces by their PostScript names as often as by family (read when first asked).
    unscannedFontFiles().push_back(qs(path));
    forgetInstalledFamilies();
    return out;
}

std::vector<std::string> Font::registerFontsIn(const std::string& folder) {
    QDir dir(qs(folder));
    std::vector<std::string> out;
    if (!dir.exists()) {
        Log::printf("Font: no font folder %s", folder.c_str());
        return out;
    }
    // Both letter cases of the extensions are listed. Name order makes registration order
    // repeatable across runs.
    const QStringList files = dir.entryList({"*.ttf", "*.otf", "*.TTF", "*.OTF"}, QDir::Files, QDir::Name);
    for (const QString& f : files) {
        auto fams = registerFontFile(ss(dir.filePath(f)));
        out.insert(out.end(), fams.begin(), fams.end());
    }
    return out;
}

bool Font::resolvesToFamily(const std::string& family) { return familyInstalled(qs(family)); }

bool Font::resolvesToFace(const std::string& name) {
    return familyInstalled(qs(name)) || postScriptFaces().count(qs(name)) > 0;
}

namespace {
// Fonts made before the call keep their old Impl. Only fonts made afterwards resolve again.
void forgetInstalledFamilies() {
    // A name that fell back before may resolve now.
    implCache().clear();
    installedCache().clear();
}
}  // namespace

const std::string& Font::familyName() const { return mImpl->family; }
double Font::pointSize() const { return mImpl->size; }
bool Font::isBold() const { return mImpl->bold; }
bool Font::isItalic() const { return mImpl->italic; }
Font Font::withSize(double pointSize) const {
    Font f(*this);
    // Goes back through makeImpl with the asked-for family, so the new size may come back as a
    // shared cached Impl.
    f.mImpl = makeImpl(mImpl->family, pointSize, mImpl->bold, mImpl->italic);
    return f;
}

double Font::ascender() const { return mImpl->ascent; }
// Qt reports descent as a positive distance; it is negated here so that it lies below the
// baseline.
double Font::descender() const { return -mImpl->descent; }
// Clamped because QFontMetricsF::leading can be negative.
double Font::leading() const { return std::max(0.0, mImpl->leading); }
// For example, ascent 15.8, descent 4.2 and leading 0 give a line height of 20.
double Font::lineHeight() const { return ascender() - descender() + leading(); }
double Font::capHeight() const { return mImpl->metrics->capHeight(); }
double Font::xHeight() const { return mImpl->metrics->xHeight(); }

// Cached per Impl and keyed by the exact text. At 256 entries the map is cleared whole.
double Font::advance(const std::string& text) const {
    auto& cache = mImpl->advances;
    if (auto it = cache.find(text); it != cache.end()) return it->second;
    double a = mImpl->metrics->horizontalAdvance(qs(text));
    if (cache.size() >= 256) cache.clear();
    cache.emplace(text, a);
    return a;
}

// The 1e-9 keeps float noise on a whole value from rounding up: an advance of 12.0 stays 12, while
// 12.3 becomes 13.
Size Font::measure(const std::string& text) const {
    // Newlines do not break a single line; measure what one line would show.
    return {std::ceil(advance(text) - 1e-9), std::ceil(lineHeight() - 1e-9)};
}

namespace {

// Splits a paragraph (no newlines) into lines no wider than `width`.
void wrapParagraph(const QString& para, double width, bool byWord, const QFontMetricsF& m,
                   std::vector<std::string>& out) {
    // An empty paragraph still yields one empty line, so consecutive newlines keep their blank
    // lines.
    if (para.isEmpty()) {
        out.emplace_back();
        return;
    }
    auto w = [&](const QString& s) { return m.horizontalAdvance(s); };
    // Width of a line ignoring its trailing blanks.
    auto visible = [&](const QString& s) {
        int n = int(s.size());
        while (n > 0 && s[n - 1].isSpace()) --n;
        return w(s.left(n));
    };
    // Break by characters (grapheme clusters are rare in this program's texts; code points suffice).
    auto breakChars = [&](QString s, QString& rest) {
        // Starts at one character, so each line takes at least one even when a single character is
        // wider than `width`, and the loops always advance. The prefix grows while one more
        // character still fits.
        int n = 1;
        while (n < s.size() && w(s.left(n + 1)) <= width + 1e-6) ++n;
        // If the cut would fall after a high surrogate, the low surrogate is kept on this line
        // too.
        if (n < s.size() && s[n - 1].isHighSurrogate()) ++n;
        rest = s.mid(n);
        return s.left(n);
    };
    if (!byWord) {
        QString rest = para;
        while (!rest.isEmpty()) {
            QString next;
            QString line = breakChars(rest, next);
            out.push_back(ss(line));
            rest = next;
        }
        return;
    }
    // Tokens: words with their trailing blanks.
    std::vector<QString> tokens;
    {
        int i = 0;
        // Each token is a run of non-blanks plus the blanks after it. Leading blanks of a
        // paragraph form a token of their own.
        while (i < para.size()) {
            int j = i;
            while (j < para.size() && !para[j].isSpace()) ++j;
            while (j < para.size() && para[j].isSpace()) ++j;
            tokens.push_back(para.mid(i, j - i));
            i = j;
        }
    }
    QString line;
    double lineAdvance = 0;  // the whole line's advance, trailing blanks included
    for (size_t t = 0; t < tokens.size(); ++t) {
        QString candidate = line + tokens[t];
        // Summed advances are exact but for kerning across the join: only lines that come
        // near the width are measured whole, which keeps long paragraphs linear.
        const double tokenAdvance = w(tokens[t]);
        // Fast path: if the summed advances stay under width - 1, the line is accepted without
        // measuring. With width 100, a line at 60 plus a token of 30 gives 90, which is below 99.
        // Nearer the width, the whole candidate is measured without its trailing blanks.
        if (lineAdvance + tokenAdvance < width - 1 || visible(candidate) <= width + 1e-6) {
            line = candidate;
            lineAdvance += tokenAdvance;
            continue;
        }
        if (!line.isEmpty()) {
            out.push_back(ss(line));
            line.clear();
            lineAdvance = 0;
        }
        QString tok = tokens[t];
        // A word wider than the line breaks by characters.
        while (visible(tok) > width + 1e-6) {
            QString rest;
            QString part = breakChars(tok, rest);
            // Stops when all that is left is blanks, so a trailing run of spaces never becomes a
            // line of its own.
            if (rest.trimmed().isEmpty()) break;
            out.push_back(ss(part));
            tok = rest;
        }
        line = tok;
        lineAdvance = w(tok);
    }
    // A paragraph with text always leaves at least one line, even if every token has already been
    // flushed.
    if (!line.isEmpty() || out.empty()) out.push_back(ss(line));
}

}  // namespace

std::vector<std::string> Font::wrapLines(const std::string& text, double width, LineBreak mode,
                                         int maxLines) const {
    std::vector<std::string> out;
    const QFontMetricsF& m = *mImpl->metrics;
    // A non-positive width means no limit, stood in for by a huge width.
    double w = width > 0 ? width : 1e9;
    const QStringList paras = qs(text).split(QLatin1Char('\n'));
    std::vector<size_t> paraStart;  // index in `out` where each paragraph begins
    for (const QString& para : paras) {
        paraStart.push_back(out.size());
        // Every mode except CharWrap breaks at blanks; the truncating modes and Clip wrap by word
        // first.
        wrapParagraph(para, w, mode != LineBreak::CharWrap, m, out);
    }
    if (maxLines <= 0 || int(out.size()) <= maxLines) return out;
    const bool truncating =
        mode == LineBreak::TruncateHead || mode == LineBreak::TruncateTail || mode == LineBreak::TruncateMiddle;
    if (truncating) {
        // The last kept line carries the rest of the text, truncated.
        std::string rest;
        // Joins the lines from the last kept one onward. A space goes in only where a paragraph
        // began, in place of the newline: wrapped lines already end with their blanks. With
        // maxLines 2 and lines "b" and then "c" from a new paragraph, the result is "b c".
        for (size_t i = size_t(maxLines) - 1; i < out.size(); ++i) {
            if (i > size_t(maxLines) - 1 && std::find(paraStart.begin(), paraStart.end(), i) != paraStart.end())
                rest += ' ';
            rest += out[i];
        }
        QString trimmed = qs(rest).trimmed();
        std::string last = truncate(ss(trimmed), w, mode);
        // If the joined rest already fits, truncate returns it unchanged, so an ellipsis is
        // appended by hand. Characters before the ellipsis are then removed until it fits.
        if (last == ss(trimmed)) {
            // It fits once joined, yet text was cut: still show the ellipsis at the end.
            QString cut = trimmed + QString(QChar(0x2026));
            while (cut.size() > 1 && m.horizontalAdvance(cut) > w) cut.remove(cut.size() - 2, 1);
            last = ss(cut);
        }
        out.resize(size_t(maxLines));
        out.back() = last;
    } else {
        out.resize(size_t(maxLines));
    }
    return out;
}

Size Font::measureLine(const std::string& text, double width) const {
    double a = advance(text);
    if (width > 0) a = std::min(a, width);
    return {std::ceil(a - 1e-9), std::ceil(lineHeight() - 1e-9)};
}

// Empty text returns before wrapping, which would otherwise give one empty line of full height.
Size Font::measure(const std::string& text, double width, LineBreak mode, int maxLines) const {
    if (text.empty()) return {0, 0};
    // The key is the text, a NUL, the raw bytes of the width, the mode byte and the raw bytes of
    // maxLines. Any change in those inputs gives a different key.
    std::string key = text;
    key.push_back('\0');
    key.append(reinterpret_cast<const char*>(&width), sizeof width);
    key.push_back(char(mode));
    key.append(reinterpret_cast<const char*>(&maxLines), sizeof maxLines);
    auto& cache = mImpl->wrapped;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    Size size = measureWrapped(text, width, mode, maxLines);
    if (cache.size() >= 256) cache.clear();
    cache.emplace(std::move(key), size);
    return size;
}

Size Font::measureWrapped(const std::string& text, double width, LineBreak mode, int maxLines) const {
    std::vector<std::string> lines = wrapLines(text, width, mode, maxLines);
    double w = 0;
    for (const auto& l : lines) {
        QString q = qs(l);
        int n = int(q.size());
        while (n > 0 && q[n - 1].isSpace()) --n;
        // Trailing blanks are left out of each line's width, matching how wrapParagraph decides
        // fit.
        w = std::max(w, mImpl->metrics->horizontalAdvance(q.left(n)));
    }
    if (width > 0) w = std::min(w, width);
    return {std::ceil(w - 1e-9), std::ceil(lines.size() * lineHeight() - 1e-9)};
}

std::string Font::truncate(const std::string& text, double width, LineBreak mode) const {
    const QFontMetricsF& m = *mImpl->metrics;
    QString q = qs(text);
    // Text that fits is returned unchanged in every mode, Clip included.
    if (m.horizontalAdvance(q) <= width + 1e-6) return text;
    // TruncateHead elides on the left and TruncateMiddle in the middle. Every other mode except
    // Clip, wrapping modes included, elides on the right.
    Qt::TextElideMode elide = Qt::ElideRight;
    if (mode == LineBreak::TruncateHead) elide = Qt::ElideLeft;
    else if (mode == LineBreak::TruncateMiddle) elide = Qt::ElideMiddle;
    else if (mode == LineBreak::Clip) return text;
    return ss(m.elidedText(q, elide, width));
}

std::vector<Font::Glyph> Font::glyphs(const std::string& text) const {
    std::vector<Glyph> out;
    const QString q = qs(text);
    for (int i = 0; i < q.size();) {
        // A surrogate pair stays together as one glyph. A high surrogate at the very end stands
        // alone.
        int n = (q[i].isHighSurrogate() && i + 1 < q.size()) ? 2 : 1;
        QString g = q.mid(i, n);
        out.push_back({ss(g), mImpl->metrics->horizontalAdvance(g)});
        i += n;
    }
    return out;
}

bool Font::operator==(const Font& o) const {
    // Compares the asked-for fields, so two names that resolve to the same installed font are not
    // equal.
    return mImpl == o.mImpl || (mImpl->family == o.mImpl->family && mImpl->size == o.mImpl->size &&
                                mImpl->bold == o.mImpl->bold && mImpl->italic == o.mImpl->italic);
}
