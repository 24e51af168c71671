// Renders the bundle's images from SVG layers at the scales the loader asks for.
//
// Input: a render list written by gen_images.py:
//   image <name.png> <w> <h> <kind> [params]
//   layer <file.svg> <blur-points> <opacity>
//   end
// kinds: plain; twostate (normal over pressed, pressed darker and one point lower);
// ninepatch capL capT capR capB contL contT contR contB (1-pixel mark frame added);
// bubble K E A E2 I (speech-bubble marks in the outer row of a one-point band).
// Output: <base>_2x.png and <base>_4x.png, the second the same drawing at twice the resolution.
//
// Also: --sheet (the bundle's images on one labelled sheet), --scene (a screen's images laid out
// from a script) and --screens (screenshots side by side under their names, for the README).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QPainterPath>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Layer {
    QString file;
    double blur = 0;
    double opacity = 1;
};

struct Job {
    QString name;
    double w = 0, h = 0;
    QString kind;
    std::vector<double> params;
    std::vector<Layer> layers;
    QString signature;   // the job's lines in the render list
};

QString outputFile(const Job& job, int scale, const QString& outDir)
{
    QFileInfo fi(job.name);
    return QStringLiteral("%1/%2_%3x.%4").arg(outDir, fi.completeBaseName()).arg(scale).arg(fi.suffix());
}

// An image is up to date when it was last rendered from the same render-list lines and no
// layer file changed since: the generator rewrites a layer only when its drawing changed.
QString signatureFile(const Job& job, const QString& listDir) { return listDir + "/done/" + job.name + ".sig"; }

bool upToDate(const Job& job, const std::vector<int>& scales, const QString& outDir, const QString& listDir)
{
    QFile sig(signatureFile(job, listDir));
    if (!sig.open(QIODevice::ReadOnly) || QString::fromUtf8(sig.readAll()) != job.signature)
        return false;
    for (int s : scales) {
        QFileInfo out(outputFile(job, s, outDir));
        if (!out.exists())
            return false;
        for (const Layer& l : job.layers)
            if (QFileInfo(l.file).lastModified() > out.lastModified())
                return false;
    }
    return true;
}

// Three box blurs approximate a Gaussian; works on premultiplied pixels so edges stay clean.
void boxBlurH(std::vector<float>& src, std::vector<float>& dst, int w, int h, int r)
{
    const float inv = 1.0f / float(2 * r + 1);
    for (int y = 0; y < h; ++y) {
        for (int c = 0; c < 4; ++c) {
            float acc = 0;
            for (int i = 0; i <= r && i < w; ++i)   // transparent beyond the edges
                acc += src[(y * w + i) * 4 + c];
            for (int x = 0; x < w; ++x) {
                dst[(y * w + x) * 4 + c] = acc * inv;
                int add = x + r + 1, sub = x - r;
                if (add < w)
                    acc += src[(y * w + add) * 4 + c];
                if (sub >= 0)
                    acc -= src[(y * w + sub) * 4 + c];
            }
        }
    }
}

void transpose(const std::vector<float>& src, std::vector<float>& dst, int w, int h)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                dst[(x * h + y) * 4 + c] = src[(y * w + x) * 4 + c];
}

QImage blurred(const QImage& in, double radiusPx)
{
    int r = int(std::lround(radiusPx));
    if (r <= 0)
        return in;
    QImage img = in.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = img.width(), h = img.height();
    std::vector<float> a(size_t(w) * h * 4), b(a.size());
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            QRgb p = line[x];
            float* d = &a[(y * w + x) * 4];
            d[0] = qRed(p); d[1] = qGreen(p); d[2] = qBlue(p); d[3] = qAlpha(p);
        }
    }
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurH(a, b, w, h, r);
        a.swap(b);
    }
    transpose(a, b, w, h);
    a.swap(b);
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurH(a, b, h, w, r);
        a.swap(b);
    }
    transpose(a, b, h, w);
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float* s = &b[(y * w + x) * 4];
            int al = std::clamp(int(std::lround(s[3])), 0, 255);
            auto ch = [&](float v) { return std::clamp(int(std::lround(v)), 0, al); };
            line[x] = qRgba(ch(s[0]), ch(s[1]), ch(s[2]), al);
        }
    }
    return out;
}

