"""Flashlight: the head's knurled bezel with its printed band (tiles sideways under the strobe
labels), the body and its rubber grips, the brightness dial and knob round the SOS key, the slide
switch with its LED, and the Morse drawer's compartment, screen, key and shadow."""
import math

from svgkit import (image, grain, screw, rrect_path, circle_path, ring_path, poly, bevel_stroke,
                    glass_highlight, f, LED, RED)
import widgets

EVEN = ' fill-rule="evenodd"'
BAND_TOP = 56        # where the printed band of the head starts (points)


# --- head -------------------------------------------------------------------------------------

@image('flashlight_head.png')
def head(c):
    """One 40-point repeat of the bezel: chrome lip, knurled ring, groove, printed band."""
    w, h = c.w, c.h
    s = c.layer()
    # chrome lip
    s.rect(0, 0, w, 7, fill=s.lin(0, 0, 0, 7, [(0, (70, 72, 76), 1), (0.3, (222, 225, 230), 1), (0.6, (150, 154, 160), 1),
                                              (1, (60, 62, 66), 1)]))
    # knurled ring: ridges every 4 points, lit on their left flank
    ring_top, ring_bottom = 7, BAND_TOP - 5
    s.rect(0, ring_top, w, ring_bottom - ring_top,
           fill=s.lin(0, ring_top, 0, ring_bottom, [(0, (58, 61, 66), 1), (0.35, (46, 48, 52), 1), (1, (28, 29, 32), 1)]))
    step = 4.0
    for i in range(int(w / step)):
        x = i * step
        s.rect(x + 0.4, ring_top + 1, 1.3, ring_bottom - ring_top - 2, fill='#ffffff', fop=0.16)
        s.rect(x + 1.7, ring_top + 1, 1.0, ring_bottom - ring_top - 2, fill='#ffffff', fop=0.06)
        s.rect(x + 2.9, ring_top + 1, 1.1, ring_bottom - ring_top - 2, fill='#000000', fop=0.45)
    s.rect(0, ring_top, w, 1.2, fill='#000000', fop=0.6)
    s.rect(0, ring_top + 1.2, w, 0.8, fill='#ffffff', fop=0.18)
    # groove between ring and band
    s.rect(0, ring_bottom, w, 5, fill=s.lin(0, ring_bottom, 0, ring_bottom + 5,
                                            [(0, (8, 8, 10), 1), (0.7, (22, 23, 26), 1), (1, (90, 93, 98), 1)]))
    # printed band: satin aluminium, lit from the top
    s.rect(0, BAND_TOP, w, h - BAND_TOP, fill=s.lin(0, BAND_TOP, 0, h, [(0, (224, 226, 229), 1), (0.15, (206, 209, 213), 1),
                                                                        (0.85, (188, 191, 196), 1), (1, (150, 153, 158), 1)]))
    for k in range(14):
        y = BAND_TOP + 2 + k * (h - BAND_TOP - 4) / 14.0
        s.line(0, y, w, y, '#ffffff' if k % 2 else '#000000', sw=0.35, op=0.10 if k % 2 else 0.05)
    s.rect(0, BAND_TOP, w, 0.8, fill='#ffffff', fop=0.8)
    s.rect(0, h - 1, w, 1, fill='#000000', fop=0.5)


@image('flashlight_strobe_pointer.png')
def strobe_pointer(c):
    """The fixed mark under the selected label, pointing up at it."""
    w, h = c.w, c.h
    g = c.glow(blur=1.4, opacity=0.9)
    tri = poly([(w / 2, 1.2), (w - 2, h - 0.6), (2, h - 0.6)])
    g.path(tri, fill=LED)
    s = c.layer()
    s.path(tri, fill=s.lin(0, 0, 0, h, [(0, (190, 215, 248), 1), (1, (80, 130, 200), 1)]))
    s.path(tri, stroke='#0c1420', sw=0.5, op=0.8)


