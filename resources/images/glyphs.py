"""Instrument glyphs shared by the menu wheel icons and the settings list icons.

Each glyph is drawn in one colour inside a square of side k centred on (cx, cy), so the same
pictures can be embossed, lit or shadowed by the caller.
"""
import math

from svgkit import f, poly, ring_path, circle_path, rrect_path


def _arc(cx, cy, r, a0, a1):
    """Arc path from angle a0 to a1 (degrees, clockwise from 3 o'clock, screen coordinates)."""
    x0, y0 = cx + r * math.cos(math.radians(a0)), cy + r * math.sin(math.radians(a0))
    x1, y1 = cx + r * math.cos(math.radians(a1)), cy + r * math.sin(math.radians(a1))
    large = 1 if abs(a1 - a0) > 180 else 0
    sweep = 1 if a1 > a0 else 0
    return 'M%s,%s A%s,%s 0 %d %d %s,%s' % (f(x0), f(y0), f(r), f(r), large, sweep, f(x1), f(y1))


def protractor(s, cx, cy, k, col):
    r = k * 0.42
    base = cy + k * 0.2
    s.path('M%s,%s A%s,%s 0 0 1 %s,%s Z' % (f(cx - r), f(base), f(r), f(r), f(cx + r), f(base)), stroke=col, sw=k * 0.06)
    for i in range(0, 13):
        a = math.radians(180 + i * 15)
        r2 = r - (k * 0.1 if i % 3 == 0 else k * 0.06)
        s.line(cx + math.cos(a) * r, base + math.sin(a) * r, cx + math.cos(a) * r2, base + math.sin(a) * r2, col, sw=k * 0.03)
    a = math.radians(-55)
    s.line(cx, base, cx + math.cos(a) * r * 0.95, base + math.sin(a) * r * 0.95, col, sw=k * 0.05, cap='round')
    s.circle(cx, base, k * 0.05, fill=col)


def ruler(s, cx, cy, k, col):
    s.open('rotate(-35 %s %s)' % (f(cx), f(cy)))
    w, h = k * 0.9, k * 0.26
    x, y = cx - w / 2, cy - h / 2
    s.path(rrect_path(x, y, w, h, k * 0.03), stroke=col, sw=k * 0.05)
    for i in range(1, 12):
        xx = x + i * w / 12
        s.line(xx, y, xx, y + (h * 0.55 if i % 3 == 0 else h * 0.32), col, sw=k * 0.03)
    s.close()


def spirit_level(s, cx, cy, k, col):
    w, h = k * 0.9, k * 0.34
    s.path(rrect_path(cx - w / 2, cy - h / 2, w, h, h * 0.3), stroke=col, sw=k * 0.05)
    vw, vh = w * 0.5, h * 0.5
    s.path(rrect_path(cx - vw / 2, cy - vh / 2, vw, vh, vh / 2), stroke=col, sw=k * 0.04)
    s.ellipse(cx + vw * 0.08, cy, vh * 0.55, vh * 0.3, fill=col)
    s.line(cx - vw * 0.18, cy - vh / 2, cx - vw * 0.18, cy + vh / 2, col, sw=k * 0.025)
    s.line(cx + vw * 0.34, cy - vh / 2, cx + vw * 0.34, cy + vh / 2, col, sw=k * 0.025)


def surface_level(s, cx, cy, k, col):
    r = k * 0.4
    s.circle(cx, cy, r, stroke=col, sw=k * 0.05)
    s.circle(cx, cy, r * 0.45, stroke=col, sw=k * 0.03)
    s.line(cx - r, cy, cx + r, cy, col, sw=k * 0.025)
    s.line(cx, cy - r, cx, cy + r, col, sw=k * 0.025)
    s.circle(cx + r * 0.22, cy - r * 0.18, r * 0.28, fill=col)


def plumb_bob(s, cx, cy, k, col):
    top = cy - k * 0.45
    s.line(cx, top, cx, cy - k * 0.08, col, sw=k * 0.035)
    w = k * 0.36
    y0 = cy - k * 0.1
    s.path(poly([(cx - w / 2, y0 + k * 0.08), (cx - w * 0.3, y0), (cx + w * 0.3, y0), (cx + w / 2, y0 + k * 0.08),
                 (cx, cy + k * 0.44)]), fill=col)
    s.line(cx - k * 0.32, cy + k * 0.44, cx + k * 0.32, cy + k * 0.44, col, sw=k * 0.03, op=0.6)


def seismometer(s, cx, cy, k, col):
    pts = []
    n = 15
    amp = [0.05, 0.1, 0.05, 0.2, 0.38, 0.1, 0.3, 0.42, 0.15, 0.28, 0.08, 0.15, 0.05, 0.08, 0.03]
    for i in range(n):
        x = cx - k * 0.44 + i * k * 0.88 / (n - 1)
        y = cy + (amp[i] if i % 2 else -amp[i]) * k
        pts.append((x, y))
    s.path(poly(pts, close=False), stroke=col, sw=k * 0.05, extra=' stroke-linejoin="round"')
    s.line(cx - k * 0.46, cy + k * 0.46, cx + k * 0.46, cy + k * 0.46, col, sw=k * 0.03, op=0.6)