// Draws one picture (all layers) at scale s into an image of (w*s) x (h*s) pixels.
bool renderPicture(const Job& job, int s, QImage& out, QString& err)
{
    const int pw = int(std::lround(job.w * s)), ph = int(std::lround(job.h * s));
    out = QImage(pw, ph, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    for (const Layer& layer : job.layers) {
        QSvgRenderer svg(layer.file);
        if (!svg.isValid()) {
            err = "cannot read " + layer.file;
            return false;
        }
        // Draw in points on an image whose device pixel ratio is the scale (plain render() would scale twice).
        QImage li(pw, ph, QImage::Format_ARGB32_Premultiplied);
        li.fill(Qt::transparent);
        li.setDevicePixelRatio(s);
        {
            QPainter lp(&li);
            lp.setRenderHint(QPainter::Antialiasing);
            lp.setRenderHint(QPainter::SmoothPixmapTransform);
            svg.render(&lp, QRectF(QPointF(0, 0), QSizeF(job.w, job.h)));
        }
        li.setDevicePixelRatio(1);
        if (layer.blur > 0)
            li = blurred(li, layer.blur * s * 0.75);
        p.setOpacity(layer.opacity);
        p.drawImage(0, 0, li);
    }
    return true;
}

QImage twoState(const QImage& face, int s)
{
    QImage pressed = face;
    {
        QPainter p(&pressed);
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(pressed.rect(), QColor(0, 0, 0, 80));
    }
    QImage out(face.width(), face.height() * 2, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(0, 0, face);
    // Pressed: one point lower, clipped to its own half.
    p.setClipRect(0, face.height(), face.width(), face.height());
    p.drawImage(0, face.height() + s, pressed);
    return out;
}

void markRow(QImage& img, int y, int from, int to)   // inclusive pixel range
{
    for (int x = std::max(0, from); x <= std::min(img.width() - 1, to); ++x)
        img.setPixel(x, y, qRgba(0, 0, 0, 255));
}

void markCol(QImage& img, int x, int from, int to)
{
    for (int y = std::max(0, from); y <= std::min(img.height() - 1, to); ++y)
        img.setPixel(x, y, qRgba(0, 0, 0, 255));
}

// The drawing code repeats a nine-patch's middle band rather than stretching it, so every row
// of the horizontal band (and every column of the vertical one) is made one colour: that of its
// centre. An axis with no caps is not stretched and keeps its drawing.
QImage flattenStretchBands(const QImage& picIn, const std::vector<double>& q, int s)
{
    QImage pic = picIn.convertToFormat(QImage::Format_ARGB32);
    const int w = pic.width(), h = pic.height();
    const int l = int(std::lround(q[0] * s)), r = w - int(std::lround(q[2] * s));
    const int t = int(std::lround(q[1] * s)), b = h - int(std::lround(q[3] * s));
    if ((q[0] > 0 || q[2] > 0) && l < r) {
        const int c = (l + r - 1) / 2;
        for (int y = 0; y < h; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(pic.scanLine(y));
            for (int x = l; x < r; ++x) row[x] = row[c];
        }
    }
    if ((q[1] > 0 || q[3] > 0) && t < b) {
        const int c = (t + b - 1) / 2;
        const QRgb* mid = reinterpret_cast<const QRgb*>(pic.constScanLine(c));
        for (int y = t; y < b; ++y)
            if (y != c) std::copy(mid, mid + w, reinterpret_cast<QRgb*>(pic.scanLine(y)));
    }
    return pic;
}

QImage ninePatch(const QImage& picIn, const std::vector<double>& q, int s)
{
    const QImage pic = flattenStretchBands(picIn, q, s);
    const int n = pic.width() + 2, m = pic.height() + 2;
    QImage out(n, m, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(1, 1, pic);
    }
    // The loader reads left = (first - 1) / scale and right = (n - 2 - last) / scale.
    auto run = [&](double a, double b, int len) { return std::pair<int, int>(1 + int(std::lround(a * s)), len - 2 - int(std::lround(b * s))); };
    auto [cl, cr] = run(q[0], q[2], n);
    auto [ct, cb] = run(q[1], q[3], m);
    auto [kl, kr] = run(q[4], q[6], n);
    auto [kt, kb] = run(q[5], q[7], m);
    markRow(out, 0, cl, cr);
    markCol(out, 0, ct, cb);
    markRow(out, m - 1, kl, kr);
    markCol(out, n - 1, kt, kb);
    return out;
}

QImage bubble(const QImage& pic, const std::vector<double>& q, int s)
{
    // A one-point transparent band holds the marks in its outermost pixel row;
    // positions are read as (x - 1) / scale.
    const double K = q[0], E = q[1], A = q[2], E2 = q[3], I = q[4];
    QImage out(pic.width() + 2 * s, pic.height() + 2 * s, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        p.drawImage(s, s, pic);
    }
    auto px = [&](double pt) { return 1 + int(std::lround(pt * s)); };
    markRow(out, 0, px(K), px(K + E) - 1);
    markRow(out, 0, px(K + E + A), px(K + E + A + E2) - 1);
    markRow(out, out.height() - 1, px(I), out.width() - 1 - px(I));
    return out;
}

bool runJob(const Job& job, int scale, const QString& outDir, QString& err)
{
    QImage pic;
    if (!renderPicture(job, scale, pic, err))
        return false;
    QImage out;
    if (job.kind == "plain")
        out = pic;
    else if (job.kind == "twostate")
        out = twoState(pic, scale);
    else if (job.kind == "ninepatch" && job.params.size() == 8)
        out = ninePatch(pic, job.params, scale);
    else if (job.kind == "bubble" && job.params.size() == 5)
        out = bubble(pic, job.params, scale);
    else {
        err = "unknown kind " + job.kind + " for " + job.name;
        return false;
    }
    const QString file = outputFile(job, scale, outDir);
    const QString tmp = file + ".tmp";
    if (!out.convertToFormat(QImage::Format_ARGB32).save(tmp, "PNG")) {
        err = "cannot write " + file;
        return false;
    }
    QFile::remove(file);
    if (!QFile::rename(tmp, file)) {
        err = "cannot move " + file;
        return false;
    }
    return true;
}

std::vector<Job> readList(const QString& path, QString& err)
{
    std::vector<Job> jobs;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        err = "cannot open " + path;
        return jobs;
    }
    const QDir base = QFileInfo(path).absoluteDir();
    QTextStream in(&f);
    Job cur;
    bool open = false;
    while (!in.atEnd()) {
        const QStringList t = in.readLine().split('\t', Qt::SkipEmptyParts);
        if (t.isEmpty() || t[0].startsWith('#'))
            continue;
        if (t[0] == "image" && t.size() >= 5) {
            cur = Job{};
            cur.signature = t.join('\t') + '\n';
            cur.name = t[1];
            cur.w = t[2].toDouble();
            cur.h = t[3].toDouble();
            cur.kind = t[4];
            for (int i = 5; i < t.size(); ++i)
                cur.params.push_back(t[i].toDouble());
            open = true;
        } else if (t[0] == "layer" && open && t.size() >= 4) {
            cur.layers.push_back({base.filePath(t[1]), t[2].toDouble(), t[3].toDouble()});
            cur.signature += t.join('\t') + '\n';
        } else if (t[0] == "end" && open) {
            jobs.push_back(cur);
            open = false;
        } else {
            err = "bad line in " + path + ": " + t.join(' ');
            return {};
        }
    }
    return jobs;
}

// A labelled contact sheet of every <name>_<k>x.png in a folder, over a checkerboard so that
// transparency shows, for looking at the bundle as a whole.
int contactSheet(const QString& dir, const QString& out, int k, const QString& filter)
{
    QDir d(dir);
    const QStringList files = d.entryList({QStringLiteral("*%1_%2x.png").arg(filter).arg(k)}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        std::fprintf(stderr, "no images in %s\n", qPrintable(dir));
        return 1;
    }
    const int pad = 8, label = 14, cols = 6, cell = 300;
    struct Item { QString name; QImage img; };
    std::vector<Item> items;
    for (const QString& f : files) {
        QImage img(d.filePath(f));
        if (img.isNull())
            continue;
        if (img.width() > cell || img.height() > cell)
            img = img.scaled(cell, cell, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        items.push_back({f, img});
    }
    std::vector<int> rowH;
    for (size_t i = 0; i < items.size(); i += cols) {
        int h = 0;
        for (size_t j = i; j < std::min(items.size(), i + cols); ++j)
            h = std::max(h, items[j].img.height());
        rowH.push_back(h + label + 2 * pad);
    }
    int total = 0;
    for (int h : rowH)
        total += h;
    QImage sheet(cols * (cell + 2 * pad), total, QImage::Format_ARGB32);
    sheet.fill(QColor(90, 93, 99));
    QPainter p(&sheet);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    p.setFont(font);
    int y = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const int col = int(i % cols), row = int(i / cols);
        if (col == 0 && row > 0)
            y += rowH[row - 1];
        const int x = col * (cell + 2 * pad) + pad;
        const QImage& img = items[i].img;
        for (int cy = 0; cy < img.height(); cy += 8)
            for (int cx = 0; cx < img.width(); cx += 8)
                p.fillRect(x + cx, y + pad + cy, std::min(8, img.width() - cx), std::min(8, img.height() - cy),
                           ((cx + cy) / 8) % 2 ? QColor(120, 123, 128) : QColor(140, 143, 148));
        p.drawImage(x, y + pad, img);
        p.setPen(Qt::white);
        p.drawText(QRect(x, y + pad + img.height() + 1, cell, label), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("%1 %2x%3").arg(items[i].name).arg(img.width()).arg(img.height()));
    }
    p.end();
    return sheet.save(out) ? 0 : 1;
}

// Screenshots side by side, `columns` to a row, each scaled to `width` pixels and named under it
// after its file ("spirit-level.png": "Spirit level"), for showing several screens at once.
int screensSheet(const QString& out, int columns, int width, const QStringList& files)
{
    if (columns < 1 || width < 16 || files.isEmpty()) {
        std::fprintf(stderr, "--screens needs a column count, a width and at least one picture\n");
        return 2;
    }
    const int gap = 12, label = 22;
    std::vector<QImage> shots;
    QStringList names;
    int tallest = 0;
    for (const QString& f : files) {
        QImage img(f);
        if (img.isNull()) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(f));
            return 1;
        }
        img = img.scaledToWidth(width, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
        tallest = std::max(tallest, img.height());
        shots.push_back(img);
        QString name = QFileInfo(f).completeBaseName().replace('-', ' ');
        if (!name.isEmpty())
            name[0] = name[0].toUpper();
        names << name;
    }
    const int cols = std::min<int>(columns, int(shots.size()));
    const int rows = (int(shots.size()) + cols - 1) / cols;
    QImage sheet(gap + cols * (width + gap), gap + rows * (tallest + label + gap), QImage::Format_RGB32);
    sheet.fill(QColor(48, 50, 54));
    QPainter p(&sheet);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    p.setFont(font);
    for (size_t i = 0; i < shots.size(); ++i) {
        const int x = gap + int(i % cols) * (width + gap);
        const int y = gap + int(i / cols) * (tallest + label + gap);
        p.drawImage(x, y, shots[i]);
        p.setPen(QColor(90, 93, 99));
        p.drawRect(x - 1, y - 1, shots[i].width() + 1, shots[i].height() + 1);
        p.setPen(QColor(220, 222, 226));
        p.drawText(QRect(x, y + shots[i].height(), width, label), Qt::AlignCenter, names[int(i)]);
    }
    p.end();
    QImage small = sheet.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
    return small.save(out, "PNG", 0) ? 0 : 1;
}