# --- body -------------------------------------------------------------------------------------

@image('flashlight_body.png')
def body(c):
    """Anodised graphite, stretched from its middle; a machined collar along the top edge."""
    w, h = c.w, c.h
    s = c.layer()
    s.rect(0, 0, w, h, fill=(50, 53, 58))
    s.rect(0, 0, w, 10, fill=s.lin(0, 0, 0, 10, [(0, (24, 25, 28), 1), (0.2, (118, 122, 128), 1), (0.45, (84, 88, 94), 1),
                                                (1, (50, 53, 58), 1)]))
    s.rect(0, 10, w, 1, fill='#000000', fop=0.25)
    s.rect(0, h - 3, w, 3, fill=s.lin(0, h - 3, 0, h, [(0, (50, 53, 58), 1), (1, (20, 21, 24), 1)]))


def grip_rib(s, x0, w, y, h, flip):
    """One rubber rib across the grip: lit above, shadowed below."""
    s.rect(x0, y, w, h, fill=s.lin(0, y, 0, y + h, [(0, (70, 72, 77), 1), (0.45, (44, 45, 49), 1), (1, (18, 19, 21), 1)]))
    s.rect(x0, y + 0.2, w, 0.6, fill='#ffffff', fop=0.16)


@image('flashlight_handle_top.png')
def handle_top(c):
    """The upper end of the left grip: a rounded rubber cap over the first ribs."""
    w, h = c.w, c.h
    sh = c.shadow(blur=1.6, opacity=0.5)
    sh.path(rrect_path(-8, 4, w + 6, h + 10, 9), fill='#000000')
    s = c.layer()
    d = rrect_path(-8, 2, w + 6, h + 10, 9)
    s.path(d, fill=s.lin(0, 0, w, 0, [(0, (30, 31, 34), 1), (0.6, (40, 41, 45), 1), (1, (22, 23, 25), 1)]))
    for k in range(3):
        grip_rib(s, 0, w - 3, 12 + k * 12, 8, False)
    s.path(d, stroke='#000000', sw=0.8, op=0.8)
    s.path(rrect_path(-7.2, 2.8, w + 4.4, h + 10, 8.2), stroke='#ffffff', sw=0.6, op=0.16)


@image('flashlight_handle_bottom.png')
def handle_bottom(c):
    """One 12-point repeat of the left grip's ribs."""
    w, h = c.w, c.h
    s = c.layer()
    s.rect(0, 0, w - 2, h, fill=s.lin(0, 0, w, 0, [(0, (30, 31, 34), 1), (0.6, (40, 41, 45), 1), (1, (22, 23, 25), 1)]))
    grip_rib(s, 0, w - 3, 2, 8, False)
    s.rect(w - 2.8, 0, 0.8, h, fill='#000000', fop=0.8)
    s.rect(w - 2, 0, 2, h, fill=s.lin(w - 2, 0, w, 0, [(0, '#000000', 0.45), (1, '#000000', 0.0)]))


@image('flashlight_arrow.png')
def arrow(c):
    """Engraved double chevron: pull the body down."""
    w, h = c.w, c.h
    s = c.layer()
    for k, y in enumerate((2.0, 7.0)):
        pts = [(w / 2 - 12, y), (w / 2, y + 5), (w / 2 + 12, y)]
        s.path(poly(pts, close=False), stroke='#ffffff', sw=1.6, op=0.12)
        s.path(poly([(x, yy - 0.8) for x, yy in pts], close=False), stroke='#000000', sw=1.6, op=0.55 - 0.15 * k)


# --- brightness dial and knob ------------------------------------------------------------------

def polar(cx, cy, r, deg):
    a = math.radians(deg)
    return cx + r * math.sin(a), cy - r * math.cos(a)