def stopwatch(s, cx, cy, k, col):
    r = k * 0.36
    c2 = cy + k * 0.07
    s.circle(cx, c2, r, stroke=col, sw=k * 0.06)
    s.rect(cx - k * 0.07, c2 - r - k * 0.13, k * 0.14, k * 0.08, r=k * 0.02, fill=col)
    s.line(cx + r * 0.75, c2 - r * 0.75, cx + r * 0.95, c2 - r * 0.95, col, sw=k * 0.06, cap='round')
    s.line(cx, c2, cx + r * 0.45, c2 - r * 0.55, col, sw=k * 0.05, cap='round')
    for i in range(12):
        a = math.radians(i * 30)
        s.line(cx + math.cos(a) * r * 0.82, c2 + math.sin(a) * r * 0.82, cx + math.cos(a) * r * 0.68, c2 + math.sin(a) * r * 0.68, col, sw=k * 0.025)


def timers(s, cx, cy, k, col):
    w, h = k * 0.5, k * 0.8
    t, b = cy - h / 2, cy + h / 2
    s.line(cx - w / 2 - k * 0.04, t, cx + w / 2 + k * 0.04, t, col, sw=k * 0.06, cap='round')
    s.line(cx - w / 2 - k * 0.04, b, cx + w / 2 + k * 0.04, b, col, sw=k * 0.06, cap='round')
    d = ('M%s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s Z'
         % (f(cx - w / 2), f(t), f(cx - w / 2), f(cy - h * 0.1), f(cx - k * 0.05), f(cy - k * 0.04), f(cx - k * 0.05), f(cy),
            f(cx - k * 0.05), f(cy + k * 0.04), f(cx - w / 2), f(cy + h * 0.1), f(cx - w / 2), f(b),
            f(cx + w / 2), f(cy + h * 0.1), f(cx + k * 0.05), f(cy + k * 0.04), f(cx + k * 0.05), f(cy),
            f(cx + k * 0.05), f(cy - k * 0.04), f(cx + w / 2), f(cy - h * 0.1), f(cx + w / 2), f(t)))
    s.path(d, stroke=col, sw=k * 0.045)
    s.path(poly([(cx - w * 0.35, b - k * 0.02), (cx + w * 0.35, b - k * 0.02), (cx, b - h * 0.28)]), fill=col)
    s.path(poly([(cx - w * 0.28, t + h * 0.18), (cx + w * 0.28, t + h * 0.18), (cx, cy - k * 0.03)]), fill=col, op=0.7)


def metronome(s, cx, cy, k, col):
    b = cy + k * 0.42
    t = cy - k * 0.42
    s.path(poly([(cx - k * 0.34, b), (cx + k * 0.34, b), (cx + k * 0.12, t), (cx - k * 0.12, t)]), stroke=col, sw=k * 0.05,
           extra=' stroke-linejoin="round"')
    s.line(cx - k * 0.3, b - k * 0.16, cx + k * 0.3, b - k * 0.16, col, sw=k * 0.035)
    s.line(cx, b - k * 0.16, cx + k * 0.26, t + k * 0.04, col, sw=k * 0.045, cap='round')
    s.rect(cx + k * 0.08, cy - k * 0.18, k * 0.12, k * 0.09, r=k * 0.02, fill=col)


def decibel(s, cx, cy, k, col):
    x0 = cx - k * 0.36
    s.path(poly([(x0, cy - k * 0.12), (x0 + k * 0.14, cy - k * 0.12), (x0 + k * 0.34, cy - k * 0.32),
                 (x0 + k * 0.34, cy + k * 0.32), (x0 + k * 0.14, cy + k * 0.12), (x0, cy + k * 0.12)]), fill=col)
    for i, r in enumerate((0.16, 0.3, 0.44)):
        s.path(_arc(x0 + k * 0.3, cy, k * r, -45, 45), stroke=col, sw=k * 0.05, extra=' stroke-linecap="round"')


def teslameter(s, cx, cy, k, col):
    """Horseshoe magnet, poles down, with a few field lines below them."""
    r = k * 0.24
    t = k * 0.15
    top = cy - k * 0.08
    legs = cy + k * 0.3
    d = 'M%s,%s V%s A%s,%s 0 0 1 %s,%s V%s' % (f(cx - r), f(legs), f(top), f(r), f(r), f(cx + r), f(top), f(legs))
    s.path(d, stroke=col, sw=t)
    for x in (cx - r, cx + r):
        s.rect(x - t / 2, legs, t, k * 0.1, fill=col, op=0.55)
    for dx in (-0.16, 0, 0.16):
        s.line(cx + dx * k, cy + k * 0.45, cx + dx * k * 1.3, cy + k * 0.49, col, sw=k * 0.025, op=0.7)


