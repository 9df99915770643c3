#!/usr/bin/env python3
"""No test asserts on the clock or waits for a time.

A bound on wall time or processor time (EXPECT_LT(timer.elapsed(), 1000), a probe's seconds(), a
deadline of std::chrono compared, time() taken twice) passes on a quiet machine and fails on a
busy one, or under the sanitizers: it says how fast the machine is, not whether the code is
right. A test bounds the work itself instead (bytes or entries inflated, steps run, requests
sent) and waits for events, never for time. This lists every assertion of a test source whose
expression reads a clock, or a value taken from one, every failure raised on a condition that
does, and every wait for a time (QTest::qWait, QTest::qSleep, a helper named spin... given a
time, as spin(200): what comes after it looks at whatever happened by then); benchmarks (bench/)
time things by design and are left out.

A wait for an event is bounded by ktest::kEventWaitMs (two minutes: only a fault reaches it; a
longer bound costs nothing when the event comes). This also lists every wait whose bound a busy
machine can pass: a literal (or a constant of the file, or a std::chrono duration) below it given
to QThread::wait, QSignalSpy::wait, QWaitCondition::wait, QSemaphore::tryAcquire,
std::condition_variable::wait_for, QTest::qWaitFor and qWaitForWindow*, QProcess's and a socket's
waitFor...(), poll(), QTRY_*_WITH_TIMEOUT, or a helper named wait..., ...WaitUntil or spinUntil
(the house's waitFor); a QDeadlineTimer of such a literal, a loop that ends when its clock's
elapsed() reaches one, a local event loop ended by a timer of one; Qt's own default bounds
(QSignalSpy::wait(), QTest::qWaitFor(f), qWaitForWindowExposed(w): 5 s; QProcess's and a socket's
waitFor...(): 30 s; QTRY_* without _WITH_TIMEOUT: 5 s); a helper declared with a default bound
below it, and a call that leaves out the bound of a helper whose every default is short.

A line that reads a clock without bounding the time it took (a date compared with the date the
code wrote, a clock read before and after the call framing what it reports) says so with a
trailing comment holding "no time bound" and why, e.g.
    EXPECT_LE(reported, outer.elapsed()); // no time bound: the outer clock frames the reported one
A short wait that is a step of a loop with its own end, or one that shows something does not
happen (it cannot fail under load), says so the same way:
    while (!thread->wait(5)) // no time bound: a step; the loop ends when the thread does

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
# A helper of the tests' own that runs the events for a time: spin(200), kst::spin(50), spinFor(20).
SPIN_CALL = re.compile(r'\b(spin\w*)\s*\(')
FAILURE = re.compile(r'\b(?:FAIL|ADD_FAILURE|GTEST_FAIL|ADD_FAILURE_AT)\s*\(')
# A name given a clock's value: "const qint64 ms = timer.elapsed();", "auto t0 = clock::now();".
ASSIGNED = re.compile(r'\b([A-Za-z_]\w*)\s*=(?!=)')


def is_test_path(relative):
    parts = relative.split('/')
    for part in parts[:-1]:
        if 'test' in part.lower():
            return True
    return re.search(r'_test\.(?:cpp|h)$', parts[-1]) is not None


ORDINARY_UNTIL = re.compile(r'[\n/"\'R]')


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
            # Ordinary code up to the next character that may start a comment, a literal or a line.
            m = ORDINARY_UNTIL.search(text, i + 1)
            end = m.start() if m else n
            out.append(text[i:end])
            i = end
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


# A wait for an event, bounded: Qt's waits, the house's waitFor and spinUntil, and helpers named so.
WAIT_CALL = re.compile(r'\b((?:QTest\s*::\s*)?(?:wait\w*|qWait\w+|\w*[sS]pinUntil|\w*[wW]aitUntil|tryAcquire|QTRY_\w+))\s*\(')
# What the bound is not: a process waited for by id, a wait for a time (listed as such above).
NOT_A_WAIT = re.compile(r'(?:waitpid|waitid|wait3|wait4)$')
# Qt's waits that take the bound as their only or their second argument, and their default bounds.
IO_WAITS = re.compile(r'waitFor(?:Finished|Started|ReadyRead|BytesWritten|Connected|Disconnected|Encrypted)$')
QT_DEFAULT_MS = 5000  # QTest::qWaitFor, qWaitForWindow*, QSignalSpy::wait, QTRY_*
IO_DEFAULT_MS = 30000  # QProcess, QAbstractSocket, QLocalSocket waitFor...()
# The parameter of a helper that is its bound, by its name: ms, timeoutMs, waitMs, msecs, timeout.
TIME_PARAMETER = re.compile(r'^(?:ms|msecs?|timeout\w*|deadline)$|(?:Ms|Msecs?|Timeout|Deadline)$')
DECLARED_AFTER = re.compile(r'(?:\b(?!(?:return|else|do|case|throw|new|delete|co_return|co_await)\b)[A-Za-z_]\w*\s+|>\s*|\w\s*[&*]\s*)$')
NUMBER = re.compile(r"^[-+]?[\d'\s*+()-]*\d[\d'\s*+()]*[uUlL]*$")
CHRONO = re.compile(r'^(?:std\s*::\s*)?(?:chrono\s*::\s*)?(milliseconds|seconds|minutes)\s*\(\s*(\d+)\s*\)$|^(\d+)\s*(ms|s|min)$')
CONSTANT = re.compile(r"\b(?:const|constexpr)\b[^;=(){}]*?\b([A-Za-z_]\w*)\s*(?:=\s*([^;,{}]+?)|\{\s*([^;,{}]+?)\s*\})\s*;")
EVENT_WAIT_MS = None  # read from tests/support/ktestsupport.h


def arguments(code, open_at):
    """The top-level arguments of the call whose parenthesis is at open_at, stripped."""
    end = closing(code, open_at)
    out, depth, start = [], 0, open_at + 1
    for k in range(open_at + 1, end - 1):
        ch = code[k]
        if ch in '([{':
            depth += 1
        elif ch in ')]}':
            depth -= 1
        elif ch == ',' and depth == 0:
            out.append(code[start:k].strip())
            start = k + 1
    last = code[start:end - 1].strip()
    if out or last:
        out.append(last)
    return out, end


def milliseconds(expression, constants):
    """The bound an argument gives in ms, None when it is not a literal one (a variable, a
    deadline, kEventWaitMs); negative means none."""
    e = ' '.join(expression.split())
    if not e or 'kEventWaitMs' in e:
        return None
    if NUMBER.match(e) and re.search(r'\d', e):
        try:
            return int(eval(re.sub(r'[uUlL]+', '', e.replace("'", '')), {'__builtins__': {}}))
        except Exception:
            return None
    m = re.match(r'^QDeadlineTimer\s*[({]\s*(.+?)\s*[)}]$', e)
    if m:
        return milliseconds(m.group(1), constants)
    m = CHRONO.match(e)
    if m:
        unit, n = (m.group(1), m.group(2)) if m.group(1) else (m.group(4), m.group(3))
        return int(n) * {'milliseconds': 1, 'ms': 1, 'seconds': 1000, 's': 1000, 'minutes': 60000, 'min': 60000}[unit]
    if re.match(r'^[A-Za-z_]\w*$', e) and e in constants:
        return milliseconds(constants[e], {})
    return None


def declaration(code, m, args):
    """For a wait whose name is declared or defined here: the index of its bound parameter and
    that parameter's default, if one of its parameters is declared ("int ms = 5000")."""
    before = re.sub(r'(?:\b[A-Za-z_]\w*\s*::\s*)+$', '', code[max(0, m.start() - 120):m.start()])  # Class::
    if not DECLARED_AFTER.search(before):
        return None
    for index, arg in enumerate(args):
        head, _, default = arg.partition('=')
        p = re.match(r'^.*?(?<![\w:])([A-Za-z_]\w*)\s*(?:\[\s*\])?$', head.strip())
        if p and ' ' in head.strip() or (p and re.search(r'[&*]', head)):
            if TIME_PARAMETER.search(p.group(1)):
                return index, default.strip() or None
    return None


