"""Metronome: beat LEDs, setlist keys, start/stop and tap keys, the subdivision key, the tempo
knob with its hand, the volume slot, thumb and loudspeakers."""
import math

from svgkit import image, rrect_path, poly, bevel_stroke, grain, LED
import widgets

ORANGE = (255, 156, 52)


# --- beat LEDs ---------------------------------------------------------------------------------

def beat_led(c, colour, lit):
    """A round LED in a small black bezel: dark glass with a hint of colour, or lit with a halo."""
    w, h = c.w, c.h
    cx, cy = w / 2, h / 2
    r = min(w, h) / 2
    rl = r * 0.62
    if lit:
        g = c.glow(blur=r * 0.5, opacity=1.0)
        g.circle(cx, cy, rl * 1.45, fill=colour)
    s = c.layer()
    s.circle(cx, cy, rl + r * 0.16, fill=s.rad(cx, cy - r * 0.2, rl * 1.4, [(0, (70, 72, 76), 1), (1, (14, 15, 17), 1)]))
    s.circle(cx, cy, rl + r * 0.16, stroke='#000000', sw=0.5, op=0.8)
    if lit:
        bright = tuple(min(255, int(v * 0.25 + 255 * 0.75)) for v in colour)
        s.circle(cx, cy, rl, fill=s.rad(cx, cy, rl * 1.1, [(0, (255, 255, 255), 1), (0.35, bright, 1), (1, colour, 1)]))
    else:
        dim = tuple(int(v * 0.22) for v in colour)
        s.circle(cx, cy, rl, fill=s.rad(cx - rl * 0.25, cy - rl * 0.3, rl * 1.3, [(0, tuple(int(v * 0.45) for v in colour), 1), (1, dim, 1)]))
    # The glass catches the light at its top left.
    s.ellipse(cx - rl * 0.22, cy - rl * 0.38, rl * 0.45, rl * 0.24, fill='#ffffff', op=0.45 if lit else 0.18)


image('metronome_beat_blue_dimmed.png')(lambda c: beat_led(c, LED, False))
image('metronome_beat_blue_glowed.png')(lambda c: beat_led(c, LED, True))
image('metronome_beat_orange_dimmed.png')(lambda c: beat_led(c, ORANGE, False))
image('metronome_beat_orange_glowed.png')(lambda c: beat_led(c, ORANGE, True))


# --- keys --------------------------------------------------------------------------------------

def glyph_load(s, cx, cy, k, col):
    """A list of three lines with an arrow coming out of it to the right."""
    x0, w = cx - k * 0.24, k * 0.3
    for i in range(3):
        y = cy - k * 0.16 + i * k * 0.13
        s.rect(x0, y - k * 0.03, w, k * 0.06, r=k * 0.02, fill=col)
    ax = cx + k * 0.14
    s.path(poly([(ax, cy - k * 0.14), (ax + k * 0.16, cy), (ax, cy + k * 0.14)]), fill=col)


def glyph_save(s, cx, cy, k, col):
    """A list of three lines with a plus beside it."""
    x0, w = cx - k * 0.24, k * 0.28
    for i in range(3):
        y = cy - k * 0.16 + i * k * 0.13
        s.rect(x0, y - k * 0.03, w, k * 0.06, r=k * 0.02, fill=col)
    px, py, a, t = cx + k * 0.17, cy + k * 0.06, k * 0.11, k * 0.035
    s.rect(px - a, py - t, 2 * a, 2 * t, r=t * 0.5, fill=col)
    s.rect(px - t, py - a, 2 * t, 2 * a, r=t * 0.5, fill=col)


def glyph_play(s, cx, cy, k, col):
    s.path(poly([(cx - k * 0.12, cy - k * 0.2), (cx + k * 0.2, cy), (cx - k * 0.12, cy + k * 0.2)]), fill=col)


def glyph_halt(s, cx, cy, k, col):
    s.rect(cx - k * 0.16, cy - k * 0.16, k * 0.32, k * 0.32, r=k * 0.03, fill=col)


def glyph_none(s, cx, cy, k, col):
    pass


widgets.GLYPHS['setlist_load'] = glyph_load
widgets.GLYPHS['setlist_save'] = glyph_save
widgets.GLYPHS['metronome_play'] = glyph_play
widgets.GLYPHS['metronome_halt'] = glyph_halt
widgets.GLYPHS['blank'] = glyph_none

