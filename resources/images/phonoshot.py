"""Photo mode of the sound-level meter: the meter face's camera key, the photo screen's title,
line icons, the round capture key, the small gauge and needle over the footer, the share
sheet's buttons and the side panel's icon strip.

The photo screen is lighter than the instruments: flat coloured bars (coral title, plum header
and footer) carry white line icons; the capture key is a machined ring around a white disc."""
import math

from svgkit import image, rrect_path, circle_path, ring_path, poly, f, LED, RED
import widgets

WHITE = '#ffffff'
PLUM = (96, 82, 116)
CORAL = (228, 98, 92)


def camera_glyph(s, cx, cy, k, col, sw=None):
    """A camera body with lens and viewfinder hump, k the box it fits."""
    w, h = k * 0.52, k * 0.36
    x, y = cx - w / 2, cy - h / 2 + k * 0.03
    sw = sw or max(1.2, k * 0.045)
    s.path(rrect_path(x, y, w, h, k * 0.06), stroke=col, sw=sw)
    s.path(poly([(cx - w * 0.22, y), (cx - w * 0.14, y - k * 0.08), (cx + w * 0.14, y - k * 0.08), (cx + w * 0.22, y)], close=False),
           stroke=col, sw=sw)
    s.circle(cx, y + h / 2, h * 0.3, stroke=col, sw=sw)
    s.circle(x + w * 0.84, y + h * 0.22, k * 0.025, fill=col)


widgets.GLYPHS['camera'] = camera_glyph
image('decibel_button_camera.png')(lambda c: widgets.rubber_button(c, 'camera'))


@image('phonoshot_title_text.png')
def title_text(c):
    sh = c.shadow(blur=1.0, opacity=0.35)
    sh.text(c.w / 2, c.h - 4, 'PHONOSHOT', 15, '#000000', family='DejaVu Sans Condensed')
    s = c.layer()
    s.text(c.w / 2, c.h - 5, 'PHONOSHOT', 15, WHITE, family='DejaVu Sans Condensed')


def icon(c, draw):
    sh = c.shadow(blur=0.8, opacity=0.35)
    draw(sh, c.w, c.h, '#000000', 0.6)
    s = c.layer()
    draw(s, c.w, c.h, WHITE, 0)


def stroke_w(w):
    return max(1.4, w * 0.08)


@image('phonoshot_icon_back.png')
def icon_back(c):
    def d(s, w, h, col, dy):
        s.path(poly([(w * 0.62, h * 0.18 + dy), (w * 0.3, h * 0.5 + dy), (w * 0.62, h * 0.82 + dy)], close=False),
               stroke=col, sw=stroke_w(w) * 1.3, extra=' stroke-linecap="round" stroke-linejoin="round"')
    icon(c, d)


@image('phonoshot_icon_menu.png')
def icon_menu(c):
    def d(s, w, h, col, dy):
        for i in range(3):
            y = h * (0.28 + 0.22 * i) + dy
            s.line(w * 0.18, y, w * 0.82, y, col, sw=stroke_w(w) * 1.1, cap='round')
    icon(c, d)


@image('phonoshot_icon_camera.png')
def icon_camera(c):
    icon(c, lambda s, w, h, col, dy: camera_glyph(s, w / 2, h / 2 + dy, w * 1.35, col, sw=stroke_w(w)))


@image('phonoshot_icon_share.png')
def icon_share(c):
    def d(s, w, h, col, dy):
        sw = stroke_w(w)
        s.path(poly([(w * 0.34, h * 0.42 + dy), (w * 0.22, h * 0.42 + dy), (w * 0.22, h * 0.86 + dy),
                     (w * 0.78, h * 0.86 + dy), (w * 0.78, h * 0.42 + dy), (w * 0.66, h * 0.42 + dy)], close=False),
               stroke=col, sw=sw, extra=' stroke-linejoin="round"')
        s.line(w / 2, h * 0.12 + dy, w / 2, h * 0.62 + dy, col, sw=sw, cap='round')
        s.path(poly([(w * 0.36, h * 0.26 + dy), (w / 2, h * 0.12 + dy), (w * 0.64, h * 0.26 + dy)], close=False),
               stroke=col, sw=sw, extra=' stroke-linecap="round" stroke-linejoin="round"')
    icon(c, d)


