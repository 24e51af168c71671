"""LED clock digits: the stopwatch and timer digit strips (digits 0-9, the unlit 8, colons and
dots, one column each) and the timer's set arrows. Seven slanted segments per digit; lit
segments glow LED blue, the unlit 8 is a faint dark figure the clock draws behind every digit."""
import math

from svgkit import image, poly, LED

SLANT = math.tan(math.radians(6))   # the digits lean 6 degrees, as the timer's arrows assume
LIT = (150, 192, 248)                # the crisp core of a lit segment
UNLIT = (30, 42, 60)                 # the dark figure behind every digit

# Segments a..g as (x0, y0, x1, y1) in a unit box 1 wide, 2 high (before the slant).
SEGMENTS = {
    'a': (0, 0, 1, 0), 'b': (1, 0, 1, 1), 'c': (1, 1, 1, 2), 'd': (0, 2, 1, 2),
    'e': (0, 1, 0, 2), 'f': (0, 0, 0, 1), 'g': (0, 1, 1, 1),
}
DIGITS = ['abcdef', 'bc', 'abdeg', 'abcdg', 'bcfg', 'acdfg', 'acdefg', 'abc', 'abcdefg', 'abcdfg']


def segment_poly(seg, x, y, gw, gh, t):
    """A hexagonal segment with pointed ends, t thick, inside the glyph box (x, y, gw, gh)."""
    x0, y0, x1, y1 = SEGMENTS[seg]
    sx, sy = (gw - t) / 1.0, (gh - t) / 2.0
    ax, ay = x + t / 2 + x0 * sx, y + t / 2 + y0 * sy
    bx, by = x + t / 2 + x1 * sx, y + t / 2 + y1 * sy
    h, gap = t / 2, t * 0.28
    if ay == by:   # horizontal
        pts = [(ax + gap, ay), (ax + gap + h, ay - h), (bx - gap - h, by - h), (bx - gap, by),
               (bx - gap - h, by + h), (ax + gap + h, ay + h)]
    else:          # vertical
        pts = [(ax, ay + gap), (ax + h, ay + gap + h), (bx + h, by - gap - h), (bx, by - gap),
               (bx - h, by - gap - h), (ax - h, ay + gap + h)]
    mid = y + gh / 2
    return poly([(px + (mid - py) * SLANT, py) for px, py in pts])


def glyph_box(c, col_w):
    """The glyph box inside one column: the side margins leave room for the separators."""
    gw = col_w * 0.64
    gh = c.h * 0.80
    return gw, gh, (col_w - gw) / 2, (c.h - gh) / 2, max(1.6, gw * 0.17)


def draw_digit(c, k, col_w, segs, lit):
    gw, gh, mx, my, t = glyph_box(c, col_w)
    x0 = k * col_w + mx
    if lit:
        g = c.layers_for_strip[0]
        s = c.layers_for_strip[1]
        for seg in segs:
            d = segment_poly(seg, x0, my, gw, gh, t)
            g.path(d, fill=LED)
            s.path(d, fill=LIT)
    else:
        s = c.layers_for_strip[2]
        for seg in segs:
            s.path(segment_poly(seg, x0, my, gw, gh, t), fill=UNLIT)


def dots(c, k, col_w, ys, lit):
    gw, gh, mx, my, t = glyph_box(c, col_w)
    r = t * 0.55
    cx = k * col_w + col_w / 2
    for fy in ys:
        py = my + fy * gh
        px = cx + (my + gh / 2 - py) * SLANT
        if lit:
            c.layers_for_strip[0].circle(px, py, r * 1.15, fill=LED)
            c.layers_for_strip[1].circle(px, py, r, fill=LIT)
        else:
            c.layers_for_strip[2].circle(px, py, r, fill=UNLIT)


def colon(c, k, col_w, lit=True):
    dots(c, k, col_w, (0.3, 0.72), lit)


def dot(c, k, col_w, lit=True):
    gw, gh, mx, my, t = glyph_box(c, col_w)
    dots(c, k, col_w, (1 - (t * 0.5) / gh,), lit)


def strip(c, columns):
    col_w = c.w / columns
    glow = c.glow(blur=max(1.4, col_w * 0.07), opacity=1.0)
    unlit = c.layer()
    core = c.layer()
    c.layers_for_strip = (glow, core, unlit)
    for d in range(10):
        draw_digit(c, d, col_w, DIGITS[d], True)
    draw_digit(c, 10, col_w, DIGITS[8], False)
    colon(c, 11, col_w)
    if columns == 15:
        colon(c, 12, col_w, lit=False)
        dot(c, 13, col_w)
        dot(c, 14, col_w, lit=False)
    else:
        dot(c, 12, col_w)


image('stopwatch_digits.png')(lambda c: strip(c, 15))
image('timer_digits.png')(lambda c: strip(c, 13))


def arrow(c, lit):
    w, h = c.w, c.h
    pts = [(w / 2, 0.8), (w - 0.8, h - 0.8), (0.8, h - 0.8)]
    if lit:
        g = c.glow(blur=1.2, opacity=0.9)
        g.path(poly(pts), fill=LED)
        s = c.layer()
        s.path(poly(pts), fill=LIT)
    else:
        s = c.layer()
        s.path(poly(pts), fill=UNLIT)


image('timer_arrow.png')(lambda c: arrow(c, True))
image('timer_arrow_backlit.png')(lambda c: arrow(c, False))