def sun(s, cx, cy, r, col, rays=8):
    s.circle(cx, cy, r, fill=col)
    for i in range(rays):
        x1, y1 = polar(cx, cy, r * 1.6, i * 360.0 / rays)
        x2, y2 = polar(cx, cy, r * 2.3, i * 360.0 / rays)
        s.line(x1, y1, x2, y2, col, sw=max(0.6, r * 0.45), cap='round')


@image('flashlight_knob_bkg.png')
def knob_bkg(c):
    """A machined dial plate: the brightness scale from the left stop to the right one over the top."""
    w, h = c.w, c.h
    cx, cy = w / 2, h / 2
    R = w / 2 - 2
    sh = c.shadow(blur=2.4, opacity=0.55)
    sh.circle(cx + 0.8, cy + 2.2, R, fill='#000000')
    s = c.layer()
    s.circle(cx, cy, R, fill=s.lin(0, cy - R, 0, cy + R, [(0, (92, 96, 102), 1), (0.5, (62, 65, 70), 1), (1, (38, 40, 44), 1)]))
    s.circle(cx, cy, R - 3, fill=s.rad(cx - R * 0.3, cy - R * 0.45, R * 1.6, [(0, (70, 74, 80), 1), (1, (36, 38, 42), 1)]))
    s.circle(cx, cy, R, stroke='#000000', sw=0.9, op=0.8)
    bevel_stroke(s, circle_path(cx, cy, R - 1), cx - R, cy - R, 2 * R, 2 * R, width=1.2, light=0.5, dark=0.5)
    # the knob's seat: a dark recess with a lit lower lip
    seat = 66.5
    s.circle(cx, cy, seat, fill=(14, 15, 17))
    s.circle(cx, cy, seat, stroke=s.lin(0, cy - seat, 0, cy + seat, [(0, '#000000', 0.9), (1, '#ffffff', 0.3)]), sw=1.2)
    # scale: a widening wedge from -60 to +60 degrees, LED blue, with ticks
    r_in, r_out = seat + 6, R - 7
    glow = c.glow(blur=2.0, opacity=0.75)
    steps = 48
    wedge_outer = [polar(cx, cy, r_in + 1.5 + (r_out - r_in - 4) * i / steps, -60 + 120.0 * i / steps) for i in range(steps + 1)]
    wedge_inner = [polar(cx, cy, r_in, -60 + 120.0 * i / steps) for i in range(steps, -1, -1)]
    wedge = poly(wedge_outer + wedge_inner)
    glow.path(wedge, fill=LED)
    s2 = c.layer()
    s2.path(wedge, fill=s2.lin(cx - R, 0, cx + R, 0, [(0, (40, 66, 100), 1), (1, (150, 190, 240), 1)]))
    for i in range(13):
        deg = -60 + i * 10
        major = i % 3 == 0
        x1, y1 = polar(cx, cy, r_out + 1, deg)
        x2, y2 = polar(cx, cy, r_out + (5.5 if major else 3), deg)
        s2.line(x1, y1, x2, y2, (205, 212, 222), sw=1.3 if major else 0.7)
    # dim and bright suns at the stops
    x, y = polar(cx, cy, R - 16, -76)
    sun(s2, x, y, 1.6, (150, 158, 170))
    x, y = polar(cx, cy, R - 16, 76)
    sun(s2, x, y, 3.0, (205, 212, 222))
    # the stops themselves: two small pins
    for deg in (-63, 63):
        x, y = polar(cx, cy, seat + 2.5, deg)
        s2.circle(x, y + 0.5, 2.3, fill='#000000', op=0.5)
        s2.circle(x, y, 2.0, fill=s2.rad(x - 0.7, y - 0.7, 2.6, [(0, (230, 232, 236), 1), (1, (100, 104, 110), 1)]))
    for deg in (135, 225):
        x, y = polar(cx, cy, R - 9, deg)
        screw(s2, x, y, 3.0, angle=deg)


