#!/usr/bin/env python3
"""No product code keeps a running total of figures outside FigureTotal and figureSum.

A double that gathers its terms one at a time rounds once per term: a plain total of a few hundred
cent amounts whose exact total ends in .50 lands on either side of the half, and the one rounding
after it gives the wrong yuan. Every total goes through figureSum(total, x), a FigureTotal
(total += x; total.value()) or figureTotal(a, b, c) (engine/foundation/kfiguretext.h), which add
as the figures' decimals combine. This lists, in the product's sources:
  x += e and x -= e on a floating x in a loop's body (for, while, do, Qt's foreach) or a lambda's
  (which a loop calls: for_each, a visitor, an "add" helper); x is a name the file or its header
  of the same stem declares double, float, qreal or long double (a variable, a parameter, a
  member, a reference, or auto from a floating literal), or a container of them subscripted
  (sums[key] += e, v[i] -= e), or a member of that name (row.Amount += e);
  x = x + e, x = x - e and x = e + x on such an x, likewise;
  std::accumulate with a floating starting value (0.0, 0.0f, double(...)), a loop of "+" itself;
  x = figureSum(x, e) (or figureDifference, figureTotal, the engine's heldSum and decimalSum;
  m[k] = figureSum(m.value(k), e)) in a loop's body: a running total chained
  through doubles is exact only while it keeps 15 digits, so it belongs in a FigureTotal (two lists
  added element by element over the loop's own index, in no other loop, are one sum each);
  p.second += e and p.first += e on a QPair or std::pair whose member is floating (declared so, or
  an element of a container of such pairs walked by a range-for);
  a + b and a - b anywhere, in one expression, where both operands are floating names as above or
  a field's figure read in place (row->asFloat(...)): a sum of figures outside the sums' helpers,
  in a loop or not.
A line that adds no figures (pixels, a count or a step kept in a double) says why with a
trailing comment:  y += rowHeight; // no figure summed: pixels
An escape without its reason counts as none.

    check-figure-sums.py ROOT      check the tree under ROOT (its forms: figure_sums_forms.py)
"""
import importlib.util
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location('check_figure_formats', os.path.join(HERE, 'check-figure-formats.py'))
formats = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(formats)

PRODUCT_DIRS = formats.PRODUCT_DIRS
SOURCE_SUFFIXES = formats.SOURCE_SUFFIXES
# The sums themselves: the compensated total and the one rounding, which keep their own rests.
SUM_FILES = {'engine/foundation/kdecimalsum.h', 'engine/foundation/knumeric.cpp', 'engine/foundation/kfiguretext.cpp',
             'engine/foundation/kfiguretext.h', 'engine/foundation/kfloatformat.cpp'}
MARKER = re.compile(r'no figure summed', re.I)
ESCAPE = re.compile(r'no figure summed\s*:\s*\S', re.I)

FLOATING = r'(?:long\s+double|double|float|qreal)'
FLOAT_LITERAL = r'[-+]?(?:\d+\.\d*|\.\d+|\d+(?:\.\d*)?[eE][-+]?\d+)[fFlL]?|[-+]?\d+\.?\d*[fF]\b'
CONTAINERS = r'(?:QHash|QMap|QMultiHash|QMultiMap|std::map|std::unordered_map|std::multimap|KOrderedHash)'
SEQUENCES = r'(?:QVector|QList|QVarLengthArray|std::vector|std::array|std::valarray|std::deque)'
KEYWORDS = {'return', 'case', 'else', 'delete', 'throw', 'new', 'goto', 'co_return', 'co_yield', 'sizeof', 'typedef',
            'using', 'operator', 'if', 'while', 'for', 'switch', 'do', 'not', 'and', 'or'}


def matching(code, at):
    """Offset just past the bracket closing the one at `at` ( ( [ or { )."""
    pairs = {'(': ')', '[': ']', '{': '}'}
    stack = []
    for i in range(at, len(code)):
        c = code[i]
        if c in pairs:
            stack.append(pairs[c])
        elif c in ')]}':
            if stack and stack[-1] == c:
                stack.pop()
            if not stack:
                return i + 1
    return len(code)