image('button_setlist_load.png')(lambda c: widgets.rubber_button(c, 'setlist_load'))
image('button_setlist_save.png')(lambda c: widgets.rubber_button(c, 'setlist_save'))
# Stopped: the play glyph waits; playing: the stop glyph is lit.
image('metronome_button_start.png')(lambda c: widgets.rubber_button(c, 'metronome_play'))
image('metronome_button_stop.png')(lambda c: widgets.rubber_button(c, 'metronome_halt', lit=True))
# The subdivision key carries its note glyph as a label.
image('metronome_button_sub_div.png')(lambda c: widgets.rubber_button(c, 'blank'))


@image('metronome_button_tap.png')
def tap_pad(c):
    """A wide rubber pad with a ribbed face and TAP embossed on it."""
    widgets.rubber_button(c, 'blank')
    w, h = c.w, c.h
    s = c.layer()
    for i in range(5):
        y = h * 0.26 + i * h * 0.11
        s.line(w * 0.14, y, w * 0.24, y, '#000000', sw=1.0, op=0.45)
        s.line(w * 0.14, y + 0.7, w * 0.24, y + 0.7, '#ffffff', sw=0.5, op=0.12)
        s.line(w * 0.76, y, w * 0.86, y, '#000000', sw=1.0, op=0.45)
        s.line(w * 0.76, y + 0.7, w * 0.86, y + 0.7, '#ffffff', sw=0.5, op=0.12)
    size = h * 0.34
    s.text(w / 2, h * 0.5 + size * 0.36 + 0.8, 'TAP', size, '#000000', op=0.8)
    s.text(w / 2, h * 0.5 + size * 0.36, 'TAP', size, (176, 180, 186))


# --- tempo knob --------------------------------------------------------------------------------

