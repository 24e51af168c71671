"""The ruler: the hand over the strip, the strip's groove and the three function keys."""
import math

from svgkit import image, rrect_path, poly, glass_highlight, RED, f
import widgets


# --- function-key glyphs -------------------------------------------------------

def glyph_swap(s, cx, cy, k, col):
    """Two arrows passing each other, up on the left and down on the right."""
    t = k * 0.07
    for (x, up) in ((cx - k * 0.11, True), (cx + k * 0.11, False)):
        top, bot = cy - k * 0.24, cy + k * 0.24
        tip = top if up else bot
        tail = bot if up else top
        head = k * 0.11 * (1 if up else -1)
        s.line(x, tail, x, tip + head * 0.8, col, sw=t)
        s.path(poly([(x, tip), (x - k * 0.1, tip + head), (x + k * 0.1, tip + head)]), fill=col)


def glyph_rotate(s, cx, cy, k, col):
    """A circular arrow going round clockwise: the strip turned round."""
    r = k * 0.2
    t = k * 0.07
    a0, a1 = math.radians(-40), math.radians(230)   # clockwise from a0 to a1 (270 degrees)
    x0, y0 = cx + r * math.cos(a0), cy + r * math.sin(a0)
    x1, y1 = cx + r * math.cos(a1), cy + r * math.sin(a1)
    s.path('M%s,%s A%s,%s 0 1 1 %s,%s' % (f(x0), f(y0), f(r), f(r), f(x1), f(y1)), stroke=col, sw=t)
    # the head at the arc's end, along the clockwise tangent
    tx, ty = -math.sin(a1), math.cos(a1)
    nx, ny = math.cos(a1), math.sin(a1)
    h = k * 0.13
    s.path(poly([(x1 + tx * h, y1 + ty * h), (x1 - nx * h * 0.75, y1 - ny * h * 0.75), (x1 + nx * h * 0.75, y1 + ny * h * 0.75)]),
           fill=col)


def glyph_reset(s, cx, cy, k, col):
    """Back to the start: a bar and a triangle pointing at it."""
    h = k * 0.22
    s.rect(cx - k * 0.2, cy - h, k * 0.07, 2 * h, r=k * 0.015, fill=col)
    s.path(poly([(cx - k * 0.1, cy), (cx + k * 0.2, cy - h), (cx + k * 0.2, cy + h)]), fill=col)


widgets.GLYPHS.update({'swap': glyph_swap, 'rotate': glyph_rotate, 'reset': glyph_reset})
image('button_swap.png')(lambda c: widgets.rubber_button(c, 'swap'))
image('button_rotate.png')(lambda c: widgets.rubber_button(c, 'rotate'))
image('button_reset.png')(lambda c: widgets.rubber_button(c, 'reset'))


# --- strip -------------------------------------------------------------------------

@image('tile_ditch.png')
def ditch(c):
    """The groove along the middle of the strip, lit from the top: dark upper wall, pale lower lip."""
    w, h = c.w, c.h
    s = c.layer()
    s.rect(0, 0, w, h, fill=s.lin(0, 0, 0, h, [(0, (8, 9, 11), 1), (0.45, (24, 26, 29), 1), (1, (46, 48, 53), 1)]))
    s.rect(0, 0, w, 5, fill=s.lin(0, 0, 0, 5, [(0, '#000000', 0.75), (1, '#000000', 0.0)]))
    s.rect(0, 0, w, 0.8, fill='#000000', fop=0.9)
    s.rect(0, h - 1, w, 1, fill='#ffffff', fop=0.25)


# --- hand ---------------------------------------------------------------------------

@image('ruler_hand.png')
def hand(c):
    """A glass cursor with a red hairline down its middle (where it measures) and ribbed grips."""
    w, h = c.w, c.h
    sh = c.shadow(blur=2.0, opacity=0.45)
    sh.path(rrect_path(3, 3, w - 6, h - 4, 6), fill='#000000')
    s = c.layer()
    body = rrect_path(2, 1, w - 4, h - 3, 6)
    s.path(body, fill=s.lin(0, 0, w, 0, [(0, (150, 170, 190), 0.38), (0.5, (200, 215, 230), 0.22), (1, (120, 135, 150), 0.38)]))
    s.path(body, stroke='#0b0d10', sw=1.0, op=0.85)
    s.path(rrect_path(3, 2, w - 6, h - 5, 5), stroke='#ffffff', sw=0.6, op=0.35)
    glass_highlight(s, 4, 3, w - 8, h * 0.3, r=4, strength=0.3)
    # ribbed grips at both ends
    for y0 in (6, h - 16):
        for i in range(4):
            y = y0 + i * 3
            s.line(8, y, w - 8, y, '#0b0d10', sw=1.0, op=0.55)
            s.line(8, y + 1, w - 8, y + 1, '#ffffff', sw=0.6, op=0.35)
    # the hairline, exactly on the centre
    cx = w / 2
    s.line(cx, 3, cx, h - 4, '#000000', sw=1.6, op=0.35)
    s.line(cx, 3, cx, h - 4, RED, sw=1.0)
