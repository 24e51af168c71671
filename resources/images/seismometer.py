"""Seismometer: recorder keys, axis keys, pen lamp with its beam, phone-and-axes indicator."""
import math

from svgkit import image, rrect_path, circle_path, ring_path, poly, bevel_stroke, screw, rivet, glass_highlight, f, LED
import widgets


def glyph_play(s, cx, cy, k, col):
    s.path(poly([(cx - k * 0.16, cy - k * 0.22), (cx + k * 0.22, cy), (cx - k * 0.16, cy + k * 0.22)]), fill=col)


def glyph_pause(s, cx, cy, k, col):
    s.rect(cx - k * 0.18, cy - k * 0.2, k * 0.12, k * 0.4, r=k * 0.02, fill=col)
    s.rect(cx + k * 0.06, cy - k * 0.2, k * 0.12, k * 0.4, r=k * 0.02, fill=col)


widgets.GLYPHS['play'] = glyph_play
widgets.GLYPHS['pause'] = glyph_pause
image('seismometer_button_start.png')(lambda c: widgets.rubber_button(c, 'play'))
image('seismometer_button_pause.png')(lambda c: widgets.rubber_button(c, 'pause', lit=True))


def axis_key(c, letter):
    """Two bands: the axis on (letter lit) over the axis off (letter dark)."""
    w = c.w
    bh = c.h / 2
    sh = c.shadow(blur=1.4, opacity=0.45)
    s = c.layer()
    gl = c.glow(blur=2.2, opacity=0.95)
    top = c.layer()
    for band in range(2):
        y = band * bh
        sh.path(rrect_path(2, y + 3, w - 4, bh - 4, 7), fill='#000000')
        s.path(rrect_path(1, y + 1, w - 2, bh - 3, 7), fill=s.lin(0, y, 0, y + bh, [(0, (88, 92, 98), 1), (1, (38, 40, 44), 1)]))
        s.path(rrect_path(1, y + 1, w - 2, bh - 3, 7), stroke='#000000', sw=0.7, op=0.8)
        d = rrect_path(4, y + 4, w - 8, bh - 9, 5)
        s.path(d, fill=s.lin(0, y, 0, y + bh, [(0, (62, 64, 69), 1), (1, (28, 29, 32), 1)]))
        bevel_stroke(s, rrect_path(4.6, y + 4.6, w - 9.2, bh - 10.2, 4.5), 0, y, w, bh, width=0.9, light=0.35, dark=0.5)
        tx, ty = w / 2, y + bh / 2 + 5.5
        if band == 0:
            gl.text(tx, ty, letter, 16, LED)
            gl.circle(w - 9, y + 9, 2.2, fill=LED)
            top.text(tx, ty + 0.7, letter, 16, '#000000', op=0.6)
            top.text(tx, ty, letter, 16, (170, 204, 248))
            top.circle(w - 9, y + 9, 1.6, fill=(200, 226, 255))
        else:
            s.text(tx, ty + 0.7, letter, 16, '#000000', op=0.6)
            s.text(tx, ty, letter, 16, (112, 116, 124))
            s.circle(w - 9, y + 9, 1.8, fill=(20, 22, 26))


for _ax in 'xyz':
    image('seismometer_button_axis_%s.png' % _ax)(lambda c, L=_ax.upper(): axis_key(c, L))


