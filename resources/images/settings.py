"""Settings screens: patterned background, list rows, switch, slider, navigation buttons, icons."""
import math

from svgkit import image, rrect_path, circle_path, ring_path, poly, bevel_stroke, rivet, f, LED
import glyphs

EVEN = ' fill-rule="evenodd"'


@image('settings_background.png')
def settings_background(c):
    """Dark carbon twill: 4 x 4 cells of alternating weave, seamless by construction."""
    s = c.layer()
    s.rect(0, 0, c.w, c.h, fill=(18, 20, 24))
    n = 4
    q = c.w / n
    for j in range(n):
        for i in range(n):
            x, y = i * q, j * q
            horiz = (i + j) % 2 == 0
            if horiz:
                g = s.lin(x, y, x, y + q, [(0, (40, 43, 49), 1), (0.5, (28, 30, 35), 1), (1, (16, 17, 20), 1)])
            else:
                g = s.lin(x, y, x + q, y, [(0, (34, 37, 42), 1), (0.5, (24, 26, 30), 1), (1, (14, 15, 18), 1)])
            s.rect(x + 0.35, y + 0.35, q - 0.7, q - 0.7, r=1.2, fill=g)


def row(s, y, w, h, pressed):
    r = 9
    face = ((52, 55, 62), (38, 40, 46)) if not pressed else ((44, 70, 110), (30, 48, 80))
    d = rrect_path(1, y + 1, w - 2, h - 2, r)
    s.path(d, fill=s.lin(0, y, 0, y + h, [(0, face[0], 1), (1, face[1], 1)]))
    s.path(d, stroke='#000000', sw=1.0, op=0.75)
    s.path(rrect_path(2, y + 2, w - 4, h - 4, r - 1), stroke=s.lin(0, y, 0, y + h, [(0, '#ffffff', 0.16), (0.3, '#ffffff', 0.03),
                                                                                   (1, '#ffffff', 0.03)]), sw=1.0)


@image('settings_list_item.png')
def settings_list_item(c):
    s = c.layer()
    half = c.h / 2
    row(s, 0, c.w, half, False)
    row(s, half, c.w, half, True)


@image('settings_list_item_separator.png')
def settings_list_item_separator(c):
    s = c.layer()
    s.rect(0, 0, c.w, 1, fill='#000000', fop=0.7)
    s.rect(0, 1, c.w, 1, fill='#ffffff', fop=0.08)


@image('settings_editbox.png')
def settings_editbox(c):
    s = c.layer()
    d = rrect_path(1, 1, c.w - 2, c.h - 2, 8)
    s.path(d, fill=s.lin(0, 0, 0, c.h, [(0, (8, 10, 14), 1), (1, (22, 25, 30), 1)]))
    s.path(rrect_path(1.5, 1.5, c.w - 3, 6, 6), fill=s.lin(0, 1, 0, 7, [(0, '#000000', 0.6), (1, '#000000', 0.0)]))
    s.path(d, stroke=s.lin(0, 0, 0, c.h, [(0, '#000000', 0.9), (1, '#ffffff', 0.25)]), sw=1.0)


@image('settings_list_item_arrow.png')
def settings_list_item_arrow(c):
    s = c.layer()
    pts = [(3, 3), (c.w - 3, c.h / 2), (3, c.h - 3)]
    s.path(poly([(x, y + 1) for x, y in pts], close=False), stroke='#000000', sw=2.6, op=0.5,
           extra=' stroke-linecap="round" stroke-linejoin="round"')
    s.path(poly(pts, close=False), stroke=(168, 190, 222), sw=2.4, extra=' stroke-linecap="round" stroke-linejoin="round"')


@image('settings_check_mark.png')
def settings_check_mark(c):
    pts = [(3, c.h * 0.55), (c.w * 0.4, c.h - 3.5), (c.w - 2.5, 3)]
    g = c.glow(blur=2.0, opacity=0.9)
    g.path(poly(pts, close=False), stroke=LED, sw=3.4, extra=' stroke-linecap="round" stroke-linejoin="round"')
    s = c.layer()
    s.path(poly(pts, close=False), stroke=(170, 205, 250), sw=2.6, extra=' stroke-linecap="round" stroke-linejoin="round"')