// A scene drawn from bundle images, to look at a screen's images together before the code that
// lays them out exists. Script lines (points; '#' comments):
//   size W H                       canvas size
//   img NAME X Y [W H]             image at its own size or stretched
//   rot NAME CX CY DEG [AX AY]     image turned by DEG about its anchor (fractions, default centre) placed at CX CY
//   half NAME X Y top|bottom       one half of a two-state image
//   tile NAME X Y W H              repeated pattern from X Y
//   nine NAME X Y W H              nine-patch stretched by its marks (corners kept, the rest stretched)
//   cell NAME COL ROW COLS ROWS CX CY DEG AX AY   one cell of a strip, turned like rot
//   fill X Y W H R G B A           plain rectangle
//   font FILE                      make a font file's families available
//   text FAMILY SIZE X Y R G B TEXT...   text with an LED glow at baseline X Y
int composeScene(const QString& bundle, const QString& script, const QString& out, int k)
{
    QFile f(script);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return 1;
    QImage canvas;
    QPainter p;
    auto load = [&](const QString& name) {
        QString base = name.section('.', 0, 0);
        QImage img(QStringLiteral("%1/%2_%3x.png").arg(bundle, base).arg(k));
        img.setDevicePixelRatio(k);
        return img;
    };
    QTextStream in(&f);
    while (!in.atEnd()) {
        QStringList t = in.readLine().section('#', 0, 0).split(' ', Qt::SkipEmptyParts);
        if (t.isEmpty())
            continue;
        auto n = [&](int i) { return i < t.size() ? t[i].toDouble() : 0.0; };
        if (t[0] == "size") {
            canvas = QImage(int(n(1) * k), int(n(2) * k), QImage::Format_ARGB32_Premultiplied);
            canvas.setDevicePixelRatio(k);
            canvas.fill(Qt::black);
            p.begin(&canvas);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.setRenderHint(QPainter::Antialiasing);
            continue;
        }
        if (!p.isActive())
            return 1;
        if (t[0] == "fill") {
            p.fillRect(QRectF(n(1), n(2), n(3), n(4)), QColor(int(n(5)), int(n(6)), int(n(7)), int(n(8))));
            continue;
        }
        if (t[0] == "font") {
            QFontDatabase::addApplicationFont(t.value(1));
            continue;
        }
        if (t[0] == "text") {
            QFont font(t.value(1));
            font.setPixelSize(int(n(2)));
            const QString text = t.mid(8).join(' ');
            QPainterPath path;
            path.addText(QPointF(n(3), n(4)), font, text);
            const QColor c(int(n(5)), int(n(6)), int(n(7)));
            for (int i = 3; i >= 1; --i) {
                QColor g = c;
                g.setAlpha(40);
                p.strokePath(path, QPen(g, i * 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            }
            p.fillPath(path, c);
            continue;
        }
        QImage img = load(t[1]);
        if (img.isNull()) {
            std::fprintf(stderr, "preview: no image %s\n", qPrintable(t[1]));
            continue;
        }
        const double iw = img.width() / double(k), ih = img.height() / double(k);
        if (t[0] == "img") {
            QRectF r(n(2), n(3), t.size() > 5 ? n(4) : iw, t.size() > 5 ? n(5) : ih);
            p.drawImage(r, img);
        } else if (t[0] == "rot") {
            const double ax = t.size() > 6 ? n(5) : 0.5, ay = t.size() > 6 ? n(6) : 0.5;
            p.save();
            p.translate(n(2), n(3));
            p.rotate(n(4));
            p.drawImage(QPointF(-ax * iw, -ay * ih), img);
            p.restore();
        } else if (t[0] == "cell") {
            const int cols = int(n(4)), rows = int(n(5));
            const int cw = img.width() / cols, ch = img.height() / rows;
            QImage part = img.copy(int(n(2)) * cw, int(n(3)) * ch, cw, ch);
            part.setDevicePixelRatio(k);
            const double pw = cw / double(k), ph = ch / double(k);
            p.save();
            p.translate(n(6), n(7));
            p.rotate(n(8));
            p.drawImage(QPointF(-n(9) * pw, -n(10) * ph), part);
            p.restore();
        } else if (t[0] == "half") {
            const int hh = img.height() / 2;
            QImage part = img.copy(0, t.value(4) == "bottom" ? hh : 0, img.width(), hh);
            part.setDevicePixelRatio(k);
            p.drawImage(QPointF(n(2), n(3)), part);
        } else if (t[0] == "tile") {
            p.save();
            p.setClipRect(QRectF(n(2), n(3), n(4), n(5)));
            for (double y = n(3); y < n(3) + n(5); y += ih)
                for (double x = n(2); x < n(2) + n(4); x += iw)
                    p.drawImage(QPointF(x, y), img);
            p.restore();
        } else if (t[0] == "nine") {
            // marks: first and last marked pixel of the top row and left column
            auto span = [&](bool row) {
                int first = -1, last = -1, len = row ? img.width() : img.height();
                for (int i = 1; i < len - 1; ++i)
                    if (qAlpha(row ? img.pixel(i, 0) : img.pixel(0, i)) > 0) {
                        if (first < 0) first = i;
                        last = i;
                    }
                return std::pair<int, int>(first < 0 ? 1 : first, last < 0 ? len - 2 : last);
            };
            auto [x0, x1] = span(true);
            auto [y0, y1] = span(false);
            const int W = img.width(), H = img.height();
            const int xs[4] = {1, x0, x1 + 1, W - 1}, ys[4] = {1, y0, y1 + 1, H - 1};
            const double dx = n(2), dy = n(3), dw = n(4), dh = n(5);
            const double l = (x0 - 1) / double(k), r = (W - 2 - x1) / double(k), tp = (y0 - 1) / double(k), b = (H - 2 - y1) / double(k);
            const double DX[4] = {dx, dx + l, dx + dw - r, dx + dw}, DY[4] = {dy, dy + tp, dy + dh - b, dy + dh};
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) {
                    QImage piece = img.copy(xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]);
                    if (piece.isNull() || DX[i + 1] <= DX[i] || DY[j + 1] <= DY[j])
                        continue;
                    piece.setDevicePixelRatio(k);
                    p.drawImage(QRectF(DX[i], DY[j], DX[i + 1] - DX[i], DY[j + 1] - DY[j]), piece);
                }
        }
    }
    p.end();
    return canvas.save(out) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt wants a runtime folder of the user's (a build has none under sudo, su or CI): a private
    // one for this run, removed at the end.
    std::unique_ptr<QTemporaryDir> runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtimeDir = std::make_unique<QTemporaryDir>();
        if (runtimeDir->isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir->path()));
    }
    QGuiApplication app(argc, argv);   // SVG text needs the font database
    const QStringList args = app.arguments();
    if (args.size() >= 5 && args[1] == QLatin1String("--scene"))
        return composeScene(args[2], args[3], args[4], args.size() > 5 ? args[5].toInt() : 2);
    if (args.size() >= 5 && args[1] == QLatin1String("--screens"))
        return screensSheet(args[2], args[3].toInt(), args[4].toInt(), args.mid(5));
    if (args.size() >= 4 && args[1] == QLatin1String("--sheet"))
        return contactSheet(args[2], args[3], args.size() > 4 ? args[4].toInt() : 2, args.size() > 5 ? args[5] : QString());
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s RENDERLIST OUTDIR [SCALES]\n", argv[0]);
        return 2;
    }
    QString err;
    const std::vector<Job> jobs = readList(args[1], err);
    if (!err.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return 1;
    }
    QDir().mkpath(args[2]);
    std::vector<int> scales{2, 4};
    if (args.size() > 3) {
        scales.clear();
        for (const QString& s : args[3].split(','))
            scales.push_back(s.toInt());
    }
    struct Task { const Job* job; int scale; };
    std::vector<Task> tasks;
    const QString listDir = QFileInfo(args[1]).absolutePath();
    std::vector<const Job*> todo;
    for (const Job& j : jobs)
        if (!upToDate(j, scales, args[2], listDir)) {
            todo.push_back(&j);
            QFile::remove(signatureFile(j, listDir));   // stale until rendered again
            for (int s : scales)
                tasks.push_back({&j, s});
        }
    // Largest first so the pool finishes together.
    std::sort(tasks.begin(), tasks.end(), [](const Task& a, const Task& b) {
        return a.job->w * a.job->h * a.scale * a.scale * a.job->layers.size() >
               b.job->w * b.job->h * b.scale * b.scale * b.job->layers.size();
    });
    std::atomic<size_t> next{0};
    std::atomic<int> failures{0};
    std::mutex logMutex;
    unsigned n = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < n; ++i)
        pool.emplace_back([&] {
            for (size_t k; (k = next++) < tasks.size();) {
                QString e;
                if (!runJob(*tasks[k].job, tasks[k].scale, args[2], e)) {
                    std::lock_guard<std::mutex> lock(logMutex);
                    std::fprintf(stderr, "render_images: %s\n", qPrintable(e));
                    ++failures;
                }
            }
        });
    for (auto& t : pool)
        t.join();
    if (failures)
        return 1;
    QDir().mkpath(listDir + "/done");
    for (const Job* j : todo) {
        QFile sig(signatureFile(*j, listDir));
        if (sig.open(QIODevice::WriteOnly))
            sig.write(j->signature.toUtf8());
    }
    return 0;
}