def skip_space(code, i):
    while i < len(code) and code[i].isspace():
        i += 1
    return i


def keyword_at(code, i, word):
    return code.startswith(word, i) and (i + len(word) >= len(code) or not (code[i + len(word)].isalnum() or code[i + len(word)] == '_'))


def statement_end(code, i):
    """Offset just past the statement that starts at or after i."""
    i = skip_space(code, i)
    if i >= len(code):
        return i
    if code[i] == '{':
        return matching(code, i)
    for word in ('if', 'for', 'while', 'switch', 'foreach', 'Q_FOREACH'):
        if keyword_at(code, i, word):
            j = skip_space(code, i + len(word))
            if j < len(code) and code[j] == '(':
                end = statement_end(code, matching(code, j))
                if word == 'if':
                    k = skip_space(code, end)
                    if keyword_at(code, k, 'else'):
                        end = statement_end(code, k + 4)
                return end
    if keyword_at(code, i, 'do'):
        end = statement_end(code, i + 2)
        k = skip_space(code, end)
        if keyword_at(code, k, 'while'):
            return statement_end(code, k)
        return end
    depth = 0
    j = i
    while j < len(code):
        c = code[j]
        if c in '([{':
            j = matching(code, j)
            continue
        if c in ')]}':
            return j  # the end of an enclosing block: a statement cut short
        if c == ';' and depth == 0:
            return j + 1
        j += 1
    return j


LOOP_HEAD = re.compile(r'\b(for|while|foreach|Q_FOREACH)\s*\(')
DO_HEAD = re.compile(r'\bdo\b|\bforever\b|\bQ_FOREVER\b')
LAMBDA = re.compile(r'(?:^|(?<=[=(,{;:?!&|]))\s*(?:return\s+)?\[[^\[\]{};]*\]\s*'
                    r'(?:\((?:[^()]|\([^()]*\))*\)\s*)?(?:mutable\s*)?(?:constexpr\s*)?(?:noexcept\s*)?'
                    r'(?:->\s*[\w:<>,\s*&]+?\s*)?\{', re.M)


def loop_spans(code):
    """(start, end) of every loop body and lambda body."""
    spans = []
    for m in LOOP_HEAD.finditer(code):
        start = matching(code, m.end() - 1)
        spans.append((start, statement_end(code, start)))
    for m in DO_HEAD.finditer(code):
        spans.append((m.end(), statement_end(code, m.end())))
    for m in LAMBDA.finditer(code):
        brace = m.end() - 1
        spans.append((brace, matching(code, brace)))
    return spans


BUILTIN_TYPES = {'int', 'char', 'void', 'auto', 'bool', 'long', 'short', 'unsigned', 'signed', 'float', 'double',
                 'qreal', 'qint64', 'quint64', 'qint32', 'quint32', 'qint16', 'quint16', 'qint8', 'quint8', 'uchar',
                 'uint', 'ushort', 'ulong', 'wchar_t', 'const'}


def looks_like_type(word):
    """Whether a word before "*" names a type (so "T *name" declares a pointer) rather than a value."""
    return word in BUILTIN_TYPES or word.endswith('_t') or word[:1].isupper() or '::' in word


