#!/usr/bin/env python3
"""Writes the report interface headers (and the wrapper classes of chosen tables) from the
operation tables in interfaces/*.ops.

usage: krtgenintf.py <out dir> <wrapper stems, comma separated or -> <table files...>
"""
import os
import re
import sys

SCALARS = {
    # token: (parameter type, result type)
    'text': ('const QString &', 'QString'),
    'QString': ('QString', 'QString'),
    'int': ('int32_t', 'int32_t'),
    'uint': ('uint32_t', 'uint32_t'),
    'flag': ('bool', 'bool'),
    'number': ('double', 'double'),
    'byte': ('uint8_t', 'uint8_t'),
    'int64': ('int64_t', 'int64_t'),
    'uint64': ('uint64_t', 'uint64_t'),
    'GUID': ('GUID', 'GUID'),
    'QVariant': ('const QVariant &', 'QVariant'),
    'ptr': ('void *', 'void *'),
}
IFACE = re.compile(r'^I[A-Z][A-Za-z0-9]*$')


class Op:
    def __init__(self, name, params, result, flags, alias):
        self.name, self.params, self.result, self.flags, self.alias = name, params, result, flags, alias


class Iface:
    def __init__(self, name, base, iid, wrapper, template, stem):
        self.name, self.base, self.iid, self.wrapper, self.template, self.stem = \
            name, base, iid, wrapper, template, stem
        self.ops = []


def fail(where, message):
    sys.exit('%s: %s' % (where, message))


def parse(path):
    stem = os.path.splitext(os.path.basename(path))[0]
    result, cur = [], None
    for no, raw in enumerate(open(path, encoding='utf-8'), 1):
        line = raw.split('#', 1)[0].strip()
        where = '%s:%d' % (path, no)
        if not line:
            continue
        if line.startswith('interface '):
            m = re.match(r'interface (\w+)(?:\s*:\s*(\w+))?(?:\s*\{([0-9A-F-]{36})\})?'
                         r'(?:\s+wrapper (\w+) (KComPtr|KRTNoRefComPtr))?$', line)
            if not m or cur:
                fail(where, 'bad interface line')
            cur = Iface(m.group(1), m.group(2), m.group(3), m.group(4), m.group(5), stem)
        elif line == 'end':
            if not cur:
                fail(where, 'end without interface')
            result.append(cur)
            cur = None
        else:
            m = re.match(r'(\w+)\(([^)]*)\)(?:\s*->\s*([^;]+?))?\s*(?:;\s*(.*))?$', line)
            if not m or not cur:
                fail(where, 'bad operation line')
            params = [p.strip() for p in m.group(2).split(',') if p.strip()]
            words = (m.group(4) or '').split()
            alias = lookup = None
            if 'lookup' in words:
                k = words.index('lookup')
                lookup = (words[k + 1], words[k + 2])
            if 'alias' in words:
                alias = words[words.index('alias') + 1]
            flags = set(w for w in words if w in ('taken', 'added', 'nowrap', 'fill', 'kxp'))
            op = Op(m.group(1), params, (m.group(3) or '').strip() or None, flags, alias)
            op.lookup = lookup
            cur.ops.append(op)
    if cur:
        fail(path, 'missing end')
    return result


def is_iface(tok):
    return IFACE.match(tok.lstrip('~')) is not None


def raw_type(tok, param):
    if tok in SCALARS:
        return SCALARS[tok][0 if param else 1]
    if tok.startswith('~'):
        return tok[1:] + ' *'
    if tok.startswith('const ') and is_iface(tok[6:]):
        return tok + ' *'
    if is_iface(tok):
        return tok + ' *'
    return tok  # an enumeration or a C++ type given as is


def iid_init(iid):
    p = iid.split('-')
    d4 = p[3] + p[4]
    return '{0x%s, 0x%s, 0x%s, {%s}}' % (p[0], p[1], p[2], ', '.join('0x' + d4[i:i + 2] for i in range(0, 16, 2)))


def referenced(ifaces):
    names = set()
    for i in ifaces:
        for op in i.ops:
            for t in op.params + ([op.result] if op.result else []):
                t = t[6:] if t.startswith('const ') else t
                t = t.lstrip('~').rstrip('*').strip()
                if IFACE.match(t):
                    names.add(t)
    return names


def chain(i, by_name):
    out = []
    while i:
        out.insert(0, i)
        i = by_name.get(i.base) if i.base else None
    return out


def write_if_changed(path, text):
    if os.path.exists(path) and open(path, encoding='utf-8').read() == text:
        return
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def header_name(stem):
    return 'ikrt%s.h' % stem


