"""Countdown timers: the rows' start/pause keys (counting down, counting up, pause), the reset-all
key of the header and the amber-edged bubble shown over a finished row."""
import math

from svgkit import image, rrect_path, poly, f, LED
import widgets

AMBER = (255, 204, 102)


def glyph_play(s, cx, cy, k, col):
    s.path(poly([(cx - k * 0.13, cy - k * 0.17), (cx + k * 0.16, cy), (cx - k * 0.13, cy + k * 0.17)]), fill=col)


def glyph_pause(s, cx, cy, k, col):
    s.rect(cx - k * 0.15, cy - k * 0.17, k * 0.1, k * 0.34, r=k * 0.02, fill=col)
    s.rect(cx + k * 0.05, cy - k * 0.17, k * 0.1, k * 0.34, r=k * 0.02, fill=col)


def glyph_run(down):
    """Play with a small arrow beside it: the way the time goes."""
    def g(s, cx, cy, k, col):
        glyph_play(s, cx - k * 0.1, cy, k, col)
        x = cx + k * 0.2
        tip, tail = (cy + k * 0.17, cy - k * 0.13) if down else (cy - k * 0.17, cy + k * 0.13)
        head = k * 0.09 * (-1 if down else 1)
        s.line(x, tail, x, tip + head * 0.8, col, sw=k * 0.05)
        s.path(poly([(x, tip), (x - k * 0.075, tip + head), (x + k * 0.075, tip + head)]), fill=col)
    return g


def glyph_reset_all(s, cx, cy, k, col):
    """A circular arrow round a dot: every timer back to its start."""
    r = k * 0.2
    t = k * 0.07
    a0, a1 = math.radians(-40), math.radians(230)   # clockwise from a0 to a1
    x0, y0 = cx + r * math.cos(a0), cy + r * math.sin(a0)
    x1, y1 = cx + r * math.cos(a1), cy + r * math.sin(a1)
    s.path('M%s,%s A%s,%s 0 1 1 %s,%s' % (f(x0), f(y0), f(r), f(r), f(x1), f(y1)), stroke=col, sw=t)
    tx, ty = -math.sin(a1), math.cos(a1)
    nx, ny = math.cos(a1), math.sin(a1)
    h = k * 0.13
    s.path(poly([(x1 + tx * h, y1 + ty * h), (x1 - nx * h * 0.75, y1 - ny * h * 0.75), (x1 + nx * h * 0.75, y1 + ny * h * 0.75)]),
           fill=col)
    s.circle(cx, cy, k * 0.055, fill=col)


widgets.GLYPHS.update({'timer_countdown': glyph_run(True), 'timer_countup': glyph_run(False), 'timer_pause': glyph_pause,
                       'timer_reset_all': glyph_reset_all})
image('timer_button_countdown.png')(lambda c: widgets.rubber_button(c, 'timer_countdown'))
image('timer_button_countup.png')(lambda c: widgets.rubber_button(c, 'timer_countup'))
image('timer_button_pause.png')(lambda c: widgets.rubber_button(c, 'timer_pause', lit=True))
image('button_timer_reset.png')(lambda c: widgets.rubber_button(c, 'timer_reset_all'))


@image('timer_alert_frame_ninepatch.png')
def alert_frame(c):
    """Dark glass edged in amber, with a tab on the right that points at the row's key. Even slots
    show it mirrored, so neighbouring bubbles read apart."""
    w, h = c.w, c.h
    s = c.layer()
    sh = c.shadow(blur=2.0, opacity=0.55)
    tab = 10
    body = rrect_path(2, 3, w - 4 - tab, h - 6, 8)
    sh.path(rrect_path(3, 5, w - 6 - tab, h - 7, 8), fill='#000000')
    s.path(body, fill=(16, 18, 24), fop=0.97)
    s.path(body, stroke=AMBER, sw=1.6, op=0.9)
    s.path(rrect_path(4, 5, w - 8 - tab, h - 10, 6), stroke='#ffffff', sw=0.6, op=0.10)
    # the tab on the right edge, at the height of the row's key
    y0 = 12
    s.path(poly([(w - 2 - tab - 1, y0), (w - 2, y0 + 6), (w - 2 - tab - 1, y0 + 12)]), fill=(16, 18, 24), fop=0.94)
    s.path('M%s,%s L%s,%s L%s,%s' % (f(w - 2 - tab), f(y0), f(w - 2), f(y0 + 6), f(w - 2 - tab), f(y0 + 12)), stroke=AMBER, sw=1.6, op=0.9)
    # a faint amber light along the top edge
    s.path(rrect_path(6, 5, w - 12 - tab, 8, 4), fill=s.lin(0, 5, 0, 13, [(0, AMBER, 0.18), (1, AMBER, 0.0)]))
