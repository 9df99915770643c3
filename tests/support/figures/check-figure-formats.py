#!/usr/bin/env python3
"""No product code rounds a figure by a format call.

QString::number(x, 'f', 2), .arg(x, 0, 'f', 2) and "%.2f" round the binary expansion of the
double: a typed 1.005 shows as 1.00 and 1.5 x 12.35 as 18.52 where the engine stores 18.53. Every
figure text goes through figureText() (engine/foundation/kfiguretext.h), which rounds by the
engine's one rounding. This lists every such call in the product's sources and fails when there is
one. A line that rounds no figure (a coordinate, a size, a log line) says so with a trailing
comment holding "no figure rounded", e.g.  QString::number(x, 'f', 1); // no figure rounded: pixels
Qt's shortest text (precision QLocale::FloatingPointShortest) rounds nothing and may stay.

    check-figure-formats.py ROOT      check the tree under ROOT
    check-figure-formats.py --self    check the scanner against samples of every form
"""
import os
import re
import sys

PRODUCT_DIRS = ('main', 'kce5', 'extractor', 'adapters', 'taxreform', 'report', 'webservice', 'platform',
                'units', 'plugin', 'interchange', 'companions', 'widgetkit', 'automation', 'engine')
# The one rounding itself and the engine's number masks, which it serves.
ROUNDING_FILES = {'engine/foundation/knumeric.cpp', 'engine/foundation/kfiguretext.cpp',
                  'engine/foundation/kfloatformat.cpp'}
SOURCE_SUFFIXES = ('.cpp', '.h', '.hpp', '.cc', '.cxx', '.c')
MARKER = re.compile(r'no figure rounded', re.I)
# Calls that take a format letter: QString/QByteArray::number and setNum, QString::arg,
# QLocale::toString.
FORMAT_CALLS = {'number', 'setNum', 'arg', 'toString'}
# printf's fixed notation, with or without flags, width and precision: %f, %.2f, %8.3lf, %.*f.
PRINTF_FIXED = re.compile(r'%[-+ #0]*(?:\d+|\*)?(?:\.(?:\d+|\*))?l?f')


def is_test_path(relative):
    parts = relative.split('/')
    for part in parts[:-1]:
        if part == 'tests' or part.endswith('tests') or part.startswith('tests_'):
            return True
    name = parts[-1]
    return re.search(r'_test\.(cpp|h)$', name) is not None


def split_source(text):
    """The code with comments and string literals blanked (newlines kept), the string literals
    with their offsets, and the comment text of each line."""
    code = []
    strings = []
    comments = {}
    line = 1
    i, n = 0, len(text)

    def note_comment(at_line, body):
        comments[at_line] = comments.get(at_line, '') + body

    while i < n:
        c = text[i]
        if c == '\n':
            line += 1
            code.append(c)
            i += 1
        elif text.startswith('//', i):
            end = text.find('\n', i)
            end = n if end < 0 else end
            note_comment(line, text[i:end])
            code.append(' ' * (end - i))
            i = end
        elif text.startswith('/*', i):
            end = text.find('*/', i + 2)
            end = n if end < 0 else end + 2
            body = text[i:end]
            for k, piece in enumerate(body.split('\n')):
                note_comment(line + k, piece)
            line += body.count('\n')
            code.append(re.sub(r'[^\n]', ' ', body))
            i = end
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            open_paren = text.find('(', i + 2)
            delimiter = text[i + 2:open_paren]
            end = text.find(')' + delimiter + '"', open_paren)
            end = n if end < 0 else end + len(delimiter) + 2
            body = text[i:end]
            strings.append((i, body))
            line += body.count('\n')
            code.append(re.sub(r'[^\n]', ' ', body))
            i = end
        elif c == '"':
            j = i + 1
            while j < n and text[j] != '"' and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            end = min(j + 1, n)
            strings.append((i, text[i:end]))
            code.append(' ' * (end - i))
            i = end
        elif c == "'" and not (i > 0 and (text[i - 1].isalnum())):
            # A character literal stays in the code; a digit separator (1'000) is not one.
            j = i + 1
            while j < n and text[j] != "'" and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            end = min(j + 1, n)
            code.append(text[i:end])
            i = end
        else:
            code.append(c)
            i += 1
    return ''.join(code), strings, comments