@image('metronome_tempo_wheel.png')
def tempo_wheel(c):
    """The knob the finger turns: a ribbed metal hub and, around it, a smoked glass ring through
    which the tempo arcs show, carried by a bright rim; the hand runs from the hub to the rim
    and points straight up at angle 0."""
    w, h = c.w, c.h
    cx, cy = w / 2, h / 2
    R = min(w, h) / 2 - 1.5
    hub = R * 0.56

    sh = c.shadow(blur=3.0, opacity=0.55)
    sh.circle(cx, cy + 2.5, hub + 2, fill='#000000')
    sh.path(ring(cx, cy + 2, R, R - 4), fill='#000000', extra=' fill-rule="evenodd"')

    s = c.layer()
    # Smoked glass between hub and rim: the dial below stays readable.
    s.path(ring(cx, cy, R - 2, hub), fill=s.rad(cx, cy, R, [(0, (10, 14, 20), 0.0), (0.6, (10, 14, 20), 0.12),
                                                            (1, (10, 14, 20), 0.38)]), extra=' fill-rule="evenodd"')
    s.path(ring(cx, cy, R - 2, hub + 0.5), fill=s.lin(cx - R, cy - R, cx + R * 0.2, cy + R,
                                                      [(0, '#ffffff', 0.10), (0.45, '#ffffff', 0.02), (1, '#ffffff', 0.0)]),
           extra=' fill-rule="evenodd"')
    # The rim: a thin machined ring.
    s.path(ring(cx, cy, R, R - 4), fill=s.lin(0, cy - R, 0, cy + R, [(0, (210, 214, 220), 1), (0.5, (120, 124, 130), 1),
                                                                     (1, (60, 62, 66), 1)]), extra=' fill-rule="evenodd"')
    s.circle(cx, cy, R, stroke='#000000', sw=0.7, op=0.8)
    s.circle(cx, cy, R - 4, stroke='#000000', sw=0.6, op=0.7)
    bevel_stroke(s, circle_d(cx, cy, R - 0.8), cx - R, cy - R, 2 * R, 2 * R, width=0.8, light=0.55, dark=0.45)

    # The hand: a tapered bar from the hub to the rim with a lit tip.
    hand_w0, hand_w1 = R * 0.07, R * 0.025
    top = cy - R + 5
    base = cy - hub + 2
    g = c.glow(blur=2.4, opacity=0.85)
    g.path(poly([(cx - hand_w1 * 1.2, top), (cx + hand_w1 * 1.2, top), (cx + hand_w1 * 1.2, top + R * 0.12),
                 (cx - hand_w1 * 1.2, top + R * 0.12)]), fill=ORANGE)
    hs = c.shadow(blur=1.2, opacity=0.6)
    hs.path(poly([(cx - hand_w1, top + 1.5), (cx + hand_w1, top + 1.5), (cx + hand_w0, base + 1.5), (cx - hand_w0, base + 1.5)]),
            fill='#000000')
    t = c.layer()
    t.path(poly([(cx - hand_w1, top), (cx + hand_w1, top), (cx + hand_w0, base), (cx - hand_w0, base)]),
           fill=t.lin(cx - hand_w0, 0, cx + hand_w0, 0, [(0, (150, 154, 160), 1), (0.5, (236, 238, 240), 1), (1, (110, 112, 118), 1)]))
    t.path(poly([(cx - hand_w1, top), (cx + hand_w1, top), (cx + hand_w1 * 1.15, top + R * 0.12),
                 (cx - hand_w1 * 1.15, top + R * 0.12)]), fill=ORANGE)

    # The hub: brushed metal with grip ribs on its edge and a finger dimple.
    t.circle(cx, cy, hub, fill=t.lin(0, cy - hub, 0, cy + hub, [(0, (120, 124, 130), 1), (1, (46, 48, 52), 1)]))
    ribs = 48
    for i in range(ribs):
        a = 2 * math.pi * i / ribs
        x1, y1 = cx + math.cos(a) * (hub - 5), cy + math.sin(a) * (hub - 5)
        x2, y2 = cx + math.cos(a) * (hub - 0.8), cy + math.sin(a) * (hub - 0.8)
        light = 0.5 + 0.5 * math.cos(a + math.pi * 0.75)
        t.line(x1, y1, x2, y2, '#000000', sw=1.1, op=0.5)
        t.line(x1 + 0.5, y1 + 0.5, x2 + 0.5, y2 + 0.5, '#ffffff', sw=0.5, op=0.08 + 0.22 * light)
    face = hub - 6
    t.circle(cx, cy, face, fill=t.lin(cx - face, cy - face, cx + face * 0.4, cy + face,
                                      [(0, (176, 180, 186), 1), (0.55, (104, 107, 112), 1), (1, (62, 64, 68), 1)]))
    grain(t, cx - face * 0.7, cy - face * 0.7, face * 1.4, face * 1.4, c.seed, density=0.5, light=0.06, dark=0.08)
    for i in range(1, 6):
        t.circle(cx, cy, face * (0.18 * i), stroke='#ffffff', sw=0.4, op=0.05)
    t.circle(cx, cy, face, stroke='#000000', sw=0.7, op=0.7)
    bevel_stroke(t, circle_d(cx, cy, face - 0.6), cx - face, cy - face, 2 * face, 2 * face, width=1.0, light=0.5, dark=0.5)
    # Finger dimple near the rim side of the hub, on the line of the hand.
    dx, dy, dr = cx, cy - face * 0.55, face * 0.2
    t.circle(dx, dy, dr, fill=t.rad(dx, dy - dr * 0.4, dr * 1.3, [(0, (40, 42, 46), 1), (1, (140, 144, 150), 1)]))
    t.circle(dx, dy, dr, stroke='#000000', sw=0.5, op=0.5)
    t.path('M%f,%f A%f,%f 0 0 0 %f,%f' % (dx - dr * 0.8, dy + dr * 0.6, dr, dr, dx + dr * 0.8, dy + dr * 0.6),
           stroke='#ffffff', sw=0.6, op=0.35)


def circle_d(cx, cy, r):
    return 'M%f,%f A%f,%f 0 1 0 %f,%f A%f,%f 0 1 0 %f,%f Z' % (cx - r, cy, r, r, cx + r, cy, r, r, cx - r, cy)


def ring(cx, cy, r1, r2):
    return circle_d(cx, cy, r1) + ' ' + circle_d(cx, cy, r2)


# --- volume control ----------------------------------------------------------------------------