@image('flashlight_knob.png')
def knob(c):
    """The knob ring, its pointer straight up; the SOS key sits in its middle."""
    w, h = c.w, c.h
    cx, cy = w / 2, h / 2
    R = w / 2 - 2
    hole = 37.5
    sh = c.shadow(blur=2.2, opacity=0.6)
    sh.path(ring_path(cx + 0.6, cy + 2.4, R, hole), fill='#000000', extra=EVEN)
    s = c.layer()
    # serrated rim: 60 teeth
    teeth = 60
    pts = []
    for i in range(teeth * 2):
        deg = i * 180.0 / teeth
        r = R if i % 2 == 0 else R - 2.2
        pts.append(polar(cx, cy, r, deg))
    s.path(poly(pts) + ' ' + circle_path(cx, cy, hole), fill=s.lin(0, cy - R, 0, cy + R, [(0, (150, 154, 160), 1),
                                                                                        (0.5, (78, 81, 87), 1), (1, (40, 42, 46), 1)]),
           extra=EVEN)
    s.path(poly(pts), stroke='#000000', sw=0.6, op=0.7)
    # the grip face: brushed steel, darker towards the hole
    face = R - 7
    s.path(ring_path(cx, cy, face, hole), fill=s.rad(cx - R * 0.35, cy - R * 0.5, R * 1.8,
                                                      [(0, (196, 200, 206), 1), (0.45, (122, 126, 132), 1), (1, (50, 52, 56), 1)]),
           extra=EVEN)
    for k in range(36):
        a = k * 10
        x1, y1 = polar(cx, cy, hole + 3, a)
        x2, y2 = polar(cx, cy, face - 2, a)
        s.line(x1, y1, x2, y2, '#ffffff' if k % 2 else '#000000', sw=0.3, op=0.10)
    s.circle(cx, cy, face, stroke='#000000', sw=0.7, op=0.55)
    s.circle(cx, cy, hole, stroke='#000000', sw=1.2, op=0.9)
    s.circle(cx, cy, hole + 1.1, stroke='#ffffff', sw=0.5, op=0.25)
    # the pointer: an LED-blue inlay at the top
    x1, y1 = polar(cx, cy, face - 3, 0)
    x2, y2 = polar(cx, cy, hole + 6, 0)
    g = c.glow(blur=1.8, opacity=0.9)
    g.line(x1, y1, x2, y2, LED, sw=3.2, cap='round')
    t = c.layer()
    t.line(x1, y1 + 0.6, x2, y2 + 0.6, '#000000', sw=3.4, op=0.6, cap='round')
    t.line(x1, y1, x2, y2, (170, 205, 248), sw=2.2, cap='round')


def glyph_sos(s, cx, cy, k, col):
    s.text(cx, cy + k * 0.11, 'SOS', k * 0.3, col, family='DejaVu Sans')


widgets.GLYPHS['sos'] = glyph_sos


@image('flashlight_button_sos.png')
def sos_button(c):
    """A round rubber key; its letters glow red, the colour of warnings."""
    w, h = c.w, c.h
    widgets.rubber_button(c, 'sos', dark=True, round_=True)
    k = min(w, h)
    cx, cy = w / 2, (h - 2) / 2
    g = c.glow(blur=2.0, opacity=0.8)
    glyph_sos(g, cx, cy, k, RED)
    t = c.layer()
    glyph_sos(t, cx, cy + 0.7, k, '#000000')
    glyph_sos(t, cx, cy, k, (238, 96, 86))


# --- slide switch -----------------------------------------------------------------------------

