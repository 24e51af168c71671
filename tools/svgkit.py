"""Shared drawing pieces for the bundle images.

Every image is drawn in points as one or more SVG layers (SVG Tiny: gradients,
paths, strokes, opacity; no filters). Soft shadows and glows are separate layers
that the renderer blurs, so the look stays the same at every scale.
"""
import math
import random

LED = (109, 160, 226)          # readout blue
LED_HEX = '#6da0e2'
TRACE = (84, 143, 239)
SECTION_BLUE = '#99c0ff'
RED = '#e0302a'


def rgb(c, a=None):
    if isinstance(c, str):
        return c
    return '#%02x%02x%02x' % tuple(int(max(0, min(255, v))) for v in c[:3])


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def _rgba(c):
    if isinstance(c, str):
        c = c.lstrip('#')
        return tuple(int(c[i:i + 2], 16) for i in (0, 2, 4))
    return tuple(c[:3])


def stop_at(stops, o):
    """Colour and opacity of a gradient at offset o (pad beyond the ends)."""
    st = sorted(stops, key=lambda s: s[0])
    if o <= st[0][0]:
        return _rgba(st[0][1]), st[0][2]
    for (o0, c0, a0), (o1, c1, a1) in zip(st, st[1:]):
        if o0 <= o <= o1:
            k = 0.0 if o1 == o0 else (o - o0) / (o1 - o0)
            return mix(_rgba(c0), _rgba(c1), k), a0 + (a1 - a0) * k
    return _rgba(st[-1][1]), st[-1][2]


def squeeze(stops, p1, p2, lo, hi):
    """Stops of a gradient running from p1 to p2, redrawn so that it stays flat between lo and
    hi (a nine-patch's stretched band): the first half runs up to lo, the second from hi on."""
    lo, hi = max(lo, p1), min(hi, p2)
    if lo >= hi:
        return stops
    mid = (lo + hi) / 2
    span = p2 - p1

    def place(o):
        p = p1 + o * span
        if p < mid:
            q = p1 + (p - p1) * (lo - p1) / (mid - p1) if mid > p1 else p1
        elif p > mid:
            q = p2 - (p2 - p) * (p2 - hi) / (p2 - mid) if p2 > mid else p2
        else:
            return None
        return (q - p1) / span

    c, a = stop_at(stops, (mid - p1) / span)
    out = []
    for o, col, op in sorted(stops, key=lambda s: s[0]):
        n = place(o)
        if n is not None and n < (lo - p1) / span:
            out.append((n, col, op))
    out.append(((lo - p1) / span, c, a))
    out.append(((hi - p1) / span, c, a))
    for o, col, op in sorted(stops, key=lambda s: s[0]):
        n = place(o)
        if n is not None and n > (hi - p1) / span:
            out.append((n, col, op))
    return out


def f(v):
    s = ('%.3f' % v).rstrip('0').rstrip('.')
    return s if s not in ('-0', '') else '0'


