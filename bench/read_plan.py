#!/usr/bin/env python3
"""The plan of bench/floor: varnek's file calls on its input files, from an
strace of one run, each read marked with what its bytes hold.

Usage: read_plan.py TRACE SPEC1 SPEC2 > PLAN

TRACE comes from `strace -f -qq -e trace=openat,lseek,read,close`.  Only the
calls on descriptors opened on a file of SPEC1 or SPEC2 are kept.  A read is
marked by the bytes it starts at: the header, the directory, or the lump
whose data holds them (LINEDEFS as 16-byte records when the level has a
BEHAVIOR lump among the eleven entries after its marker).
"""
import re
import struct
import sys

LEVEL = re.compile(rb'^(MAP(0[1-9]|[1-9][0-9])|E[1-4]M[1-9])$')
KINDS = {b'SIDEDEFS': 'sidedefs', b'SEGS': 'segs', b'SSECTORS': 'ssectors', b'NODES': 'nodes'}


def layout(path):
    """The directory range and, by lump, (offset, end, kind), sorted."""
    with open(path, 'rb') as f:
        kind, count, offset = struct.unpack('<4sII', f.read(12))
        f.seek(offset)
        raw = f.read(16 * count)
    entries = [struct.unpack_from('<II8s', raw, 16 * i) for i in range(len(raw) // 16)]
    names = [e[2].split(b'\0', 1)[0] for e in entries]
    lumps = []
    for i, (off, size, _) in enumerate(entries):
        name = names[i]
        lump_kind = KINDS.get(name)
        if name == b'LINEDEFS':
            marker = next((j for j in range(i - 1, max(-1, i - 12), -1)
                           if LEVEL.match(names[j])), None)
            window = names[marker + 1:marker + 12] if marker is not None else []
            lump_kind = 'linedefs16' if b'BEHAVIOR' in window else 'linedefs14'
        if lump_kind and size:
            lumps.append((off, off + size, lump_kind))
    lumps.sort()
    return offset, offset + 16 * count, lumps


def kind_at(file_layout, position):
    dir_start, dir_end, lumps = file_layout
    if position < 12:
        return 'header'
    if dir_start <= position < dir_end:
        return 'directory'
    for start, end, kind in lumps:
        if start <= position < end:
            return kind
    return 'bytes'


def main():
    trace, specs = sys.argv[1], sys.argv[2:4]
    files = set()
    for spec in specs:
        files.update(spec.split('+'))
    layouts = {}
    fds = {}   # traced descriptor -> (path, position)
    for line in open(trace):
        m = re.search(r'openat\([^,]+, "([^"]+)".*\)\s*=\s*(\d+)', line)
        if m:
            if m.group(1) in files:
                path = m.group(1)
                layouts.setdefault(path, layout(path))
                fds[m.group(2)] = [path, 0]
                print('open %s %s' % (m.group(2), path))
            continue
        m = re.search(r'lseek\((\d+), (-?\d+), (\w+)\)\s*=\s*(\d+)', line)
        if m and m.group(1) in fds:
            fds[m.group(1)][1] = int(m.group(4))
            print('seek %s %s' % (m.group(1), m.group(4)))
            continue
        m = re.search(r'read\((\d+),.*, (\d+)\)\s*=\s*(\d+)', line)
        if m and m.group(1) in fds:
            path, position = fds[m.group(1)]
            print('read %s %s %s' % (m.group(1), m.group(2), kind_at(layouts[path], position)))
            fds[m.group(1)][1] = position + int(m.group(3))
            continue
        m = re.search(r'close\((\d+)\)', line)
        if m and m.group(1) in fds:
            print('close %s' % m.group(1))
            del fds[m.group(1)]


if __name__ == '__main__':
    main()
