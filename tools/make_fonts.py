"""Builds the bundle's named fonts with fontforge from free system fonts.

usage (with a Python that has the fontforge module, or fontforge -lang=py -script):
    make_fonts.py RECIPES OUTDIR [FONTDIR ...]
RECIPES lists one font a line (see resources/fonts/fonts.txt). Each output is written to a
temporary file and renamed, so a failed build never leaves a half-written font behind.
"""
import importlib.util
import os
import shlex
import sys

import fontforge
import psMat

DEFAULT_DIRS = ['/usr/share/fonts/truetype/dseg', '/usr/share/fonts/truetype/dejavu', '/usr/share/fonts/truetype',
                '/usr/share/fonts']


def find(name, dirs):
    for d in dirs:
        p = os.path.join(d, name)
        if os.path.exists(p):
            return p
    raise SystemExit('make_fonts: no font file %s in %s' % (name, ', '.join(dirs)))


def parse(path):
    recipes = []
    with open(path, encoding='utf-8') as fh:
        for no, raw in enumerate(fh, 1):
            line = raw.split('#', 1)[0].strip() if not raw.lstrip().startswith('#') else ''
            if not line:
                continue
            parts = shlex.split(line)   # "name=Two Words" keeps its blank
            steps = []
            for kv in parts[1:]:
                if '=' not in kv:
                    raise SystemExit('%s:%d: expected key=value, got %s' % (path, no, kv))
                k, v = kv.split('=', 1)
                steps.append((k, v))
            recipes.append((parts[0], steps))
    return recipes


def glyph_for(font, name):
    """A glyph by name, or by the character it draws."""
    if name in font:
        return font[name]
    if len(name) == 1 and ord(name) in font:
        return font[ord(name)]
    raise SystemExit('make_fonts: no glyph %s in %s' % (name, font.fontname))


def copy_glyph(font, src_name, codepoint):
    src = glyph_for(font, src_name)
    font.selection.select(src.glyphname)
    font.copy()
    font.selection.select(('unicode',), codepoint)
    font.paste()
    font[codepoint].width = src.width


def build_micro(font, codepoint):
    """The micro sign as the display draws it: a 'u' with a descender on its left stem."""
    u = glyph_for(font, 'u')
    g = font.createChar(codepoint)
    g.clear()
    g.addReference(u.glyphname)
    g.width = u.width
    xmin, ymin, xmax, ymax = u.boundingBox()
    stem = max(60, (xmax - xmin) * 0.14)
    pen = g.glyphPen(replace=False)
    pen.moveTo((xmin, ymin + 20))
    pen.lineTo((xmin + stem, ymin + 20))
    pen.lineTo((xmin + stem, ymin - 220))
    pen.lineTo((xmin, ymin - 220))
    pen.closePath()
    pen = None
    g.unlinkRef()
    g.removeOverlap()


def take_digits(font, other_path):
    other = fontforge.open(other_path)
    for ch in '0123456789-':
        cp = ord(ch)
        if cp not in other:
            continue
        other.selection.select(('unicode',), cp)
        other.copy()
        font.selection.select(('unicode',), cp)
        font.paste()
        font[cp].width = other[cp].width
    other.close()


KEEP = [(0x20, 0x17F), (0x2000, 0x206F), (0x20AC, 0x20AC), (0x2122, 0x2122), (0x2190, 0x2193), (0x2212, 0x2212),
        (0xFFFD, 0xFFFD)]


def keep_latin(font):
    font.selection.none()
    for a, b in KEEP:
        font.selection.select(('ranges', 'unicode', 'more'), a, b)
    font.selection.invert()
    font.clear()


def rename(font, family, style, ps, weight):
    full = family if style == 'Regular' else '%s %s' % (family, style)
    font.familyname = family
    font.fontname = ps
    font.fullname = full
    font.weight = style
    font.os2_weight = int(weight)
    repl = {'Family': family, 'Fullname': full, 'PostScriptName': ps, 'UniqueID': '%s : %s' % (ps, font.version),
            'SubFamily': style, 'Preferred Family': family, 'Preferred Styles': style}
    names = []
    for lang, key, val in font.sfnt_names:
        if key in ('Trademark', 'Manufacturer', 'Designer', 'Vendor URL', 'Designer URL', 'Compatible Full',
                   'WWS Family', 'WWS Subfamily', 'Sample Text'):
            continue   # these name the source; copyright and licence stay
        names.append((lang, key, repl.get(key, val)))
    font.sfnt_names = tuple(names)
    for key in ('SubFamily', 'Preferred Family', 'Preferred Styles'):
        font.appendSFNTName('English (US)', key, repl[key])


def run_drawing(font, drawing, recipes_dir):
    """draw=MODULE:FUNCTION: a drawing module beside the recipes replaces glyphs of the font."""
    module, _, function = drawing.partition(':')
    path = os.path.join(recipes_dir, module + '.py')
    if not function or not os.path.exists(path):
        raise SystemExit('make_fonts: draw=%s: no %s or no function given' % (drawing, path))
    loader = importlib.util.spec_from_file_location('font_' + module, path)
    mod = importlib.util.module_from_spec(loader)
    loader.loader.exec_module(mod)
    getattr(mod, function)(font)


def build(out_dir, out_name, steps, dirs, recipes_dir='.'):
    font = None
    meta = {}
    for k, v in steps:
        if k == 'base':
            font = fontforge.open(find(v, dirs))
        elif font is None:
            raise SystemExit('make_fonts: %s: base= must come first' % out_name)
        elif k == 'digits':
            take_digits(font, find(v, dirs))
        elif k == 'widen':
            font.selection.all()
            font.transform(psMat.scale(float(v), 1.0))
        elif k == 'keep' and v == 'latin':
            keep_latin(font)
        elif k == 'space' and v == 'cell':
            font[0x20].width = font[ord('0')].width
        elif k == 'map':
            ch, glyph = v.split(':', 1)
            cp = ord(ch)
            if glyph == 'micro':
                build_micro(font, cp)
            else:
                src = {'degree': 0xB0, 'plusminus': 0xB1}.get(glyph)
                copy_glyph(font, font[src].glyphname if src is not None else glyph, cp)
        elif k == 'draw':
            run_drawing(font, v, recipes_dir)
        elif k in ('name', 'style', 'ps', 'weight'):
            meta[k] = v
        else:
            raise SystemExit('make_fonts: %s: unknown step %s' % (out_name, k))
    rename(font, meta['name'], meta.get('style', 'Regular'), meta.get('ps', meta['name']), meta.get('weight', 400))
    out = os.path.join(out_dir, out_name)
    tmp = out + '.tmp.ttf'
    font.generate(tmp)
    font.close()
    os.replace(tmp, out)


def main():
    if len(sys.argv) < 3:
        raise SystemExit('usage: make_fonts.py RECIPES OUTDIR [FONTDIR ...]')
    recipes, out_dir = sys.argv[1], sys.argv[2]
    dirs = sys.argv[3:] or DEFAULT_DIRS
    os.makedirs(out_dir, exist_ok=True)
    for name, steps in parse(recipes):
        build(out_dir, name, steps, dirs, os.path.dirname(os.path.abspath(recipes)))


if __name__ == '__main__':
    main()
