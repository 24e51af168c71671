#include "platform/graphics/Font.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/foundation/Log.h"
#include "platform/graphics/FontImpl.h"
#include "platform/graphics/QtBridge.h"

namespace {

std::string gSystemFamily;

// Metrics are taken on a 72-dpi device so that one font unit is one point.
QImage& referenceDevice() {
    static QImage img = [] {
        QImage i(1, 1, QImage::Format_ARGB32_Premultiplied);
        i.setDotsPerMeterX(2835);  // 72 dpi
        i.setDotsPerMeterY(2835);
        return i;
    }();
    return img;
}

std::shared_ptr<const Font::Impl> makeImpl(const std::string& family, double size, bool bold, bool italic) {
    auto impl = std::make_shared<Font::Impl>();
    impl->family = family;
    impl->size = size > 0 ? size : 17;
    impl->bold = bold;
    impl->italic = italic;
    QFont f(QString::fromStdString(family));
    f.setPointSizeF(impl->size);
    f.setBold(bold);
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    impl->font = f;
    impl->metrics = std::make_unique<QFontMetricsF>(f, &referenceDevice());
    return impl;
}

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::string ss(const QString& s) { return s.toStdString(); }

}  // namespace

QFont Font::Impl::fontForDpi(double dpi) const {
    if (dpi <= 0 || std::fabs(dpi - 72) < 1e-6) return font;
    QFont f = font;
    f.setPointSizeF(size * 72.0 / dpi);
    return f;
}

namespace qtbridge {
const QFont& qFont(const Font& f) { return f.impl().font; }
}  // namespace qtbridge

Font::Font() : mImpl(makeImpl(systemFamily(), 17, false, false)) {}

Font::Font(const std::string& family, double pointSize, bool bold, bool italic)
    : mImpl(makeImpl(family.empty() ? systemFamily() : family, pointSize, bold, italic)) {}

Font Font::system(double pointSize) { return Font(systemFamily(), pointSize); }
Font Font::boldSystem(double pointSize) { return Font(systemFamily(), pointSize, true, false); }
Font Font::italicSystem(double pointSize) { return Font(systemFamily(), pointSize, false, true); }

void Font::setSystemFamily(const std::string& family) { gSystemFamily = family; }

std::string Font::systemFamily() {
    if (gSystemFamily.empty()) gSystemFamily = ss(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    return gSystemFamily;
}

std::vector<std::string> Font::registerFontFile(const std::string& path) {
    int id = QFontDatabase::addApplicationFont(qs(path));
    if (id < 0) {
        Log::printf("Font: cannot load %s", path.c_str());
        return {};
    }
    std::vector<std::string> out;
    for (const QString& fam : QFontDatabase::applicationFontFamilies(id)) out.push_back(ss(fam));
    return out;
}

std::vector<std::string> Font::registerFontsIn(const std::string& folder) {
    QDir dir(qs(folder));
    std::vector<std::string> out;
    if (!dir.exists()) {
        Log::printf("Font: no font folder %s", folder.c_str());
        return out;
    }
    const QStringList files = dir.entryList({"*.ttf", "*.otf", "*.TTF", "*.OTF"}, QDir::Files, QDir::Name);
    for (const QString& f : files) {
        auto fams = registerFontFile(ss(dir.filePath(f)));
        out.insert(out.end(), fams.begin(), fams.end());
    }
    return out;
}

bool Font::resolvesToFamily(const std::string& family) {
    QString want = qs(family);
    for (const QString& fam : QFontDatabase::families())
        if (fam.compare(want, Qt::CaseInsensitive) == 0) return true;
    return false;
}

const std::string& Font::familyName() const { return mImpl->family; }
double Font::pointSize() const { return mImpl->size; }
bool Font::isBold() const { return mImpl->bold; }
bool Font::isItalic() const { return mImpl->italic; }
Font Font::withSize(double pointSize) const {
    Font f(*this);
    f.mImpl = makeImpl(mImpl->family, pointSize, mImpl->bold, mImpl->italic);
    return f;
}

double Font::ascender() const { return mImpl->metrics->ascent(); }
double Font::descender() const { return -mImpl->metrics->descent(); }
double Font::leading() const { return std::max(0.0, mImpl->metrics->leading()); }
double Font::lineHeight() const { return ascender() - descender() + leading(); }
double Font::capHeight() const { return mImpl->metrics->capHeight(); }
double Font::xHeight() const { return mImpl->metrics->xHeight(); }

double Font::advance(const std::string& text) const { return mImpl->metrics->horizontalAdvance(qs(text)); }

Size Font::measure(const std::string& text) const {
    // Newlines do not break a single line; measure what one line would show.
    return {std::ceil(advance(text) - 1e-9), std::ceil(lineHeight() - 1e-9)};
}

namespace {

// Splits a paragraph (no newlines) into lines no wider than `width`.
void wrapParagraph(const QString& para, double width, bool byWord, const QFontMetricsF& m,
                   std::vector<std::string>& out) {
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
        int n = 1;
        while (n < s.size() && w(s.left(n + 1)) <= width + 1e-6) ++n;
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
        while (i < para.size()) {
            int j = i;
            while (j < para.size() && !para[j].isSpace()) ++j;
            while (j < para.size() && para[j].isSpace()) ++j;
            tokens.push_back(para.mid(i, j - i));
            i = j;
        }
    }
    QString line;
    for (size_t t = 0; t < tokens.size(); ++t) {
        QString candidate = line + tokens[t];
        if (visible(candidate) <= width + 1e-6) {
            line = candidate;
            continue;
        }
        if (!line.isEmpty()) {
            out.push_back(ss(line));
            line.clear();
        }
        QString tok = tokens[t];
        // A word wider than the line breaks by characters.
        while (visible(tok) > width + 1e-6) {
            QString rest;
            QString part = breakChars(tok, rest);
            if (rest.trimmed().isEmpty()) break;
            out.push_back(ss(part));
            tok = rest;
        }
        line = tok;
    }
    if (!line.isEmpty() || out.empty()) out.push_back(ss(line));
}

}  // namespace

