"""Teslameter: run and stop keys, the tape's pointer, the lower panel, the field graph's paper."""
from svgkit import image, rrect_path, poly, bevel_stroke, screw, grain, RED
import widgets


def glyph_run(s, cx, cy, k, col):
    s.path(poly([(cx - k * 0.16, cy - k * 0.22), (cx + k * 0.22, cy), (cx - k * 0.16, cy + k * 0.22)]), fill=col)


def glyph_halt(s, cx, cy, k, col):
    s.rect(cx - k * 0.17, cy - k * 0.17, k * 0.34, k * 0.34, r=k * 0.03, fill=col)


widgets.GLYPHS['tesla_run'] = glyph_run
widgets.GLYPHS['tesla_halt'] = glyph_halt
# Stopped: the run glyph waits to be pressed; running: the stop glyph is lit.
image('teslameter_button_start.png')(lambda c: widgets.rubber_button(c, 'tesla_run'))
image('teslameter_button_stop.png')(lambda c: widgets.rubber_button(c, 'tesla_halt', lit=True))


@image('teslameter_hand.png')
def hand(c):
    """The fixed pointer over the sliding tape: a red index line with a wedge at the top, its
    tip on the vertical centre line of the image."""
    w, h = c.w, c.h
    cx = w / 2
    sh = c.shadow(blur=1.2, opacity=0.55)
    sh.path(poly([(cx - 6, 1.5), (cx + 6, 1.5), (cx + 1.2, 13), (cx + 1.2, h - 1), (cx - 0.2, h - 1), (cx - 0.2, 13)]),
            fill='#000000')
    g = c.glow(blur=1.8, opacity=0.55)
    g.rect(cx - 1, 10, 2, h - 12, fill=RED)
    s = c.layer()
    s.rect(cx - 0.75, 10, 1.5, h - 11, fill=s.lin(0, 0, 0, h, [(0, (255, 90, 70), 1), (1, (200, 30, 24), 1)]))
    wedge = poly([(cx - 6, 0.5), (cx + 6, 0.5), (cx, 13)])
    s.path(wedge, fill=s.lin(0, 0, 0, 13, [(0, (255, 110, 90), 1), (1, (190, 26, 20), 1)]))
    s.path(wedge, stroke='#000000', sw=0.6, op=0.6)
    s.line(cx - 4.6, 1.3, cx + 4.6, 1.3, '#ffffff', sw=0.6, op=0.55)


@image('teslameter_led_screen_with_button_output_ninepatch.png')
def panel(c):
    """The lower panel: a raised machined tray whose floor is left open for the dot pattern
    the view lays under it. Flat middle rows and columns so it stretches without seams."""
    w, h = c.w, c.h
    sh = c.shadow(blur=1.6, opacity=0.5)
    sh.path(rrect_path(1, 2, w - 2, h - 2, 8), fill='#000000')
    s = c.layer()
    outer = rrect_path(0.5, 0.5, w - 1, h - 1, 8)
    lip = 6
    inner = rrect_path(lip, lip, w - 2 * lip, h - 2 * lip, 4)
    s.path(outer + ' ' + inner, fill=s.lin(0, 0, 0, h, [(0, (92, 96, 102), 1), (0.5, (62, 65, 70), 1), (1, (42, 44, 48), 1)]),
           extra=' fill-rule="evenodd"')
    s.path(outer, stroke='#000000', sw=0.8, op=0.75)
    bevel_stroke(s, rrect_path(1.3, 1.3, w - 2.6, h - 2.6, 7.2), 0, 0, w, h, width=1.0, light=0.5, dark=0.45)
    g = s.lin(0, lip, 0, h - lip, [(0, '#000000', 0.9), (0.5, '#000000', 0.45), (1, '#ffffff', 0.3)])
    s.path(rrect_path(lip - 0.5, lip - 0.5, w - 2 * lip + 1, h - 2 * lip + 1, 4.5), stroke=g, sw=1.2)
    for (x, y) in ((3.6, 3.6), (w - 3.6, 3.6), (3.6, h - 3.6), (w - 3.6, h - 3.6)):
        screw(s, x, y, 1.6, angle=40 + x + y)


@image('teslameter_tile_caro.png')
def tile_caro(c):
    """Graph paper for the field history: one line per tile on the top and left edges, so two
    tiles make one 20-point cell with a fainter line through its middle."""
    s = c.layer()
    s.rect(0, 0, c.w, c.h, fill=(12, 18, 26))
    s.line(0.25, 0, 0.25, c.h, (60, 96, 140), sw=0.5, op=0.55)
    s.line(0, 0.25, c.w, 0.25, (60, 96, 140), sw=0.5, op=0.55)