def wait_declarations(root):
    """Every wait helper declared under root (tests and the code they call alike): its name, the
    indices of its bound parameter and the default bounds given it."""
    found = {}
    for folder, dirs, files in os.walk(root):
        relative_folder = os.path.relpath(folder, root)
        dirs[:] = sorted(d for d in dirs
                         if not (relative_folder == '.' and (d in SKIP_DIRS or d.startswith('build'))))
        for name in files:
            if name.endswith(SOURCE_SUFFIXES):
                with open(os.path.join(folder, name), encoding='utf-8', errors='replace') as f:
                    text = f.read()
                if re.search(r'[wW]ait|[uU]ntil', text):
                    learn_declarations(blank_source(text)[0], found)
    return found


def learn_declarations(code, found):
    constants = file_constants(code)
    for m in WAIT_CALL.finditer(code):
        name = re.sub(r'\s', '', m.group(1)).split('::')[-1]
        args, _ = arguments(code, m.end() - 1)
        d = declaration(code, m, args)
        if d is None:
            continue
        index, default = d
        entry = found.setdefault(name, [set(), []])
        entry[0].add(index)
        if default:
            value = milliseconds(default, constants)
            # A default that is not a literal (kEventWaitMs, a constant of elsewhere) counts as long.
            entry[1].append(EVENT_WAIT_MS if value is None or value < 0 else value)