@image('phonoshot_icon_gallery.png')
def icon_gallery(c):
    def d(s, w, h, col, dy):
        sw = stroke_w(w)
        s.path(rrect_path(w * 0.14, h * 0.2 + dy, w * 0.72, h * 0.6, w * 0.06), stroke=col, sw=sw)
        s.path(poly([(w * 0.2, h * 0.74 + dy), (w * 0.42, h * 0.46 + dy), (w * 0.56, h * 0.62 + dy),
                     (w * 0.66, h * 0.52 + dy), (w * 0.8, h * 0.74 + dy)], close=False), stroke=col, sw=sw,
               extra=' stroke-linejoin="round"')
        s.circle(w * 0.68, h * 0.34 + dy, w * 0.06, fill=col)
    icon(c, d)


@image('phonoshot_icon_camera_switch.png')
def icon_switch(c):
    def d(s, w, h, col, dy):
        sw = stroke_w(w)
        r = w * 0.3
        cx, cy = w / 2, h / 2 + dy
        for a0, a1 in ((200, 340), (20, 160)):
            pts = [(cx + r * math.cos(math.radians(a)), cy - r * math.sin(math.radians(a))) for a in range(a0, a1 + 1, 10)]
            s.path(poly(pts, close=False), stroke=col, sw=sw, extra=' stroke-linecap="round"')
        s.path(poly([(cx + r - w * 0.1, cy - h * 0.02), (cx + r, cy + h * 0.1), (cx + r + w * 0.1, cy - h * 0.02)], close=False),
               stroke=col, sw=sw, extra=' stroke-linecap="round" stroke-linejoin="round"')
        s.path(poly([(cx - r - w * 0.1, cy + h * 0.02), (cx - r, cy - h * 0.1), (cx - r + w * 0.1, cy + h * 0.02)], close=False),
               stroke=col, sw=sw, extra=' stroke-linecap="round" stroke-linejoin="round"')
        s.circle(cx, cy, w * 0.08, fill=col)
    icon(c, d)


@image('phonoshot_icon_close.png')
def icon_close(c):
    def d(s, w, h, col, dy):
        sw = stroke_w(w) * 1.2
        s.line(w * 0.24, h * 0.24 + dy, w * 0.76, h * 0.76 + dy, col, sw=sw, cap='round')
        s.line(w * 0.76, h * 0.24 + dy, w * 0.24, h * 0.76 + dy, col, sw=sw, cap='round')
    icon(c, d)


@image('phonoshot_icon_filter.png')
def icon_filter(c):
    def d(s, w, h, col, dy):
        sw = stroke_w(w)
        for (x, y) in ((0.4, 0.38), (0.6, 0.38), (0.5, 0.58)):
            s.circle(w * x, h * y + dy, w * 0.2, stroke=col, sw=sw)
    icon(c, d)


def bolt(s, w, h, col, dy, x0=0.5):
    s.path(poly([(w * (x0 + 0.06), h * 0.12 + dy), (w * (x0 - 0.16), h * 0.54 + dy), (w * (x0 + 0.0), h * 0.54 + dy),
                 (w * (x0 - 0.06), h * 0.88 + dy), (w * (x0 + 0.16), h * 0.44 + dy), (w * (x0 + 0.0), h * 0.44 + dy)]),
           fill=col)


@image('phonoshot_icon_camera_flash_on.png')
def flash_on(c):
    icon(c, lambda s, w, h, col, dy: bolt(s, w, h, col, dy))


@image('phonoshot_icon_camera_flash_auto.png')
def flash_auto(c):
    def d(s, w, h, col, dy):
        bolt(s, w, h, col, dy, 0.38)
        s.text(w * 0.76, h * 0.86 + dy, 'A', w * 0.36, col, family='DejaVu Sans')
    icon(c, d)


@image('phonoshot_icon_camera_flash_off.png')
def flash_off(c):
    def d(s, w, h, col, dy):
        bolt(s, w, h, col, dy)
        s.line(w * 0.2, h * 0.16 + dy, w * 0.8, h * 0.84 + dy, col, sw=stroke_w(w), cap='round')
    icon(c, d)


