"""Menu screen: face plate with its round opening, iris blades, rotary wheel, icons, OK key."""
import math

from svgkit import (image, plate, grain, screw, rivet, rrect_path, circle_path, ring_path, poly, bevel_stroke, f,
                    LED, GRAPHITE)
import glyphs

EVEN = ' fill-rule="evenodd"'


def steel_ring(s, cx, cy, r1, r2, light=(170, 174, 180), dark=(52, 54, 58)):
    """A machined ring lit from the top left."""
    s.path(ring_path(cx, cy, r1, r2), fill=s.lin(cx - r1, cy - r1, cx + r1 * 0.6, cy + r1, [(0, light, 1), (1, dark, 1)]), extra=EVEN)
    s.circle(cx, cy, r1, stroke='#000000', sw=0.8, op=0.7)
    s.circle(cx, cy, r2, stroke='#000000', sw=0.8, op=0.7)
    s.path(circle_path(cx, cy, r1 - 0.8), stroke=s.lin(cx - r1, cy - r1, cx + r1, cy + r1,
                                                        [(0, '#ffffff', 0.5), (0.5, '#ffffff', 0.0), (1, '#000000', 0.4)]), sw=0.8)


# --- face plate and shutter ----------------------------------------------------------------------

@image('menu_background.png')
def menu_background(c):
    w, h = c.w, c.h
    cx, cy, R = w / 2, h / 2, 140
    sh = c.shadow(blur=3, opacity=0.5)
    sh.path(rrect_path(2, 4, w - 4, h - 4, 22) + ' ' + circle_path(cx, cy + 2, R - 2), fill='#000000', extra=EVEN)
    s = c.layer()
    outer = rrect_path(1, 1, w - 2, h - 2, 22)
    s.path(outer + ' ' + circle_path(cx, cy, R), fill=s.lin(0, 0, 0, h, [(0, (74, 77, 83), 1), (1, (40, 42, 46), 1)]), extra=EVEN)
    # brushed grain kept in the corners, where the opening leaves metal
    for (x0, y0) in ((6, 6), (w - 70, 6), (6, h - 70), (w - 70, h - 70)):
        grain(s, x0, y0, 64, 64, c.seed + int(x0 * 3 + y0))
    s.path(outer, stroke='#000000', sw=1.0, op=0.8)
    bevel_stroke(s, rrect_path(2.2, 2.2, w - 4.4, h - 4.4, 21), 0, 0, w, h, width=1.4, light=0.5, dark=0.5)
    # machined collar around the opening
    steel_ring(s, cx, cy, R + 9, R, light=(150, 154, 160), dark=(36, 38, 42))
    s.path(circle_path(cx, cy, R + 0.6), stroke='#000000', sw=1.4, op=0.8)
    # engraved index marks every 60 degrees, the top one lit
    for i in range(6):
        a = math.radians(-90 + i * 60)
        x1, y1 = cx + math.cos(a) * (R + 2), cy + math.sin(a) * (R + 2)
        x2, y2 = cx + math.cos(a) * (R + 7), cy + math.sin(a) * (R + 7)
        s.line(x1, y1 + 0.5, x2, y2 + 0.5, '#ffffff', sw=1.6, op=0.25)
        s.line(x1, y1, x2, y2, '#101114' if i else (230, 60, 50), sw=1.6)
    for (x, y) in ((14, 14), (w - 14, 14), (14, h - 14), (w - 14, h - 14)):
        screw(s, x, y, 4.2, angle=20 + x + y)


@image('menu_fake_rim.png')
def menu_fake_rim(c):
    cx, cy = c.w / 2, c.h / 2
    sh = c.shadow(blur=2.5, opacity=0.55)
    sh.path(ring_path(cx, cy + 2, 141, 133), fill='#000000', extra=EVEN)
    s = c.layer()
    steel_ring(s, cx, cy, 143, 134, light=(190, 194, 200), dark=(58, 60, 66))
    s.circle(cx, cy, 138.5, stroke='#ffffff', sw=0.5, op=0.25)


BLADE_R = 150.0


