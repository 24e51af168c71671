"""Spirit level and surface level faces: base strip, groove, holes, pipes, ring, liquids, bubbles."""
import math
import random

from svgkit import (image, grain_tile, grain, screw, rivet, rrect_path, circle_path, ring_path, poly, bevel_stroke,
                    glass_highlight, f, LED)

EVEN = ' fill-rule="evenodd"'
RING_IN, RING_OUT = 72.0, 91.0
SLOT_H = 48.0


# --- strip pieces (all tile horizontally) ---------------------------------------------------------

@image('bubble_level_base.png')
def base_strip(c):
    w, h = c.w, c.h
    s = c.layer()
    s.rect(0, 0, w, h, fill=s.lin(0, 0, 0, h, [(0, (86, 90, 97), 1), (0.04, (70, 73, 79), 1), (0.5, (58, 61, 66), 1),
                                               (0.96, (46, 48, 53), 1), (1, (28, 29, 32), 1)]))
    grain_tile(s, w, h, c.seed, density=1.1, light=0.06, dark=0.1)
    s.rect(0, 0.5, w, 1, fill='#ffffff', fop=0.35)
    s.rect(0, 0, w, 0.5, fill='#000000', fop=0.8)
    s.rect(0, h - 1.5, w, 1, fill='#000000', fop=0.6)
    s.rect(0, h - 0.5, w, 0.5, fill='#000000', fop=0.9)


@image('tile_ditch_2.png')
def ditch(c):
    w, h = c.w, c.h
    s = c.layer()
    s.rect(0, 0, w, h, fill=s.lin(0, 0, 0, h, [(0, (10, 11, 13), 1), (0.5, (26, 28, 31), 1), (1, (44, 46, 50), 1)]))
    s.rect(0, 0, w, 6, fill=s.lin(0, 0, 0, 6, [(0, '#000000', 0.7), (1, '#000000', 0.0)]))
    s.rect(0, h - 1, w, 1, fill='#ffffff', fop=0.22)
    s.rect(0, 0, w, 0.8, fill='#000000', fop=0.9)


@image('tile_hole.png')
def hole(c):
    w, h = c.w, c.h
    s = c.layer()
    cx, cy, r = w / 2, h / 2, 2.5
    s.circle(cx, cy + 0.5, r + 0.4, fill='#ffffff', op=0.14)
    s.circle(cx, cy, r, fill=(6, 7, 9))
    s.circle(cx, cy - 0.4, r * 0.8, fill='#000000', op=0.6)


@image('tile_pipe.png')
def pipe(c):
    """Pipe segment with a coupling at its right end (the end that meets the ring)."""
    w, h = c.w, c.h
    s = c.layer()
    body = [(0, (38, 40, 44), 1), (0.2, (176, 180, 186), 1), (0.35, (220, 224, 228), 1), (0.6, (120, 124, 130), 1),
            (1, (34, 35, 38), 1)]
    s.rect(0, 4, w, h - 8, fill=s.lin(0, 4, 0, h - 4, body))
    s.rect(w - 9, 1, 8, h - 2, r=1.5, fill=s.lin(0, 1, 0, h - 1, body))
    s.rect(w - 9, 1, 8, h - 2, r=1.5, stroke='#000000', sw=0.6, op=0.7)
    s.line(w - 8.3, 2, w - 8.3, h - 2, '#ffffff', sw=0.6, op=0.4)
    s.line(0, 4.3, w - 9, 4.3, '#000000', sw=0.6, op=0.6)
    s.line(0, h - 4.3, w - 9, h - 4.3, '#000000', sw=0.6, op=0.7)