def file_constants(code):
    return {m.group(1): (m.group(2) or m.group(3)).strip() for m in CONSTANT.finditer(code)}


def declared_names(code, kinds):
    """Names of objects declared of one of the classes in kinds (a QSignalSpy, a QEventLoop)."""
    return set(re.findall(r'\b(?:' + kinds + r')\b\s*(?:<[^;>]*>)?\s*[*&]?\s*([A-Za-z_]\w*)\s*[({;=]', code)) | \
        set(re.findall(r'<\s*(?:' + kinds + r')\s*>\s*([A-Za-z_]\w*)', code))


def bound_waits(code, declared):
    """(offset, end, why) of each wait for an event whose bound is one a busy machine can pass: a
    literal below kEventWaitMs, or a default of Qt's (or of a helper) that is."""
    constants = file_constants(code)
    spies = declared_names(code, 'QSignalSpy')
    futures = declared_names(code, 'QFuture|QFutureWatcher|QFutureSynchronizer')
    loops = declared_names(code, 'QEventLoop')
    # A helper declared in this file is the one its calls here reach; one declared only elsewhere
    # gives a call that leaves its bound out a short one when every default given it is short.
    local = {}
    learn_declarations(code, local)
    out = []

    def short(value):
        return value is not None and 0 <= value < EVENT_WAIT_MS

    for m in WAIT_CALL.finditer(code):
        full = re.sub(r'\s', '', m.group(1))
        name = full.split('::')[-1]
        if NOT_A_WAIT.search(name) or name in ('qWait', 'qSleep', 'qWaitForWindowShown'):
            continue
        args, end = arguments(code, m.end() - 1)
        before = code[max(0, m.start() - 80):m.start()]
        receiver = re.search(r'([A-Za-z_]\w*)\s*(?:\.|->)\s*$', before)
        receiver = receiver.group(1) if receiver else None
        d = declaration(code, m, args)
        if d is not None:
            value = milliseconds(d[1], constants) if d[1] else None
            if short(value):
                out.append((m.start(), end, 'a default bound of %d ms' % value))
            continue
        candidates = []
        default = None
        if name.startswith('QTRY_'):
            if name.endswith('_WITH_TIMEOUT'):
                candidates = args[-1:]
            else:
                default = QT_DEFAULT_MS
        elif name == 'qWaitFor' or name.startswith('qWaitForWindow'):
            candidates = args[1:2]
            default = QT_DEFAULT_MS if len(args) < 2 else None
        elif name == 'wait':
            if len(args) == 0:
                default = QT_DEFAULT_MS if receiver in spies else None
            else:
                candidates = args[-1:]
        elif IO_WAITS.search(name) and name not in declared:
            candidates = args[:1]
            default = IO_DEFAULT_MS if not args and receiver not in futures else None
        elif name == 'tryAcquire' or name == 'wait_for':
            candidates = args[1:2]
        elif name in local or name in declared:
            indices, defaults = local[name] if name in local and local[name][1] else declared[name]
            candidates = [args[k] for k in sorted(indices) if k < len(args)]
            if not candidates and defaults:
                default = max(defaults)
        elif len(args) >= 2:
            candidates = args[-1:]
        for arg in candidates:
            value = milliseconds(arg, constants)
            if short(value):
                out.append((m.start(), end, 'a bound of %d ms' % value))
                break
        else:
            if short(default):
                out.append((m.start(), end, 'a default bound of %d ms' % default))
    # A deadline of a literal: QDeadlineTimer deadline(5000), and a loop that ends on its clock:
    # while (!done && timer.elapsed() < 5000).
    for m in re.finditer(r'\bQDeadlineTimer\s+[A-Za-z_]\w*\s*([({])', code):
        args, end = arguments(code, m.end() - 1) if m.group(1) == '(' else ([], m.end())
        if len(args) == 1 and short(milliseconds(args[0], constants)):
            out.append((m.start(), end, 'a deadline of %d ms' % milliseconds(args[0], constants)))
    for m in re.finditer(r'\b(?:while|for)\s*\(', code):
        end = closing(code, m.end() - 1)
        head = code[m.end():end - 1]
        for c in re.finditer(r'\w*[eE]lapsed\w*\s*\(\s*\)\s*<=?\s*([^;&|)]+)', head):
            value = milliseconds(c.group(1), constants)
            if short(value):
                out.append((m.start(), end, 'a loop bounded by %d ms of its clock' % value))
                break
    # A descriptor waited for: ::poll(&fd, 1, 20000).
    for m in re.finditer(r'(?<![\w.>])(?:::\s*)?poll\s*\(', code):
        args, end = arguments(code, m.end() - 1)
        if len(args) == 3:
            value = milliseconds(args[2], constants)
            if short(value):
                out.append((m.start(), end, 'a bound of %d ms' % value))
    # A local event loop ended by a timer: QTimer::singleShot(5000, &loop, &QEventLoop::quit).
    for m in re.finditer(r'\bQTimer\s*::\s*singleShot\s*\(', code):
        args, end = arguments(code, m.end() - 1)
        if len(args) >= 2 and re.sub(r'[&\s]', '', args[1]) in loops:
            value = milliseconds(args[0], constants)
            if short(value):
                out.append((m.start(), end, 'an event loop ended after %d ms' % value))
    return out