@image('settings_icon_tools.png')
def settings_icon_tools(c):
    n = len(glyphs.SETTINGS_COLUMNS)
    cw, _ = c.square_cells(n, 1)
    sh = c.shadow(blur=0.8, opacity=0.6)
    s = c.layer()
    for i in range(n):
        x = i * cw
        sh.path(rrect_path(x + 1.5, 2.5, cw - 3, c.h - 3.5, 6), fill='#000000')
        d = rrect_path(x + 1.5, 1.5, cw - 3, c.h - 3.5, 6)
        s.path(d, fill=s.lin(0, 0, 0, c.h, [(0, (96, 100, 108), 1), (1, (44, 46, 52), 1)]))
        s.path(d, stroke='#000000', sw=0.7, op=0.8)
        s.path(rrect_path(x + 2.2, 2.2, cw - 4.4, c.h - 5, 5.3), stroke='#ffffff', sw=0.6, op=0.25)
        k = cw * 0.78
        glyphs.SETTINGS_COLUMNS[i](s, x + cw / 2, c.h / 2 - 0.5 + 0.6, k, '#000000')
        glyphs.SETTINGS_COLUMNS[i](s, x + cw / 2, c.h / 2 - 0.5, k, (226, 234, 246))


# --- switch ------------------------------------------------------------------------------------

@image('settings_switch_mask.png')
def settings_switch_mask(c):
    s = c.layer()
    s.path(rrect_path(0, 0, c.w, c.h, c.h / 2), fill='#ffffff')


@image('settings_switch.png')
def settings_switch(c):
    """Strip seen through the pill mask: 'on' half, knob, 'off' half. On shows x 0..mask width,
    off shows the right end; the knob sits where both windows meet."""
    w, h = c.w, c.h
    mask_w = 78
    knob = h
    k0 = mask_w - knob           # knob spans k0 .. mask_w
    s = c.layer()
    s.rect(0, 0, k0 + knob / 2, h, fill=s.lin(0, 0, 0, h, [(0, (24, 52, 92), 1), (1, (56, 104, 170), 1)]))
    s.rect(k0 + knob / 2, 0, w - k0 - knob / 2, h, fill=s.lin(0, 0, 0, h, [(0, (12, 13, 16), 1), (1, (40, 42, 47), 1)]))
    s.rect(0, 0, w, 5, fill=s.lin(0, 0, 0, 5, [(0, '#000000', 0.6), (1, '#000000', 0.0)]))
    # on mark: a lit bar; off mark: a hollow ring
    g = c.glow(blur=1.6, opacity=0.9)
    g.rect(k0 / 2 - 1.6, h / 2 - 6, 3.2, 12, r=1.2, fill=LED)
    t = c.layer()
    t.rect(k0 / 2 - 1.2, h / 2 - 5.5, 2.4, 11, r=1, fill=(196, 222, 255))
    ox = mask_w + (w - mask_w) / 2
    t.path(ring_path(ox, h / 2, 5.5, 3.7), fill=(120, 124, 132), extra=EVEN)
    # knob
    cx, cy, r = k0 + knob / 2, h / 2, knob / 2 - 1
    t.circle(cx, cy + 1, r + 0.5, fill='#000000', op=0.5)
    t.circle(cx, cy, r, fill=t.lin(0, 0, 0, h, [(0, (222, 226, 232), 1), (1, (120, 124, 130), 1)]))
    t.circle(cx, cy, r - 3, fill=t.lin(0, 0, 0, h, [(0, (150, 154, 160), 1), (1, (206, 210, 216), 1)]))
    t.circle(cx, cy, r, stroke='#000000', sw=0.6, op=0.6)


# --- slider ------------------------------------------------------------------------------------

@image('settings_slider.png')
def settings_slider(c):
    """Nine equal columns: min head, 2 filled body, 3 thumb, 2 empty body, max head."""
    w, h = c.w, c.h
    q = w / 9
    th = 8
    y0 = h / 2 - th / 2
    s = c.layer()
    lit = s.lin(0, y0, 0, y0 + th, [(0, (40, 84, 150), 1), (0.5, (96, 150, 222), 1), (1, (60, 110, 180), 1)])
    dark = s.lin(0, y0, 0, y0 + th, [(0, (6, 7, 9), 1), (1, (40, 42, 46), 1)])
    # min head and filled body
    s.path(rrect_path(2, y0, 3 * q - 2 + 4, th, th / 2), fill=lit)
    s.rect(2 + th / 2, y0, 3 * q - 2 - th / 2, th, fill=lit)
    # empty body and max head
    s.path(rrect_path(6 * q - 4, y0, 3 * q + 4 - 2, th, th / 2), fill=dark)
    s.rect(6 * q, y0, 3 * q - 2 - th / 2, th, fill=dark)
    for x0, x1 in ((2, 3 * q), (6 * q, w - 2)):
        s.rect(x0 + (th / 2 if x0 == 2 else 0), y0 - 0.5, x1 - x0 - th / 2, 0.8, fill='#000000', fop=0.6)
        s.rect(x0 + (th / 2 if x0 == 2 else 0), y0 + th, x1 - x0 - th / 2, 0.7, fill='#ffffff', fop=0.12)
    # thumb: a knurled metal knob in the middle three columns
    cx, cy, r = w / 2, h / 2, min(q * 1.5, h / 2) - 2
    s.circle(cx, cy + 1.5, r, fill='#000000', op=0.45)
    s.circle(cx, cy, r, fill=s.lin(0, 0, 0, h, [(0, (226, 230, 236), 1), (1, (104, 108, 114), 1)]))
    for i in range(24):
        a = math.radians(i * 15)
        s.line(cx + math.cos(a) * (r - 2.2), cy + math.sin(a) * (r - 2.2), cx + math.cos(a) * (r - 0.4), cy + math.sin(a) * (r - 0.4),
               '#000000', sw=0.5, op=0.3)
    s.circle(cx, cy, r - 4, fill=s.lin(0, 0, 0, h, [(0, (140, 144, 150), 1), (1, (214, 218, 224), 1)]))
    s.circle(cx, cy, 2.2, fill=LED)
    s.circle(cx, cy, r, stroke='#000000', sw=0.6, op=0.7)