def declared_floating(code, name, before):
    """Whether the declaration of name nearest before offset `before` (or, with none before it,
    the first after it, as a member declared below its use) is of a floating type or a container of
    one; None when the code declares no such name."""
    found = []
    plain = re.compile(r'(\w+|>)\s*((?:[&*]\s*)*)\b' + re.escape(name) + r'\s*(?=[=;,(){\[]|$)')
    for m in plain.finditer(code):
        word = m.group(1)
        pointer = '*' in m.group(2)
        if word in KEYWORDS or word.isdigit():
            continue
        start = m.start(1)
        if word == '>' and code[max(0, start - 1)] == '-':
            continue  # a member reached through a pointer, not declared here
        if pointer and word != '>' and not looks_like_type(word):
            continue  # "weight * quantity)": a product, not a pointer declared
        if word == '>':
            # A template: the type from its name to its closing bracket.
            depth, k = 0, m.start(1)
            while k >= 0:
                if code[k] == '>':
                    depth += 1
                elif code[k] == '<':
                    depth -= 1
                    if depth == 0:
                        break
                elif code[k] in ';{}()':
                    break
                k -= 1
            head = re.search(r'([\w:]+)\s*$', code[:max(k, 0)])
            if k < 0 or not head:
                continue
            start = head.start(1)
            kind = code[start:m.start(1) + 1]
            floating = (re.fullmatch(CONTAINERS + r'\s*<.*,\s*' + FLOATING + r'\s*>', kind, re.S) is not None or
                        re.fullmatch(SEQUENCES + r'\s*<\s*' + FLOATING + r'\s*(?:,\s*\w+\s*)?>', kind, re.S) is not None)
        elif word == 'auto':
            floating = re.match(r'\s*=\s*(?:' + FLOAT_LITERAL + r')', code[m.end():]) is not None
        else:
            # A name used as a value: "a < sum)" or "x + sum;" has an operator, not a type, before it.
            before_word = code[max(0, start - 2):start]
            if re.search(r'[-+*/%<=!?:.]\s*$', before_word) and not before_word.endswith('::'):
                continue
            floating = re.fullmatch(FLOATING, word) is not None or (
                word == 'double' and re.search(r'\blong\s*$', code[:start]) is not None)
            if floating and pointer:
                floating = 'pointer'
        found.append((start, floating))
    # A later declarator of a declaration: "FigureTotal a(x), b(100);" declares b a FigureTotal.
    for m in re.finditer(r',\s*(?:[&*]\s*)*\b' + re.escape(name) + r'\s*(?=[=;,({\[])', code):
        k, depth = m.start() - 1, 0
        while k >= 0:
            c = code[k]
            if c in ')]>':
                depth += 1
            elif c in '([<':
                if depth == 0:
                    break
                depth -= 1
            elif c in ';{}' and depth == 0:
                break
            k -= 1
        if k >= 0 and code[k] in '([<':
            continue  # an argument or a parameter, not a declarator
        head = re.match(r'\s*(?:(?:const|static|constexpr|mutable|volatile|thread_local)\s+)*'
                        r'([\w:]+(?:\s*<.*>)?)\s*[&*]*\s*\w+', code[k + 1:m.start()], re.S)
        if not head or head.group(1) in KEYWORDS:
            continue
        kind = head.group(1)
        floating = (re.fullmatch(FLOATING, kind) is not None or
                    re.fullmatch(CONTAINERS + r'\s*<.*,\s*' + FLOATING + r'\s*>', kind, re.S) is not None or
                    re.fullmatch(SEQUENCES + r'\s*<\s*' + FLOATING + r'\s*(?:,\s*\w+\s*)?>', kind, re.S) is not None)
        found.append((m.start(), floating))
    found.sort()
    if not found:
        return None
    earlier = [f for f in found if f[0] < before]
    return (earlier[-1] if earlier else found[0])[1]


TARGET = re.compile(r'(?<![\w.>:])(\w+(?:\s*(?:\.|->)\s*\w+|\s*\[[^\]\[]*(?:\[[^\]\[]*\][^\]\[]*)*\])*)\s*([+-])=(?!=)')
ASSIGN = re.compile(r'(?<![\w.>:])(\w+(?:\s*(?:\.|->)\s*\w+|\s*\[[^\]\[]*\])*)\s*=(?!=)\s*')
ACCUMULATE = re.compile(r'\b(?:std::)?accumulate\s*\(')
CHAIN = re.compile(r'(figureSum|figureDifference|figureTotal|heldSum|heldDifference|decimalSum|decimalDifference)\s*\(')
ACCESSOR = re.compile(r'(?:\.|->)\s*(?:asFloat|asFloatOf)\s*\(')
ACCESSOR_NAME = re.compile(r'(?:\.|->)(?:asFloat|asFloatOf)$')
OPERAND = r'[A-Za-z_]\w*(?:\s*(?:\.|->)\s*[A-Za-z_]\w*|\s*\[[^\[\]\n]*\])*'
BARE = re.compile(r'(?<![\w.>:])(' + OPERAND + r')\s*([+-])(?![+=\->])\s*(' + OPERAND + r')(?!\s*[\w(:])')


