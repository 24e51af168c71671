#!/usr/bin/env python3
"""Writes the layout-constant property lists from one table.

usage: make_plists.py TABLE OUTDIR
TABLE: a header comment naming nothing; each line KEY V1 V2 V3 V4 for dimens-iPhone,
dimens-iPhone6, dimens-iPhone6Plus and dimens-iPad. Integers are written as <integer>,
anything with a decimal point as <real>. A file is rewritten only when its text changes.
"""
import os
import sys
from xml.sax.saxutils import escape

FILES = ['dimens-iPhone', 'dimens-iPhone6', 'dimens-iPhone6Plus', 'dimens-iPad']


def main():
    table, out = sys.argv[1], sys.argv[2]
    rows = []
    seen = set()
    with open(table, encoding='utf-8') as fh:
        for no, raw in enumerate(fh, 1):
            line = raw.split('#', 1)[0].strip()
            if not line:
                continue
            t = line.split()
            if len(t) != 1 + len(FILES):
                raise SystemExit('%s:%d: need a key and %d values' % (table, no, len(FILES)))
            if t[0] in seen:
                raise SystemExit('%s:%d: %s listed twice' % (table, no, t[0]))
            for v in t[1:]:
                float(v)   # rejects anything that is not a number
            seen.add(t[0])
            rows.append(t)
    rows.sort(key=lambda r: r[0])
    os.makedirs(out, exist_ok=True)
    for i, name in enumerate(FILES):
        body = []
        for r in rows:
            v = r[1 + i]
            tag = 'real' if '.' in v else 'integer'
            body.append('\t<key>%s</key>\n\t<%s>%s</%s>' % (escape(r[0]), tag, v, tag))
        text = ('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
                '<plist version="1.0">\n<dict>\n%s\n</dict>\n</plist>\n' % '\n'.join(body))
        path = os.path.join(out, name + '.plist')
        if os.path.exists(path) and open(path, encoding='utf-8').read() == text:
            continue
        with open(path + '.tmp', 'w', encoding='utf-8') as fh:
            fh.write(text)
        os.replace(path + '.tmp', path)


if __name__ == '__main__':
    main()