@image('bubble_level_base_rim.png')
def base_rim(c):
    """The raised seat that carries the ring, centred on the strip."""
    w, h = c.w, c.h
    y0, y1 = 40, h - 40
    sh = c.shadow(blur=2.5, opacity=0.55)
    sh.path(rrect_path(3, y0 + 3, w - 6, y1 - y0, 26), fill='#000000')
    s = c.layer()
    d = rrect_path(2, y0, w - 4, y1 - y0, 26)
    s.path(d, fill=s.lin(0, y0, 0, y1, [(0, (104, 108, 114), 1), (1, (52, 54, 59), 1)]))
    grain(s, 8, y0 + 4, w - 16, y1 - y0 - 8, c.seed, density=0.9)
    s.path(d, stroke='#000000', sw=0.9, op=0.8)
    bevel_stroke(s, rrect_path(3.2, y0 + 1.2, w - 6.4, y1 - y0 - 2.4, 25), 0, y0, w, y1 - y0, width=1.4, light=0.55, dark=0.5)
    for x in (16, w - 16):
        for y in (y0 + 16, y1 - 16):
            screw(s, x, y, 3.6, angle=30 + x + y)


# --- liquids ---------------------------------------------------------------------------------------

def liquid_disc(c, inner, outer, edge):
    cx, cy, R = c.w / 2, c.h / 2, c.w / 2
    s = c.layer()
    s.circle(cx, cy, R, fill=s.rad(cx, cy - R * 0.2, R * 1.1, [(0, inner, 1), (0.75, outer, 1), (1, edge, 1)]))
    return s, cx, cy, R


@image('bubble_level_background_hexagon.png')
def liquid_hexagon(c):
    s, cx, cy, R = liquid_disc(c, (214, 236, 96), (150, 190, 40), (70, 98, 14))
    # faint honeycomb etched into the back of the vial
    a = 7.0
    dx, dy = a * math.sqrt(3), a * 1.5
    j = 0
    y = cy - R
    while y < cy + R + a:
        x0 = cx - R - (dx / 2 if j % 2 else 0)
        x = x0
        while x < cx + R + a:
            if (x - cx) ** 2 + (y - cy) ** 2 < (R - 2) ** 2:
                pts = [(x + a * math.cos(math.radians(30 + 60 * k)), y + a * math.sin(math.radians(30 + 60 * k))) for k in range(6)]
                s.path(poly(pts), stroke=(60, 90, 10), sw=0.5, op=0.28)
            x += dx
        y += dy
        j += 1
    s.circle(cx, cy, R, fill=s.rad(cx, cy, R, [(0, '#000000', 0.0), (0.8, '#000000', 0.0), (1, '#000000', 0.35)]))


@image('bubble_level_background_galaxy.png')
def liquid_galaxy(c):
    s, cx, cy, R = liquid_disc(c, (40, 30, 84), (12, 14, 40), (2, 3, 10))
    rnd = random.Random(c.seed)
    s.ellipse(cx - 18, cy + 10, 60, 22, fill=s.rad(cx - 18, cy + 10, 60, [(0, (130, 90, 200), 0.35), (1, (40, 20, 90), 0.0)]))
    s.ellipse(cx + 30, cy - 24, 40, 16, fill=s.rad(cx + 30, cy - 24, 40, [(0, (60, 140, 220), 0.3), (1, (20, 40, 90), 0.0)]))
    for _ in range(140):
        r = R * math.sqrt(rnd.random()) * 0.97
        a = rnd.uniform(0, 2 * math.pi)
        x, y = cx + r * math.cos(a), cy + r * math.sin(a)
        s.circle(x, y, rnd.choice((0.35, 0.45, 0.6, 0.9)), fill='#ffffff', op=rnd.uniform(0.4, 1.0))
    for _ in range(6):
        r = R * math.sqrt(rnd.random()) * 0.9
        a = rnd.uniform(0, 2 * math.pi)
        x, y = cx + r * math.cos(a), cy + r * math.sin(a)
        s.line(x - 2.4, y, x + 2.4, y, '#ffffff', sw=0.4, op=0.8)
        s.line(x, y - 2.4, x, y + 2.4, '#ffffff', sw=0.4, op=0.8)


# --- rings, tube and marks ------------------------------------------------------------------------