PAIR = re.compile(r'\b(?:QPair|std::pair)\s*<')


def template_arguments(text, at):
    """The top-level arguments of the template whose "<" is at `at`, and the offset past its ">"."""
    depth, args, start = 0, [], at + 1
    for i in range(at, len(text)):
        c = text[i]
        if c in '<([':
            depth += 1
        elif c in '>)]':
            depth -= 1
            if depth == 0:
                args.append(text[start:i].strip())
                return args, i + 1
        elif c == ',' and depth == 1:
            args.append(text[start:i].strip())
            start = i + 1
    return args, len(text)


def pair_member_floating(texts, base, member):
    """Whether base.member (first or second) is a floating member of a pair: base declared a QPair
    or std::pair, or bound by a range-for over a container declared with such pairs."""
    index = 0 if member == 'first' else 1
    walked = re.compile(r'\bfor\s*\(\s*(?:const\s+)?auto\s*&{0,2}\s*' + re.escape(base) + r'\s*:\s*([\w.>-]+)\s*\)')
    for text in texts:
        names = [base]
        for m in walked.finditer(text):
            names.append(re.split(r'\.|->', m.group(1))[-1])
        for name in names:
            declared = re.compile(r'\s*[&*]*\s*\b' + re.escape(name) + r'\s*(?=[=;,(){\[:])')
            for m in PAIR.finditer(text):
                args, end = template_arguments(text, m.end() - 1)
                # The pair itself or a container of them, up to the declared name.
                rest = text[end:end + 200]
                tail = re.match(r'(?:\s*>)*', rest).end()
                if declared.match(rest[tail:]) and len(args) == 2 and re.fullmatch(FLOATING, args[index]):
                    return True
    return False


def floating_target(code, header, target, at, included=()):
    """Whether the left side of a sum holds a figure: its last name declared floating in the file,
    else in its header, else in a header either includes (a member of a structure kept there)."""
    path = re.sub(r'\s+', '', target)
    subscripted = path.endswith(']')
    base = re.sub(r'(\[[^\]]*\])+$', '', path)
    parts = re.split(r'\.|->', re.sub(r'\[[^\]]*\]', '[]', base))
    name = parts[-1]
    if not re.fullmatch(r'[A-Za-z_]\w*', name):
        return False
    if name in ('first', 'second') and len(parts) > 1 and not subscripted:
        owner = re.sub(r'(\[[^\]]*\])+$', '', parts[-2])
        if re.fullmatch(r'[A-Za-z_]\w*', owner):
            # The owner's nearest declaration before the use decides, as for any name.
            declared = list(re.finditer(r'(?:\w|>)\s*[&*]*\s*\b' + re.escape(owner) + r'\s*(?=[=;,(){\[:])', code[:at]))
            texts = [code[max(0, declared[-1].start() - 200):declared[-1].end() + 200]] if declared else [header, *included]
            if pair_member_floating(texts, owner, name):
                return True
    verdict = declared_floating(code, name, at)
    if verdict is None and header:
        verdict = declared_floating(header, name, len(header))
    for other in included:
        if verdict is not None:
            break
        verdict = declared_floating(other, name, len(other))
    if verdict == 'pointer':
        # A pointer to a figure moves by whole places; what it points at is the figure.
        return subscripted or re.search(r'(?:^|[;{}(,]|\belse|\))\s*\*\s*$', code[max(0, at - 40):at]) is not None
    return bool(verdict)