def enclosing_call(code, at):
    """The name of the call whose parentheses hold offset at, or None."""
    depth = 0
    i = at - 1
    while i >= 0:
        c = code[i]
        if c == ')':
            depth += 1
        elif c == '(':
            if depth == 0:
                name = re.search(r'([A-Za-z_]\w*)\s*$', code[:i])
                return name.group(1) if name else None
            depth -= 1
        elif c in ';{}' and depth == 0:
            return None
        i -= 1
    return None


def findings(relative, text):
    code, strings, comments = split_source(text)
    starts = [0]
    for m in re.finditer('\n', text):
        starts.append(m.end())

    def line_of(offset):
        lo, hi = 0, len(starts) - 1
        while lo < hi:
            mid = (lo + hi + 1) // 2
            if starts[mid] <= offset:
                lo = mid
            else:
                hi = mid - 1
        return lo + 1

    hits = set()
    for m in re.finditer(r"'f'", code):
        if enclosing_call(code, m.start()) not in FORMAT_CALLS:
            continue
        if re.match(r"'f'\s*,\s*QLocale::FloatingPointShortest\b", code[m.start():]):
            continue
        hits.add(line_of(m.start()))
    for offset, literal in strings:
        for m in PRINTF_FIXED.finditer(literal):
            # "%%f" is a per cent sign and a letter.
            before = literal[:m.start()]
            if (len(before) - len(before.rstrip('%'))) % 2 == 1:
                continue
            hits.add(line_of(offset + m.start()))
    lines = text.split('\n')
    out = []
    for number in sorted(hits):
        if MARKER.search(comments.get(number, '')):
            continue
        out.append(f'{relative}:{number}: {lines[number - 1].strip()}')
    return out


def check_tree(root):
    found = []
    scanned = 0
    for top in PRODUCT_DIRS:
        for folder, subfolders, names in os.walk(os.path.join(root, top)):
            subfolders.sort()
            for name in sorted(names):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                relative = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, '/')
                if is_test_path(relative) or relative in ROUNDING_FILES:
                    continue
                scanned += 1
                with open(os.path.join(folder, name), encoding='utf-8', errors='replace') as f:
                    found += findings(relative, f.read())
    if scanned < 100:
        sys.exit(f'only {scanned} product sources found under {root}: is it the source tree?')
    for f in found:
        print(f)
    if found:
        print(f'{len(found)} figure(s) formatted by a format call: show them through figureText() '
              '(kfiguretext.h); a line that rounds no figure says "// no figure rounded: <what it is>"')
        return 1
    return 0


SAMPLE = r'''
QString a = QString::number(x, 'f', 2);
QByteArray b = QByteArray::number(x,
    'f', 4);
QString c = QStringLiteral("%1").arg(x, 0, 'f', 2);
QString d = QLocale::c().toString(x, 'f', 3);
QString e = QString::asprintf("%.2f m2", x);
QString f = QString::asprintf("%8.3lf", x);
QString g = QString::asprintf("%.*f", n, x);
QString h = QString::asprintf("%f", x);
QString i = QString::number(x, 'f', 1); // no figure rounded: pixels
// QString::number(x, 'f', 2) in a comment
/* "%.2f" in a comment */
QString j = QStringLiteral("100%% full, %1%").arg(x);
QString k = QString::number(x, 'g', 6);
bool l = c >= 'a' && c <= 'f';
QString m = QString(QLatin1Char('f'));
QString o = QStringLiteral("%%f");
QByteArray p = QByteArray::number(x, 'f', QLocale::FloatingPointShortest);
QString q = QString::number(x, 'f', 2);
long r = 1'000'000; QString s = QString::number(y, 'f', r);
'''
# The lines above that hold a figure's format call.
SAMPLE_LINES = [2, 4, 5, 6, 7, 8, 9, 10, 20, 21]


def self_check():
    got = [int(f.split(':')[1]) for f in findings('sample.cpp', SAMPLE)]
    if got != SAMPLE_LINES:
        print(f'the scanner found lines {got}, the samples hold {SAMPLE_LINES}')
        return 1
    return 0


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == '--self':
        sys.exit(self_check())
    sys.exit(check_tree(sys.argv[1] if len(sys.argv) > 1 else os.getcwd()))