def compass(s, cx, cy, k, col):
    r = k * 0.42
    s.circle(cx, cy, r, stroke=col, sw=k * 0.05)
    n = k * 0.3
    s.path(poly([(cx, cy - n), (cx + k * 0.08, cy), (cx - k * 0.08, cy)]), fill=col)
    s.path(poly([(cx, cy + n), (cx + k * 0.08, cy), (cx - k * 0.08, cy)]), stroke=col, sw=k * 0.03)
    for i in range(4):
        a = math.radians(i * 90)
        s.line(cx + math.cos(a) * r, cy + math.sin(a) * r, cx + math.cos(a) * (r - k * 0.08), cy + math.sin(a) * (r - k * 0.08), col, sw=k * 0.04)


def altimeter(s, cx, cy, k, col):
    b = cy + k * 0.34
    s.path(poly([(cx - k * 0.46, b), (cx - k * 0.14, cy - k * 0.26), (cx + k * 0.02, cy - k * 0.02), (cx + k * 0.16, cy - k * 0.2),
                 (cx + k * 0.46, b)]), fill=col)
    s.path(poly([(cx - k * 0.22, cy - k * 0.1), (cx - k * 0.14, cy - k * 0.26), (cx - k * 0.06, cy - k * 0.1), (cx - k * 0.1, cy - k * 0.05),
                 (cx - k * 0.15, cy - k * 0.09)]), fill='#ffffff', op=0.55)
    s.line(cx + k * 0.3, cy - k * 0.44, cx + k * 0.3, cy - k * 0.2, col, sw=k * 0.04)
    s.path(poly([(cx + k * 0.3, cy - k * 0.46), (cx + k * 0.36, cy - k * 0.36), (cx + k * 0.24, cy - k * 0.36)]), fill=col)


def barometer(s, cx, cy, k, col):
    r = k * 0.42
    s.circle(cx, cy, r, stroke=col, sw=k * 0.05)
    s.path(_arc(cx, cy, r * 0.72, 140, 400), stroke=col, sw=k * 0.03)
    for i in range(9):
        a = math.radians(140 + i * 32.5)
        s.line(cx + math.cos(a) * r * 0.72, cy + math.sin(a) * r * 0.72, cx + math.cos(a) * r * 0.56, cy + math.sin(a) * r * 0.56, col, sw=k * 0.03)
    a = math.radians(300)
    s.line(cx, cy, cx + math.cos(a) * r * 0.62, cy + math.sin(a) * r * 0.62, col, sw=k * 0.05, cap='round')
    s.circle(cx, cy, k * 0.05, fill=col)


def flashlight(s, cx, cy, k, col):
    s.open('rotate(45 %s %s)' % (f(cx), f(cy)))
    s.rect(cx - k * 0.09, cy - k * 0.02, k * 0.18, k * 0.36, r=k * 0.03, fill=col)
    s.path(poly([(cx - k * 0.09, cy - k * 0.02), (cx + k * 0.09, cy - k * 0.02), (cx + k * 0.17, cy - k * 0.18),
                 (cx - k * 0.17, cy - k * 0.18)]), fill=col)
    s.rect(cx - k * 0.19, cy - k * 0.24, k * 0.38, k * 0.07, r=k * 0.02, fill=col)
    s.close()
    for a in (-35, 0, 35):
        ang = math.radians(a - 45)
        s.line(cx + math.cos(ang) * k * 0.3, cy + math.sin(ang) * k * 0.3, cx + math.cos(ang) * k * 0.44, cy + math.sin(ang) * k * 0.44,
               col, sw=k * 0.045, cap='round')


def gear(s, cx, cy, k, col, teeth=8):
    ro, ri = k * 0.42, k * 0.32
    pts = []
    for i in range(teeth * 4):
        a = math.radians(i * 360 / (teeth * 4))
        r = ro if (i % 4) in (1, 2) else ri
        pts.append((cx + math.cos(a) * r, cy + math.sin(a) * r))
    s.path(poly(pts) + ' ' + circle_path(cx, cy, k * 0.14), fill=col, extra=' fill-rule="evenodd"')


def about(s, cx, cy, k, col):
    r = k * 0.42
    s.path(ring_path(cx, cy, r, r - k * 0.07), fill=col, extra=' fill-rule="evenodd"')
    s.circle(cx, cy - r * 0.5, k * 0.06, fill=col)
    s.rect(cx - k * 0.05, cy - r * 0.22, k * 0.1, r * 0.9, r=k * 0.02, fill=col)


# By instrument index, the cells of the menu wheel's strip; the settings columns are general, the
# instruments, about. Each image's manifest line gives it one cell for each.
INSTRUMENTS = [protractor, ruler, spirit_level, surface_level, plumb_bob, seismometer, stopwatch, timers,
               metronome, decibel, teslameter, compass, altimeter, barometer, flashlight]
SETTINGS_COLUMNS = [gear] + INSTRUMENTS + [about]
