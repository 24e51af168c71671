"""Stopwatch: the two recesses that hold the keys, and the keys themselves (start, pause, lap,
split, reset with their words; e-mail and mode switch with a glyph)."""
from svgkit import image, rrect_path, poly, bevel_stroke, f, LED
import widgets

WORD = (170, 174, 180)
WORD_LIT = (150, 190, 240)


@image('stopwatch_screen_hole_ninepatch.png')
def screen_hole(c):
    """The LED and table screens' bezel: the common hole frame, its shadow kept off the glass."""
    widgets.hole_frame(c, r_outer=9, lip=7, r_inner=4, window_shadow=False)


@image('stopwatch_ditch.png')
def ditch(c):
    """A tray milled into the base plate. The right tray is this image turned half a turn, so the
    shading is even on all sides and reads the same either way up."""
    w, h = c.w, c.h
    s = c.layer()
    r = 9
    d = rrect_path(1, 1, w - 2, h - 2, r)
    s.path(d, fill=(16, 18, 22))
    s.path(d, fill=s.lin(0, 0, 0, h, [(0, '#000000', 0.55), (0.18, '#000000', 0.0), (0.82, '#000000', 0.0), (1, '#000000', 0.55)]))
    s.path(d, fill=s.lin(0, 0, w, 0, [(0, '#000000', 0.45), (0.08, '#000000', 0.0), (0.92, '#000000', 0.0), (1, '#000000', 0.45)]))
    # the machined lip around the tray
    s.path(rrect_path(0.5, 0.5, w - 1, h - 1, r + 0.5), stroke='#000000', sw=1.0, op=0.85)
    s.path(rrect_path(1.5, 1.5, w - 3, h - 3, r - 0.5), stroke='#ffffff', sw=0.7, op=0.12)
    # fine milling rings on the floor
    for i in range(1, 4):
        y = h * i / 4
        s.line(r, y, w - r, y, '#ffffff', sw=0.4, op=0.025)


def key(c, word=None, glyph=None, lit=False):
    """A rubber key in a machined collar, as tall as the tray's slot; lit keys glow LED blue."""
    w, h = c.w, c.h
    sh = c.shadow(blur=1.6, opacity=0.5)
    r = 8
    sh.path(rrect_path(2, 3, w - 4, h - 4, r), fill='#000000')
    s = c.layer()
    s.path(rrect_path(1, 1, w - 2, h - 3, r), fill=s.lin(0, 0, 0, h, [(0, (96, 100, 106), 1), (1, (40, 42, 46), 1)]))
    s.path(rrect_path(1, 1, w - 2, h - 3, r), stroke='#000000', sw=0.7, op=0.8)
    ins = 3.5
    d = rrect_path(1 + ins, 1 + ins, w - 2 - 2 * ins, h - 3 - 2 * ins, r - ins + 1)
    s.path(d, fill=s.lin(0, ins, 0, h - ins, [(0, (72, 74, 79), 1), (1, (32, 33, 36), 1)]))
    s.path(d, fill=s.rad(w * 0.35, h * 0.2, w * 0.6, [(0, '#ffffff', 0.10), (1, '#ffffff', 0.0)]))
    bevel_stroke(s, rrect_path(1.6 + ins, 1.6 + ins, w - 3.2 - 2 * ins, h - 4.2 - 2 * ins, r - ins), 0, 0, w, h,
                 width=0.9, light=0.35, dark=0.5)
    cx, cy = w / 2, (h - 2) / 2

    def paint(layer, col, dy=0.0, op=None):
        if glyph:
            glyph(layer, cx, cy + dy - (5 if word else 0), col, op)
        if word:
            layer.text(cx, cy + dy + (11 if glyph else 4.5), word, 12.5, col, op=op)

    if lit:
        paint(c.glow(blur=2.2, opacity=0.9), LED)
        top = c.layer()
        paint(top, '#000000', 0.7, 0.6)
        paint(top, WORD_LIT)
    else:
        paint(s, '#000000', 0.8, 0.6)
        paint(s, WORD)


def play(s, cx, cy, col, op):
    s.path(poly([(cx - 4.5, cy - 6), (cx + 6, cy), (cx - 4.5, cy + 6)]), fill=col, op=op)


def pause(s, cx, cy, col, op):
    s.rect(cx - 5.5, cy - 6, 3.6, 12, r=0.8, fill=col, op=op)
    s.rect(cx + 1.9, cy - 6, 3.6, 12, r=0.8, fill=col, op=op)


def flag(s, cx, cy, col, op):
    # a lap: the chequered flag's pole and cloth
    s.rect(cx - 6, cy - 7, 1.6, 14, fill=col, op=op)
    s.path(poly([(cx - 4.4, cy - 7), (cx + 6, cy - 5.5), (cx - 4.4, cy - 1)]), fill=col, op=op)


def split(s, cx, cy, col, op):
    # a split: a line cut in two
    s.rect(cx - 8, cy - 1, 6.5, 2.2, r=1, fill=col, op=op)
    s.rect(cx + 1.5, cy - 1, 6.5, 2.2, r=1, fill=col, op=op)
    s.rect(cx - 0.8, cy - 6, 1.6, 12, r=0.8, fill=col, op=op)


def reset(s, cx, cy, col, op):
    # an arrow turning back to zero
    rr = 5.5
    s.path('M%s,%s A%s,%s 0 1 1 %s,%s' % (f(cx - rr), f(cy), f(rr), f(rr), f(cx - rr * 0.7), f(cy + rr * 0.7)),
           stroke=col, sw=1.8, op=op)
    s.path(poly([(cx - rr - 3.2, cy - 0.5), (cx - rr + 3.2, cy - 0.5), (cx - rr, cy + 3.3)]), fill=col, op=op)


def envelope(s, cx, cy, col, op):
    w, h = 20, 14
    x, y = cx - w / 2, cy - h / 2
    s.rect(x, y, w, h, r=1.5, stroke=col, sw=1.6, op=op)
    s.path('M%s,%s L%s,%s L%s,%s' % (f(x + 1), f(y + 1.5), f(cx), f(cy + 1.5), f(x + w - 1), f(y + 1.5)),
           stroke=col, sw=1.6, op=op)


def swap(s, cx, cy, col, op):
    # two arrows passing each other: lap <-> split
    for dy, right in ((-4, True), (4, False)):
        y = cy + dy
        x1, x2 = cx - 8, cx + 8
        s.rect(x1 + (0 if right else 4), y - 0.9, 12, 1.8, r=0.9, fill=col, op=op)
        tip = x2 if right else x1
        back = tip - 5 if right else tip + 5
        s.path(poly([(tip, y), (back, y - 4), (back, y + 4)]), fill=col, op=op)


image('stopwatch_button_start.png')(lambda c: key(c, 'START', play))
image('stopwatch_button_pause.png')(lambda c: key(c, 'PAUSE', pause, lit=True))
image('stopwatch_button_lap.png')(lambda c: key(c, 'LAP', flag, lit=True))
image('stopwatch_button_split.png')(lambda c: key(c, 'SPLIT', split, lit=True))
image('stopwatch_button_reset.png')(lambda c: key(c, 'RESET', reset))
image('stopwatch_button_email.png')(lambda c: key(c, None, envelope))
image('stopwatch_button_mode_switch.png')(lambda c: key(c, None, swap))