@image('menu_shutter_iris.png')
def menu_shutter_iris(c):
    """One of six iris blades; its top-left corner is the pivot, the wheel centre lies at (0, h).

    The blade covers the 66-degree sector clockwise from straight up, so six copies turned by
    60 degrees about the centre close the opening with a little overlap."""
    w, h = c.w, c.h
    ox, oy = 0.0, h            # wheel centre in blade coordinates
    span = 66
    pts = []
    for i in range(0, span + 1, 3):
        a = math.radians(i)
        pts.append((ox + BLADE_R * math.sin(a), oy - BLADE_R * math.cos(a)))
    pts = [(min(x, w - 0.5), max(y, 0.5)) for x, y in pts]
    lead = 'M%s,%s Q%s,%s %s,%s' % (f(ox + 0.3), f(oy), f(ox + 5.5), f(oy - BLADE_R / 2), f(ox + 0.3), f(0.5))
    d = lead + ' L' + ' L'.join('%s,%s' % (f(x), f(y)) for x, y in pts) + ' Z'
    s = c.layer()
    s.path(d, fill=s.lin(0, h, w, 0, [(0, (40, 44, 52), 1), (0.55, (78, 84, 94), 1), (1, (30, 32, 38), 1)]))
    # fine brushing across the blade, clipped by drawing inside the shape with low opacity
    s.path(d, fill=s.rad(ox, oy, BLADE_R, [(0, '#000000', 0.45), (0.35, '#000000', 0.0), (1, '#ffffff', 0.06)]))
    # the leading edge is machined bright, the trailing edge falls into shadow
    s.path(lead, stroke='#ffffff', sw=1.4, op=0.45)
    a = math.radians(span)
    s.line(ox, oy, ox + BLADE_R * math.sin(a), oy - BLADE_R * math.cos(a), '#000000', sw=2.0, op=0.6)
    s.path(d, stroke='#000000', sw=0.6, op=0.8)
    rivet(s, 9, 14, 3.2)


# --- wheel -------------------------------------------------------------------------------------

@image('menu_wheel_rim.png')
def menu_wheel_rim(c):
    cx, cy = c.w / 2, c.h / 2
    s = c.layer()
    s.path(ring_path(cx, cy, 142, 126), fill=s.lin(0, 0, 0, c.h, [(0, (14, 15, 18), 1), (1, (34, 36, 40), 1)]), extra=EVEN)
    for i in range(72):
        a = math.radians(i * 5)
        r1, r2 = 137.5, (141 if i % 6 == 0 else 139.5)
        s.line(cx + math.cos(a) * r1, cy + math.sin(a) * r1, cx + math.cos(a) * r2, cy + math.sin(a) * r2, (150, 156, 166),
               sw=0.9 if i % 6 == 0 else 0.5, op=0.8)
    s.circle(cx, cy, 141.5, stroke='#000000', sw=1.0, op=0.8)


@image('menu_wheel_background.png')
def menu_wheel_background(c):
    cx, cy = c.w / 2, c.h / 2
    R = c.w / 2 - 0.5
    sh = c.shadow(blur=2.5, opacity=0.6)
    sh.circle(cx, cy + 2.5, R - 1, fill='#000000')
    s = c.layer()
    s.circle(cx, cy, R, fill=s.lin(0, 0, 0, c.h, [(0, (92, 96, 102), 1), (1, (46, 48, 53), 1)]))
    # concentric turning marks of a lathe-cut face
    for r in range(54, int(R) - 2, 3):
        s.circle(cx, cy, r, stroke='#ffffff' if r % 2 else '#000000', sw=0.5, op=0.05 if r % 2 else 0.08)
    s.path(circle_path(cx, cy, R - 1), stroke=s.lin(0, 0, c.w, c.h, [(0, '#ffffff', 0.55), (0.5, '#ffffff', 0.0), (1, '#000000', 0.5)]), sw=1.6)
    s.circle(cx, cy, R, stroke='#000000', sw=0.8, op=0.8)
    # six sockets for the icons, on the slot positions (centre 28 points inside the edge)
    rc, rs = R - 28, 27.5
    for i in range(6):
        a = math.radians(-90 + 60 * i)
        x, y = cx + math.cos(a) * rc, cy + math.sin(a) * rc
        s.circle(x, y, rs + 1.5, fill=s.lin(x, y - rs, x, y + rs, [(0, '#000000', 0.5), (1, '#ffffff', 0.25)]))
        s.circle(x, y, rs, fill=s.lin(x, y - rs, x, y + rs, [(0, (16, 17, 20), 1), (1, (38, 40, 44), 1)]))
        s.circle(x, y, rs, fill=s.rad(x, y - rs * 0.6, rs * 1.2, [(0, '#000000', 0.0), (0.7, '#000000', 0.0), (1, '#000000', 0.5)]))
    # inner groove where the gear turns
    s.path(ring_path(cx, cy, 73, 70), fill='#000000', op=0.55, extra=EVEN)