class Svg:
    def __init__(self, w, h, uid='g', caps=None):
        self.w, self.h = w, h
        self.defs = []
        self.body = []
        self.n = 0
        self.uid = uid
        # A nine-patch's caps (left, top, right, bottom): its middle is repeated, not stretched,
        # so gradients keep their run inside the caps and stay flat across the middle.
        self.caps = caps

    def _id(self):
        self.n += 1
        return '%s%d' % (self.uid, self.n)

    # --- paints -------------------------------------------------------
    def lin(self, x1, y1, x2, y2, stops):
        """Linear gradient in user space; stops: [(offset, colour, opacity)]."""
        if self.caps is not None:
            x1, y1, x2, y2, stops = self._capped(x1, y1, x2, y2, stops)
        i = self._id()
        st = ''.join('<stop offset="%s" stop-color="%s" stop-opacity="%s"/>' % (f(o), rgb(c), f(a))
                     for o, c, a in stops)
        self.defs.append('<linearGradient id="%s" gradientUnits="userSpaceOnUse" x1="%s" y1="%s" x2="%s" y2="%s">%s</linearGradient>'
                         % (i, f(x1), f(y1), f(x2), f(y2), st))
        return 'url(#%s)' % i

    def _capped(self, x1, y1, x2, y2, stops):
        l, t, r, b = self.caps
        stretch_x, stretch_y = l > 0 or r > 0, t > 0 or b > 0
        if x1 != x2 and y1 != y2 and stretch_x and stretch_y:
            x2 = x1   # a slanted light would change along both stretched bands: light from the top only
        if y1 == y2 and x1 != x2 and stretch_x:
            return (x1, y1, x2, y2, squeeze(stops, x1, x2, l, self.w - r)) if x1 < x2 else (x1, y1, x2, y2, stops)
        if x1 == x2 and y1 < y2 and stretch_y:
            return x1, y1, x2, y2, squeeze(stops, y1, y2, t, self.h - b)
        return x1, y1, x2, y2, stops

    def rad(self, cx, cy, r, stops, fx=None, fy=None):
        i = self._id()
        st = ''.join('<stop offset="%s" stop-color="%s" stop-opacity="%s"/>' % (f(o), rgb(c), f(a))
                     for o, c, a in stops)
        foc = ''
        if fx is not None:
            foc = ' fx="%s" fy="%s"' % (f(fx), f(fy))
        self.defs.append('<radialGradient id="%s" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" r="%s"%s>%s</radialGradient>'
                         % (i, f(cx), f(cy), f(r), foc, st))
        return 'url(#%s)' % i

    # --- shapes -------------------------------------------------------
    @staticmethod
    def _style(fill=None, stroke=None, sw=None, op=None, fop=None, extra=''):
        s = ' fill="%s"' % (rgb(fill) if fill else 'none')
        if stroke:
            s += ' stroke="%s" stroke-width="%s"' % (rgb(stroke), f(sw if sw is not None else 1))
        if op is not None:
            s += ' opacity="%s"' % f(op)
        if fop is not None:
            s += ' fill-opacity="%s"' % f(fop)
        return s + extra

    def rect(self, x, y, w, h, r=0, **k):
        self.body.append('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" ry="%s"%s/>'
                         % (f(x), f(y), f(w), f(h), f(r), f(r), self._style(**k)))

    def circle(self, cx, cy, r, **k):
        self.body.append('<circle cx="%s" cy="%s" r="%s"%s/>' % (f(cx), f(cy), f(r), self._style(**k)))

    def ellipse(self, cx, cy, rx, ry, **k):
        self.body.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s"%s/>' % (f(cx), f(cy), f(rx), f(ry), self._style(**k)))

    def path(self, d, **k):
        self.body.append('<path d="%s"%s/>' % (d, self._style(**k)))

    def line(self, x1, y1, x2, y2, stroke, sw=1, op=None, cap='butt'):
        self.body.append('<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="%s" stroke-width="%s" stroke-linecap="%s"%s/>'
                         % (f(x1), f(y1), f(x2), f(y2), rgb(stroke), f(sw), cap, '' if op is None else ' opacity="%s"' % f(op)))

    def text(self, x, y, s, size, fill, weight='bold', anchor='middle', family='DejaVu Sans', op=None):
        self.body.append('<text x="%s" y="%s" font-family="%s" font-size="%s" font-weight="%s" text-anchor="%s" fill="%s"%s>%s</text>'
                         % (f(x), f(y), family, f(size), weight, anchor, rgb(fill), '' if op is None else ' opacity="%s"' % f(op), s))

    def group(self, transform, fn):
        self.body.append('<g transform="%s">' % transform)
        fn()
        self.body.append('</g>')

    def open(self, transform='', op=None):
        a = ''
        if transform:
            a += ' transform="%s"' % transform
        if op is not None:
            a += ' opacity="%s"' % f(op)
        self.body.append('<g%s>' % a)

    def close(self):
        self.body.append('</g>')

    def render(self):
        return ('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
                'width="%s" height="%s" viewBox="0 0 %s %s">\n<defs>%s</defs>\n%s\n</svg>\n'
                % (f(self.w), f(self.h), f(self.w), f(self.h), '\n'.join(self.defs), '\n'.join(self.body)))


# ---------------------------------------------------------------------------
# Path helpers

