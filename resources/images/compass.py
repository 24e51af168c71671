"""Compass: the turning dial face, the fixed bezel ring, the heading pointer on the plate's top
edge (base, dim arrow, glowing arrow) and the round map key in the middle of the dial."""
import math

from svgkit import image, poly, screw, LED, RED
import widgets


def _polar(cx, cy, r, deg):
    a = math.radians(deg)
    return cx + r * math.sin(a), cy - r * math.cos(a)


@image('compass_face.png')
def face(c):
    """A matt black card: degree ticks every 2, longer every 10, numbers every 30 turned with the
    card, the four cardinal letters (north in red) and a thin inner rose."""
    w, h = c.w, c.h
    cx, cy, r = w / 2, h / 2, w / 2 - 1
    s = c.layer()
    s.circle(cx, cy, r, fill=s.rad(cx, cy * 0.8, r * 1.2, [(0, (44, 47, 52), 1), (1, (14, 15, 17), 1)]))
    s.circle(cx, cy, r - 0.5, stroke='#000000', sw=1.0, op=0.9)
    for d in range(0, 360, 2):
        major = d % 10 == 0
        r1 = r - 3
        r2 = r1 - (11 if major else 6)
        x1, y1 = _polar(cx, cy, r1, d)
        x2, y2 = _polar(cx, cy, r2, d)
        s.line(x1, y1, x2, y2, '#e8eaee' if major else '#9aa0a8', sw=1.3 if major else 0.7)
    for d in range(0, 360, 30):
        if d % 90 == 0:
            continue
        x, y = _polar(cx, cy, r - 26, d)
        s.open('rotate(%s %s %s)' % (d, x, y))
        s.text(x, y + 4, str(d), 11.5, '#d8dbe0', family='DejaVu Sans Condensed')
        s.close()
    for d, letter in ((0, 'N'), (90, 'E'), (180, 'S'), (270, 'W')):
        x, y = _polar(cx, cy, r - 30, d)
        s.open('rotate(%s %s %s)' % (d, x, y))
        s.text(x, y + 8, letter, 22, RED if letter == 'N' else '#f2f3f5')
        s.close()
    # The rose: eight thin rays, the north one red.
    for d in range(0, 360, 45):
        long_ = d % 90 == 0
        tip = _polar(cx, cy, r * (0.5 if long_ else 0.36), d)
        left = _polar(cx, cy, r * 0.07, d - 45)
        right = _polar(cx, cy, r * 0.07, d + 45)
        col = RED if d == 0 else ((196, 200, 206) if long_ else (120, 126, 134))
        s.path(poly([tip, left, (cx, cy), right]), fill=col, op=0.9 if long_ else 0.7)
    s.circle(cx, cy, r * 0.52, stroke='#7d838c', sw=0.6, op=0.7)


@image('compass_ring.png')
def ring(c):
    """The fixed bezel: a machined steel ring with a lubber notch at the top, open in the
    middle so the card shows through."""
    w, h = c.w, c.h
    cx, cy = w / 2, h / 2
    ro, ri = w / 2 - 2, w / 2 - 13
    sh = c.shadow(blur=2.4, opacity=0.6)
    sh.path('M %f %f m -%f 0 a %f %f 0 1 0 %f 0 a %f %f 0 1 0 -%f 0 Z' % (cx, cy + 2, ro, ro, ro, 2 * ro, ro, ro, 2 * ro),
            fill='#000000')
    s = c.layer()
    d = ('M %f %f m -%f 0 a %f %f 0 1 0 %f 0 a %f %f 0 1 0 -%f 0 Z ' % (cx, cy, ro, ro, ro, 2 * ro, ro, ro, 2 * ro) +
         'M %f %f m -%f 0 a %f %f 0 1 1 %f 0 a %f %f 0 1 1 -%f 0 Z' % (cx, cy, ri, ri, ri, 2 * ri, ri, ri, 2 * ri))
    s.path(d, fill=s.lin(0, 0, w, h, [(0, (196, 200, 206), 1), (0.45, (108, 112, 120), 1), (0.55, (84, 88, 94), 1),
                                      (1, (170, 174, 182), 1)]), extra=' fill-rule="evenodd"')
    s.circle(cx, cy, ro, stroke='#000000', sw=1.0, op=0.8)
    s.circle(cx, cy, ri, stroke='#000000', sw=1.2, op=0.9)
    s.circle(cx, cy, ri + 1.2, stroke='#ffffff', sw=0.6, op=0.25)
    for k in range(4):
        x, y = _polar(cx, cy, (ro + ri) / 2, 45 + 90 * k)
        screw(s, x, y, 2.4, angle=20 + 40 * k)
    # Lubber notch.
    s.path(poly([(cx - 6, cy - ro + 1), (cx + 6, cy - ro + 1), (cx, cy - ri - 1)]), fill=(30, 32, 36))


@image('compass_base_heading.png')
def pointer_base(c):
    """The pointer's mount: a short dark bar that straddles the plate's top edge."""
    w, h = c.w, c.h
    sh = c.shadow(blur=1.4, opacity=0.5)
    sh.rect(2, 3, w - 4, h - 4, r=h / 2 - 2, fill='#000000')
    s = c.layer()
    s.rect(1, 1, w - 2, h - 3, r=h / 2 - 2, fill=s.lin(0, 0, 0, h, [(0, (90, 94, 100), 1), (1, (30, 32, 36), 1)]))
    s.rect(1, 1, w - 2, h - 3, r=h / 2 - 2, stroke='#000000', sw=0.8, op=0.8)


def _arrow(c, lit):
    w, h = c.w, c.h
    cx = w / 2
    tri = poly([(cx - w * 0.32, h * 0.28), (cx + w * 0.32, h * 0.28), (cx, h * 0.92)])
    if lit:
        g = c.glow(blur=2.4, opacity=0.9)
        g.path(tri, fill=LED)
        s = c.layer()
        s.path(tri, fill=(170, 205, 245))
    else:
        s = c.layer()
        s.path(tri, fill=(28, 40, 58))
        s.path(tri, stroke='#000000', sw=0.6, op=0.7)


image('compass_heading_arrow_dim.png')(lambda c: _arrow(c, False))
image('compass_heading_arrow_glow.png')(lambda c: _arrow(c, True))


def glyph_map(s, cx, cy, k, col):
    """A folded map: three panels in a zigzag."""
    x0, y0, pw, ph = cx - k * 0.24, cy - k * 0.18, k * 0.16, k * 0.36
    for i in range(3):
        dy = k * 0.04 if i % 2 else 0
        s.path(poly([(x0 + i * pw, y0 + dy), (x0 + (i + 1) * pw, y0 + k * 0.04 - dy),
                     (x0 + (i + 1) * pw, y0 + ph + k * 0.04 - dy), (x0 + i * pw, y0 + ph + dy)]), fill=col,
               op=1 if i != 1 else 0.75)


widgets.GLYPHS['map'] = glyph_map
image('compass_button_map.png')(lambda c: widgets.rubber_button(c, 'map', round_=True))