def sens_icon(c, big):
    s = c.layer()
    cx, cy = c.w / 2, c.h / 2 + 2
    s.circle(cx, cy + 5, 2.2, fill=(190, 196, 206))
    arcs = (5, 9.5) if big else (5,)
    for r in arcs:
        d = 'M%s,%s A%s,%s 0 0 1 %s,%s' % (f(cx - r * 0.8), f(cy + 5 - r * 0.6), f(r), f(r), f(cx + r * 0.8), f(cy + 5 - r * 0.6))
        s.path(d, stroke=(190, 196, 206), sw=1.8, extra=' stroke-linecap="round"')
    if big:
        r = 14
        d = 'M%s,%s A%s,%s 0 0 1 %s,%s' % (f(cx - r * 0.8), f(cy + 5 - r * 0.6), f(r), f(r), f(cx + r * 0.8), f(cy + 5 - r * 0.6))
        s.path(d, stroke=(190, 196, 206), sw=1.8, extra=' stroke-linecap="round"')


image('settings_slider_min_sensitivity.png')(lambda c: sens_icon(c, False))
image('settings_slider_max_sensitivity.png')(lambda c: sens_icon(c, True))


# --- navigation buttons ---------------------------------------------------------------------------

def nav_face(c, d, accent=False):
    s = c.layer()
    face = ((84, 88, 96), (44, 46, 52)) if not accent else ((74, 116, 178), (32, 60, 104))
    s.path(d, fill=s.lin(0, 0, 0, c.h, [(0, face[0], 1), (1, face[1], 1)]))
    s.path(d, stroke='#000000', sw=1.0, op=0.85)
    s.path(d, fill=s.lin(0, 0, 0, c.h, [(0, '#ffffff', 0.14), (0.5, '#ffffff', 0.02), (0.5, '#000000', 0.0), (1, '#000000', 0.1)]))


@image('settings_button_back.png')
def settings_button_back(c):
    w, h = c.w, c.h
    r = 6
    d = ('M%s,%s L%s,%s L%s,%s A%s,%s 0 0 1 %s,%s L%s,%s A%s,%s 0 0 1 %s,%s L%s,%s Z'
         % (f(1), f(h / 2), f(13), f(1), f(w - 1 - r), f(1), f(r), f(r), f(w - 1), f(1 + r), f(w - 1), f(h - 1 - r), f(r), f(r),
            f(w - 1 - r), f(h - 1), f(13), f(h - 1)))
    nav_face(c, d)


@image('settings_button_done.png')
def settings_button_done(c):
    nav_face(c, rrect_path(1, 1, c.w - 2, c.h - 2, 6), accent=True)


@image('settings_button_general.png')
def settings_button_general(c):
    w, h = c.w, c.h
    s = c.layer()
    d = rrect_path(1, 1, w - 2, h - 2, 9)
    s.path(d, fill=s.lin(0, 0, 0, h, [(0, (88, 92, 100), 1), (0.5, (58, 61, 68), 1), (1, (42, 44, 50), 1)]))
    s.path(d, stroke='#000000', sw=1.0, op=0.85)
    s.path(rrect_path(2, 2, w - 4, h - 4, 8), stroke=s.lin(0, 0, 0, h, [(0, '#ffffff', 0.3), (0.5, '#ffffff', 0.04), (1, '#000000', 0.3)]),
           sw=1.0)
