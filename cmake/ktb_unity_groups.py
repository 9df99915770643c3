#!/usr/bin/env python3
"""Groups of the sources of cmake/ktb_unity_skip.cmake, and of the other sources of their test
programs, that can share a unity translation unit.
Two sources conflict when either mentions (as a token, other than after `.`, `->` or `X::`) a
name the other defines file-locally (static or anonymous-namespace function, variable, type,
unscoped enumerator, macro; in a test program also its free functions): in one unit a call could
otherwise reach the other's helper without an error. Names inside a namespace named after the file
(`namespace kfoo_test {` in kfoo_test.cpp) belong to that file only. A source with a file-scope
using-directive, unbalanced braces (a namespace a header opens) or a name in ALONE stays alone.
usage: ktb_unity_groups.py <checkout> cmake/ktb_unity_skip.cmake [target...] > cmake/ktb_unity_groups.cmake"""
import sys, os, re, json, subprocess, collections
root, skipf = sys.argv[1], sys.argv[2]
want = set(sys.argv[3:])
skips = collections.OrderedDict(); cur = None
for l in open(skipf):
    m = re.match(r'ktb_unity_skip\((\S+)', l)
    if m: cur = m.group(1); skips[cur] = []; continue
    if cur and l.startswith('  ') and l.strip() and not l.strip().startswith('#'):
        skips[cur].append(l.strip())
    if l.startswith(')'): cur = None
# Sources whose file-local names clash with a header another source includes (found by building).
ALONE = {
    'engine/persist/ktbsubmodelsupport.cpp',  # intf: zlib's typedef
}
# what ctags takes for function definitions in test sources
GTEST = {'TEST', 'TEST_F', 'TEST_P', 'TYPED_TEST', 'INSTANTIATE_TEST_SUITE_P', 'SetUp', 'TearDown'}
tok_re = re.compile(r'[A-Za-z_]\w*')
# one pass, so that "//" or "/*" inside a string or character literal is not taken for a comment
lit_re = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])+\'', re.S)
def strip_comments(s):
    return lit_re.sub(lambda m: m.group(0) if m.group(0)[0] in 'R"\'' else ' ', s)
def strip_literals(s):
    return lit_re.sub(lambda m: "' '" if m.group(0)[0] == "'" else '""', s)
def file_locals(full, test):
    out = subprocess.run(['ctags', '--fields=+KZs', '--kinds-C++=+l-p', '--language-force=C++',
                          '--output-format=json', '-f', '-', full], capture_output=True, text=True).stdout
    local = set()
    for l in out.splitlines():
        try: t = json.loads(l)
        except Exception: continue
        sc = t.get('scope', '')
        k = t.get('kind')
        if k in ('prototype', 'externvar', 'local', 'parameter', 'namespace') or t['name'] in GTEST:
            continue
        # members of a file's classes are reached through them; unscoped enumerators are not
        owner = sc.rsplit('::', 1)[0] if k == 'enumerator' and '::' in sc else ('' if k == 'enumerator' else sc)
        if owner and not re.fullmatch(r'__anon\w+', owner):
            continue
        # a test source's own free functions (PrintTo, helpers) are file-level in intent
        if k == 'macro' or t.get('file') or sc or (test and k in ('function', 'variable')):
            local.add(t['name'])
    return local
# Test headers (beside the tests, or in tests/support) whose file-local names every includer gets.
test_headers = collections.defaultdict(list)
for d, _, files in os.walk(root):
    if '/build' in d or '/.git' in d: continue
    if os.path.basename(d) in ('tests', 'support', 'widgettests', 'webtests'):
        for fn in files:
            if fn.endswith('.h'): test_headers[fn].append(os.path.join(d, fn))
header_locals_cache = {}
def header_locals(src_full, name):
    cands = [os.path.join(os.path.dirname(src_full), name)] + test_headers.get(os.path.basename(name), [])
    for h in cands:
        if os.path.exists(h):
            h = os.path.normpath(h)
            if h not in header_locals_cache:
                header_locals_cache[h] = file_locals(h, False)
            return h, header_locals_cache[h]
    return None, set()
