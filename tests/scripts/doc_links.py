#!/usr/bin/env python3
"""The documents' links hold: every relative link names a file or folder of the tree, every
#anchor a heading of the document it points into (as GitHub makes them), and every path of the
tree a document names in backticks (`sources/app/ToolRegistry.h`) is there. No line of a document
is longer than 600 characters (a table row too: one that long cannot be read in a diff or an
editor).

usage: doc_links.py SOURCE_DIR [FILE.md ...]   (default: README.md, resources/README.md, docs/*.md)
       doc_links.py --self-test
Prints one line per broken link and exits 1 when there is any.
"""
import glob
import os
import re
import sys
import tempfile
import unicodedata

# Folders at the top of the tree: a code span starting with one of them names a path of ours.
TREE_ROOTS = ('sources/', 'platform/', 'tests/', 'cmake/', 'tools/', 'resources/', 'bench/', 'fuzz/',
              'scripts/', 'docs/', '.ci/')
LINK = re.compile(r'!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(([^()\s]+)(?:\s+"[^"]*")?\)')
CODE_SPAN = re.compile(r'(`+)(.+?)\1')
MAX_LINE = 600


def slug(heading):
    """The anchor GitHub gives a heading: lower case, punctuation dropped, spaces as hyphens."""
    text = heading.strip().lower()
    out = []
    for ch in text:
        if ch == ' ':
            out.append('-')
        elif ch in '-_' or unicodedata.category(ch)[0] in 'LN':
            out.append(ch)
    return ''.join(out)


def prose_lines(text):
    """The lines outside fenced and indented code blocks, with their line numbers."""
    fence = None
    for number, line in enumerate(text.split('\n'), 1):
        stripped = line.lstrip()
        if fence:
            if stripped.startswith(fence):
                fence = None
            continue
        if stripped.startswith('```') or stripped.startswith('~~~'):
            fence = stripped[:3]
            continue
        if line.startswith('    ') and not stripped.startswith(('-', '*', '|')) and not line.startswith('     '):
            # An indented block of four spaces (a list item's continuation is indented by two).
            continue
        yield number, line


def anchors_of(path, cache={}):
    if path not in cache:
        seen = {}
        found = set()
        with open(path, encoding='utf-8') as f:
            for _, line in prose_lines(f.read()):
                m = re.match(r'#{1,6}\s+(.*?)\s*#*\s*$', line)
                if not m:
                    continue
                base = slug(m.group(1))
                n = seen.get(base, 0)
                seen[base] = n + 1
                found.add(base if n == 0 else '%s-%d' % (base, n))
        cache[path] = found
    return cache[path]


def tree_path_exists(root, path):
    """A path a document names: a file or folder, a glob, or a header/source named without its suffix."""
    path = path.rstrip('/')
    full = os.path.join(root, path)
    if any(ch in path for ch in '*?['):
        return bool(glob.glob(full))
    return os.path.exists(full) or os.path.exists(full + '.h') or os.path.exists(full + '.cpp')


def check(root, files):
    problems = []
    for doc in files:
        path = os.path.join(root, doc)
        here = os.path.dirname(path)
        with open(path, encoding='utf-8') as f:
            text = f.read()
        for number, line in enumerate(text.split('\n'), 1):
            if len(line) > MAX_LINE:
                problems.append('%s:%d: a line of %d characters, more than %d' % (doc, number, len(line), MAX_LINE))
        for number, line in prose_lines(text):
            where = '%s:%d' % (doc, number)
            spans = [m.group(2).strip() for m in CODE_SPAN.finditer(line)]
            prose = CODE_SPAN.sub('', line)
            for m in LINK.finditer(prose):
                target = m.group(1)
                if re.match(r'[a-z][a-z0-9+.-]*:', target):
                    continue  # https:, mailto:
                file_part, _, anchor = target.partition('#')
                target_path = os.path.normpath(os.path.join(here, file_part)) if file_part else path
                if not os.path.exists(target_path):
                    problems.append('%s: %s: no such file or folder' % (where, target))
                    continue
                if not os.path.realpath(target_path).startswith(os.path.realpath(root) + os.sep):
                    problems.append('%s: %s: outside the tree' % (where, target))
                    continue
                if anchor:
                    if not target_path.endswith('.md'):
                        problems.append('%s: %s: an anchor into a file that is no document' % (where, target))
                    elif anchor not in anchors_of(target_path):
                        problems.append('%s: %s: no heading "#%s" in %s' %
                                        (where, target, anchor, os.path.relpath(target_path, root)))
            for span in spans:
                if ' ' in span or '…' in span or '<' in span or not span.startswith(TREE_ROOTS):
                    continue
                if not tree_path_exists(root, span):
                    problems.append('%s: `%s`: no such path in the tree' % (where, span))
    return problems


def default_files(root):
    files = ['README.md', 'resources/README.md']
    files += sorted(os.path.relpath(p, root) for p in glob.glob(os.path.join(root, 'docs', '*.md')))
    return [f for f in files if os.path.exists(os.path.join(root, f))]


def self_test():
    """The checker finds what it is for, and passes what holds."""
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, 'docs'))
        os.makedirs(os.path.join(root, 'sources', 'app'))
        open(os.path.join(root, 'sources', 'app', 'ToolRegistry.h'), 'w').close()
        with open(os.path.join(root, 'docs', 'guide.md'), 'w', encoding='utf-8') as f:
            f.write('# Guide\n\n## The home\'s lock (`.tallyrig.lock`)\n\n## Map\n\n## Map\n\n'
                    'Good: [r](../sources/app/ToolRegistry.h), [f](../sources/app/), [l](#the-homes-lock-tallyriglock),\n'
                    '[m](#map-1), [o](guide.md#guide), `sources/app/ToolRegistry`, `sources/*/ToolRegistry.h`.\n'
                    '`[n](#nowhere)` in code is no link, nor\n\n```\n[x](../gone.h) `sources/gone.h`\n```\n\n'
                    'Bad: [a](../sources/app/Gone.h), [b](#nowhere), [c](../sources/app/ToolRegistry.h#x),\n'
                    '`sources/app/Gone.h`, [d](../../outside.md).\n' +
                    '| a row of 600 | ' + 'x' * 581 + ' |\n' + '| a row of 601 | ' + 'é' * 582 + ' |\n')
        got = check(root, ['docs/guide.md'])
        want = ['docs/guide.md:17: ../sources/app/Gone.h: no such file or folder',
                'docs/guide.md:17: #nowhere: no heading "#nowhere" in docs/guide.md',
                'docs/guide.md:17: ../sources/app/ToolRegistry.h#x: an anchor into a file that is no document',
                'docs/guide.md:18: ../../outside.md: no such file or folder',
                'docs/guide.md:18: `sources/app/Gone.h`: no such path in the tree',
                'docs/guide.md:20: a line of 601 characters, more than 600']
        if sorted(got) != sorted(want):
            print('self-test: found\n  ' + '\n  '.join(got) + '\nwanted\n  ' + '\n  '.join(want))
            return 1
    print('self-test: the checker finds every broken link and the long line of the made-up document')
    return 0


def main(argv):
    if argv[1:] == ['--self-test']:
        return self_test()
    if len(argv) < 2:
        print(__doc__.strip().split('\n\n')[1])
        return 2
    root = argv[1]
    files = argv[2:] or default_files(root)
    problems = check(root, files)
    for p in problems:
        print(p)
    if problems:
        print('%d problem(s) in %s' % (len(problems), ', '.join(files)))
        return 1
    print('every link and line of %s holds' % ', '.join(files))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
