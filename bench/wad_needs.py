#!/usr/bin/env python3
"""Bytes that a comparison needs from its input files, independent of varnek.

Usage: wad_needs.py SPEC1 SPEC2   (each SPEC is FILE{+FILE}, as varnek takes it)

Per stack: the 12-byte header and the directory of every WAD; for every
compared level (the level names of the first stack, at most 50) the LINEDEFS,
SIDEDEFS, SEGS, SSECTORS and NODES lumps of the WAD that supplies it (the
last WAD of the stack holding its marker); and the first SECTORS lump of a
later patch WAD without markers whose levels are ExMy, which the style
inference reads.  Lumps are counted as far as the file holds them.  This is
the accounting for the benchmark inputs, which hold only valid levels.
"""
import os
import re
import struct
import sys

LEVEL = re.compile(rb'^(MAP(0[1-9]|[1-9][0-9])|E[1-4]M[1-9])$')
READ = (b'LINEDEFS', b'SIDEDEFS', b'SEGS', b'SSECTORS', b'NODES')


def directory(path):
    with open(path, 'rb') as f:
        kind, count, offset = struct.unpack('<4sII', f.read(12))
        f.seek(offset)
        raw = f.read(16 * count)
    size = os.path.getsize(path)
    entries = []
    for i in range(count):
        off, length, name = struct.unpack_from('<II8s', raw, 16 * i)
        name = name.split(b'\0', 1)[0]
        held = max(0, min(length, size - off))
        entries.append((name, held))
    return kind, count, entries


def stack_needs(spec, levels):
    wads = [directory(p) for p in spec.split('+')]
    need = sum(12 + 16 * count for _, count, _ in wads)
    for i, (kind, _, entries) in enumerate(wads):
        names = [e[0] for e in entries]
        markers = {b'BEHAVIOR', b'M_HTIC', b'SHT2A0'} & set(names)
        first_level = next((n for n in names if LEVEL.match(n)), None)
        if i > 0 and kind == b'PWAD' and not markers and first_level and first_level[:1] == b'E':
            need += next((h for n, h in entries if n == b'SECTORS'), 0)
    for level in levels:
        for _, _, entries in reversed(wads):
            names = [e[0] for e in entries]
            if level not in names:
                continue
            at = names.index(level)
            window = entries[at + 1:at + 12]
            for lump in READ:
                need += next((h for n, h in window if n == lump), 0)
            break
    return need


def main():
    spec1, spec2 = sys.argv[1], sys.argv[2]
    levels = []
    for path in spec1.split('+'):
        for name, _ in directory(path)[2]:
            if LEVEL.match(name) and name not in levels:
                levels.append(name)
    levels = levels[:50]
    print(stack_needs(spec1, levels) + stack_needs(spec2, levels))


if __name__ == '__main__':
    main()
