#!/usr/bin/env python3
"""Writes the SVG layers and the render list of every image in the manifests.

usage: gen_images.py OUTDIR MANIFEST...
Each manifest line: name w h kind [key=value ...]; drawings come from the Python
modules beside each manifest (registered with svgkit.image) or from NAME.svg there.
"""
import importlib.util
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import svgkit  # noqa: E402


def parse_manifest(path):
    entries = []
    with open(path, encoding='utf-8') as fh:
        for no, raw in enumerate(fh, 1):
            line = raw.split('#', 1)[0].strip()
            if not line:
                continue
            t = line.split()
            if len(t) < 4:
                raise SystemExit('%s:%d: need name w h kind' % (path, no))
            opts = dict(kv.split('=', 1) for kv in t[4:])
            entries.append({'name': t[0], 'w': float(t[1]), 'h': float(t[2]), 'kind': t[3], 'opts': opts,
                            'dir': os.path.dirname(path), 'where': '%s:%d' % (path, no)})
    return entries


def load_modules(folder):
    if folder not in sys.path:
        sys.path.insert(0, folder)   # shared drawing helpers beside the manifest
    for fn in sorted(os.listdir(folder)):
        if fn.endswith('.py'):
            spec = importlib.util.spec_from_file_location('img_' + fn[:-3], os.path.join(folder, fn))
            mod = importlib.util.module_from_spec(spec)
            spec.loader.exec_module(mod)


def nums(s, n):
    v = [float(x) for x in s.split(',')]
    if len(v) == 1:
        v = v * n
    if len(v) != n:
        raise ValueError(s)
    return v


def main():
    out = sys.argv[1]
    manifests = sys.argv[2:]
    os.makedirs(os.path.join(out, 'svg'), exist_ok=True)
    entries = []
    for m in manifests:
        load_modules(os.path.dirname(m))
        entries += parse_manifest(m)
    lines = []
    seen = set()
    for e in entries:
        name, w, h, kind, o = e['name'], e['w'], e['h'], e['kind'], e['opts']
        if name in seen:
            raise SystemExit('%s: %s listed twice' % (e['where'], name))
        seen.add(name)
        base = os.path.splitext(name)[0]
        if kind == 'states':
            h = h * int(o.get('states', '1'))   # the bands stack downwards
        static = os.path.join(e['dir'], base + '.svg')
        layers = []
        if os.path.exists(static):
            layers.append((os.path.abspath(static), 0.0, 1.0))
        else:
            fn = svgkit.REGISTRY.get(name)
            if fn is None:
                raise SystemExit('%s: no drawing for %s' % (e['where'], name))
            ctx = svgkit.Ctx(name, w, h)
            ctx.opts = o
            if kind == 'ninepatch':
                ctx.caps = tuple(nums(o['caps'], 4))
            fn(ctx)
            for i, layer in enumerate(ctx.layers):
                rel = 'svg/%s.%d.svg' % (base, i)
                data = layer.svg.render()
                path = os.path.join(out, rel)
                old = None
                if os.path.exists(path):
                    with open(path, encoding='utf-8') as fh:
                        old = fh.read()
                if old != data:
                    with open(path, 'w', encoding='utf-8') as fh:
                        fh.write(data)
                layers.append((rel, layer.blur, layer.opacity))
        params = []
        rk = {'plain': 'plain', 'states': 'plain', 'twostate': 'twostate', 'strip': 'plain', 'tile': 'plain',
              'ninepatch': 'ninepatch', 'bubble': 'bubble'}.get(kind)
        if rk is None:
            raise SystemExit('%s: unknown kind %s' % (e['where'], kind))
        if kind == 'ninepatch':
            params = nums(o['caps'], 4) + nums(o['content'], 4)
        elif kind == 'bubble':
            params = [float(o[k]) for k in ('K', 'E', 'A', 'E2', 'I')]
        lines.append('\t'.join(['image', name, '%g' % w, '%g' % h, rk] + ['%g' % p for p in params]))
        for rel, blur, op in layers:
            lines.append('\t'.join(['layer', rel, '%g' % blur, '%g' % op]))
        lines.append('end')
    data = '\n'.join(lines) + '\n'
    rl = os.path.join(out, 'renderlist.txt')
    if not os.path.exists(rl) or open(rl, encoding='utf-8').read() != data:
        with open(rl, 'w', encoding='utf-8') as fh:
            fh.write(data)


if __name__ == '__main__':
    main()
