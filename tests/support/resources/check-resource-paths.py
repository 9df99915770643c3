#!/usr/bin/env python3
"""Every resource path the main program's libraries compile in holds one picture.

Qt answers a path registered by two resource files with whichever it met first, so a window drawn
against one library's picture may show the other's. The companion programs run as processes of
their own and test resources are private to their test program: each is checked on its own.
"""
import hashlib
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.getcwd()
files = []
for folder, subfolders, names in os.walk(root):
    # Build trees and hidden folders hold no resource lists of their own.
    subfolders[:] = sorted(d for d in subfolders if not d.startswith(('.', 'build', 'ci-kept')))
    files += [os.path.relpath(os.path.join(folder, n), root) for n in sorted(names) if n.endswith('.qrc')]
if not files:
    sys.exit('no resource files found under ' + root)


def program(qrc):
    parts = qrc.split('/')
    if parts[0] == 'companions':
        return 'companions/' + parts[1]
    if '/tests/' in qrc:
        return qrc
    return 'main program'


seen = {}
faults = []
for qrc in files:
    text = open(os.path.join(root, qrc), encoding='utf-8').read()
    base = os.path.dirname(os.path.join(root, qrc))
    for block in re.finditer(r'<qresource([^>]*)>(.*?)</qresource>', text, re.S):
        prefix = re.search(r'prefix="([^"]*)"', block.group(1))
        prefix = prefix.group(1) if prefix else '/'
        for entry in re.finditer(r'<file(?:\s+alias="([^"]*)")?\s*>([^<]*)</file>', block.group(2)):
            name = entry.group(2).strip()
            path = re.sub('/+', '/', prefix + '/' + (entry.group(1) or name))
            source = os.path.join(base, name)
            if not os.path.isfile(source):
                faults.append(f'{qrc}: {path} names a missing file {name}')
                continue
            digest = hashlib.sha1(open(source, 'rb').read()).hexdigest()
            key = (program(qrc), path)
            if key in seen and seen[key][1] != digest:
                faults.append(f'{path}: {seen[key][0]} and {qrc} hold different pictures')
            seen.setdefault(key, (qrc, digest))

for f in faults:
    print(f)
sys.exit(1 if faults else 0)