std::vector<std::string> Font::wrapLines(const std::string& text, double width, LineBreak mode,
                                         int maxLines) const {
    std::vector<std::string> out;
    const QFontMetricsF& m = *mImpl->metrics;
    double w = width > 0 ? width : 1e9;
    const QStringList paras = qs(text).split(QLatin1Char('\n'));
    std::vector<size_t> paraStart;  // index in `out` where each paragraph begins
    for (const QString& para : paras) {
        paraStart.push_back(out.size());
        wrapParagraph(para, w, mode != LineBreak::CharWrap, m, out);
    }
    if (maxLines <= 0 || int(out.size()) <= maxLines) return out;
    const bool truncating =
        mode == LineBreak::TruncateHead || mode == LineBreak::TruncateTail || mode == LineBreak::TruncateMiddle;
    if (truncating) {
        // The last kept line carries the rest of the text, truncated.
        std::string rest;
        for (size_t i = size_t(maxLines) - 1; i < out.size(); ++i) {
            if (i > size_t(maxLines) - 1 && std::find(paraStart.begin(), paraStart.end(), i) != paraStart.end())
                rest += ' ';
            rest += out[i];
        }
        QString trimmed = qs(rest).trimmed();
        std::string last = truncate(ss(trimmed), w, mode);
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

Size Font::measure(const std::string& text, double width, LineBreak mode, int maxLines) const {
    if (text.empty()) return {0, 0};
    std::vector<std::string> lines = wrapLines(text, width, mode, maxLines);
    double w = 0;
    for (const auto& l : lines) {
        QString q = qs(l);
        int n = int(q.size());
        while (n > 0 && q[n - 1].isSpace()) --n;
        w = std::max(w, mImpl->metrics->horizontalAdvance(q.left(n)));
    }
    if (width > 0) w = std::min(w, width);
    return {std::ceil(w - 1e-9), std::ceil(lines.size() * lineHeight() - 1e-9)};
}

std::string Font::truncate(const std::string& text, double width, LineBreak mode) const {
    const QFontMetricsF& m = *mImpl->metrics;
    QString q = qs(text);
    if (m.horizontalAdvance(q) <= width + 1e-6) return text;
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
        int n = (q[i].isHighSurrogate() && i + 1 < q.size()) ? 2 : 1;
        QString g = q.mid(i, n);
        out.push_back({ss(g), mImpl->metrics->horizontalAdvance(g)});
        i += n;
    }
    return out;
}

bool Font::operator==(const Font& o) const {
    return mImpl == o.mImpl || (mImpl->family == o.mImpl->family && mImpl->size == o.mImpl->size &&
                                mImpl->bold == o.mImpl->bold && mImpl->italic == o.mImpl->italic);
}
