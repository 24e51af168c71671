"""The desktop icon: an instrument dial set into a dark brushed plate, like the instruments.

Drawn on a 64-unit grid and scaled into the 8-point image, so the shared materials keep
their proportions; blurs are in points of the image (64 units = 8 points).
"""
import math

import svgkit
from svgkit import f

U = 8.0 / 64.0            # points per unit
CX, CY, R = 32.0, 33.0, 19.5  # the dial
START, SWEEP = 225.0, 270.0   # scale from the lower left round to the lower right, clockwise


def grid(svg):
    svg.open('scale(%s)' % f(U))


def at(angle, r):
    a = math.radians(angle)
    return CX + math.cos(a) * r, CY - math.sin(a) * r


def tick_angle(t):
    return START - SWEEP * t


@svgkit.image('tallyrig.png')
def draw(ctx):
    # Drop shadow of the plate.
    sh = ctx.shadow(blur=1.6 * U, opacity=0.45)
    grid(sh)
    sh.path(svgkit.rrect_path(5, 7, 54, 54, 12), fill='#000000')
    sh.close()

    s = ctx.layer()
    grid(s)
    svgkit.plate(s, 5, 5, 54, 54, r=12, tone=svgkit.GRAPHITE, seed=ctx.seed, bevel=1.4)
    svgkit.grain(s, 5, 9, 54, 46, ctx.seed + 1, density=1.2, light=0.12, dark=0.18, inset=6)
    for x, y, a in ((11.5, 11.5, 30), (52.5, 11.5, 120), (11.5, 52.5, 75), (52.5, 52.5, 160)):
        svgkit.screw(s, x, y, 2.3, angle=a)

    # Steel bezel and the recessed face.
    s.circle(CX, CY + 0.8, R + 4.2, fill='#000000', op=0.5)
    s.circle(CX, CY, R + 3.6, fill=s.lin(CX - R, CY - R, CX + R * 0.4, CY + R, [
        (0, (236, 238, 240), 1), (0.45, svgkit.STEEL[0], 1), (1, (70, 73, 78), 1)]))
    s.circle(CX, CY, R + 3.6, stroke='#000000', sw=0.6, op=0.6)
    s.circle(CX, CY, R + 0.9, fill=s.lin(CX, CY - R, CX, CY + R, [
        (0, (60, 63, 68), 1), (1, (190, 194, 200), 1)]))
    s.circle(CX, CY, R, fill=s.rad(CX, CY - R * 0.2, R * 1.2, [
        (0, (30, 33, 38), 1), (0.8, (14, 16, 20), 1), (1, (6, 7, 9), 1)]))
    s.circle(CX, CY, R, fill=s.lin(CX, CY - R, CX, CY + R, [
        (0, '#000000', 0.55), (0.3, '#000000', 0.0), (1, '#000000', 0.0)]))
    s.close()

    # The lit part of the scale, in readout blue with its glow.
    lit = 0.62
    def arc(svg, r, width, colour, op):
        a0, a1 = tick_angle(0.0), tick_angle(lit)
        x0, y0 = at(a0, r)
        x1, y1 = at(a1, r)
        large = 1 if SWEEP * lit > 180 else 0
        svg.path('M%s,%s A%s,%s 0 %d 1 %s,%s' % (f(x0), f(y0), f(r), f(r), large, f(x1), f(y1)),
                 stroke=colour, sw=width, op=op, extra=' stroke-linecap="round"')
    g = ctx.glow(blur=1.4 * U, opacity=0.9)
    grid(g)
    arc(g, R - 3.2, 3.2, svgkit.LED_HEX, 1.0)
    g.close()

    d = ctx.layer()
    grid(d)
    arc(d, R - 3.2, 1.6, svgkit.LED_HEX, 1.0)
    # Ticks: a major one every tenth of the sweep, minors between.
    for i in range(41):
        t = i / 40.0
        major = i % 4 == 0
        r0 = R - (6.4 if major else 4.4)
        x0, y0 = at(tick_angle(t), r0)
        x1, y1 = at(tick_angle(t), R - 1.6)
        d.line(x0, y0, x1, y1, '#f2f4f6' if major else '#aab0b8', sw=1.1 if major else 0.55)
    d.close()

    # The needle, its shadow and the hub.
    na = math.radians(tick_angle(lit))
    ux, uy = math.cos(na), -math.sin(na)
    px, py = -uy, ux
    tip = (CX + ux * (R - 2.2), CY + uy * (R - 2.2))
    tail = (CX - ux * 4.5, CY - uy * 4.5)
    needle = [tip, (CX + px * 1.5, CY + py * 1.5), tail, (CX - px * 1.5, CY - py * 1.5)]
    ns = ctx.shadow(blur=0.7 * U, opacity=0.6)
    grid(ns)
    ns.path(svgkit.poly([(x + 0.8, y + 1.4) for x, y in needle]), fill='#000000')
    ns.circle(CX + 0.8, CY + 1.4, 4.2, fill='#000000')
    ns.close()

    n = ctx.layer()
    grid(n)
    n.path(svgkit.poly(needle), fill=n.lin(tail[0], tail[1], tip[0], tip[1], [
        (0, (150, 24, 20), 1), (0.5, svgkit.RED, 1), (1, (255, 96, 80), 1)]))
    n.circle(CX, CY, 4.0, fill=n.rad(CX - 1.4, CY - 1.4, 5.5, [
        (0, (236, 238, 240), 1), (0.6, (140, 143, 148), 1), (1, (60, 62, 66), 1)]))
    n.circle(CX, CY, 4.0, stroke='#000000', sw=0.5, op=0.6)
    n.circle(CX, CY, 1.2, fill='#2a2c30')
    # Glass over the face: a soft reflection on its upper half.
    n.path('M%s,%s A%s,%s 0 0 1 %s,%s Q%s,%s %s,%s Z' % (
        f(CX - R + 1.5), f(CY - 1), f(R - 1.5), f(R - 1.5), f(CX + R - 1.5), f(CY - 1),
        f(CX), f(CY - R * 0.45), f(CX - R + 1.5), f(CY - 1)),
        fill=n.lin(CX, CY - R, CX, CY, [(0, '#ffffff', 0.28), (1, '#ffffff', 0.02)]))
    n.close()