@image('seismometer_lamp.png')
def lamp(c):
    """The pen lamp: a small carriage riding over the chart, lens at the bottom centre."""
    w, h = c.w, c.h
    sh = c.shadow(blur=2, opacity=0.55)
    sh.path(rrect_path(3, 4, w - 6, h - 8, 7), fill='#000000')
    s = c.layer()
    d = rrect_path(2, 2, w - 4, h - 8, 7)
    s.path(d, fill=s.lin(0, 0, 0, h, [(0, (150, 154, 160), 1), (0.5, (90, 94, 100), 1), (1, (48, 50, 54), 1)]))
    s.path(d, stroke='#000000', sw=0.8, op=0.8)
    bevel_stroke(s, rrect_path(3, 3, w - 6, h - 10, 6), 0, 0, w, h, width=1)
    s.rect(10, 9, w - 20, 3, r=1.5, fill='#000000', fop=0.5)
    s.rect(10, 15, w - 20, 3, r=1.5, fill='#000000', fop=0.5)
    rivet(s, 8, h / 2 - 2, 2)
    rivet(s, w - 8, h / 2 - 2, 2)
    # lens housing
    s.rect(w / 2 - 7, h - 12, 14, 10, r=2, fill=s.lin(0, 0, 14, 0, [(0, (40, 42, 46), 1), (1, (120, 124, 130), 1)]))
    g = c.glow(blur=2, opacity=0.9)
    g.ellipse(w / 2, h - 2.5, 5, 2, fill=LED)
    t = c.layer()
    t.ellipse(w / 2, h - 2.5, 3.5, 1.3, fill=(200, 226, 255))


@image('seismometer_lamp_light.png')
def beam(c):
    """The pen beam leaving the lamp's lens (the lamp covers the top) and ending in a bright
    spot where the trace is written, a few points above the bottom."""
    w, h = c.w, c.h
    cx = w / 2
    top = 36
    g = c.layer(blur=1.5)
    g.rect(cx - 3, top, 6, h - 6 - top, fill=g.lin(0, top, 0, h, [(0, LED, 0.2), (1, LED, 0.65)]))
    g.circle(cx, h - 6, 6, fill=LED, op=0.8)
    s = c.layer()
    s.rect(cx - 0.8, top, 1.6, h - 6 - top, fill=s.lin(0, top, 0, h, [(0, (200, 226, 255), 0.35), (1, (220, 236, 255), 0.95)]))
    s.circle(cx, h - 6, 2.2, fill=(236, 246, 255))


# --- axis indicator: all four share one canvas and are drawn over each other ---------------------

def phone_outline(s, c, col, op):
    # the phone seen from slightly above, tilted back
    pts = [(18, 14), (42, 14), (46, 50), (14, 50)]
    s.path(poly(pts), fill=(30, 34, 42), op=0.8)
    s.path(poly(pts), stroke=col, sw=1.2, op=op, extra=' stroke-linejoin="round"')
    s.path(poly([(20.5, 18), (39.5, 18), (42.5, 44), (17.5, 44)]), stroke=col, sw=0.6, op=op * 0.6)
    s.circle(30, 47, 1.4, stroke=col, sw=0.6, op=op)


@image('seismometer_iphone.png')
def oxyz_phone(c):
    s = c.layer()
    phone_outline(s, c, (190, 196, 206), 0.9)


def arrow(c, x1, y1, x2, y2, letter, lx, ly):
    g = c.glow(blur=1.6, opacity=0.8)
    s = c.layer()
    for layer, col in ((g, LED), (s, (150, 190, 240))):
        layer.line(x1, y1, x2, y2, col, sw=1.6, cap='round')
        a = math.atan2(y2 - y1, x2 - x1)
        p = [(x2 + math.cos(a) * 2, y2 + math.sin(a) * 2),
             (x2 + math.cos(a + 2.6) * 6, y2 + math.sin(a + 2.6) * 6),
             (x2 + math.cos(a - 2.6) * 6, y2 + math.sin(a - 2.6) * 6)]
        layer.path(poly(p), fill=col)
        layer.text(lx, ly, letter, 9, col)


image('seismometer_axis_x.png')(lambda c: arrow(c, 30, 32, 54, 32, 'X', 54, 44))
image('seismometer_axis_y.png')(lambda c: arrow(c, 30, 32, 30, 5, 'Y', 40, 9))
image('seismometer_axis_z.png')(lambda c: arrow(c, 30, 32, 10, 54, 'Z', 6, 46))