def raw_findings(code, header='', included=()):
    """(offset, form) of every running total of figures."""
    hits = []
    spans = loop_spans(code)

    def in_loop(offset):
        return any(a <= offset < b for a, b in spans)

    for m in TARGET.finditer(code):
        if in_loop(m.start()) and floating_target(code, header, m.group(1), m.start(), included):
            target = re.sub(r'\s+', '', m.group(1))
            hits.append((m.start(), f"running total {target} {m.group(2)}="))
    for m in ASSIGN.finditer(code):
        if not in_loop(m.start()):
            continue
        target = re.sub(r'\s+', '', m.group(1))
        end = statement_end(code, m.end())
        rhs = re.sub(r'\s+', '', code[m.end():end]).rstrip(';')
        chain = CHAIN.match(rhs)
        keyed = re.fullmatch(r'(\w+)\[(.+)\]', target)
        if chain and keyed and re.match(re.escape(keyed.group(1)) + r'\.value\(' + re.escape(keyed.group(2)) + r'[,)]',
                                        rhs[chain.end():]):
            hits.append((m.start(), f"running total {target} = {chain.group(1)}({keyed.group(1)}.value(...), ...)"))
            continue
        if chain and rhs[chain.end():].startswith(target + ','):
            # Two lists added element by element (sums[i] = figureSum(sums[i], values[i]) over the
            # loop's own i): one sum per element, no running total.
            element = re.fullmatch(r'\w+\[(\w+)\]', target)
            heads = [h for h in LOOP_HEAD.finditer(code, 0, m.start())]
            if element and heads and re.search(r'\b(?:int|qsizetype|size_t|auto)\s+' + element.group(1) + r'\s*=',
                                               code[heads[-1].end():matching(code, heads[-1].end() - 1)]) and \
                    not any(a <= m.start() < b for a, b in spans if a < heads[-1].start()):
                continue
            hits.append((m.start(), f"running total {target} = {chain.group(1)}({target}, ...)"))
            continue
        if not (rhs.startswith(target + '+') or rhs.startswith(target + '-') or rhs.endswith('+' + target)):
            continue
        if floating_target(code, header, m.group(1), m.start(), included):
            hits.append((m.start(), f"running total {target} = {target} +"))
    for m in ACCUMULATE.finditer(code):
        args = code[m.end():matching(code, m.end() - 1) - 1]
        if re.search(r'(?:^|,)\s*(?:' + FLOAT_LITERAL + r'|(?:double|float|qreal)\s*[({])', args):
            hits.append((m.start(), 'accumulate from a floating value'))
    # A bare sum or difference of two figures in one expression, once a line, on a line no other
    # form names.
    lines = {code.count('\n', 0, at) for at, _ in hits}
    for m in BARE.finditer(code):
        line = code.count('\n', 0, m.start())
        if line in lines or re.fullmatch(r'\d\w*', m.group(1)):
            continue
        if floating_target(code, header, m.group(1), m.start(1), included) and \
                floating_target(code, header, m.group(3), m.start(3), included):
            a, b = (re.sub(r'\s+', '', g) for g in (m.group(1), m.group(3)))
            hits.append((m.start(), f"{'sum' if m.group(2) == '+' else 'difference'} of figures {a} {m.group(2)} {b}"))
            lines.add(line)
    # The same with a field's figure read in place (row->asFloat(...) + x.asFloat(...), total +
    # row.asFloatOf(i)).
    for m in ACCESSOR.finditer(code):
        end = matching(code, m.end() - 1)
        start = m.start()
        while start > 0 and (code[start - 1].isalnum() or code[start - 1] in '_.' or
                             (code[start - 1] == '>' and code[start - 2:start] == '->') or
                             (code[start - 1] == '-' and code[start:start + 1] == '>')):
            start -= 1
        line = code.count('\n', 0, m.start())
        if line in lines:
            continue
        right = None
        j = skip_space(code, end)
        if j < len(code) and code[j] in '+-' and code[j + 1:j + 2] not in ('+', '=', '-', '>'):
            k = skip_space(code, j + 1)
            operand = re.compile(OPERAND).match(code, k)
            if operand:
                after = skip_space(code, operand.end())
                if ACCESSOR_NAME.search(re.sub(r'\s+', '', operand.group(0))) and code[after:after + 1] == '(':
                    right = (code[j], re.sub(r'\s+', '', operand.group(0)) + '(...)')
                elif code[after:after + 1] not in ('(', ':') and floating_target(code, header, operand.group(0), k, included):
                    right = (code[j], re.sub(r'\s+', '', operand.group(0)))
        left = None
        p = start - 1
        while p >= 0 and code[p].isspace():
            p -= 1
        if p > 0 and code[p] in '+-' and code[p - 1] not in '+-=<>!&|(' and code[p + 1:p + 2] != '=':
            q = p - 1
            while q >= 0 and code[q].isspace():
                q -= 1
            chain = re.search(r'(?<![\w.>:])(' + OPERAND + r')$', code[max(0, q - 200):q + 1])
            if chain and floating_target(code, header, chain.group(1), q - len(chain.group(1)) + 1, included):
                left = (code[p], re.sub(r'\s+', '', chain.group(1)))
        receiver = re.sub(r'\s+', '', code[start:m.end()]) + '...)'
        if right:
            hits.append((m.start(), f"{'sum' if right[0] == '+' else 'difference'} of figures {receiver} {right[0]} {right[1]}"))
            lines.add(line)
        elif left:
            hits.append((m.start(), f"{'sum' if left[0] == '+' else 'difference'} of figures {left[1]} {left[0]} {receiver}"))
            lines.add(line)
    return hits


