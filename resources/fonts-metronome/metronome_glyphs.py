"""Glyphs the metronome draws with named fonts: time-signature fractions and note groups.

Used from the recipes beside this file as draw=metronome_glyphs:FUNCTION; each function takes
the fontforge font being built and replaces the glyphs it owns.
"""
import math

import fontforge
import psMat


def _outline(font, ch):
    """The contours of a character of `font` as a layer (a copy)."""
    return font[ord(ch)].foreground.dup()


def _place(layer, scale, dx, dy):
    l = layer.dup()
    l.transform(psMat.compose(psMat.scale(scale), psMat.translate(dx, dy)))
    return l


def _set(font, ch, layers, width):
    g = font.createChar(ord(ch))
    g.clear()
    fg = g.foreground
    for l in layers:
        for c in l:
            fg += c
    g.foreground = fg
    g.width = int(round(width))
    g.removeOverlap()
    g.correctDirection()
    g.round()


def fraction(font):
    """Stacked time signatures in one label: the numerator glyphs 1..9, ':' ';' '<' '=' (10 to
    13) stand in the upper half; the denominators A, B, C (2, 4, 8) in the lower half under a
    one-digit numerator, D, E, F the same under a two-digit one. 'x' is as wide as the widest."""
    digits = {d: _outline(font, d) for d in '0123456789'}
    adv = font[ord('0')].width
    k = 0.58
    w1 = adv * k
    side = font.em * 0.06
    top, bottom = font.em * 0.47, -font.em * 0.32   # baselines of the two rows

    def number(text, baseline, cell):
        total = len(text) * w1
        x0 = side + (cell - total) / 2
        return [_place(digits[ch], k, x0 + i * w1, baseline) for i, ch in enumerate(text)]

    one, two = w1, 2 * w1
    for m in range(1, 14):
        ch = chr(48 + m)
        cell = one if m < 10 else two
        _set(font, ch, number(str(m), top, cell), cell + 2 * side)
    for ch, text, cell in (('A', '2', one), ('B', '4', one), ('C', '8', one),
                           ('D', '2', two), ('E', '4', two), ('F', '8', two)):
        _set(font, ch, number(text, bottom, cell), cell + 2 * side)
    g = font.createChar(ord('x'))
    g.clear()
    g.width = int(round(two + 2 * side))


def _ellipse(pen, cx, cy, rx, ry, angle, steps=48):
    """A filled ellipse turned by `angle` degrees (a fine polygon: the pen of a TrueType font
    takes lines on every layer order)."""
    a = math.radians(angle)
    ca, sa = math.cos(a), math.sin(a)
    for i in range(steps):
        t = 2 * math.pi * i / steps
        x, y = rx * math.cos(t), ry * math.sin(t)
        pt = (cx + x * ca - y * sa, cy + x * sa + y * ca)
        if i == 0:
            pen.moveTo(pt)
        else:
            pen.lineTo(pt)
    pen.closePath()


def _box(pen, x0, y0, x1, y1, lift=0.0):
    """A quadrilateral from (x0, y0) to (x1, y1): a stem, or a beam rising by `lift`."""
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1 + lift))
    pen.lineTo((x1, y0 + lift))
    pen.closePath()


def music(font):
    """Note groups for one to four events a beat: q a quarter note, n two beamed eighths,
    T three beamed eighths marked 3, y four beamed sixteenths."""
    em = font.em
    rx, ry = em * 0.15, em * 0.105
    head_y = em * 0.12
    stem_w = em * 0.045
    stem_top = em * 0.70
    beam = em * 0.11
    gap = em * 0.36
    three = _outline(font, '3')

    def group(ch, count, beams, mark=False):
        g = font.createChar(ord(ch))
        g.clear()
        pen = g.glyphPen()
        x0 = em * 0.06 + rx
        xs = [x0 + i * gap for i in range(count)]
        for x in xs:
            _ellipse(pen, x, head_y, rx, ry, 20)
            sx = x + rx * 0.93
            _box(pen, sx - stem_w, head_y + ry * 0.2, sx, stem_top)
        if count > 1:
            first, last = xs[0] + rx * 0.93 - stem_w, xs[-1] + rx * 0.93
            for b in range(beams):
                y1 = stem_top - b * beam * 1.6
                _box(pen, first, y1 - beam, last, y1)
        pen = None
        width = xs[-1] + rx + em * 0.12
        if mark:
            s = 0.34
            glyph3 = _place(three, s, (xs[0] + xs[-1]) / 2 + rx * 0.93 - font[ord('3')].width * s / 2, stem_top + em * 0.06)
            fg = g.foreground
            for c in glyph3:
                fg += c
            g.foreground = fg
        g.width = int(round(width))
        g.removeOverlap()
        g.correctDirection()
        g.round()

    group('q', 1, 0)
    group('n', 2, 1)
    group('T', 3, 1, mark=True)
    group('y', 4, 2)
