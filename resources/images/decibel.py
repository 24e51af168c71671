"""Sound-level meter: the gauge's printed scale (0 to 110 dB on an arc over the needle's pivot),
the red needle and its cap, the start and stop keys, and the PEAK and MAX legends.

The scale is printed on clear film: the gauge screen's dots show through, so the dial fits any
screen width. Angles follow the needle: 55 dB stands upright, 0 and 110 dB lean 0.9666 rad."""
import math

from svgkit import image, rrect_path, circle_path, ring_path, poly, bevel_stroke, f, LED, RED
import widgets

# The pivot in the gauge image, and the scale's radii (points).
PIVOT_Y = 150
R_TICKS = 120           # outer end of the ticks
R_LABELS = 133          # centre of the numerals
SWING = 0.966643893412244
PRINT = (206, 216, 232)  # pale printing on the dark film
DIM = (120, 140, 170)
WARN = 85               # dB where the red band starts


def angle_of(db):
    """Radians from upright, clockwise positive."""
    return (db / 55.0 - 1) * SWING


def polar(cx, cy, r, a):
    return cx + r * math.sin(a), cy - r * math.cos(a)


def arc_band(cx, cy, r_out, r_in, a0, a1, steps=48):
    pts = [polar(cx, cy, r_out, a0 + (a1 - a0) * i / steps) for i in range(steps + 1)]
    pts += [polar(cx, cy, r_in, a1 - (a1 - a0) * i / steps) for i in range(steps + 1)]
    return poly(pts)


@image('decibel_gauge.png')
def gauge(c):
    w = c.w
    cx, cy = w / 2, PIVOT_Y
    glow = c.glow(blur=2.4, opacity=0.75)
    s = c.layer()
    # The coloured band under the ticks: LED blue up to the warning level, red above it.
    a0, aw, a1 = angle_of(0), angle_of(WARN), angle_of(110)
    glow.path(arc_band(cx, cy, R_TICKS, R_TICKS - 3, a0, aw), fill=LED)
    glow.path(arc_band(cx, cy, R_TICKS, R_TICKS - 3, aw, a1, 24), fill=RED)
    s.path(arc_band(cx, cy, R_TICKS, R_TICKS - 2.2, a0, aw), fill=LED, op=0.9)
    s.path(arc_band(cx, cy, R_TICKS, R_TICKS - 2.2, aw, a1, 24), fill=RED, op=0.95)
    # An inner hairline ring closes the scale.
    s.path(arc_band(cx, cy, R_TICKS - 14.2, R_TICKS - 14.8, a0, a1, 64), fill=DIM, op=0.8)
    for db in range(0, 111, 2):
        a = angle_of(db)
        major = db % 10 == 0
        length = 12 if major else 5.5
        col = RED if db >= WARN else PRINT
        x1, y1 = polar(cx, cy, R_TICKS - 0.5, a)
        x2, y2 = polar(cx, cy, R_TICKS - length, a)
        s.line(x1, y1, x2, y2, col, sw=1.5 if major else 0.8)
    for db in range(0, 111, 10):
        a = angle_of(db)
        x, y = polar(cx, cy, R_LABELS, a)
        col = RED if db >= 90 else PRINT
        s.open('rotate(%s %s %s)' % (f(math.degrees(a)), f(x), f(y)))
        s.text(x, y + 3.6, str(db), 10, col, family='DejaVu Sans Condensed')
        s.close()
    # Legend: the unit under the scale's top, and the weighting below it.
    glow.text(cx, cy - 70, 'dB', 16, LED)
    s.text(cx, cy - 70, 'dB', 16, (170, 204, 248))
    s.text(cx, cy - 55, 'SOUND LEVEL', 6.5, DIM, weight='normal', family='DejaVu Sans')
    # The pivot's seat: a dark ring the needle's cap sits in.
    s.circle(cx, cy, 11, fill='#000000', op=0.55)
    s.path(ring_path(cx, cy, 11, 9.6), fill=DIM, op=0.7, extra=' fill-rule="evenodd"')


@image('decibel_hand.png')
def hand(c):
    """The needle, pointing up; it turns about the middle of its lower edge."""
    w, h = c.w, c.h
    cx = w / 2
    sh = c.shadow(blur=1.2, opacity=0.5)
    sh.path(poly([(cx - 1.6 + 1.2, h), (cx - 0.5 + 1.2, 4), (cx + 0.5 + 1.2, 4), (cx + 1.6 + 1.2, h)]), fill='#000000')
    s = c.layer()
    body = poly([(cx - 1.8, h), (cx - 0.55, 3), (cx, 1.5), (cx + 0.55, 3), (cx + 1.8, h)])
    s.path(body, fill=s.lin(cx - 2, 0, cx + 2, 0, [(0, (255, 110, 96), 1), (0.5, (232, 48, 40), 1), (1, (150, 18, 16), 1)]))
    s.path(body, stroke='#5a0a08', sw=0.35, op=0.8)
    # a light glint along the blade
    s.line(cx - 0.35, h - 4, cx - 0.2, 8, '#ffffff', sw=0.4, op=0.45)


@image('decibel_hand_cap.png')
def hand_cap(c):
    w, h = c.w, c.h
    cx, cy = w / 2, h / 2
    r = min(w, h) / 2 - 2
    sh = c.shadow(blur=1.4, opacity=0.6)
    sh.circle(cx + 0.6, cy + 1.2, r, fill='#000000')
    s = c.layer()
    s.circle(cx, cy, r, fill=s.rad(cx - r * 0.4, cy - r * 0.45, r * 1.7,
                                   [(0, (236, 238, 242), 1), (0.45, (150, 154, 160), 1), (1, (52, 54, 58), 1)]))
    s.circle(cx, cy, r, stroke='#000000', sw=0.6, op=0.7)
    s.circle(cx, cy, r * 0.42, fill=s.rad(cx - 1, cy - 1, r * 0.6, [(0, (255, 120, 100), 1), (1, (170, 24, 20), 1)]))
    s.circle(cx - r * 0.35, cy - r * 0.4, r * 0.22, fill='#ffffff', op=0.55)


# --- start and stop keys ------------------------------------------------------------------

def glyph_start(s, cx, cy, k, col):
    """A microphone-less 'measure' mark: the play triangle."""
    s.path(poly([(cx - k * 0.15, cy - k * 0.21), (cx + k * 0.2, cy), (cx - k * 0.15, cy + k * 0.21)]), fill=col)


def glyph_stop(s, cx, cy, k, col):
    q = k * 0.34
    s.rect(cx - q / 2, cy - q / 2, q, q, r=k * 0.03, fill=col)


widgets.GLYPHS['decibel_start'] = glyph_start
widgets.GLYPHS['decibel_stop'] = glyph_stop
image('decibel_button_start.png')(lambda c: widgets.rubber_button(c, 'decibel_start'))
image('decibel_button_stop.png')(lambda c: widgets.rubber_button(c, 'decibel_stop', lit=True))


# --- legends of the lower readouts -----------------------------------------------------------

def legend(c, text):
    g = c.glow(blur=1.6, opacity=0.7)
    s = c.layer()
    x, y = 1, c.h - 2.5
    g.text(x, y, text, 9.5, LED, anchor='start', family='DejaVu Sans')
    s.text(x, y, text, 9.5, (170, 204, 248), anchor='start', family='DejaVu Sans')


image('decibel_peak.png')(lambda c: legend(c, 'PEAK'))
image('decibel_max.png')(lambda c: legend(c, 'MAX'))
