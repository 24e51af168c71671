"""Altimeter: the ten-division dial (markings over a turning multiplier ring seen through a
window at the bottom), the hand and the bezel."""
import math

from svgkit import image, poly, screw, RED

# The ring turns by 18.72 degrees per multiplier step; its label shows in the window at the
# bottom of the dial (180 degrees), near the rim where the labels have room between them.
WINDOW = 180.0
STEP = 18.72
LABEL_R = 0.81          # of the dial's radius
WINDOW_R = (0.74, 0.88)
WINDOW_HALF = 9.0       # degrees
MULTIPLIERS = (('&#215;1', 4), ('&#215;10', 3), ('&#215;100', 2), ('&#215;1000', 1), ('&#215;10000', 0))


def _polar(cx, cy, r, deg):
    a = math.radians(deg)
    return cx + r * math.sin(a), cy - r * math.cos(a)


def _window_path(cx, cy, r1, r2, half):
    """An annular sector about WINDOW between radii r1 < r2, half-width `half` degrees."""
    a0, a1 = WINDOW - half, WINDOW + half
    p1 = _polar(cx, cy, r2, a0)
    p2 = _polar(cx, cy, r2, a1)
    p3 = _polar(cx, cy, r1, a1)
    p4 = _polar(cx, cy, r1, a0)
    return ('M %f %f A %f %f 0 0 1 %f %f L %f %f A %f %f 0 0 0 %f %f Z'
            % (p1[0], p1[1], r2, r2, p2[0], p2[1], p3[0], p3[1], r1, r1, p4[0], p4[1]))


@image('altimeter_face_scaler.png')
def scaler(c):
    """The multiplier ring: a light disc with the five multiplier words, each placed so that
    the ring's turn for its multiplier brings it under the window."""
    w, h = c.w, c.h
    cx, cy, r = w / 2, h / 2, w / 2 - 1
    s = c.layer()
    s.circle(cx, cy, r, fill=(214, 210, 196))
    for label, k in MULTIPLIERS:
        d = WINDOW - k * STEP
        x, y = _polar(cx, cy, r * LABEL_R, d)
        s.open('rotate(%s %s %s)' % (d + 180, x, y))
        s.text(x, y + 3, label, 8, (30, 30, 34), family='DejaVu Sans Condensed')
        s.close()


@image('altimeter_face_markings.png')
def markings(c):
    """The black dial: fifty ticks, the digits 0 to 9 every 36 degrees, the word ALT and the
    window onto the multiplier ring."""
    w, h = c.w, c.h
    cx, cy, r = w / 2, h / 2, w / 2 - 1
    s = c.layer()
    hole = _window_path(cx, cy, r * WINDOW_R[0], r * WINDOW_R[1], WINDOW_HALF)
    disc = 'M %f %f m -%f 0 a %f %f 0 1 0 %f 0 a %f %f 0 1 0 -%f 0 Z' % (cx, cy, r, r, r, 2 * r, r, r, 2 * r)
    s.path(disc + ' ' + hole, fill=s.rad(cx, cy * 0.8, r * 1.2, [(0, (40, 43, 48), 1), (1, (12, 13, 15), 1)]),
           extra=' fill-rule="evenodd"')
    s.path(hole, stroke='#000000', sw=1.4, op=0.9)
    s.path(hole, stroke='#ffffff', sw=0.5, op=0.3)
    for i in range(50):
        d = i * 7.2
        major = i % 5 == 0
        x1, y1 = _polar(cx, cy, r - 3, d)
        if abs(d - WINDOW) < WINDOW_HALF + 1:
            continue  # the window takes this tick's place
        x2, y2 = _polar(cx, cy, r - (13 if major else 8), d)
        s.line(x1, y1, x2, y2, '#eceef2' if major else '#a4a9b0', sw=1.6 if major else 0.8)
    for digit in range(10):
        x, y = _polar(cx, cy, r - 48, digit * 36)
        s.text(x, y + 7.5, str(digit), 21, '#f2f3f5')
    s.text(cx, cy - r * 0.28, 'ALT', 12, (200, 204, 210), family='DejaVu Sans Condensed')
    s.text(cx, cy - r * 0.28 + 12, 'FT / M', 7.5, (150, 156, 164), weight='normal')


@image('altimeter_hand.png')
def hand(c):
    """A long white pointer with a red tip, pointing straight up, its hub at the centre."""
    w, h = c.w, c.h
    cx, cy, r = w / 2, h / 2, w / 2
    tip = cy - r * 0.86
    body = poly([(cx - 4, cy + 22), (cx - 3.2, cy - 4), (cx - 1.6, tip + 14), (cx, tip), (cx + 1.6, tip + 14),
                 (cx + 3.2, cy - 4), (cx + 4, cy + 22)])
    sh = c.shadow(blur=2.0, opacity=0.55)
    sh.path(body, fill='#000000')
    sh.circle(cx, cy + 2, 9, fill='#000000')
    s = c.layer()
    s.path(body, fill=s.lin(cx - 4, 0, cx + 4, 0, [(0, (250, 250, 250), 1), (1, (190, 194, 200), 1)]))
    s.path(poly([(cx - 1.7, tip + 14), (cx, tip), (cx + 1.7, tip + 14)]), fill=RED)
    s.path(body, stroke='#000000', sw=0.6, op=0.6)
    s.circle(cx, cy, 8, fill=s.rad(cx - 2, cy - 2, 9, [(0, (120, 124, 130), 1), (1, (30, 32, 36), 1)]))
    s.circle(cx, cy, 2.2, fill=(200, 204, 210))


@image('altimeter_rim.png')
def rim(c):
    """The bezel: a dark steel ring, open in the middle, with four screws."""
    w, h = c.w, c.h
    cx, cy = w / 2, h / 2
    ro, ri = w / 2 - 2, w / 2 - 12
    ring = ('M %f %f m -%f 0 a %f %f 0 1 0 %f 0 a %f %f 0 1 0 -%f 0 Z ' % (cx, cy, ro, ro, ro, 2 * ro, ro, ro, 2 * ro) +
            'M %f %f m -%f 0 a %f %f 0 1 1 %f 0 a %f %f 0 1 1 -%f 0 Z' % (cx, cy, ri, ri, ri, 2 * ri, ri, ri, 2 * ri))
    sh = c.shadow(blur=2.4, opacity=0.6)
    sh.path(ring, fill='#000000', extra=' fill-rule="evenodd"')
    s = c.layer()
    s.path(ring, fill=s.lin(0, 0, w, h, [(0, (150, 154, 160), 1), (0.5, (60, 63, 68), 1), (1, (130, 134, 140), 1)]),
           extra=' fill-rule="evenodd"')
    s.circle(cx, cy, ro, stroke='#000000', sw=1.0, op=0.8)
    s.circle(cx, cy, ri, stroke='#000000', sw=1.4, op=0.9)
    s.circle(cx, cy, ri + 1.3, stroke='#ffffff', sw=0.6, op=0.25)
    for k in range(4):
        x, y = _polar(cx, cy, (ro + ri) / 2, 45 + 90 * k)
        screw(s, x, y, 2.3, angle=30 + 35 * k)
