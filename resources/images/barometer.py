"""Barometer: the dial's face (a dark printed disc the scale is drawn on at run time), the red
hand that turns about the middle of its image, and the chrome bezel with its glass over the face.
The ring's middle is clear so the face and hand show through."""
import math

from svgkit import image, circle_path, ring_path, poly, screw, grain, RED


@image('barometer_face.png')
def face(c):
    w, h = c.w, c.h
    cx, cy, r = w / 2, h / 2, w / 2 - 1
    sh = c.shadow(blur=2.0, opacity=0.55)
    sh.circle(cx, cy + 1.2, r, fill='#000000')
    s = c.layer()
    # A dark enamel disc, lit a little from the top left.
    s.circle(cx, cy, r, fill=s.rad(cx - r * 0.35, cy - r * 0.45, r * 1.6,
                                   [(0, (44, 50, 60), 1), (0.55, (22, 26, 32), 1), (1, (10, 12, 15), 1)]))
    grain(s, cx - r * 0.7, cy - r * 0.7, r * 1.4, r * 1.4, c.seed, density=0.35, light=0.035, dark=0.05)
    # Fine concentric turning marks.
    for k in range(6, int(r), 9):
        s.circle(cx, cy, k, stroke='#ffffff', sw=0.3, op=0.025)
    # Inner shadow at the rim where the bezel sits over it.
    s.circle(cx, cy, r - 2.5, stroke=s.lin(0, cy - r, 0, cy + r, [(0, '#000000', 0.75), (1, '#000000', 0.25)]), sw=5)
    s.circle(cx, cy, r, stroke='#000000', sw=1.0, op=0.8)
    # The pivot's seat.
    s.circle(cx, cy, 13, fill='#000000', op=0.45)
    s.path(ring_path(cx, cy, 13, 11.8), fill=(120, 140, 170), op=0.45, extra=' fill-rule="evenodd"')


@image('barometer_hand.png')
def hand(c):
    """Points straight up; the pivot is the middle of the image."""
    w, h = c.w, c.h
    cx, cy = w / 2, h / 2
    tip = cy - 116
    tail = cy + 30
    blade = poly([(cx, tip), (cx + 2.2, tip + 14), (cx + 2.6, cy), (cx + 4.2, tail - 8), (cx, tail),
                  (cx - 4.2, tail - 8), (cx - 2.6, cy), (cx - 2.2, tip + 14)])
    sh = c.shadow(blur=1.6, opacity=0.55)
    sh.open('translate(1.6 2.4)')
    sh.path(blade, fill='#000000')
    sh.close()
    sh.circle(cx + 1.6, cy + 2.4, 9.5, fill='#000000')
    s = c.layer()
    s.path(blade, fill=s.lin(cx - 4, 0, cx + 4, 0, [(0, (255, 112, 96), 1), (0.5, (226, 46, 38), 1), (1, (140, 16, 14), 1)]))
    s.path(blade, stroke='#4a0806', sw=0.4, op=0.8)
    s.line(cx - 0.5, tip + 16, cx - 0.9, cy - 12, '#ffffff', sw=0.5, op=0.45)
    # The counterweight ring on the tail.
    s.circle(cx, tail - 11, 3.4, stroke='#961412', sw=1.4)
    # The cap over the pivot.
    r = 9
    s.circle(cx, cy, r, fill=s.rad(cx - r * 0.4, cy - r * 0.45, r * 1.7,
                                   [(0, (238, 240, 244), 1), (0.45, (150, 154, 160), 1), (1, (50, 52, 56), 1)]))
    s.circle(cx, cy, r, stroke='#000000', sw=0.6, op=0.7)
    s.circle(cx, cy, r * 0.38, fill=s.rad(cx - 1, cy - 1, r * 0.6, [(0, (255, 120, 100), 1), (1, (160, 22, 18), 1)]))
    s.circle(cx - r * 0.35, cy - r * 0.4, r * 0.2, fill='#ffffff', op=0.55)


@image('barometer_ring.png')
def ring(c):
    """A turned chrome bezel from the face's rim outwards, four screws, and the glass's
    reflection over the face."""
    w, h = c.w, c.h
    cx, cy = w / 2, h / 2
    ro, ri = w / 2 - 2, 139.5
    sh = c.shadow(blur=2.4, opacity=0.6)
    sh.path(ring_path(cx, cy + 1.6, ro, ri - 1), fill='#000000', extra=' fill-rule="evenodd"')
    s = c.layer()
    s.path(ring_path(cx, cy, ro, ri), extra=' fill-rule="evenodd"',
           fill=s.lin(cx - ro, cy - ro, cx + ro, cy + ro, [(0, (236, 238, 242), 1), (0.3, (150, 154, 160), 1),
                                                         (0.55, (92, 96, 102), 1), (0.8, (170, 174, 180), 1),
                                                         (1, (60, 62, 66), 1)]))
    # A machined step in the bezel.
    mid = (ro + ri) / 2 + 1
    s.circle(cx, cy, mid, stroke=s.lin(0, cy - mid, 0, cy + mid, [(0, '#000000', 0.5), (1, '#ffffff', 0.5)]), sw=0.8)
    s.circle(cx, cy, ro, stroke='#000000', sw=0.9, op=0.75)
    s.circle(cx, cy, ri, stroke=s.lin(0, cy - ri, 0, cy + ri, [(0, '#000000', 0.8), (1, '#ffffff', 0.45)]), sw=1.1)
    for k in range(4):
        a = math.radians(45 + 90 * k)
        sr = (mid + ro) / 2
        screw(s, cx + sr * math.cos(a), cy + sr * math.sin(a), 2.4, angle=20 + 37 * k)
    # The glass: a soft crescent of light at the top left and a faint one low right.
    g = c.layer()
    rg = ri - 3
    crescent = circle_path(cx, cy, rg) + ' ' + circle_path(cx + rg * 0.22, cy + rg * 0.3, rg * 1.02)
    g.path(crescent, extra=' fill-rule="evenodd"',
           fill=g.lin(cx - rg, cy - rg, cx, cy, [(0, '#ffffff', 0.16), (1, '#ffffff', 0.0)]))
    g.circle(cx, cy, rg, stroke=g.lin(cx - rg, cy - rg, cx + rg, cy + rg, [(0, '#ffffff', 0.35), (0.5, '#ffffff', 0.0),
                                                                          (1, '#ffffff', 0.12)]), sw=1.2)