@image('menu_wheel_gear.png')
def menu_wheel_gear(c):
    cx, cy = c.w / 2, c.h / 2
    teeth = 36
    ro, rr, ri = 69.5, 64.5, 50
    pts = []
    for i in range(teeth):
        a0 = 2 * math.pi * i / teeth
        step = 2 * math.pi / teeth
        for frac, r in ((0.0, rr), (0.18, ro), (0.5, ro), (0.68, rr)):
            a = a0 + frac * step
            pts.append((cx + math.sin(a) * r, cy - math.cos(a) * r))
    d = poly(pts) + ' ' + circle_path(cx, cy, ri)
    sh = c.shadow(blur=1.5, opacity=0.6)
    sh.path(poly([(x, y + 1.5) for x, y in pts]) + ' ' + circle_path(cx, cy + 1.5, ri), fill='#000000', extra=EVEN)
    s = c.layer()
    s.path(d, fill=s.lin(0, 0, c.w, c.h, [(0, (196, 200, 206), 1), (0.5, (120, 124, 130), 1), (1, (64, 66, 72), 1)]), extra=EVEN)
    s.path(d, stroke='#000000', sw=0.6, op=0.7, extra=EVEN)
    s.path(ring_path(cx, cy, rr - 2, rr - 3.2), fill='#000000', op=0.35, extra=EVEN)
    for i in range(6):
        a = math.radians(i * 60 + 30)
        rivet(s, cx + math.cos(a) * 57, cy + math.sin(a) * 57, 2.0)


@image('menu_wheel_pivot.png')
def menu_wheel_pivot(c):
    cx, cy = c.w / 2, c.h / 2
    R = c.w / 2 - 2
    sh = c.shadow(blur=2, opacity=0.6)
    sh.circle(cx, cy + 2, R, fill='#000000')
    s = c.layer()
    s.circle(cx, cy, R, fill=s.lin(0, 0, 0, c.h, [(0, (128, 132, 138), 1), (1, (38, 40, 44), 1)]))
    s.circle(cx, cy, R - 4, fill=s.lin(0, 0, 0, c.h, [(0, (40, 42, 46), 1), (1, (84, 88, 94), 1)]))
    for r in range(8, int(R) - 5, 2):
        s.circle(cx, cy, r, stroke='#ffffff', sw=0.4, op=0.05)
    s.circle(cx, cy, R, stroke='#000000', sw=0.8, op=0.8)
    bevel_stroke(s, circle_path(cx, cy, R - 0.8), cx - R, cy - R, 2 * R, 2 * R, width=1.2)


@image('menu_ok_button.png')
def menu_ok_button(c):
    cx, cy = c.w / 2, c.h / 2
    R = c.w / 2 - 3
    sh = c.shadow(blur=1.6, opacity=0.5)
    sh.circle(cx, cy + 2, R, fill='#000000')
    s = c.layer()
    s.circle(cx, cy, R, fill=s.lin(0, 0, 0, c.h, [(0, (70, 72, 77), 1), (1, (24, 25, 28), 1)]))
    s.circle(cx, cy, R, fill=s.rad(cx - R * 0.3, cy - R * 0.5, R * 1.3, [(0, '#ffffff', 0.14), (1, '#ffffff', 0.0)]))
    s.circle(cx, cy, R, stroke='#000000', sw=1.0, op=0.9)
    bevel_stroke(s, circle_path(cx, cy, R - 1), cx - R, cy - R, 2 * R, 2 * R, width=1.0, light=0.35, dark=0.5)
    g = c.glow(blur=2.5, opacity=0.9)
    g.text(cx, cy + 9, 'OK', 26, LED, weight='bold')
    t = c.layer()
    t.text(cx, cy + 9.8, 'OK', 26, '#000000', weight='bold', op=0.6)
    t.text(cx, cy + 9, 'OK', 26, (160, 198, 246), weight='bold')


# --- icons ---------------------------------------------------------------------------------------

@image('menu_items.png')
def menu_items(c):
    """One icon for each instrument in index order, normal row over highlighted row, each a round
    inlay that fits a wheel socket (the wheel shows those of its items; the flashlight's is unused)."""
    n = len(glyphs.INSTRUMENTS)
    cw, ch = c.square_cells(n, 2)
    sh = c.shadow(blur=1.2, opacity=0.6)
    s = c.layer()
    gl = c.glow(blur=2.6, opacity=0.95)
    top = c.layer()
    for row in range(2):
        for i in range(n):
            cx, cy = cw * i + cw / 2, ch * row + ch / 2
            r = cw / 2 - 2.5
            sh.circle(cx, cy + 1.2, r, fill='#000000')
            lit = row == 1
            face = ((52, 55, 60), (22, 23, 26)) if not lit else ((26, 40, 60), (10, 16, 26))
            s.circle(cx, cy, r, fill=s.lin(cx, cy - r, cx, cy + r, [(0, face[0], 1), (1, face[1], 1)]))
            s.circle(cx, cy, r, stroke=(150, 154, 160) if not lit else LED, sw=1.3, op=0.85)
            s.circle(cx, cy, r - 1.6, stroke='#000000', sw=0.8, op=0.7)
            k = r * 1.35
            fn = glyphs.INSTRUMENTS[i]
            if lit:
                fn(gl, cx, cy, k, LED)
                fn(top, cx, cy, k, (176, 208, 248))
            else:
                fn(s, cx, cy + 0.7, k, '#000000')
                fn(s, cx, cy, k, (184, 188, 194))
