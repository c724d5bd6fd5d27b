#!/usr/bin/env python3
"""Checks that each folder of the code includes only the folders below it.

Every project include names its header from the source root ("matcher/AddressPattern.h"),
so the folder a file depends on is the start of the path. The table below is the map of
the layers: a folder may include itself and the folders it lists, nothing else.
"""
import os
import re
import sys

MAY_INCLUDE = {
    'base': [],
    'matcher': ['base'],
    'documents': ['base', 'matcher'],
    'cli': ['base', 'matcher', 'documents'],
    'gui/common': ['base', 'documents'],
    'gui/addresses': ['base', 'matcher', 'gui/common'],
    'gui/intake': ['base', 'matcher', 'documents', 'gui/common', 'gui/addresses'],
    'gui/export': ['base', 'documents', 'gui/common', 'gui/addresses'],
    'gui/folderscan': ['base', 'matcher', 'documents', 'gui/common', 'gui/addresses', 'gui/intake'],
    'gui/internetscan': ['base', 'documents', 'gui/common', 'gui/addresses', 'gui/intake'],
    'gui/about': ['base', 'gui/common'],
    'app': ['base', 'matcher', 'documents', 'gui/common', 'gui/addresses', 'gui/intake', 'gui/export',
            'gui/folderscan', 'gui/internetscan', 'gui/about'],
}
# Headers the build writes (product constants) belong to no layer.
GENERATED = ('ravelin/',)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(path):
    parts = path.split('/')
    if parts[0] == 'gui' and len(parts) > 2:
        return 'gui/' + parts[1]
    return parts[0] if parts[0] in MAY_INCLUDE else None


def main(root):
    # The table itself must be a ladder: a folder never reaches one that reaches it back.
    def reaches(a, b, seen=()):
        return any(x == b or (x not in seen and reaches(x, b, seen + (x,))) for x in MAY_INCLUDE[a])
    faults = [f'{a} and {b} include each other' for a in MAY_INCLUDE for b in MAY_INCLUDE[a] if reaches(b, a)]
    checked = 0
    for top in sorted({f.split('/')[0] for f in MAY_INCLUDE}):
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(('.h', '.cpp')):
                    continue
                path = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, '/')
                own = folder_of(path)
                if own is None:
                    faults.append(f'{path}: in no layer of the table')
                    continue
                checked += 1
                with open(os.path.join(root, path), encoding='utf-8') as f:
                    text = f.read()
                for included in INCLUDE.findall(text):
                    if included.startswith(GENERATED):
                        continue
                    target = folder_of(included)
                    if target is None:
                        faults.append(f'{path}: "{included}" is not named from the source root')
                    elif target != own and target not in MAY_INCLUDE[own]:
                        faults.append(f'{path}: {own} may not include {target} ("{included}")')
    for fault in faults:
        print(fault)
    print(f'{checked} files checked, {len(faults)} faults')
    return 1 if faults or checked == 0 else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else '.'))
