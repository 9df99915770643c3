#!/usr/bin/env python3
"""No test asserts on the clock or waits for a time.

A bound on wall time or processor time (EXPECT_LT(timer.elapsed(), 1000), a probe's seconds(), a
deadline of std::chrono compared, time() taken twice) passes on a quiet machine and fails on a
busy one, or under the sanitizers: it says how fast the machine is, not whether the code is
right. A test bounds the work itself instead (bytes or entries inflated, steps run, requests
sent) and waits for events, never for time. This lists every assertion of a test source whose
expression reads a clock, or a value taken from one, every failure raised on a condition that
does, and every wait for a time (QTest::qWait, QTest::qSleep: what comes after it looks at
whatever happened by then); benchmarks (bench/) time things by design and are left out.

A line that reads a clock without bounding the time it took (a date compared with the date the
code wrote, a clock read before and after the call framing what it reports) says so with a
trailing comment holding "no time bound" and why, e.g.
    EXPECT_LE(reported, outer.elapsed()); // no time bound: the outer clock frames the reported one

    ktb_test_timings_test.py ROOT   check the test sources under ROOT
"""
import bisect
import os
import re
import sys

SKIP_DIRS = {'.git', 'bench', 'fuzz'}
SOURCE_SUFFIXES = ('.cpp', '.h', '.hpp', '.cc', '.cxx')
MARKER = re.compile(r'no time bound', re.I)

# A clock read, or a figure named as one.
CLOCK = re.compile(
    r'\b\w*[sS]econds\s*\(\s*\)'                          # a cost probe's seconds(), cpuSeconds()
    r'|\w*[eE]lapsed\w*'                                  # QElapsedTimer::elapsed(), nsecsElapsed(), elapsedMs
    r'|\bhasExpired\s*\(|\bremainingTime\w*\s*\('         # deadlines
    r'|\b(?:msecsTo|secsTo)\s*\('                         # the distance between two times
    r'|\bstd::chrono\b|\b\w+_clock\b|\bchrono::'          # std::chrono's clocks and durations
    r'|::now\s*\(|\bcurrentM?Secs\w*\s*\(|\bcurrentDateTime(?:Utc)?\s*\(|\bQTime::currentTime\s*\('
    r'|(?<![\w.>:])(?:std::)?time\s*\(\s*(?:nullptr|NULL|0|&\s*\w+)?\s*\)'  # time(nullptr)
    r'|(?<![\w.>:])(?:std::)?clock\s*\(\s*\)|\bclock_gettime\s*\(|\bgettimeofday\s*\(|\bgetrusage\s*\(')
ASSERTION = re.compile(r'\b(?:EXPECT|ASSERT)_[A-Z0-9_]+\s*\(')
# A wait for a time instead of an event.
TIMED_WAIT = re.compile(r'\bQTest\s*::\s*q(?:Wait|Sleep)\s*\(')
FAILURE = re.compile(r'\b(?:FAIL|ADD_FAILURE|GTEST_FAIL|ADD_FAILURE_AT)\s*\(')
# A name given a clock's value: "const qint64 ms = timer.elapsed();", "auto t0 = clock::now();".
ASSIGNED = re.compile(r'\b([A-Za-z_]\w*)\s*=(?!=)')


def is_test_path(relative):
    parts = relative.split('/')
    for part in parts[:-1]:
        if 'test' in part.lower():
            return True
    return re.search(r'_test\.(?:cpp|h)$', parts[-1]) is not None


def blank_source(text):
    """The code with comments and the contents of string and character literals blanked
    (newlines kept), and the comment text of each line."""
    out = []
    comments = {}
    line = 1
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '\n':
            line += 1
            out.append(c)
            i += 1
        elif text.startswith('//', i):
            end = text.find('\n', i)
            end = n if end < 0 else end
            comments[line] = comments.get(line, '') + text[i:end]
            out.append(' ' * (end - i))
            i = end
        elif text.startswith('/*', i):
            end = text.find('*/', i + 2)
            end = n if end < 0 else end + 2
            body = text[i:end]
            comments[line] = comments.get(line, '') + body
            out.append(re.sub(r'[^\n]', ' ', body))
            line += body.count('\n')
            i = end
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            open_paren = text.find('(', i + 2)
            delimiter = text[i + 2:open_paren]
            end = text.find(')' + delimiter + '"', open_paren)
            end = n if end < 0 else end + len(delimiter) + 2
            body = text[i:end]
            out.append('""' + re.sub(r'[^\n]', ' ', body[2:]))
            line += body.count('\n')
            i = end
        elif c in '"\'':
            if c == "'" and i > 0 and text[i - 1].isalnum():
                out.append(c)  # a digit separator: 1'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            out.append(c + ' ' * (min(j, n) - i - 1) + (c if j < n else ''))
            i = min(j + 1, n)
        else:
            out.append(c)
            i += 1
    return ''.join(out), comments


