"""The protractor: the smoked half-disc the face is drawn on, and the arm that turns over it."""
import math

from svgkit import image, rrect_path, glass_highlight, RED, f


@image('protractor_background.png')
def background(c):
    """A smoked-glass half-disc standing on its straight edge, its centre the middle of the bottom
    edge; a bevelled rim lit from the top left and a steel hub plate over the centre."""
    w, h = c.w, c.h
    cx, cy, r = w / 2, h, w / 2 - 1
    disc = 'M%s,%s A%s,%s 0 0 1 %s,%s Z' % (f(cx - r), f(cy), f(r), f(r), f(cx + r), f(cy))
    sh = c.shadow(blur=2.5, opacity=0.5)
    sh.path(disc, fill='#000000')
    s = c.layer()
    s.path(disc, fill=s.rad(cx, cy, r, [(0, (30, 34, 40), 0.93), (0.7, (22, 25, 30), 0.9), (0.97, (14, 16, 19), 0.92),
                                        (1, (8, 9, 11), 0.95)]))
    # rim: a dark outer line and a pale inner bevel brighter towards the top left
    s.path(disc, stroke='#000000', sw=1.2, op=0.9)
    inner = r - 2.2
    arc = 'M%s,%s A%s,%s 0 0 1 %s,%s' % (f(cx - inner), f(cy), f(inner), f(inner), f(cx + inner), f(cy))
    s.path(arc, stroke=s.lin(0, 0, w, 0, [(0, '#ffffff', 0.32), (0.5, '#ffffff', 0.16), (1, '#ffffff', 0.05)]), sw=1.0)
    # a faint sheen across the upper left of the glass
    sheen = 'M%s,%s A%s,%s 0 0 1 %s,%s A%s,%s 0 0 0 %s,%s Z' % (
        f(cx - r * 0.92), f(cy - r * 0.25), f(r * 0.95), f(r * 0.95), f(cx + r * 0.1), f(cy - r * 0.93),
        f(r * 1.3), f(r * 1.3), f(cx - r * 0.92), f(cy - r * 0.25))
    s.path(sheen, fill='#ffffff', op=0.045)
    # the straight edge: a steel bar along the bottom
    s.rect(cx - r, h - 3, 2 * r, 3, fill=s.lin(0, h - 3, 0, h, [(0, (150, 155, 162), 1), (1, (70, 73, 78), 1)]))
    s.line(cx - r, h - 3, cx + r, h - 3, '#ffffff', sw=0.5, op=0.4)
    # the hub plate at the centre
    hub = 22
    hub_d = 'M%s,%s A%s,%s 0 0 1 %s,%s Z' % (f(cx - hub), f(cy), f(hub), f(hub), f(cx + hub), f(cy))
    s.path(hub_d, fill=s.lin(0, cy - hub, 0, cy, [(0, (120, 125, 132), 1), (1, (54, 57, 62), 1)]))
    s.path(hub_d, stroke='#000000', sw=0.8, op=0.8)
    s.circle(cx, cy, 3, fill=(10, 11, 13))


@image('protractor_hand.png')
def hand(c):
    """The arm, lying along x with its pivot at the right end (it is turned upright on screen): a
    glass bar with a red hairline down its middle and a round end over the pivot."""
    w, h = c.w, c.h
    cy = h / 2
    sh = c.shadow(blur=2.0, opacity=0.45)
    sh.path(rrect_path(2, 3, w - 3, h - 5, (h - 5) / 2), fill='#000000')
    s = c.layer()
    body = rrect_path(1, 2, w - 2, h - 4, (h - 4) / 2)
    s.path(body, fill=s.lin(0, 0, 0, h, [(0, (150, 170, 190), 0.40), (0.5, (200, 215, 230), 0.22),
                                         (1, (120, 135, 150), 0.40)]))
    s.path(body, stroke='#0b0d10', sw=1.0, op=0.85)
    s.path(rrect_path(2, 3, w - 4, h - 6, (h - 6) / 2), stroke='#ffffff', sw=0.6, op=0.3)
    glass_highlight(s, 8, 3.5, w - 30, h * 0.28, r=3, strength=0.28)
    # ribbed grip near the free end
    for i in range(5):
        x = 16 + i * 3
        s.line(x, 5, x, h - 5, '#0b0d10', sw=1.0, op=0.5)
        s.line(x + 1, 5, x + 1, h - 5, '#ffffff', sw=0.6, op=0.3)
    # the hairline along the middle, to the pivot
    s.line(6, cy, w - 1, cy, '#000000', sw=1.6, op=0.35)
    s.line(6, cy, w - 1, cy, RED, sw=1.0)
    # the pivot pin at the right end
    px = w - 1
    s.circle(px - 6, cy, 4.2, fill=(40, 42, 46))
    s.circle(px - 6, cy, 4.2, stroke='#000000', sw=0.6, op=0.8)
    s.circle(px - 6, cy - 0.6, 2.2, fill='#ffffff', op=0.25)