@image('flashlight_switch_bkg.png')
def switch_bkg(c):
    """The switch's slot, cut into the body, with the on end at the top."""
    w, h = c.w, c.h
    s = c.layer()
    s.path(rrect_path(0.5, 0.5, w - 1, h - 1, 12), fill=s.lin(0, 0, 0, h, [(0, (30, 31, 34), 1), (1, (44, 46, 50), 1)]))
    s.path(rrect_path(0.5, 0.5, w - 1, h - 1, 12), stroke=s.lin(0, 0, 0, h, [(0, '#000000', 0.9), (1, '#ffffff', 0.3)]), sw=1.2)
    inner = rrect_path(5, 5, w - 10, h - 10, 9)
    s.path(inner, fill=s.lin(0, 5, 0, h - 5, [(0, (6, 7, 8), 1), (0.12, (16, 17, 19), 1), (1, (22, 23, 26), 1)]))
    s.path(rrect_path(5, 5, w - 10, 10, 9), fill=s.lin(0, 5, 0, 15, [(0, '#000000', 0.7), (1, '#000000', 0.0)]))
    s.path(inner, stroke=s.lin(0, 5, 0, h - 5, [(0, '#000000', 0.8), (1, '#ffffff', 0.22)]), sw=1.0)
    # the travel's rails
    for x in (w / 2 - 7, w / 2 + 7):
        s.line(x, 14, x, h - 14, '#000000', sw=1.0, op=0.6)
        s.line(x + 0.8, 14, x + 0.8, h - 14, '#ffffff', sw=0.5, op=0.08)


@image('flashlight_switch_button.png')
def switch_button(c):
    """The slider: a ribbed metal thumb with the LED's well near its top."""
    w, h = c.w, c.h
    sh = c.shadow(blur=2.0, opacity=0.6)
    sh.path(rrect_path(2, 4, w - 4, h - 4, 8), fill='#000000')
    s = c.layer()
    d = rrect_path(1.5, 1.5, w - 3, h - 4, 8)
    s.path(d, fill=s.lin(0, 0, 0, h, [(0, (176, 180, 186), 1), (0.5, (120, 124, 130), 1), (1, (70, 73, 78), 1)]))
    grain(s, 4, 4, w - 8, h - 10, c.seed, density=0.8, light=0.12, dark=0.12)
    s.path(d, stroke='#000000', sw=0.8, op=0.85)
    bevel_stroke(s, rrect_path(2.5, 2.5, w - 5, h - 6, 7), 0, 0, w, h, width=1.1, light=0.6, dark=0.5)
    # the LED's well
    s.circle(w / 2, 10, 7.6, fill=(14, 15, 17))
    s.circle(w / 2, 10, 7.6, stroke=s.lin(0, 2, 0, 18, [(0, '#000000', 0.9), (1, '#ffffff', 0.5)]), sw=1.0)
    # grip ribs
    for k in range(6):
        y = 24 + k * 5
        s.rect(9, y, w - 18, 2.2, r=1.1, fill=s.lin(0, y, 0, y + 2.2, [(0, '#000000', 0.55), (1, '#000000', 0.2)]))
        s.line(9.5, y + 2.6, w - 9.5, y + 2.6, '#ffffff', sw=0.6, op=0.35)


def led(c, lit):
    w, h = c.w, c.h
    cx, cy = w / 2, 10
    r = 5.4
    if lit:
        g = c.glow(blur=3.0, opacity=1.0)
        g.circle(cx, cy, r + 1.5, fill=LED)
    s = c.layer()
    if lit:
        s.circle(cx, cy, r, fill=s.rad(cx - 1.5, cy - 1.8, r * 1.4, [(0, (240, 248, 255), 1), (0.4, (150, 195, 250), 1),
                                                                    (1, (60, 110, 190), 1)]))
    else:
        s.circle(cx, cy, r, fill=s.rad(cx - 1.5, cy - 1.8, r * 1.4, [(0, (70, 84, 104), 1), (1, (18, 24, 34), 1)]))
    s.circle(cx, cy, r, stroke='#000000', sw=0.6, op=0.7)
    s.ellipse(cx - 1.6, cy - 2.2, 1.9, 1.2, fill='#ffffff', op=0.7 if lit else 0.35)


image('flashlight_switch_led_on.png')(lambda c: led(c, True))
image('flashlight_switch_led_off.png')(lambda c: led(c, False))