def findings(relative, text, declared=None):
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
    # A spin given a time (a literal, a constant of the file, a chrono duration); a spin...Until
    # is a wait for an event, bounded as the others are.
    constants = file_constants(code)
    for m in SPIN_CALL.finditer(code):
        if m.group(1).endswith('Until'):
            continue
        args, end = arguments(code, m.end() - 1)
        if any(milliseconds(arg, constants) is not None for arg in args) and not escaped(m.start(), end):
            found.append((line_of(m.start()), ' '.join(code[m.start():end].split()) + '  [a spin for a time]'))
    for start, end, why in bound_waits(code, declared or {}):
        if not escaped(start, end):
            found.append((line_of(start), ' '.join(code[start:end].split()) + '  [' + why + ']'))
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
    global EVENT_WAIT_MS
    EVENT_WAIT_MS = event_wait_ms(root)
    declared = wait_declarations(root)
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
                found.extend(findings(relative, f.read(), declared))
    return found


def event_wait_ms(root):
    """ktest::kEventWaitMs, the bound of a wait for an event; two minutes in a tree without it."""
    try:
        with open(os.path.join(root, 'tests', 'support', 'ktestsupport.h'), encoding='utf-8') as f:
            m = re.search(r'\bkEventWaitMs\s*=\s*(\d+)', f.read())
        if m:
            return int(m.group(1))
    except OSError:
        pass
    return 120000


def main(argv):
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        print(__doc__)
        return 2
    found = scan(argv[1])
    if found:
        print('tests that assert on the clock, wait for a time or bound a wait short of kEventWaitMs'
              ' (they pass or fail with the machine\'s speed):')
        for relative, line, what in found:
            print('%s:%d: %s' % (relative, line, what))
        return 1
    print('no test asserts on the clock, waits for a time or bounds a wait short of kEventWaitMs')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
