#!/usr/bin/env python3
"""No product code rounds a figure outside the engine's one rounding.

QString::number(x, 'f', 2), .arg(x, 0, 'f', 2) and "%.2f" round the binary expansion of the
double: a typed 1.005 shows as 1.00 and 1.5 x 12.35 as 18.52 where the engine stores 18.53.
std::round(x * 100) / 100 and nearbyint(q / 0.0001) * 0.0001 round the binary product (half to
even, or a half stored a little below itself going down); 'g' with a precision writes six
significant digits or an exponent (1234567.5 as 1.23457e+06). Every figure text goes through
figureText() (engine/foundation/kfiguretext.h) and every rounded figure through
roundShortestDecimal() (engine/foundation/knumeric.h). This lists each of these forms in the
product's sources and fails when there is one:
  a format letter 'f', 'e' or 'g' in QString/QByteArray::number, setNum, arg or toString, or held
  for a later call (char format = 'f');
  printf's %f, %e, %g with any flags, width, precision or length (%.2Lf, %.2F, %.15g);
  stream precisions (std::fixed, std::setprecision, qSetRealNumberPrecision, FixedNotation);
  round, lround, nearbyint, rint, qRound, iround and the like of a figure scaled by a power of ten,
  and ceil, floor or trunc of one scaled and scaled back (std::ceil(x * 100) / 100).
A line that rounds no figure (a coordinate, a size, a log line, a text for a program) says why
with a trailing comment:  QString::number(x, 'f', 1); // no figure rounded: pixels
An escape without its reason counts as none. Qt's shortest text (precision
QLocale::FloatingPointShortest) rounds nothing and may stay.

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


# A format letter held for a later call: given to a name ("fmt = 'f'"), returned, chosen ("? 'f' :"),
# or in a list ("{'f'", ", 'f'"). A comparison (c == 'f', c <= 'f'), a case label or a character
# written into a buffer (*out++ = 'e', out[n] = 'e') holds nothing.
HELD_BEFORE = re.compile(r"(?:\b[A-Za-z_]\w*\s*(?<![=!<>])=|\breturn|\?|(?<!:):|\{|,)\s*$")
# A scale of a power of ten: 100, 1000.0, 1e4, 0.01, 1E-4, 10.f, or a name that holds one.
POWER_OF_TEN = (r"(?:1(?:0+)(?:\.0*)?(?:[eE][+-]?\d+)?|0?\.0*1|1(?:\.0*)?[eE][+-]?\d+)[fFlL]?\b"
                r"|\w*(?:[sS]cale|[fF]actor|[pP]ow10|[mM]ultiplier|[pP]recision)\w*\b"
                r"|(?:std::)?pow\s*\(\s*10\b")
SCALED = re.compile(r"[*/]\s*\(?\s*(?:" + POWER_OF_TEN + r")|(?:^|[^\w.])(?:" + POWER_OF_TEN + r")\s*\*")
SCALED_BACK = re.compile(r"^\s*[*/]\s*\(?\s*(?:" + POWER_OF_TEN + r")")
# Roundings to the nearest integer, and those that round a scaled figure only when it is scaled
# back (ceil(x * 100) / 100 rounds to cents; ceil(width * 1.5) is a size).
ROUND_CALLS = re.compile(r"\b(?:std::)?(round|roundf|roundl|lround|llround|nearbyint|rint|lrint|llrint|qRound|qRound64"
                         r"|iround|ceil|floor|trunc)\s*\(")
ROUND_BACK_ONLY = {'ceil', 'floor', 'trunc'}
STREAM_PRECISION = re.compile(r"\b(?:setprecision|qSetRealNumberPrecision|setRealNumberPrecision|qSetRealNumberNotation"
                              r"|setRealNumberNotation|FixedNotation|ScientificNotation)\b|\bstd::(?:fixed|scientific)\b"
                              r"|<<\s*(?:fixed|scientific)\b")
# printf's fixed, exponent and general notations, with or without flags, width, precision and a
# length: %f, %.2f, %8.3lf, %.*f, %.2Lf, %.2F, %g, %.15g, %e. An upper-case letter counts with a
# precision or a length only, so that "%2F" (an escaped "/" in a web address) is no figure.
PRINTF_FLOAT = re.compile(r"%[-+ #0']*(?:\d+|\*)?(?:(\.(?:\d+|\*)?)?(hh|h|ll|l|L|q|j|z|t)?([feg])"
                          r"|(\.(?:\d+|\*)?)(hh|h|ll|l|L|q|j|z|t)?([FEG])|(\.(?:\d+|\*)?)?(hh|h|ll|l|L|q|j|z|t)([FEG]))")
# The escape: "// no figure rounded: <why>", the reason not empty.
ESCAPE = re.compile(r"no figure rounded\s*:\s*\S", re.I)


def call_end(code, open_paren):
    """Offset just past the parenthesis closing the one at open_paren."""
    depth = 0
    for i in range(open_paren, len(code)):
        if code[i] == '(':
            depth += 1
        elif code[i] == ')':
            depth -= 1
            if depth == 0:
                return i + 1
    return len(code)


def raw_findings(code, strings):
    """(offset, form) of every figure rounded outside the one rounding."""
    hits = []
    # A rounding of the file's own under a library's name (auto round = [..](double v) {...}) is
    # not the library's.
    own = set(re.findall(r"\b(?:auto|double|float|qint64|int|long)\s+(\w+)\s*(?:=\s*\[|\()", code))
    for m in re.finditer(r"'[fegFEG]'", code):
        call = enclosing_call(code, m.start())
        if call in FORMAT_CALLS:
            if re.match(r"'[fegFEG]'\s*,\s*QLocale::FloatingPointShortest\b", code[m.start():]):
                continue
            hits.append((m.start(), f"format letter {m.group(0)}"))
        elif m.group(0) in ("'f'", "'g'", "'e'") and HELD_BEFORE.search(code[max(0, m.start() - 40):m.start()]):
            hits.append((m.start(), f"format letter {m.group(0)} held for a later call"))
    for m in STREAM_PRECISION.finditer(code):
        hits.append((m.start(), f"stream precision {m.group(0).replace(' ', '')}"))
    for m in ROUND_CALLS.finditer(code):
        if m.group(1) in own and not m.group(0).startswith('std::'):
            continue
        open_paren = m.end() - 1
        end = call_end(code, open_paren)
        argument = code[open_paren + 1:end - 1]
        back = SCALED_BACK.match(code[end:end + 60]) is not None
        scaled = SCALED.search(argument) is not None
        if (scaled and back) or (scaled and m.group(1) not in ROUND_BACK_ONLY):
            hits.append((m.start(), f"{m.group(1)} of a scaled figure"))
    for offset, literal in strings:
        for m in PRINTF_FLOAT.finditer(literal):
            # "%%f" is a per cent sign and a letter.
            before = literal[:m.start()]
            if (len(before) - len(before.rstrip('%'))) % 2 == 1:
                continue
            hits.append((offset + m.start(), f"printf {m.group(0)}"))
    return hits


def listed(relative, text, comments, hits, escape=ESCAPE, marker=MARKER):
    """The hits (offset, form) of text as lines "relative:line: [forms] code", a line whose
    comment holds the escape left out; the check of sums lists its own with its own escape."""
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

    by_line = {}
    for offset, form in hits:
        by_line.setdefault(line_of(offset), []).append(form)
    lines = text.split('\n')
    out = []
    for number in sorted(by_line):
        comment = comments.get(number, '')
        if escape.search(comment):
            continue
        why = '; its escape names no reason' if marker.search(comment) else ''
        forms = ', '.join(dict.fromkeys(by_line[number]))
        out.append(f'{relative}:{number}: [{forms}{why}] {lines[number - 1].strip()}')
    return out


def findings(relative, text):
    code, strings, comments = split_source(text)
    return listed(relative, text, comments, raw_findings(code, strings))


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
        print(f'{len(found)} figure(s) rounded or formatted outside the one rounding: show them through '
              'figureText() (kfiguretext.h), round them with roundShortestDecimal() (knumeric.h); a line '
              'that rounds no figure says "// no figure rounded: <why>"')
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
SAMPLE_LINES = [2, 4, 5, 6, 7, 8, 9, 10, 15, 20, 21]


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
