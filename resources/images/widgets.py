"""Widget kit: textures, readout holes, buttons, bubble, keys."""
import math
import random

from svgkit import (image, plate, grain_tile, grain, recess, screw, rivet, glass_highlight, rrect_path, circle_path,
                    ring_path, poly, bevel_stroke, GRAPHITE, CHARCOAL, RUBBER, STEEL, LED, LED_HEX, f)


# --- textures ----------------------------------------------------------------

@image('tile_canvas.png')
def tile_canvas(c):
    s = c.layer()
    s.rect(0, 0, c.w, c.h, fill=s.lin(0, 0, 0, c.h, [(0, (54, 57, 62), 1), (0.5, (50, 53, 58), 1), (1, (54, 57, 62), 1)]))
    grain_tile(s, c.w, c.h, c.seed, density=1.2, light=0.07, dark=0.12)


@image('menu_tile_background.png')
def menu_tile(c):
    s = c.layer()
    s.rect(0, 0, c.w, c.h, fill=(38, 40, 44))
    grain_tile(s, c.w, c.h, c.seed, density=1.0, light=0.05, dark=0.12)
    # perforated grille, staggered so the tile repeats
    step = 8
    for j in range(int(c.h // step)):
        for i in range(int(c.w // step)):
            x = i * step + (step / 2 if j % 2 else 0) + step / 4
            y = j * step + step / 2
            s.circle(x, y + 0.35, 1.55, fill='#ffffff', op=0.07)
            s.circle(x, y, 1.5, fill=(8, 9, 11))
            s.circle(x, y - 0.3, 1.1, fill='#000000', op=0.5)


@image('tile_dot.png')
def tile_dot(c):
    s = c.layer()
    s.rect(0, 0, c.w, c.h, fill=(6, 9, 14))
    s.circle(c.w / 2, c.h / 2, c.w * 0.23, fill=(26, 36, 52))


@image('tile_wall_dark.png')
def tile_wall_dark(c):
    s = c.layer()
    s.rect(0, 0, c.w, c.h, fill=(44, 46, 50))
    rnd = random.Random(c.seed)
    # mottled plaster, kept away from the edges so the tile repeats
    for _ in range(70):
        x, y = rnd.uniform(3, c.w - 3), rnd.uniform(3, c.h - 3)
        s.circle(x, y, rnd.uniform(0.4, 2.2), fill='#ffffff' if rnd.random() < 0.4 else '#000000', op=rnd.uniform(0.03, 0.08))
    # panel seams: one horizontal, one vertical per tile
    s.line(0, c.h - 0.75, c.w, c.h - 0.75, '#000000', sw=1.0, op=0.55)
    s.line(0, 0.4, c.w, 0.4, '#ffffff', sw=0.6, op=0.06)
    s.line(c.w - 0.75, 0, c.w - 0.75, c.h, '#000000', sw=1.0, op=0.45)
    s.line(0.4, 0, 0.4, c.h, '#ffffff', sw=0.6, op=0.05)


@image('tile_caro.png')
def tile_caro(c):
    s = c.layer()
    s.rect(0, 0, c.w, c.h, fill=(12, 18, 26))
    minor = c.w / 4
    for i in range(1, 4):
        s.line(i * minor, 0, i * minor, c.h, (60, 90, 130), sw=0.4, op=0.35)
        s.line(0, i * minor, c.w, i * minor, (60, 90, 130), sw=0.4, op=0.35)
    s.line(0.4, 0, 0.4, c.h, (80, 120, 170), sw=0.8, op=0.6)
    s.line(0, 0.4, c.w, 0.4, (80, 120, 170), sw=0.8, op=0.6)


# --- readout holes -------------------------------------------------------------

def hole_frame(c, r_outer, lip, r_inner, window_shadow=True):
    """A bezel ring around a recessed window; the window itself stays transparent. Without
    window_shadow the drop shadow falls only under the ring, so the glass does not dim what
    lies behind it (bright readouts)."""
    w, h = c.w, c.h
    sh = c.shadow(blur=1.5, opacity=0.5)
    if window_shadow:
        sh.path(rrect_path(1, 2, w - 2, h - 2, r_outer), fill='#000000')
    else:
        sh.path(rrect_path(1, 2, w - 2, h - 2, r_outer) + ' ' + rrect_path(lip, lip + 1, w - 2 * lip, h - 2 * lip, r_inner),
                fill='#000000', extra=' fill-rule="evenodd"')
    s = c.layer()
    outer = rrect_path(0.5, 0.5, w - 1, h - 1, r_outer)
    inner = rrect_path(lip, lip, w - 2 * lip, h - 2 * lip, r_inner)
    s.path(outer + ' ' + inner, fill=s.lin(0, 0, 0, h, [(0, (96, 100, 106), 1), (0.5, (60, 63, 68), 1), (1, (40, 42, 46), 1)]),
           extra=' fill-rule="evenodd"')
    s.path(outer, stroke='#000000', sw=0.8, op=0.7)
    bevel_stroke(s, rrect_path(1.3, 1.3, w - 2.6, h - 2.6, r_outer - 0.8), 0, 0, w, h, width=1.0, light=0.5, dark=0.4)
    # inner lip: dark on top (shadowed), lit at the bottom
    g = s.lin(0, lip, 0, h - lip, [(0, '#000000', 0.9), (0.5, '#000000', 0.5), (1, '#ffffff', 0.35)])
    s.path(rrect_path(lip - 0.5, lip - 0.5, w - 2 * lip + 1, h - 2 * lip + 1, r_inner + 0.5), stroke=g, sw=1.2)
    # inner shadow falling onto the glass from the top edge
    s.path(rrect_path(lip, lip, w - 2 * lip, 3.5, min(r_inner, 1.7)),
           fill=s.lin(0, lip, 0, lip + 3.5, [(0, '#000000', 0.55), (1, '#000000', 0.0)]))


@image('led_screen_hole_ninepatch.png')
def led_hole(c):
    hole_frame(c, r_outer=9, lip=7, r_inner=4)


@image('led_screen_hole_clear_ninepatch.png')
def led_hole_clear(c):
    """The same frame with its shadow kept off the glass: a chart behind it keeps its colours."""
    hole_frame(c, r_outer=9, lip=7, r_inner=4, window_shadow=False)


@image('led_screen_hole_small_ninepatch.png')
def led_hole_small(c):
    hole_frame(c, r_outer=7, lip=5, r_inner=3)


@image('tile_base.png')
def tile_base(c):
    """Base plate of instrument faces: brushed graphite, bevelled, screwed at the corners."""
    w, h = c.w, c.h
    s = c.layer()
    s.rect(0, 0, w, h, fill=s.lin(0, 0, 0, h, [(0, (70, 73, 79), 1), (1, (52, 55, 60), 1)]))
    # the stretchable middle is flat: grain only inside the corners
    for (x0, y0) in ((0, 0), (w - 16, 0), (0, h - 16), (w - 16, h - 16)):
        grain(s, x0, y0 + 1, 16, 14, c.seed + int(x0 + y0))
    s.rect(0.5, 0.5, w - 1, h - 1, stroke='#000000', sw=1.0, op=0.7)
    s.line(1.5, 1.5, w - 1.5, 1.5, '#ffffff', sw=1.0, op=0.28)
    s.line(1.5, 1.5, 1.5, h - 1.5, '#ffffff', sw=1.0, op=0.18)
    s.line(1.5, h - 1.5, w - 1.5, h - 1.5, '#000000', sw=1.0, op=0.45)
    s.line(w - 1.5, 1.5, w - 1.5, h - 1.5, '#000000', sw=1.0, op=0.4)
    for (x, y) in ((7, 7), (w - 7, 7), (7, h - 7), (w - 7, h - 7)):
        screw(s, x, y, 2.6, angle=35 + x * 3 + y)


@image('timer_cell_background_ninepatch.png')
def timer_cell(c):
    w, h = c.w, c.h
    s = c.layer()
    plate(s, 1, 1, w - 2, h - 2, r=6, tone=((66, 69, 75), (46, 48, 53)), seed=c.seed, grain_on=False)
    recess(s, 8, 8, w - 16, h - 16, r=4, fill=(8, 11, 16))


# --- buttons -------------------------------------------------------------------

def glyph_menu(s, cx, cy, k, col):
    q, gap = k * 0.17, k * 0.07
    for x in (cx - gap / 2 - q, cx + gap / 2):
        for y in (cy - gap / 2 - q, cy + gap / 2):
            s.rect(x, y, q, q, r=q * 0.22, fill=col)


def glyph_info(s, cx, cy, k, col):
    r = k * 0.34
    s.path(ring_path(cx, cy, r, r - k * 0.07), fill=col, extra=' fill-rule="evenodd"')
    s.circle(cx, cy - r * 0.48, k * 0.055, fill=col)
    s.rect(cx - k * 0.045, cy - r * 0.22, k * 0.09, r * 0.82, r=k * 0.02, fill=col)


def glyph_lock(s, cx, cy, k, col, open_=False):
    bw, bh = k * 0.46, k * 0.34
    bx, by = cx - bw / 2, cy - bh * 0.15
    s.rect(bx, by, bw, bh, r=k * 0.05, fill=col)
    sr = bw * 0.32
    t = k * 0.075
    ox = bw * 0.36 if open_ else 0
    oy = -k * 0.08 if open_ else 0
    x1, x2 = cx - sr + ox, cx + sr + ox
    top = by - k * 0.16 + oy
    d = ('M%s,%s V%s A%s,%s 0 0 1 %s,%s V%s' % (f(x1), f(by + (0 if not open_ else -k * 0.02)), f(top), f(sr), f(sr * 1.1),
                                                f(x2), f(top), f(by if not open_ else by - k * 0.1)))
    s.path(d, stroke=col, sw=t)
    s.circle(cx, by + bh * 0.45, k * 0.045, fill='#000000', op=0.6)


def glyph_calibrate(s, cx, cy, k, col):
    r = k * 0.26
    s.path(ring_path(cx, cy, r, r - k * 0.06), fill=col, extra=' fill-rule="evenodd"')
    t = k * 0.06
    for a in range(4):
        ang = a * math.pi / 2
        x1, y1 = cx + math.cos(ang) * (r - k * 0.12), cy + math.sin(ang) * (r - k * 0.12)
        x2, y2 = cx + math.cos(ang) * (r + k * 0.12), cy + math.sin(ang) * (r + k * 0.12)
        s.line(x1, y1, x2, y2, col, sw=t)
    s.circle(cx, cy, k * 0.05, fill=col)


def glyph_bell(s, cx, cy, k, col):
    w = k * 0.44
    top = cy - k * 0.26
    base = cy + k * 0.14
    d = ('M%s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s L%s,%s L%s,%s Z'
         % (f(cx - w / 2), f(base), f(cx - w / 2), f(top - k * 0.02), f(cx - w * 0.18), f(top - k * 0.06), f(cx), f(top - k * 0.06),
            f(cx + w * 0.18), f(top - k * 0.06), f(cx + w / 2), f(top - k * 0.02), f(cx + w / 2), f(base),
            f(cx + w * 0.62), f(base + k * 0.06), f(cx - w * 0.62), f(base + k * 0.06)))
    s.path(d, fill=col)
    s.circle(cx, base + k * 0.12, k * 0.06, fill=col)
    s.circle(cx, top - k * 0.09, k * 0.035, fill=col)


def glyph_torch(s, cx, cy, k, col):
    # head pointing up-right, body down-left
    s.open('rotate(45 %s %s)' % (f(cx), f(cy)))
    s.rect(cx - k * 0.09, cy - k * 0.02, k * 0.18, k * 0.34, r=k * 0.03, fill=col)
    s.path(poly([(cx - k * 0.09, cy - k * 0.02), (cx + k * 0.09, cy - k * 0.02), (cx + k * 0.17, cy - k * 0.18),
                 (cx - k * 0.17, cy - k * 0.18)]), fill=col)
    s.rect(cx - k * 0.19, cy - k * 0.24, k * 0.38, k * 0.07, r=k * 0.02, fill=col)
    s.close()
    for a in (-35, 0, 35):
        ang = math.radians(a - 45)
        x1, y1 = cx + math.cos(ang) * k * 0.3, cy + math.sin(ang) * k * 0.3
        x2, y2 = cx + math.cos(ang) * k * 0.42, cy + math.sin(ang) * k * 0.42
        s.line(x1, y1, x2, y2, col, sw=k * 0.045, cap='round')


GLYPHS = {
    'menu': glyph_menu, 'info': glyph_info, 'lock': lambda s, x, y, k, c: glyph_lock(s, x, y, k, c, False),
    'unlock': lambda s, x, y, k, c: glyph_lock(s, x, y, k, c, True), 'calibration': glyph_calibrate,
    'bell': glyph_bell, 'torch': glyph_torch,
}


def rubber_button(c, glyph, dark=False, lit=False, round_=False):
    """Rubber key in a machined collar with an embossed glyph; lit keys glow LED blue."""
    w, h = c.w, c.h
    sh = c.shadow(blur=1.6, opacity=0.45)
    r = min(w, h) / 2 - 1 if round_ else min(w, h) * 0.2
    sh.path(rrect_path(2, 3, w - 4, h - 4, r), fill='#000000')
    s = c.layer()
    collar = ((92, 96, 102), (40, 42, 46)) if not dark else ((60, 62, 66), (16, 17, 19))
    s.path(rrect_path(1, 1, w - 2, h - 3, r), fill=s.lin(0, 0, 0, h, [(0, collar[0], 1), (1, collar[1], 1)]))
    s.path(rrect_path(1, 1, w - 2, h - 3, r), stroke='#000000', sw=0.7, op=0.8)
    ins = 3.0
    body = ((70, 72, 77), (34, 35, 38)) if not dark else ((44, 45, 48), (14, 14, 16))
    d = rrect_path(1 + ins, 1 + ins, w - 2 - 2 * ins, h - 3 - 2 * ins, max(1, r - ins))
    s.path(d, fill=s.lin(0, ins, 0, h - ins, [(0, body[0], 1), (1, body[1], 1)]))
    s.path(d, fill=s.rad(w * 0.35, h * 0.25, w * 0.7, [(0, '#ffffff', 0.10), (1, '#ffffff', 0.0)]))
    bevel_stroke(s, rrect_path(1.6 + ins, 1.6 + ins, w - 3.2 - 2 * ins, h - 4.2 - 2 * ins, max(1, r - ins - 0.6)), 0, 0, w, h,
                 width=0.9, light=0.35, dark=0.5)
    k = min(w, h)
    cx, cy = w / 2, (h - 2) / 2
    g = GLYPHS[glyph]
    if lit:
        gl = c.glow(blur=2.2, opacity=0.9)
        g(gl, cx, cy, k, LED)
        top = c.layer()
        g(top, cx, cy + 0.7, k, '#000000')
        top.open(op=1)
        g(top, cx, cy, k, (150, 190, 240))
        top.close()
    else:
        g(s, cx, cy + 0.8, k, '#000000')
        s.open(op=0.85)
        g(s, cx, cy, k, (170, 174, 180) if not dark else (200, 204, 210))
        s.close()


for _name, _glyph in (('menu', 'menu'), ('info', 'info'), ('lock', 'lock'), ('unlock', 'unlock'), ('calibration', 'calibration')):
    image('button_%s.png' % _name)(lambda c, g=_glyph: rubber_button(c, g))
    image('button_%s_dark.png' % _name)(lambda c, g=_glyph: rubber_button(c, g, dark=True))

image('button_alarm_on.png')(lambda c: rubber_button(c, 'bell', lit=True))
image('button_alarm_off.png')(lambda c: rubber_button(c, 'bell'))
image('button_flashlight.png')(lambda c: rubber_button(c, 'torch', round_=True))


@image('button_general.png')
def button_general(c):
    """Stretchable action button: the middle row and column are flat."""
    w, h = c.w, c.h
    s = c.layer()
    s.path(rrect_path(0.5, 0.5, w - 1, h - 1, 8), fill=s.lin(0, 0, 0, h, [(0, (88, 92, 98), 1), (0.5, (58, 61, 66), 1), (1, (44, 46, 50), 1)]))
    s.path(rrect_path(0.5, 0.5, w - 1, h - 1, 8), stroke='#000000', sw=1.0, op=0.8)
    s.path(rrect_path(1.6, 1.6, w - 3.2, h - 3.2, 7), stroke=s.lin(0, 0, 0, h, [(0, '#ffffff', 0.35), (0.5, '#ffffff', 0.05), (1, '#000000', 0.3)]), sw=1.0)


@image('button_keyboard_ninepatch.png')
def button_key(c):
    w, h = c.w, c.h
    s = c.layer()
    s.path(rrect_path(0.5, 0.5, w - 1, h - 1, 7), fill=s.lin(0, 0, 0, h, [(0, (84, 88, 94), 1), (0.5, (56, 59, 64), 1), (1, (38, 40, 44), 1)]))
    s.path(rrect_path(0.5, 0.5, w - 1, h - 1, 7), stroke='#000000', sw=1.0, op=0.85)
    s.path(rrect_path(1.7, 1.7, w - 3.4, h - 3.4, 6), stroke=s.lin(0, 0, 0, h, [(0, '#ffffff', 0.3), (0.5, '#ffffff', 0.04), (1, '#000000', 0.3)]), sw=1.0)


@image('tooltip_background.png')
def tooltip_bg(c):
    """Speech bubble of dark glass with an arrow on every side at the same place.

    Arrow pieces lie in the K-wide band between K+E and K+E+A on each side."""
    o = c.opts
    K, E, A = float(o['K']), float(o['E']), float(o['A'])
    w, h = c.w, c.h
    inset = K - 6          # the body starts here; the arrow fills the band outside it
    r = 6
    s = c.layer()
    a0, a1 = K + E, K + E + A
    mid = (a0 + a1) / 2
    tip = 1.0
    pts = []
    # one outline with four arrows, clockwise from the top-left corner
    d = 'M%s,%s ' % (f(inset + r), f(inset))
    d += 'L%s,%s L%s,%s L%s,%s ' % (f(a0 + 1), f(inset), f(mid), f(tip), f(a1 - 1), f(inset))
    d += 'L%s,%s A%s,%s 0 0 1 %s,%s ' % (f(w - inset - r), f(inset), f(r), f(r), f(w - inset), f(inset + r))
    d += 'L%s,%s L%s,%s L%s,%s ' % (f(w - inset), f(a0 + 1), f(w - tip), f(mid), f(w - inset), f(a1 - 1))
    d += 'L%s,%s A%s,%s 0 0 1 %s,%s ' % (f(w - inset), f(h - inset - r), f(r), f(r), f(w - inset - r), f(h - inset))
    d += 'L%s,%s L%s,%s L%s,%s ' % (f(a1 - 1), f(h - inset), f(mid), f(h - tip), f(a0 + 1), f(h - inset))
    d += 'L%s,%s A%s,%s 0 0 1 %s,%s ' % (f(inset + r), f(h - inset), f(r), f(r), f(inset), f(h - inset - r))
    d += 'L%s,%s L%s,%s L%s,%s ' % (f(inset), f(a1 - 1), f(tip), f(mid), f(inset), f(a0 + 1))
    d += 'L%s,%s A%s,%s 0 0 1 %s,%s Z' % (f(inset), f(inset + r), f(r), f(r), f(inset + r), f(inset))
    # Opaque: what lies under a bubble (a plumb line, a trace) never shows through its text.
    s.path(d, fill=(14, 18, 26), fop=1.0)
    s.path(d, stroke=(120, 160, 215), sw=1.0, op=0.85)


@image('settings_logo_vondel.png')
def logo(c):
    """Maker's badge: a machined disc with a level vial and a dial arc."""
    w, h = c.w, c.h
    cx, cy = w / 2, h / 2
    R = min(w, h) / 2 - 4
    sh = c.shadow(blur=3, opacity=0.5)
    sh.circle(cx, cy + 3, R, fill='#000000')
    s = c.layer()
    s.circle(cx, cy, R, fill=s.lin(0, cy - R, 0, cy + R, [(0, (120, 124, 130), 1), (1, (46, 48, 52), 1)]))
    s.circle(cx, cy, R - 5, fill=s.rad(cx - R * 0.3, cy - R * 0.4, R * 1.4, [(0, (72, 76, 82), 1), (1, (28, 29, 32), 1)]))
    s.circle(cx, cy, R, stroke='#000000', sw=1, op=0.8)
    bevel_stroke(s, circle_path(cx, cy, R - 1), cx - R, cy - R, 2 * R, 2 * R, width=1.2)
    # dial arc with ticks
    for i in range(0, 31):
        a = math.radians(-150 + i * 10)
        r1 = R - 10
        r2 = r1 - (8 if i % 5 == 0 else 4)
        s.line(cx + math.cos(a) * r1, cy + math.sin(a) * r1, cx + math.cos(a) * r2, cy + math.sin(a) * r2,
               (220, 224, 230), sw=1.4 if i % 5 == 0 else 0.8)
    # vial
    vw, vh = R * 1.1, R * 0.32
    s.path(rrect_path(cx - vw / 2, cy + R * 0.2, vw, vh, vh / 2), fill=(150, 180, 40))
    s.path(rrect_path(cx - vw / 2, cy + R * 0.2, vw, vh, vh / 2), stroke='#000000', sw=1, op=0.6)
    s.ellipse(cx + vw * 0.08, cy + R * 0.2 + vh / 2, vh * 0.75, vh * 0.36, fill=(250, 255, 210))
    glass_highlight(s, cx - vw / 2, cy + R * 0.2, vw, vh, r=vh / 2, strength=0.5)
    # needle
    a = math.radians(-60)
    s.line(cx, cy, cx + math.cos(a) * (R - 16), cy + math.sin(a) * (R - 16), (224, 48, 42), sw=2.2, cap='round')
    s.circle(cx, cy, 4, fill=(200, 204, 210))
    gl = c.glow(blur=3, opacity=0.7)
    gl.path(ring_path(cx, cy, R - 5.5, R - 7), fill=LED, extra=' fill-rule="evenodd"')
    t = c.layer()
    t.path(ring_path(cx, cy, R - 5.5, R - 6.5), fill=LED, extra=' fill-rule="evenodd"')