@image('phonoshot_button_capture.png')
def capture_button(c):
    w, h = c.w, c.h
    cx, cy, r = w / 2, h / 2, min(w, h) / 2 - 2
    sh = c.shadow(blur=1.6, opacity=0.45)
    sh.circle(cx, cy + 1.5, r, fill='#000000')
    s = c.layer()
    s.circle(cx, cy, r, fill=s.lin(0, 0, 0, h, [(0, (236, 238, 242), 1), (1, (150, 154, 162), 1)]))
    s.path(ring_path(cx, cy, r, r - 1), fill='#000000', op=0.35, extra=' fill-rule="evenodd"')
    s.circle(cx, cy, r * 0.78, fill=CORAL)
    s.circle(cx, cy, r * 0.78, fill=s.rad(cx - r * 0.3, cy - r * 0.4, r * 1.2, [(0, '#ffffff', 0.35), (1, '#ffffff', 0)]))
    s.path(ring_path(cx, cy, r * 0.78, r * 0.74), fill='#000000', op=0.25, extra=' fill-rule="evenodd"')


@image('phonoshot_gauge.png')
def gauge(c):
    """A half dial whose pivot is the middle of the lower edge: 0 dB at the left, 110 dB right."""
    w, h = c.w, c.h
    cx, cy, r = w / 2, h, min(w / 2, h) - 3
    s = c.layer()
    swing = 0.966643893412244
    for db in range(0, 111, 5):
        a = (db / 55.0 - 1) * swing
        major = db % 10 == 0
        r2 = r - (9 if major else 5)
        x1, y1 = cx + r * math.sin(a), cy - r * math.cos(a)
        x2, y2 = cx + r2 * math.sin(a), cy - r2 * math.cos(a)
        s.line(x1, y1, x2, y2, RED if db >= 85 else WHITE, sw=1.6 if major else 0.9)
    pts = [(cx + (r + 1.5) * math.sin(-swing + 2 * swing * i / 40), cy - (r + 1.5) * math.cos(-swing + 2 * swing * i / 40))
           for i in range(41)]
    s.path(poly(pts, close=False), stroke=WHITE, sw=1.2)


@image('phonoshot_needle.png')
def needle(c):
    w, h = c.w, c.h
    s = c.layer()
    s.path(poly([(w / 2 - w * 0.45, h), (w / 2 - 0.4, 2), (w / 2 + 0.4, 2), (w / 2 + w * 0.45, h)]), fill=RED)


SHARE = {
    'save': ((72, 160, 96), 'save'),
    'other_apps': ((90, 98, 110), 'other'),
    'instagram': ((188, 62, 140), 'insta'),
    'facebook': ((59, 89, 152), 'f'),
    'twitter': ((29, 161, 242), 'bird'),
    'mail': ((66, 133, 244), 'mail'),
    'message': ((76, 190, 90), 'bubble'),
    'more': ((120, 124, 132), 'dots'),
}


