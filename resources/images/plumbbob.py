"""Plumb bob scene: floor band, backboard, lamp with its beam and wall target, floor dock, bob."""
import math

from svgkit import (image, grain, grain_tile, screw, rivet, rrect_path, circle_path, ring_path, poly, bevel_stroke, f,
                    glass_highlight, LED)

EVEN = ' fill-rule="evenodd"'
RED = (236, 44, 36)


@image('plumb_bob_floor.png')
def floor(c):
    """Skirting rail over a floor of dark plates; only horizontal features, so it repeats sideways."""
    w, h = c.w, c.h
    s = c.layer()
    s.rect(0, 0, w, h, fill=s.lin(0, 0, 0, h, [(0, (30, 32, 36), 1), (1, (58, 61, 66), 1)]))
    # perspective seams of the floor plates get further apart towards the viewer
    y = 16.0
    gap = 7.0
    while y < h - 2:
        s.rect(0, y, w, 0.8, fill='#000000', fop=0.55)
        s.rect(0, y + 0.8, w, 0.6, fill='#ffffff', fop=0.07)
        y += gap
        gap *= 1.32
    # skirting rail
    s.rect(0, 0, w, 12, fill=s.lin(0, 0, 0, 12, [(0, (124, 128, 134), 1), (0.45, (84, 88, 94), 1), (1, (36, 38, 42), 1)]))
    s.rect(0, 0, w, 0.8, fill='#ffffff', fop=0.4)
    s.rect(0, 12, w, 4, fill=s.lin(0, 12, 0, 16, [(0, '#000000', 0.6), (1, '#000000', 0.0)]))


@image('plumb_bob_board.png')
def board(c):
    """Graduated backboard mounted on the wall behind the bob."""
    w, h = c.w, c.h
    sh = c.shadow(blur=2.5, opacity=0.55)
    sh.path(rrect_path(3, 4, w - 6, h - 5, 8), fill='#000000')
    s = c.layer()
    d = rrect_path(2, 1, w - 4, h - 4, 8)
    s.path(d, fill=s.lin(0, 0, 0, h, [(0, (84, 88, 95), 1), (1, (50, 52, 57), 1)]))
    grain(s, 6, 4, w - 12, h - 10, c.seed)
    s.path(d, stroke='#000000', sw=0.9, op=0.8)
    bevel_stroke(s, rrect_path(3.2, 2.2, w - 6.4, h - 6.4, 7), 0, 0, w, h, width=1.2)
    # recessed scale panel
    px, py, pw, ph = 22, 12, w - 44, h - 26
    s.path(rrect_path(px, py, pw, ph, 4), fill=(16, 18, 22))
    s.path(rrect_path(px, py, pw, ph, 4), stroke=s.lin(0, py, 0, py + ph, [(0, '#000000', 0.9), (1, '#ffffff', 0.25)]), sw=1)
    cx = w / 2
    for i in range(-10, 11):
        x = cx + i * 5
        major = i % 5 == 0
        s.line(x, py + 3, x, py + (14 if major else 8), (220, 224, 230), sw=1.0 if major else 0.5)
        s.line(x, py + ph - 3, x, py + ph - (14 if major else 8), (220, 224, 230), sw=1.0 if major else 0.5)
    s.line(cx, py + 3, cx, py + ph - 3, RED, sw=1.0, op=0.85)
    for (x, y) in ((10, 10), (w - 10, 10), (10, h - 13), (w - 10, h - 13)):
        screw(s, x, y, 3.2, angle=x + y)


@image('plumb_bob_lamp.png')
def lamp(c):
    """A small floor spotlight aimed up at the wall."""
    w, h = c.w, c.h
    sh = c.shadow(blur=1.8, opacity=0.55)
    sh.ellipse(w / 2, h - 6, w / 2 - 3, 5, fill='#000000')
    s = c.layer()
    s.ellipse(w / 2, h - 8, w / 2 - 4, 5.5, fill=s.lin(0, h - 14, 0, h - 2, [(0, (150, 154, 160), 1), (1, (50, 52, 56), 1)]))
    s.ellipse(w / 2, h - 8, w / 2 - 4, 5.5, stroke='#000000', sw=0.6, op=0.7)
    s.open('rotate(40 %s %s)' % (f(w / 2), f(h / 2 + 2)))
    s.rect(w / 2 - 9, h / 2 - 12, 18, 24, r=3, fill=s.lin(w / 2 - 9, 0, w / 2 + 9, 0, [(0, (40, 42, 46), 1), (0.4, (130, 134, 140), 1),
                                                                                          (1, (32, 33, 36), 1)]))
    s.rect(w / 2 - 10.5, h / 2 - 14, 21, 5, r=1.5, fill=(176, 180, 186))
    s.ellipse(w / 2, h / 2 - 13, 8.5, 2, fill=(255, 244, 200))
    s.close()
    s.circle(w / 2, h - 9, 2.2, fill='#000000', op=0.6)


@image('plumb_bob_lamp_light.png')
def lamp_light(c):
    """The lamp's beam rising from the lamp (bottom left) to the wall target (top right corner)."""
    w, h = c.w, c.h
    tx, ty = w - 28, 28          # centre of the wall target
    s = c.layer(blur=1.5)
    d = poly([(14, h - 30), (30, h - 22), (w - 2, ty + 10), (w - 40, 2)])
    s.path(d, fill=s.lin(22, h - 26, tx, ty, [(0, (255, 244, 200), 0.5), (1, (255, 244, 200), 0.1)]))
    g = c.layer(blur=4)
    g.circle(tx, ty, 27, fill=(255, 244, 210), op=0.4)