def findings(relative, text, header_text='', included=()):
    code, _, comments = formats.split_source(text)
    header = formats.split_source(header_text)[0] if header_text else ''
    return formats.listed(relative, text, comments, raw_findings(code, header, included), ESCAPE, MARKER)


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


class Headers:
    """The headers of the tree by the paths an include names them by, each read and stripped once."""

    def __init__(self, root):
        self.by_name = {}
        self.read = {}
        for folder, subfolders, names in os.walk(root):
            subfolders[:] = [d for d in subfolders if not d.startswith('.') and d not in ('build', 'build-sanitize')]
            for name in names:
                if name.endswith(('.h', '.hpp')):
                    self.by_name.setdefault(name, []).append(os.path.join(folder, name))

    def code_of(self, path):
        if path not in self.read:
            with open(path, encoding='utf-8', errors='replace') as f:
                self.read[path] = formats.split_source(f.read())[0]
        return self.read[path]

    def included(self, *texts):
        out = []
        for text in texts:
            for m in INCLUDE.finditer(text):
                named = m.group(1).replace('\\', '/')
                for path in self.by_name.get(os.path.basename(named), []):
                    if path.replace(os.sep, '/').endswith('/' + named) or os.path.basename(named) == named:
                        out.append(self.code_of(path))
        return out


def header_of(path):
    stem = os.path.splitext(path)[0]
    for suffix in ('.h', '.hpp'):
        if os.path.exists(stem + suffix) and stem + suffix != path:
            with open(stem + suffix, encoding='utf-8', errors='replace') as f:
                return f.read()
    return ''


# A source with none of these holds no sum of figures: the scan of the others is the slow part.
MAY_SUM = re.compile(r'[-+]=|\baccumulate\b|\b(\w+)\s*=\s*(?:\1\s*[-+]|[^;=]*\+\s*\1\s*;)|\bfigure(?:Sum|Difference|Total)\b|\w\s*[-+]\s*\w')


def check_tree(root):
    found = []
    scanned = 0
    headers = Headers(root)
    for top in PRODUCT_DIRS:
        for folder, subfolders, names in os.walk(os.path.join(root, top)):
            subfolders.sort()
            for name in sorted(names):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, root).replace(os.sep, '/')
                if formats.is_test_path(relative) or relative in SUM_FILES:
                    continue
                scanned += 1
                with open(path, encoding='utf-8', errors='replace') as f:
                    text = f.read()
                if not MAY_SUM.search(text):
                    continue
                header = header_of(path)
                found += findings(relative, text, header, headers.included(text, header))
    if scanned < 100:
        sys.exit(f'only {scanned} product sources found under {root}: is it the source tree?')
    for f in found:
        print(f)
    if found:
        print(f'{len(found)} sum(s) of figures outside the sums of figures: gather a running total in a FigureTotal '
              '(total += x; total.value()), add a few through figureSum(), figureDifference() or figureTotal() '
              '(kfiguretext.h); a line that adds no figures says "// no figure summed: <why>"')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(check_tree(sys.argv[1] if len(sys.argv) > 1 else os.getcwd()))