def gen_interfaces(out, ifaces, by_name, stems):
    known = set(by_name)
    fwd = ['#pragma once', '// Generated from the operation tables; do not edit.',
           '#include "com/kcombase.h"', '#include "com/kistream.h"', '']
    outside = sorted((referenced(ifaces) - known) | {'IKRTProgressEvent', 'IKRTNotifyEvent',
                                                       'IKRTAllocNewPaperEvent', 'IKRTTreeIndentCalculator'})
    for n in sorted(known) + outside:
        fwd.append('struct %s;' % n)
    fwd += ['struct IKXPData;', 'struct IKXPEngine;', 'class CKRTRecord;',
            'class KRTQueryCellValueEvent;', 'class KRTVectorDrawEvent;', 'class QPainter;', '']
    write_if_changed(os.path.join(out, 'ikrtforward.h'), '\n'.join(fwd))
    for stem in stems:
        mine = [i for i in ifaces if i.stem == stem]
        lines = ['#pragma once', '// Generated from the operation tables; do not edit.',
                 '#include "ikrtforward.h"', '#include "krtenums.h"',
                 '#include <QDomElement>', '#include <QRect>', '#include <QString>', '#include <QVariant>',
                 '#include <QtGlobal>', '#include <cstdint>']
        for b in sorted(set(by_name[i.base].stem for i in mine if i.base) - {stem}):
            lines.append('#include "%s"' % header_name(b))
        lines.append('')
        for i in mine:
            if i.iid:
                lines.append('// {%s}' % i.iid)
                lines.append('constexpr GUID IID_%s = %s;' % (i.name, iid_init(i.iid)))
            lines.append('struct %s : %s {' % (i.name, i.base or 'IUnknown'))
            for op in i.ops:
                ret = raw_type(op.result, False) if op.result else 'void'
                args = ', '.join(raw_type(p, True) for p in op.params)
                lines.append('    virtual %s %s(%s) = 0;' % (ret, op.name, args))
            lines += ['', 'protected:', '    ~%s() = default;' % i.name, '};', '']
        write_if_changed(os.path.join(out, header_name(stem)), '\n'.join(lines))
    allh = ['#pragma once', '// Generated: every report interface.'] + \
           ['#include "%s"' % header_name(s) for s in stems] + ['']
    write_if_changed(os.path.join(out, 'ikrtinterfaces.h'), '\n'.join(allh))


def sig(i, op):
    ret = raw_type(op.result, False) if op.result else 'void'
    return 'static_cast<%s (%s::*)(%s)>(&%s::%s)' % (
        ret, i.name, ', '.join(raw_type(p, True) for p in op.params), i.name, op.name)


def gen_slots(out, ifaces, by_name):
    lines = ['#pragma once', '// Generated: the slot of every operation, for the slot test.',
             '#include "ikrtinterfaces.h"', '#include <cstddef>', '#include <cstring>', '#include <vector>', '',
             'struct KRTSlotEntry {', '    const char *interfaceName;', '    const char *operation;',
             '    int expectedSlot;', '    std::ptrdiff_t slot;', '};', '',
             '// The vtable slot of a virtual member function pointer (Itanium layout: 1 + byte offset).',
             'template <class F> std::ptrdiff_t krtVirtualSlot(F f)',
             '{', '    struct Rep { std::ptrdiff_t ptr; std::ptrdiff_t adj; } rep;',
             '    static_assert(sizeof(F) == sizeof(Rep), "unexpected member pointer size");',
             '    std::memcpy(&rep, &f, sizeof rep);',
             '    return (rep.ptr & 1) ? (rep.ptr - 1) / static_cast<std::ptrdiff_t>(sizeof(void *)) : -1;',
             '}', '', 'inline std::vector<KRTSlotEntry> krtSlotTable()', '{',
             '    return {']
    for i in ifaces:
        slot = 3
        for c in chain(i, by_name):
            for op in c.ops:
                lines.append('        {"%s", "%s", %d, krtVirtualSlot(%s)},' % (i.name, op.name, slot, sig(c, op)))
                slot += 1
    lines += ['    };', '}', '']
    write_if_changed(os.path.join(out, 'ikrtslots.h'), '\n'.join(lines))


def wrapper_of(tok, by_name):
    t = tok.lstrip('~')
    t = t[6:] if t.startswith('const ') else t
    i = by_name.get(t)
    return i.wrapper if i and i.wrapper else None