# --- Morse drawer -----------------------------------------------------------------------------

@image('flashlight_morse_background.png')
def morse_background(c):
    """The drawer's compartment, stretched from its middle: dark, in shadow under its edges."""
    w, h = c.w, c.h
    s = c.layer()
    s.rect(0, 0, w, h, fill=(26, 28, 31))
    s.rect(0, 0, 3, h, fill=s.lin(0, 0, 3, 0, [(0, '#000000', 0.7), (1, '#000000', 0.0)]))
    s.rect(w - 3, 0, 3, h, fill=s.lin(w - 3, 0, w, 0, [(0, '#000000', 0.0), (1, '#000000', 0.7)]))
    s.rect(0, h - 4, w, 4, fill=s.lin(0, h - 4, 0, h, [(0, '#000000', 0.0), (1, '#000000', 0.5)]))


@image('flashlight_morse_text_screen.png')
def morse_text_screen(c):
    """The message's screen: dark glass in a bevelled frame, stretched from its middle."""
    w, h = c.w, c.h
    widgets.hole_frame(c, r_outer=9, lip=7, r_inner=4)
    back = c.layers.pop(1)
    s = c.layer()
    s.path(rrect_path(6, 6, w - 12, h - 12, 4), fill=(6, 9, 14))
    c.layers.append(back)
    g = c.layer()
    g.path(rrect_path(8, 8, w - 16, (h - 16) / 2, 3), fill=g.lin(0, 8, 0, 8 + (h - 16) / 2, [(0, '#ffffff', 0.05),
                                                                                           (1, '#ffffff', 0.0)]))


@image('flashlight_morse_button_transmit.png')
def transmit_button(c):
    """A wide rubber key; the button writes TRANSMIT or STOP on it."""
    w, h = c.w, c.h
    sh = c.shadow(blur=1.6, opacity=0.5)
    r = h * 0.28
    sh.path(rrect_path(2, 3, w - 4, h - 4, r), fill='#000000')
    s = c.layer()
    s.path(rrect_path(1, 1, w - 2, h - 3, r), fill=s.lin(0, 0, 0, h, [(0, (96, 100, 106), 1), (1, (40, 42, 46), 1)]))
    s.path(rrect_path(1, 1, w - 2, h - 3, r), stroke='#000000', sw=0.8, op=0.85)
    ins = 3.0
    d = rrect_path(1 + ins, 1 + ins, w - 2 - 2 * ins, h - 3 - 2 * ins, r - ins)
    s.path(d, fill=s.lin(0, ins, 0, h - ins, [(0, (72, 76, 82), 1), (1, (32, 34, 37), 1)]))
    s.path(d, fill=s.rad(w * 0.3, h * 0.2, w * 0.6, [(0, '#ffffff', 0.09), (1, '#ffffff', 0.0)]))
    bevel_stroke(s, rrect_path(1.6 + ins, 1.6 + ins, w - 3.2 - 2 * ins, h - 4.2 - 2 * ins, r - ins - 0.6), 0, 0, w, h,
                 width=0.9, light=0.35, dark=0.5)
    # a status stripe of LED blue at the key's left end
    gl = c.glow(blur=1.6, opacity=0.8)
    gl.rect(10, h / 2 - 7, 2.4, 12, r=1.2, fill=LED)
    t = c.layer()
    t.rect(10, h / 2 - 7, 2.4, 12, r=1.2, fill=(160, 198, 246))


@image('flashlight_morse_shadow.png')
def morse_shadow(c):
    """Shadow thrown downwards from an edge (turned and flipped for the others)."""
    w, h = c.w, c.h
    s = c.layer()
    s.rect(0, 0, w, h, fill=s.lin(0, 0, 0, h, [(0, '#000000', 0.65), (0.5, '#000000', 0.25), (1, '#000000', 0.0)]))