@image('plumb_bob_wall_indicator.png')
def wall_indicator(c):
    cx, cy, r = c.w / 2, c.h / 2, c.w / 2 - 1.5
    s = c.layer()
    s.circle(cx, cy, r, fill=s.rad(cx, cy, r, [(0, (255, 250, 226), 0.55), (1, (255, 240, 190), 0.25)]))
    s.circle(cx, cy, r, stroke=(60, 50, 30), sw=1.2, op=0.8)
    for rr in (r * 0.66, r * 0.33):
        s.circle(cx, cy, rr, stroke=(60, 50, 30), sw=0.8, op=0.6)
    s.line(cx - r, cy, cx + r, cy, (60, 50, 30), sw=0.6, op=0.6)
    s.line(cx, cy - r, cx, cy + r, (60, 50, 30), sw=0.6, op=0.6)


def red_dot(c):
    cx, cy = c.w / 2, c.h / 2
    g = c.glow(blur=1.6, opacity=0.9)
    g.circle(cx, cy, c.w / 2 - 1.5, fill=(255, 40, 30))
    s = c.layer()
    s.circle(cx, cy, c.w / 2 - 3, fill=s.rad(cx - 1, cy - 1, c.w / 2, [(0, (255, 220, 210), 1), (0.5, RED, 1), (1, (150, 10, 10), 1)]))


image('plumb_bob_wall_red_dot.png')(red_dot)
image('plumb_bob_dock_red_dot.png')(red_dot)


@image('plumb_bob_dock.png')
def dock(c):
    """Floor plate under the bob, seen in perspective."""
    w, h = c.w, c.h
    cx, cy = w / 2, h / 2
    rx, ry = w / 2 - 3, h / 2 - 5
    sh = c.shadow(blur=2.5, opacity=0.6)
    sh.ellipse(cx, cy + 4, rx, ry, fill='#000000')
    s = c.layer()
    s.ellipse(cx, cy + 2.5, rx, ry, fill=(34, 36, 40))
    s.ellipse(cx, cy, rx, ry, fill=s.lin(0, cy - ry, 0, cy + ry, [(0, (168, 172, 178), 1), (1, (70, 72, 78), 1)]))
    s.ellipse(cx, cy, rx - 7, ry - 4, fill=s.lin(0, cy - ry, 0, cy + ry, [(0, (52, 54, 60), 1), (1, (98, 102, 108), 1)]))
    s.ellipse(cx, cy, rx, ry, stroke='#000000', sw=0.8, op=0.8)
    for a in (0, 90, 180, 270):
        t = math.radians(a + 45)
        rivet(s, cx + math.cos(t) * (rx - 3.5), cy + math.sin(t) * (ry - 2), 1.8)


@image('plumb_bob_dock_indicator.png')
def dock_indicator(c):
    w, h = c.w, c.h
    cx, cy = w / 2, h / 2
    s = c.layer()
    s.ellipse(cx, cy, w / 2 - 1, h / 2 - 1, fill=s.rad(cx, cy, w / 2, [(0, (20, 26, 34), 1), (1, (8, 10, 14), 1)]))
    for k in (1.0, 0.7, 0.4):
        s.ellipse(cx, cy, (w / 2 - 2) * k, (h / 2 - 2) * k, stroke=LED, sw=0.9, op=0.75)
    s.line(cx - w / 2 + 3, cy, cx + w / 2 - 3, cy, LED, sw=0.6, op=0.6)
    s.line(cx, cy - h / 2 + 2, cx, cy + h / 2 - 2, LED, sw=0.6, op=0.6)
    s.ellipse(cx, cy, w / 2 - 1, h / 2 - 1, stroke='#000000', sw=1.0, op=0.8)


@image('plumb_bob_bob.png')
def bob(c):
    w, h = c.w, c.h
    cx = w / 2
    sh = c.shadow(blur=1.5, opacity=0.45)
    body = [(cx - 5, 8), (cx + 5, 8), (cx + 17, 22), (cx + 16, 30), (cx, h - 1.5), (cx - 16, 30), (cx - 17, 22)]
    sh.path(poly([(x + 1.5, y + 1.5) for x, y in body]), fill='#000000')
    s = c.layer()
    s.path(ring_path(cx, 5, 4, 2.2), fill=(196, 160, 80), extra=EVEN)
    s.path(poly(body), fill=s.lin(cx - 17, 0, cx + 17, 0, [(0, (120, 84, 30), 1), (0.3, (250, 214, 130), 1), (0.55, (206, 160, 70), 1),
                                                          (1, (92, 62, 20), 1)]))
    s.path(poly([(cx - 17, 22), (cx + 17, 22), (cx + 16, 30), (cx - 16, 30)]), fill='#000000', op=0.15)
    s.line(cx - 17, 22, cx + 17, 22, '#ffffff', sw=0.6, op=0.5)
    s.path(poly(body), stroke=(60, 40, 10), sw=0.7, op=0.8)


@image('plumb_bob_string.png')
def string(c):
    s = c.layer()
    cx = c.w / 2
    s.rect(cx - 0.9, 0, 1.8, c.h, fill=(232, 228, 212))
    s.rect(cx + 0.3, 0, 0.6, c.h, fill='#000000', fop=0.35)