def gen_wrappers(out, ifaces, by_name, wstems):
    chosen = [i for i in ifaces if i.stem in wstems and i.wrapper]
    chosen_names = set(i.name for i in chosen)
    # Wrappers that the chosen ones name but that belong to other tables get construction only.
    refs = []
    for n in sorted(referenced(chosen)):
        i = by_name.get(n)
        if i and i.wrapper and n not in chosen_names:
            refs.append(i)
    h = ['#pragma once', '// Generated from the operation tables; do not edit.',
         '#include "ikrtinterfaces.h"', '#include "krtcommonexport.h"', '#include "krtcomptr.h"',
         '#include "kxpengine/kxpengine.h"', '']
    for i in chosen + refs:
        h.append('class %s;' % i.wrapper)
    h.append('')
    cpp = ['// Generated from the operation tables; do not edit.', '#include "krtwrappers.h"', '']
    counts = []  # (interface, slot owner, operation, called name, wrapper params, result wrapper)

    # A wrapper-only operation: asks the held object for a child through one operation, asks the
    # child for the result through an operation of the same name and arguments as op, and hands
    # the result out with a reference added; the child's reference goes when the call ends.
    def emit_lookup(w, c, op):
        name, via = op.lookup
        via_op = next(o for o in c.ops if o.name == via)
        child = by_name[via_op.result]
        rw = wrapper_of(op.result, by_name)
        params = ', '.join('%s a%d' % (raw_type(p, True), k) for k, p in enumerate(op.params))
        args = ', '.join('a%d' % k for k in range(len(op.params)))
        h.append('    %s %s(%s);' % (rw, name, params))
        cpp.extend(['%s %s::%s(%s)' % (rw, w, name, params), '{',
                    '    %s child(static_cast<%s *>(*this)->%s()%s);' % (
                        child.wrapper, c.name, via, ', true' if 'taken' in via_op.flags else ''),
                    '    return %s(static_cast<%s *>(child)->%s(%s));' % (rw, child.name, op.name, args), '}'])

    # An out-parameter operation filling the caller's wrapper: the written interface is held by a
    # temporary (one reference added) and assigned, so the old one goes and a null write ends null.
    def emit_fill(w, c, op):
        target = op.params[0].rstrip('*').strip()
        tw = by_name[target].wrapper
        h.append('    void %s(%s &out);' % (op.name, tw))
        cpp.extend(['void %s::%s(%s &out)' % (w, op.name, tw), '{',
                    '    %s *written = nullptr;' % target,
                    '    static_cast<%s *>(*this)->%s(&written);' % (c.name, op.name),
                    '    const %s held(written);' % tw, '    out = held;', '}'])

    def emit_class(i, full):
        nonlocal h, cpp
        w, tpl = i.wrapper, '%s<%s>' % (i.template, i.name)
        h.append('class KRTCOMMON_EXPORT %s : public %s {' % (w, tpl))
        h.append('public:')
        h += ['    %s();' % w, '    %s(%s *p);' % (w, i.name), '    %s(%s *p, bool);' % (w, i.name),
              '    %s(const %s &other);' % (w, w), '    ~%s();' % w,
              '    %s &operator=(const %s &other);' % (w, w), '    using %s::operator=;' % tpl]
        cpp += ['%s::%s() = default;' % (w, w), '%s::%s(%s *p) : %s(p) {}' % (w, w, i.name, tpl),
                '%s::%s(%s *p, bool f) : %s(p, f) {}' % (w, w, i.name, tpl),
                '%s::%s(const %s &other) : %s(other) {}' % (w, w, w, tpl), '%s::~%s() = default;' % (w, w),
                '%s &%s::operator=(const %s &other)' % (w, w, w), '{',
                '    %s::operator=(other);' % tpl, '    return *this;', '}']
        if full:
            for c in chain(i, by_name):
                for op in c.ops:
                    if op.lookup:
                        emit_lookup(w, c, op)
                    if 'fill' in op.flags:
                        emit_fill(w, c, op)
                    if 'kxp' in op.flags:
                        h.append('    KXPEngine %s();' % op.name)
                        cpp.extend(['KXPEngine %s::%s()' % (w, op.name), '{',
                                    '    // The interface hands out no reference: the handle adds its own.',
                                    '    return KXPEngine(static_cast<%s *>(*this)->%s());' % (c.name, op.name), '}'])
                    if 'nowrap' in op.flags:
                        continue
                    wparams, args = [], []
                    for k, p in enumerate(op.params):
                        wc = wrapper_of(p, by_name) if is_iface(p.lstrip('~')) or p.startswith('const ') else None
                        if wc and p.startswith('~'):
                            wparams.append('%s a%d' % (wc, k))
                            args.append('static_cast<%s *>(a%d)' % (p[1:], k))
                        elif wc:
                            wparams.append('const %s &a%d' % (wc, k))
                            args.append('static_cast<%s *>(a%d)' % (p[6:] if p.startswith('const ') else p, k))
                        else:
                            wparams.append('%s a%d' % (raw_type(p, True), k))
                            args.append('a%d' % k)
                    res = op.result
                    rw = wrapper_of(res, by_name) if res and is_iface(res) else None
                    rtype = rw if rw else (raw_type(res, False) if res else 'void')
                    call = 'static_cast<%s *>(*this)->%s(%s)' % (i.name, op.name, ', '.join(args))
                    if rw:
                        body = 'return %s(%s%s);' % (rw, call, ', true' if 'taken' in op.flags else '')
                    elif res:
                        body = 'return %s;' % call
                    else:
                        body = '%s;' % call
                    decl = '%s %s(%s)' % (rtype, op.name, ', '.join(wparams))
                    h.append('    %s;' % decl)
                    cpp += ['%s %s::%s(%s)' % (rtype, w, op.name, ', '.join(wparams)), '{', '    ' + body, '}']
                    if rw:
                        counts.append((i, op, op.name, wparams, rw))
                        if op.alias:
                            counts.append((i, op, op.alias, wparams, rw))
                    if op.alias:
                        h.append('    %s %s(%s);' % (rtype, op.alias, ', '.join(wparams)))
                        cpp += ['%s %s::%s(%s)' % (rtype, w, op.alias, ', '.join(wparams)), '{',
                                '    ' + body, '}']
        h.append('};')
        h.append('')

    for i in refs:
        emit_class(i, False)
    for i in chosen:
        emit_class(i, True)
    write_if_changed(os.path.join(out, 'krtwrappers.h'), '\n'.join(h))
    write_if_changed(os.path.join(out, 'krtwrappers.cpp'), '\n'.join(cpp) + '\n')
    gen_counts(out, counts, by_name)