def closing(code, open_at):
    """The offset just past the parenthesis that closes the one at open_at."""
    depth = 0
    for k in range(open_at, len(code)):
        if code[k] == '(':
            depth += 1
        elif code[k] == ')':
            depth -= 1
            if depth == 0:
                return k + 1
    return len(code)


def statement_end(code, start):
    """The end of the statement that starts at start: its ';' at depth 0, or its block."""
    depth = 0
    for k in range(start, len(code)):
        ch = code[k]
        if ch in '({[':
            depth += 1
        elif ch in ')}]':
            depth -= 1
            if depth < 0:
                return k
            if depth == 0 and ch == '}':
                return k + 1
        elif ch == ';' and depth == 0:
            return k + 1
    return len(code)


def assigned_value(code, start):
    """The expression given from start on: up to its ';' or ',' or the parenthesis that closes
    around the assignment ("while (!(seen = f()) && t.elapsed() < 5)" gives "f()")."""
    depth = 0
    for k in range(start, len(code)):
        ch = code[k]
        if ch in '([{':
            depth += 1
        elif ch in ')]}':
            depth -= 1
            if depth < 0:
                return code[start:k]
        elif ch in ';,' and depth == 0:
            return code[start:k]
    return code[start:]


def clock_names(code):
    """Names a clock's value is given to anywhere in the file."""
    names = set()
    for m in ASSIGNED.finditer(code):
        value = assigned_value(code, m.end())
        if CLOCK.search(value):
            names.add(m.group(1))
    return names


def findings(relative, text):
    code, comments = blank_source(text)
    names = clock_names(code)
    name_pattern = re.compile(r'\b(?:' + '|'.join(sorted(map(re.escape, names))) + r')\b') if names else None

    def reads_clock(expression):
        return CLOCK.search(expression) or (name_pattern and name_pattern.search(expression))

    starts = [0] + [k + 1 for k, ch in enumerate(code) if ch == '\n']

    def line_of(offset):
        return bisect.bisect_right(starts, offset)

    def escaped(start, end):
        return any(MARKER.search(comments.get(k, '')) for k in range(line_of(start), line_of(end) + 1))

    found = []
    for m in ASSERTION.finditer(code):
        end = closing(code, m.end() - 1)
        if reads_clock(code[m.end():end - 1]) and not escaped(m.start(), end):
            found.append((line_of(m.start()), ' '.join(code[m.start():end].split())))
    for m in TIMED_WAIT.finditer(code):
        end = closing(code, m.end() - 1)
        if not escaped(m.start(), end):
            found.append((line_of(m.start()), ' '.join(code[m.start():end].split())))
    # if (clock ...) FAIL() / ADD_FAILURE()
    for m in re.finditer(r'\bif\s*\(', code):
        end = closing(code, m.end() - 1)
        if not reads_clock(code[m.end():end - 1]):
            continue
        body_end = statement_end(code, end)
        if FAILURE.search(code[end:body_end]) and not escaped(m.start(), end):
            found.append((line_of(m.start()), ' '.join(code[m.start():end].split())))
    return [(relative, line, what) for line, what in sorted(found)]


def scan(root):
    found = []
    for folder, dirs, files in os.walk(root):
        relative_folder = os.path.relpath(folder, root)
        dirs[:] = sorted(d for d in dirs
                         if not (relative_folder == '.' and (d in SKIP_DIRS or d.startswith('build'))))
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            relative = os.path.normpath(os.path.join(relative_folder, name)).replace(os.sep, '/')
            if not is_test_path(relative):
                continue
            with open(os.path.join(folder, name), encoding='utf-8', errors='replace') as f:
                found.extend(findings(relative, f.read()))
    return found


def main(argv):
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        print(__doc__)
        return 2
    found = scan(argv[1])
    if found:
        print('tests that assert on the clock or wait for a time (they pass or fail with the machine\'s speed):')
        for relative, line, what in found:
            print('%s:%d: %s' % (relative, line, what))
        return 1
    print('no test asserts on the clock or waits for a time')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