@image('metronome_volume_slider.png')
def volume_slot(c):
    """The slot the volume thumb runs in: a dark groove with a lit lower lip. Flat in its middle
    columns, so it repeats without seams."""
    w, h = c.w, c.h
    s = c.layer()
    y, hh = h * 0.3, h * 0.4
    s.path(rrect_path(1, y, w - 2, hh, hh / 2), fill=s.lin(0, y, 0, y + hh, [(0, (6, 8, 10), 1), (1, (30, 33, 38), 1)]))
    s.path(rrect_path(1, y, w - 2, hh, hh / 2), stroke='#000000', sw=0.8, op=0.8)
    s.path(rrect_path(0.5, y - 0.6, w - 1, hh + 1.2, hh / 2 + 0.6),
           stroke=s.lin(0, y - 1, 0, y + hh + 1, [(0, '#000000', 0.5), (1, '#ffffff', 0.3)]), sw=0.7)
    s.line(4, y + hh * 0.5, w - 4, y + hh * 0.5, LED, sw=1.0, op=0.35)


@image('metronome_volume_nob.png')
def volume_thumb(c):
    """A round knurled thumb with a blue index line."""
    w, h = c.w, c.h
    cx, cy = w / 2, h / 2 - 0.5
    r = min(w, h) / 2 - 2
    sh = c.shadow(blur=1.6, opacity=0.55)
    sh.circle(cx, cy + 1.5, r, fill='#000000')
    s = c.layer()
    s.circle(cx, cy, r, fill=s.lin(0, cy - r, 0, cy + r, [(0, (196, 200, 206), 1), (1, (70, 72, 78), 1)]))
    s.circle(cx, cy, r, stroke='#000000', sw=0.7, op=0.8)
    s.circle(cx, cy, r * 0.72, fill=s.rad(cx - r * 0.3, cy - r * 0.35, r * 1.2, [(0, (220, 224, 228), 1), (1, (92, 95, 100), 1)]))
    bevel_stroke(s, circle_d(cx, cy, r - 0.6), cx - r, cy - r, 2 * r, 2 * r, width=0.8)
    s.line(cx, cy - r * 0.6, cx, cy + r * 0.6, LED, sw=1.4, cap='round')


def speaker(c, waves):
    """A loudspeaker with `waves` sound arcs, embossed in pale grey."""
    w, h = c.w, c.h
    k = min(w, h)
    cx, cy = w * 0.36, h / 2

    def draw(s, col, dy):
        s.path(poly([(cx - k * 0.3, cy - k * 0.12 + dy), (cx - k * 0.14, cy - k * 0.12 + dy), (cx + k * 0.06, cy - k * 0.3 + dy),
                     (cx + k * 0.06, cy + k * 0.3 + dy), (cx - k * 0.14, cy + k * 0.12 + dy), (cx - k * 0.3, cy + k * 0.12 + dy)]),
               fill=col)
        for i in range(waves):
            r = k * (0.16 + 0.13 * i)
            x0 = cx + k * 0.08
            a = math.radians(48)
            s.path('M%f,%f A%f,%f 0 0 1 %f,%f' % (x0 + r * math.cos(a), cy - r * math.sin(a) + dy, r, r,
                                                   x0 + r * math.cos(a), cy + r * math.sin(a) + dy),
                   stroke=col, sw=k * 0.07)

    s = c.layer()
    draw(s, '#000000', 0.8)
    draw(s, (170, 174, 180), 0)


image('metronome_volume_min.png')(lambda c: speaker(c, 0))
image('metronome_volume_max.png')(lambda c: speaker(c, 3))


@image('settings_button_clear.png')
def clear_button(c):
    """The clear key at the end of a text field: a grey disc with a white cross."""
    w, h = c.w, c.h
    cx, cy = w / 2, h / 2
    r = min(w, h) / 2 - 1.5
    s = c.layer()
    s.circle(cx, cy, r, fill=(132, 136, 142))
    s.circle(cx, cy, r, stroke='#000000', sw=0.5, op=0.4)
    k = r * 0.42
    s.line(cx - k, cy - k, cx + k, cy + k, '#ffffff', sw=max(1.2, r * 0.22), cap='round')
    s.line(cx - k, cy + k, cx + k, cy - k, '#ffffff', sw=max(1.2, r * 0.22), cap='round')