def rrect_path(x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    return ('M%s,%s H%s A%s,%s 0 0 1 %s,%s V%s A%s,%s 0 0 1 %s,%s H%s A%s,%s 0 0 1 %s,%s V%s A%s,%s 0 0 1 %s,%s Z'
            % (f(x + r), f(y), f(x + w - r), f(r), f(r), f(x + w), f(y + r), f(y + h - r), f(r), f(r), f(x + w - r), f(y + h),
               f(x + r), f(r), f(r), f(x), f(y + h - r), f(y + r), f(r), f(r), f(x + r), f(y)))


def circle_path(cx, cy, r):
    return ('M%s,%s A%s,%s 0 1 1 %s,%s A%s,%s 0 1 1 %s,%s Z'
            % (f(cx - r), f(cy), f(r), f(r), f(cx + r), f(cy), f(r), f(r), f(cx - r), f(cy)))


def ring_path(cx, cy, r1, r2):
    """Annulus (even-odd): outer r1, inner r2."""
    return circle_path(cx, cy, r1) + ' ' + circle_path(cx, cy, r2)


def poly(points, close=True):
    d = 'M' + ' L'.join('%s,%s' % (f(x), f(y)) for x, y in points)
    return d + (' Z' if close else '')


# ---------------------------------------------------------------------------
# Materials

GRAPHITE = ((78, 82, 88), (44, 46, 50))
CHARCOAL = ((58, 60, 64), (30, 31, 34))
STEEL = ((176, 180, 186), (112, 116, 122))
ALU = ((200, 204, 208), (140, 145, 150))
BRASS = ((226, 190, 110), (140, 100, 40))
RUBBER = ((64, 66, 70), (26, 27, 29))


def grain(svg, x, y, w, h, seed, density=0.6, light=0.07, dark=0.10, inset=0.0):
    """Fine horizontal brushing: thin lines of random length and opacity."""
    rnd = random.Random(seed)
    n = int(h * density * 2.2)
    for _ in range(n):
        yy = y + rnd.uniform(0.3, h - 0.3)
        ln = rnd.uniform(0.3, 1.0) * w
        xx = x + inset + rnd.uniform(0, max(0.01, w - ln - 2 * inset))
        c = '#ffffff' if rnd.random() < 0.5 else '#000000'
        svg.line(xx, yy, min(x + w - inset, xx + ln), yy, c, sw=rnd.uniform(0.25, 0.6),
                 op=rnd.uniform(0.2, 1.0) * (light if c == '#ffffff' else dark))


def grain_tile(svg, w, h, seed, density=0.8, light=0.06, dark=0.09):
    """Brushing that repeats seamlessly: every line spans the full tile width."""
    rnd = random.Random(seed)
    n = int(h * density * 2)
    for _ in range(n):
        yy = rnd.uniform(0.25, h - 0.25)
        c = '#ffffff' if rnd.random() < 0.5 else '#000000'
        svg.line(0, yy, w, yy, c, sw=rnd.uniform(0.2, 0.55), op=rnd.uniform(0.2, 1.0) * (light if c == '#ffffff' else dark))


def bevel_stroke(svg, d, x, y, w, h, width=1.0, light=0.45, dark=0.55):
    """Machined edge lit from the top left."""
    g = svg.lin(x, y, x + w * 0.35, y + h, [(0, '#ffffff', light), (0.5, '#ffffff', 0.0), (0.5, '#000000', 0.0), (1, '#000000', dark)])
    svg.path(d, stroke=g, sw=width)


def plate(svg, x, y, w, h, r=6, tone=GRAPHITE, seed=1, bevel=1.2, grain_on=True, edge=True):
    """Anodised metal plate with fine grain and a bevelled edge."""
    d = rrect_path(x, y, w, h, r)
    fill = svg.lin(x, y, x, y + h, [(0, tone[0], 1), (1, tone[1], 1)])
    svg.path(d, fill=fill)
    if grain_on:
        grain(svg, x, y + min(r, h / 4) * 0.5, w, h - min(r, h / 4), seed, inset=r * 0.6)
    if edge:
        svg.path(d, stroke='#000000', sw=0.8, op=0.55)
        bevel_stroke(svg, rrect_path(x + bevel * 0.8, y + bevel * 0.8, w - bevel * 1.6, h - bevel * 1.6, max(0, r - bevel)),
                     x, y, w, h, width=bevel)


def screw(svg, cx, cy, r, angle=30, seed=0):
    """Countersunk screw head with a slot."""
    svg.circle(cx, cy + 0.4, r + 0.6, fill='#000000', op=0.45)
    svg.circle(cx, cy, r, fill=svg.rad(cx - r * 0.35, cy - r * 0.35, r * 1.5,
                                        [(0, (222, 224, 226), 1), (0.6, (140, 143, 148), 1), (1, (70, 72, 76), 1)]))
    svg.circle(cx, cy, r, stroke='#000000', sw=0.5, op=0.6)
    a = math.radians(angle)
    dx, dy = math.cos(a) * r * 0.78, math.sin(a) * r * 0.78
    svg.line(cx - dx, cy - dy, cx + dx, cy + dy, '#1e1f22', sw=max(0.6, r * 0.28), cap='round')
    svg.line(cx - dx + 0.3, cy - dy + 0.45, cx + dx + 0.3, cy + dy + 0.45, '#ffffff', sw=max(0.3, r * 0.08), op=0.35)


def rivet(svg, cx, cy, r):
    svg.circle(cx, cy + 0.3, r + 0.4, fill='#000000', op=0.4)
    svg.circle(cx, cy, r, fill=svg.rad(cx - r * 0.4, cy - r * 0.4, r * 1.4,
                                        [(0, (210, 212, 215), 1), (1, (80, 82, 86), 1)]))


def glass_highlight(svg, x, y, w, h, r=4, strength=0.35):
    """Thin light reflection along the top edge of glass."""
    hh = h * 0.45
    g = svg.lin(x, y, x, y + hh, [(0, '#ffffff', strength), (1, '#ffffff', 0.0)])
    svg.path(rrect_path(x + 1, y + 1, w - 2, hh, max(0, r - 1)), fill=g)
    svg.line(x + r, y + 1.1, x + w - r, y + 1.1, '#ffffff', sw=0.6, op=min(1, strength * 1.8))


def recess(svg, x, y, w, h, r=4, depth=1.0, fill=(10, 12, 16)):
    """A hole cut into the plate: dark floor, inner shadow on top, lit lower lip."""
    d = rrect_path(x, y, w, h, r)
    svg.path(d, fill=fill)
    g = svg.lin(x, y, x, y + h, [(0, '#000000', 0.7 * depth), (0.25, '#000000', 0.0), (0.8, '#ffffff', 0.0), (1, '#ffffff', 0.18 * depth)])
    svg.path(d, fill=g)
    bevel_stroke(svg, rrect_path(x - 0.6, y - 0.6, w + 1.2, h + 1.2, r + 0.6), x, y, w, h, width=1.1, light=0.0, dark=0.0)
    g2 = svg.lin(x, y, x, y + h, [(0, '#000000', 0.65), (0.5, '#000000', 0.1), (1, '#ffffff', 0.35)])
    svg.path(rrect_path(x - 0.5, y - 0.5, w + 1, h + 1, r + 0.5), stroke=g2, sw=1.0)


def led_glyph_colour(lit=True):
    return LED if lit else (28, 40, 58)


# ---------------------------------------------------------------------------
# Image context: one drawing is a list of layers, each an SVG with a blur.

class Layer:
    def __init__(self, svg, blur=0.0, opacity=1.0):
        self.svg, self.blur, self.opacity = svg, blur, opacity


class Ctx:
    def __init__(self, name, w, h):
        self.name, self.w, self.h = name, w, h
        self.layers = []
        self.seed = sum(ord(c) * (i + 1) for i, c in enumerate(name))
        self.caps = None   # (left, top, right, bottom) of a nine-patch, set by the generator

    def layer(self, blur=0.0, opacity=1.0, w=None, h=None):
        s = Svg(w or self.w, h or self.h, uid='L%d_' % len(self.layers), caps=self.caps)
        self.layers.append(Layer(s, blur, opacity))
        return s

    def shadow(self, blur=2.0, opacity=0.4):
        """A layer for a soft drop shadow: draw the silhouette in black."""
        return self.layer(blur=blur, opacity=opacity)

    def glow(self, blur=3.0, opacity=0.8):
        return self.layer(blur=blur, opacity=opacity)

    def square_cells(self, columns, rows):
        """The cell size of a strip of square icons drawn from a list of `columns`: the build
        stops when the manifest line says another count or leaves the cells out of square (a
        list grown without its line)."""
        cells = getattr(self, 'opts', {}).get('cells')
        if cells != '%dx%d' % (columns, rows) or abs(self.w / columns - self.h / rows) > 1e-6:
            raise SystemExit('%s: the drawing has %d x %d square cells; its manifest line gives %g x %g points, '
                             'cells=%s' % (self.name, columns, rows, self.w, self.h, cells))
        return self.w / columns, self.h / rows


REGISTRY = {}


def image(*names):
    def deco(fn):
        for n in names:
            REGISTRY[n] = fn
        return fn
    return deco