def bezel(c, ticks):
    cx, cy = c.w / 2, c.h / 2
    sh = c.shadow(blur=2.5, opacity=0.6)
    sh.path(ring_path(cx, cy + 2.5, RING_OUT, RING_IN - 2), fill='#000000', extra=EVEN)
    s = c.layer()
    s.path(ring_path(cx, cy, RING_OUT, RING_IN), fill=s.lin(0, 0, c.w * 0.6, c.h, [(0, (176, 180, 186), 1), (0.5, (96, 100, 106), 1),
                                                                                 (1, (44, 46, 50), 1)]), extra=EVEN)
    s.path(ring_path(cx, cy, RING_OUT - 5, RING_IN + 4), fill=s.lin(0, 0, 0, c.h, [(0, (58, 61, 66), 1), (1, (92, 96, 102), 1)]), extra=EVEN)
    s.circle(cx, cy, RING_OUT, stroke='#000000', sw=0.9, op=0.8)
    s.circle(cx, cy, RING_IN + 0.3, stroke='#000000', sw=1.2, op=0.9)
    s.path(circle_path(cx, cy, RING_OUT - 1), stroke=s.lin(0, 0, c.w, c.h, [(0, '#ffffff', 0.6), (0.5, '#ffffff', 0.0), (1, '#000000', 0.5)]),
           sw=1.3)
    for i in range(36):
        a = math.radians(i * 10)
        major = i % 3 == 0
        if i % 9 == 0 and ticks == 'spirit':
            continue
        r1, r2 = RING_IN + 5.5, RING_IN + (12 if major else 9)
        s.line(cx + math.cos(a) * r1, cy + math.sin(a) * r1, cx + math.cos(a) * r2, cy + math.sin(a) * r2, (226, 230, 236),
               sw=1.1 if major else 0.6)
    for i in range(4):
        a = math.radians(45 + 90 * i)
        screw(s, cx + math.cos(a) * (RING_OUT - 2.5), cy + math.sin(a) * (RING_OUT - 2.5), 2.4, angle=i * 40 + 15)
    if ticks == 'spirit':
        for a in (0, 180):
            x = cx + math.cos(math.radians(a)) * (RING_IN + 8)
            s.path(poly([(x, cy - 4), (x + (-4 if a == 0 else 4), cy), (x, cy + 4)]), fill=(224, 48, 42))
    # glass over the window: a soft reflection across the top
    g = c.layer()
    g.path('M%s,%s A%s,%s 0 0 1 %s,%s A%s,%s 0 0 0 %s,%s Z'
           % (f(cx - RING_IN * 0.85), f(cy - RING_IN * 0.35), f(RING_IN), f(RING_IN), f(cx + RING_IN * 0.85), f(cy - RING_IN * 0.35),
              f(RING_IN * 1.4), f(RING_IN * 1.1), f(cx - RING_IN * 0.85), f(cy - RING_IN * 0.35)),
           fill=g.lin(0, cy - RING_IN, 0, cy - RING_IN * 0.3, [(0, '#ffffff', 0.28), (1, '#ffffff', 0.04)]))


image('spirit_level_ring.png')(lambda c: bezel(c, 'spirit'))
image('surface_level_ring.png')(lambda c: bezel(c, 'surface'))


@image('spirit_level_tube.png')
def spirit_tube(c):
    """A dark cover over the liquid disc with the vial's window: a horizontal slot of glass."""
    cx, cy = c.w / 2, c.h / 2
    R = c.w / 2 - 1
    s = c.layer()
    slot = rrect_path(cx - R - 2, cy - SLOT_H / 2, 2 * R + 4, SLOT_H, SLOT_H / 2)
    cover = circle_path(cx, cy, R)
    s.path(cover + ' ' + slot, fill=s.lin(0, 0, 0, c.h, [(0, (30, 32, 36), 1), (1, (54, 56, 61), 1)]), extra=EVEN)
    for r in range(int(RING_IN) - 30, int(R), 3):
        s.circle(cx, cy, r, stroke='#ffffff', sw=0.4, op=0.04)
    # lips of the slot: shadow on top, light below
    s.line(cx - R, cy - SLOT_H / 2 - 0.6, cx + R, cy - SLOT_H / 2 - 0.6, '#000000', sw=1.4, op=0.85)
    s.line(cx - R, cy + SLOT_H / 2 + 0.6, cx + R, cy + SLOT_H / 2 + 0.6, '#ffffff', sw=1.0, op=0.3)
    # vial glass: inner shadow at the top edge and a bright streak
    s.rect(cx - R, cy - SLOT_H / 2, 2 * R, 7, fill=s.lin(0, cy - SLOT_H / 2, 0, cy - SLOT_H / 2 + 7, [(0, '#000000', 0.45), (1, '#000000', 0.0)]))
    s.rect(cx - R, cy - SLOT_H / 2 + 4, 2 * R, 2.2, fill='#ffffff', fop=0.3)
    s.rect(cx - R, cy + SLOT_H / 2 - 6, 2 * R, 6, fill=s.lin(0, cy + SLOT_H / 2 - 6, 0, cy + SLOT_H / 2, [(0, '#000000', 0.0), (1, '#000000', 0.35)]))
    # graduations on the glass
    for i in range(-6, 7):
        if i == 0:
            continue
        x = cx + i * 9
        hh = 6 if i % 2 == 0 else 3.5
        s.line(x, cy - SLOT_H / 2, x, cy - SLOT_H / 2 + hh, (30, 40, 20), sw=0.7, op=0.6)
        s.line(x, cy + SLOT_H / 2 - hh, x, cy + SLOT_H / 2, (30, 40, 20), sw=0.7, op=0.6)