def info(path, test):
    full = os.path.join(root, path)
    text = open(full, encoding='utf-8', errors='replace').read()
    code = strip_comments(text)
    # Names reached through an object or a class (a.f, p->f, C::f) do not see file-local names.
    bare = strip_literals(code)
    bare = re.sub(r'(\.|->)\s*~?[A-Za-z_]\w*', ' ', bare)
    bare = re.sub(r'(\w)\s*::\s*~?[A-Za-z_]\w*', r'\1 ', bare)
    toks = set(tok_re.findall(bare))
    local = file_locals(full, test)
    # file-scope using-directives leak into the sources after this one
    # and so do namespaces a header opens for the sources that include it (the first one only)
    # (a source whose code is in a namespace named after the file keeps its directives to itself)
    stem = re.sub(r'\W', '_', os.path.basename(path).rsplit('.', 1)[0])
    sealed = re.search(r'^namespace %s \{' % stem, code, re.M)
    outside = code[:sealed.start()] if sealed else code
    alone = bool(re.search(r'^using namespace\b', outside, re.M)) or bare.count('{') != bare.count('}') \
        or path in ALONE
    # where its PrintTo overloads for GoogleTest come from: two origins in one unit redefine them
    printers = set()
    if re.search(r'^(inline\s+)?void\s+PrintTo\s*\(', code, re.M):
        printers.add(path)
    # and the file-local names of the test headers it includes
    hdr = {}
    for h in re.findall(r'^#\s*include\s+"([^"]+)"', text, re.M):
        hp = os.path.join(os.path.dirname(full), h)
        if os.path.exists(hp) and re.search(r'^(inline\s+)?void\s+PrintTo\s*\(', open(hp, errors='replace').read(), re.M):
            printers.add(os.path.normpath(hp))
        hp, names = header_locals(full, h)
        for n in names: hdr.setdefault(n, hp)
    return toks, local, alone, printers, hdr
result = {}
# A test program is its folder's sources (ktb_add_test_dir), but for the files that get a program
# of their own: its other sources join the sets too, so that it needs fewer units.
alone_programs = set(re.search(r'set\(KTB_TESTS_ALONE([^)]*)\)',
                               open(os.path.join(root, 'CMakeLists.txt')).read()).group(1).split())
def program_sources(srcs):
    # (a support source another folder's program shares does not tell the folder)
    dirs = collections.Counter(os.path.dirname(s) for s in srcs if s.endswith('_test.cpp'))
    if not dirs:
        return []
    d = dirs.most_common(1)[0][0]
    return sorted(os.path.join(d, f) for f in os.listdir(os.path.join(root, d))
                  if f.endswith('.cpp') and f[:-4] not in alone_programs)
for tgt, srcs in skips.items():
    if want and tgt not in want: continue
    test = tgt.endswith('_tests') or tgt.endswith('_test')
    if test and tgt.endswith('_tests'):
        srcs = srcs + [s for s in program_sources(srcs) if s not in srcs]
    inf = {s: info(s, test) for s in srcs if os.path.exists(os.path.join(root, s))}
    def clash(a, b):
        ta, la, _, pa, ha = inf[a]; tb, lb, _, pb, hb = inf[b]
        if la & tb or lb & ta or (pa and pb and pa != pb):
            return True
        # names a test header defines file-locally: the same header twice is one copy
        for n, h in ha.items():
            if (n in hb and hb[n] != h) or n in lb or (n in tb and hb.get(n) != h):
                return True
        for n, h in hb.items():
            if n in la or (n in ta and ha.get(n) != h):
                return True
        return False
    cap = 24 if test else 12
    groups = []
    for s in srcs:
        if s not in inf: continue
        if inf[s][2]: continue
        for g in groups:
            if len(g) < cap and not any(clash(s, o) for o in g):
                g.append(s); break
        else:
            groups.append([s])
    groups = [g for g in groups if len(g) > 1]
    result[tgt] = groups
    n = sum(len(g) for g in groups)
    print(f'# {tgt}: {len(srcs)} sources considered, {n} in {len(groups)} groups, {len(srcs)-n} left', file=sys.stderr)
print('# Written by cmake/ktb_unity_groups.py from cmake/ktb_unity_skip.cmake: sources that clash with\n# a batch-mate of their target but not with each other, and the other sources of their test\n# programs (see ktb_unity_group). Run it again after changing the skip list, adding a test file\n# to such a program or changing the file-local names of a listed source.')
for tgt, groups in result.items():
    for i, g in enumerate(groups):
        print(f'ktb_unity_group({tgt} s{i}')
        for s in g: print('  ' + s)
        print(')')