def default_arg(wparam):
    t = wparam.rsplit(' ', 1)[0]
    t = t[6:] if t.startswith('const ') else t
    t = t.rstrip('&').strip()
    return 'static_cast<%s>(nullptr)' % t if t.endswith('*') else '%s{}' % t


def gen_counts(out, counts, by_name):
    # One case per wrapper operation that returns an interface: once over the counting fakes,
    # once over any object of the holder's interface (the real engine's, in the loader tests).
    lines = ['#pragma once', '// Generated: every wrapper operation that returns an interface, for the count test.',
             '#include "krtfakes.h"', '#include "krtwrappers.h"', '#include <functional>', '#include <vector>', '',
             'struct KRTFakeCounts {', '    bool same = false;       // the wrapper holds the fake the slot returned',
             '    ULONG held = 0;          // the result\'s count while the returned wrapper lives',
             '    ULONG result = 0;        // the result\'s count once it is gone',
             '    ULONG holder = 0;        // the holder\'s count once everything is gone',
             '    QStringList calls;       // the holder\'s log', '};', '',
             'struct KRTCountCase {', '    const char *wrapper;', '    const char *operation;',
             '    const char *holder;      // the interface the operation is called on',
             '    const char *result;      // the interface it returns',
             '    const char *slot;        // the slot it reaches', '    bool taken;',
             '    bool counted;            // the result wrapper releases what it holds',
             '    bool interfaceArgs;      // some argument is an interface (passed null here)',
             '    const char *params;      // the argument tokens of the table, comma separated',
             '    void (*fake)(KRTFakeCounts &);',
             '    // One call through a wrapper that holds the given object; hold sees the result while',
             '    // the returned wrapper is alive.',
             '    void (*real)(IUnknown *holder, const std::function<void(IUnknown *)> &hold);', '};', '',
             'inline std::vector<KRTCountCase> krtCountCases()', '{', '    return {']
    def fake_name(n):
        return 'KRTFake' + (n[4:] if n.startswith('IKRT') else n[1:])
    for i, op, called, wparams, rw in counts:
        res = by_name[op.result]
        args = ', '.join(default_arg(p) for p in wparams)
        iface_args = any(is_iface(p.lstrip('~')) or p.startswith('const I') for p in op.params)
        fake = ('[](KRTFakeCounts &n) { KRTFakeLog log; %s holder(&log); %s result; '
                'holder.results["%s"] = static_cast<%s *>(&result); '
                '{ %s w(&holder, true); { %s r = w.%s(%s); n.same = static_cast<%s *>(r) == &result; n.held = result.refs; } '
                'w.Detach(); } n.result = result.refs; n.holder = holder.refs; n.calls = log.calls; }') % (
            fake_name(i.name), fake_name(res.name), op.name, res.name, i.wrapper, rw, called, args, res.name)
        real = ('[](IUnknown *h, const std::function<void(IUnknown *)> &hold) { %s w(static_cast<%s *>(h)); '
                '%s r = w.%s(%s); hold(static_cast<%s *>(r)); }') % (i.wrapper, i.name, rw, called, args, res.name)
        lines.append('        {"%s", "%s", "%s", "%s", "%s", %s, %s, %s, "%s",' % (
            i.wrapper, called, i.name, res.name, op.name, 'true' if 'taken' in op.flags else 'false',
            'true' if res.template == 'KComPtr' else 'false', 'true' if iface_args else 'false', ','.join(op.params)))
        lines.append('         ' + fake + ',')
        lines.append('         ' + real + '},')
    lines += ['    };', '}', '']
    write_if_changed(os.path.join(out, 'krtwrappercounts.h'), '\n'.join(lines))