MARK = (36, 40, 46)


def mark_line(s, x1, y1, x2, y2, sw):
    """A centre mark that reads on the light liquid and on the dark one: dark core, light rim."""
    s.line(x1, y1, x2, y2, '#ffffff', sw=sw + 1.4, op=0.35)
    s.line(x1, y1, x2, y2, MARK, sw=sw)


@image('spirit_level_indicator.png')
def spirit_indicator(c):
    cx = c.w / 2
    s = c.layer()
    for x in (cx - 22, cx + 22):
        mark_line(s, x, 3, x, c.h - 3, 1.8)


@image('surface_level_indicator.png')
def surface_indicator(c):
    cx, cy = c.w / 2, c.h / 2
    s = c.layer()
    s.circle(cx, cy, 22, stroke='#ffffff', sw=3.2, op=0.35)
    s.circle(cx, cy, 22, stroke=MARK, sw=1.8)
    for a in range(4):
        ang = math.radians(a * 90)
        mark_line(s, cx + math.cos(ang) * 24, cy + math.sin(ang) * 24, cx + math.cos(ang) * 31, cy + math.sin(ang) * 31, 1.6)
    s.circle(cx, cy, 2.2, fill='#ffffff', op=0.35)
    s.circle(cx, cy, 1.6, fill=MARK)


# --- bubbles --------------------------------------------------------------------------------------

def bubble(c, rx, ry):
    cx, cy = c.w / 2, c.h / 2
    s = c.layer()
    s.ellipse(cx, cy, rx, ry, fill=s.rad(cx, cy + ry * 0.2, rx, [(0, (250, 255, 226), 0.95), (0.7, (236, 248, 176), 0.9),
                                                                 (1, (120, 150, 30), 0.95)]))
    s.ellipse(cx, cy, rx, ry, stroke=(90, 120, 20), sw=1.0, op=0.8)
    s.ellipse(cx - rx * 0.25, cy - ry * 0.45, rx * 0.5, ry * 0.28, fill='#ffffff', op=0.85)
    s.ellipse(cx + rx * 0.35, cy + ry * 0.5, rx * 0.3, ry * 0.14, fill='#ffffff', op=0.35)


image('bubble.png')(lambda c: bubble(c, 19, 17))
image('bubble_half.png')(lambda c: bubble(c, 19, 10.5))


@image('bubble_level_sun.png')
def sun(c):
    cx, cy = c.w / 2, c.h / 2
    g = c.glow(blur=2.5, opacity=1.0)
    g.circle(cx, cy, 15, fill=(255, 170, 60))
    s = c.layer()
    s.circle(cx, cy, 12.5, fill=s.rad(cx - 3, cy - 3, 14, [(0, (255, 255, 236), 1), (0.5, (255, 226, 120), 1), (1, (240, 130, 30), 1)]))
    s.ellipse(cx - 4, cy - 5, 5, 3, fill='#ffffff', op=0.7)