def share_button(c, key):
    col, mark = SHARE[key]
    w, h = c.w, c.h
    r = w * 0.22
    sh = c.shadow(blur=1.2, opacity=0.3)
    sh.path(rrect_path(2, 3, w - 4, h - 4, r), fill='#000000')
    s = c.layer()
    s.path(rrect_path(2, 2, w - 4, h - 4, r), fill=s.lin(0, 0, 0, h, [(0, tuple(min(255, v + 30) for v in col), 1), (1, col, 1)]))
    cx, cy, k = w / 2, h / 2, w
    sw = max(1.6, w * 0.05)
    if mark == 'save':
        s.line(cx, cy - k * 0.2, cx, cy + k * 0.1, WHITE, sw=sw, cap='round')
        s.path(poly([(cx - k * 0.12, cy - k * 0.02), (cx, cy + k * 0.1), (cx + k * 0.12, cy - k * 0.02)], close=False), stroke=WHITE, sw=sw)
        s.line(cx - k * 0.2, cy + k * 0.2, cx + k * 0.2, cy + k * 0.2, WHITE, sw=sw, cap='round')
    elif mark == 'other':
        s.path(rrect_path(cx - k * 0.2, cy - k * 0.08, k * 0.4, k * 0.28, k * 0.03), stroke=WHITE, sw=sw)
        s.line(cx, cy - k * 0.24, cx, cy + k * 0.06, WHITE, sw=sw, cap='round')
        s.path(poly([(cx - k * 0.1, cy - k * 0.14), (cx, cy - k * 0.24), (cx + k * 0.1, cy - k * 0.14)], close=False), stroke=WHITE, sw=sw)
    elif mark == 'insta':
        s.path(rrect_path(cx - k * 0.22, cy - k * 0.22, k * 0.44, k * 0.44, k * 0.12), stroke=WHITE, sw=sw)
        s.circle(cx, cy, k * 0.1, stroke=WHITE, sw=sw)
        s.circle(cx + k * 0.12, cy - k * 0.12, k * 0.025, fill=WHITE)
    elif mark == 'f':
        s.text(cx + k * 0.04, cy + k * 0.2, 'f', k * 0.55, WHITE, family='DejaVu Sans')
    elif mark == 'bird':
        s.text(cx, cy + k * 0.14, 't', k * 0.5, WHITE, family='DejaVu Sans')
    elif mark == 'mail':
        s.path(rrect_path(cx - k * 0.24, cy - k * 0.16, k * 0.48, k * 0.32, k * 0.03), stroke=WHITE, sw=sw)
        s.path(poly([(cx - k * 0.24, cy - k * 0.16), (cx, cy + k * 0.04), (cx + k * 0.24, cy - k * 0.16)], close=False), stroke=WHITE, sw=sw)
    elif mark == 'bubble':
        s.ellipse(cx, cy - k * 0.03, k * 0.24, k * 0.18, fill=WHITE)
        s.path(poly([(cx - k * 0.14, cy + k * 0.08), (cx - k * 0.2, cy + k * 0.22), (cx - k * 0.02, cy + k * 0.12)]), fill=WHITE)
    else:
        for i in (-1, 0, 1):
            s.circle(cx + i * k * 0.16, cy, k * 0.05, fill=WHITE)


for _key in SHARE:
    image('phonoshot_button_share_%s.png' % _key)(lambda c, k=_key: share_button(c, k))


@image('phonoshot_settings_icons.png')
def settings_icons(c):
    """Six square cells: 1 reset, 3 rate, 4 share, 5 version (0 and 2 stay empty)."""
    h = c.h
    s = c.layer()
    col = (90, 96, 110)
    sw = max(1.4, h * 0.07)
    # 1: a circular arrow
    cx, cy, r = 1.5 * h, h / 2, h * 0.28
    pts = [(cx + r * math.cos(math.radians(a)), cy - r * math.sin(math.radians(a))) for a in range(40, 330, 10)]
    s.path(poly(pts, close=False), stroke=col, sw=sw, extra=' stroke-linecap="round"')
    s.path(poly([(pts[0][0] - h * 0.12, pts[0][1] - h * 0.02), pts[0], (pts[0][0] + h * 0.02, pts[0][1] + h * 0.13)], close=False),
           stroke=col, sw=sw, extra=' stroke-linecap="round" stroke-linejoin="round"')
    # 3: a star
    cx = 3.5 * h
    star = []
    for i in range(10):
        a = math.pi / 2 + i * math.pi / 5
        rr = h * 0.34 if i % 2 == 0 else h * 0.14
        star.append((cx + rr * math.cos(a), cy - rr * math.sin(a)))
    s.path(poly(star), fill=col)
    # 4: share arrow from a box
    cx = 4.5 * h
    s.path(poly([(cx - h * 0.12, cy - h * 0.04), (cx - h * 0.22, cy - h * 0.04), (cx - h * 0.22, cy + h * 0.3),
                 (cx + h * 0.22, cy + h * 0.3), (cx + h * 0.22, cy - h * 0.04), (cx + h * 0.12, cy - h * 0.04)], close=False),
           stroke=col, sw=sw)
    s.line(cx, cy - h * 0.32, cx, cy + h * 0.1, col, sw=sw, cap='round')
    s.path(poly([(cx - h * 0.1, cy - h * 0.22), (cx, cy - h * 0.32), (cx + h * 0.1, cy - h * 0.22)], close=False), stroke=col, sw=sw)
    # 5: an information mark
    cx = 5.5 * h
    s.circle(cx, cy, h * 0.32, stroke=col, sw=sw)
    s.circle(cx, cy - h * 0.14, h * 0.04, fill=col)
    s.line(cx, cy - h * 0.02, cx, cy + h * 0.18, col, sw=sw, cap='round')