def gen_fakes(out, ifaces, by_name):
    # Counting fakes for the tests: every slot logs its name, results come from a table the test
    # fills (null or empty when absent), and the references are counted.
    lines = ['#pragma once', '// Generated: counting fakes of every report interface, for tests.',
             '#include "ikrtinterfaces.h"', '#include <QStringList>', '#include <map>', '#include <string>', '',
             'struct KRTFakeLog {', '    QStringList calls;', '};', '']
    for i in ifaces:
        n = 'KRTFake' + (i.name[4:] if i.name.startswith('IKRT') else i.name[1:])
        lines += ['class %s : public %s {' % (n, i.name), 'public:',
                  '    explicit %s(KRTFakeLog *log = nullptr) : log(log) {}' % n,
                  '    virtual ~%s() = default;' % n,
                  '    HRESULT QueryInterface(REFIID, void **out) override { *out = nullptr; return E_NOINTERFACE; }',
                  '    ULONG AddRef() override { note("AddRef"); return ++refs; }',
                  '    ULONG Release() override { note("Release"); return --refs; }']
        seen = set()
        for c in chain(i, by_name):
            for op in c.ops:
                key = (op.name, tuple(op.params))
                if key in seen:
                    continue
                seen.add(key)
                ret = raw_type(op.result, False) if op.result else 'void'
                args = ', '.join(raw_type(p, True) for p in op.params)
                if op.result and ret.endswith('*') and 'taken' in op.flags:
                    # The caller takes over a reference, so the fake hands one out.
                    body = 'note("%s"); auto r = static_cast<%s>(results["%s"]); if (r) r->AddRef(); return r;' % (
                        op.name, ret, op.name)
                elif op.result and ret.endswith('*'):
                    body = 'note("%s"); return static_cast<%s>(results["%s"]);' % (op.name, ret, op.name)
                elif op.result:
                    body = 'note("%s"); return {};' % op.name
                else:
                    body = 'note("%s");' % op.name
                lines.append('    %s %s(%s) override { %s }' % (ret, op.name, args, body))
        lines += ['    void note(const char *what) { if (log) log->calls << QString::fromLatin1(what); }',
                  '    KRTFakeLog *log;', '    ULONG refs = 1;',
                  '    // Pointer results by operation name (already of the result type).',
                  '    std::map<std::string, void *> results;', '};', '']
    write_if_changed(os.path.join(out, 'krtfakes.h'), '\n'.join(lines))


def main():
    out, wstems, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    os.makedirs(out, exist_ok=True)
    ifaces, stems = [], []
    for f in files:
        ifaces += parse(f)
        stems.append(os.path.splitext(os.path.basename(f))[0])
    by_name = {}
    for i in ifaces:
        if i.name in by_name:
            fail(i.stem, 'interface %s twice' % i.name)
        by_name[i.name] = i
    for i in ifaces:
        if i.base and i.base not in by_name:
            fail(i.stem, 'unknown base %s' % i.base)
    gen_interfaces(out, ifaces, by_name, stems)
    gen_slots(out, ifaces, by_name)
    gen_fakes(out, ifaces, by_name)
    gen_wrappers(out, ifaces, by_name, set(s for s in wstems.split(',') if s and s != '-'))


if __name__ == '__main__':
    main()
