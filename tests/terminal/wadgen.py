"""WAD files for the terminal tests, written from code.

A level is a complete binary tree of vertical partition lines: node p (in
heap order, root 1) lies on x = 8 * p.  With `shifted_leaves`, the nodes of
the lowest row lie 4 units further right, so each of them differs from its
counterpart in the plain tree: a level compared against its shifted twin has
2 ** (depth - 1) differences.
"""

import struct

LEVEL_LUMPS = ("THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
               "SSECTORS", "NODES", "SECTORS", "REJECT", "BLOCKMAP")


def _node(x, children):
    right, left = children
    # x, y, dx, dy, two bounding boxes, right child, left child.
    return struct.pack("<4h8h2H", x, 0, 0, 1, *([0] * 8), right, left)


def tree_nodes(depth, shifted_leaves=False):
    """The NODES lump of a complete tree of `depth` rows of nodes."""
    nodes = []  # in post order, so the root comes last
    leaves = [0]

    def build(p, row):
        x = 8 * p + (4 if shifted_leaves and row == depth else 0)
        if row == depth:
            children = []
            for _ in range(2):
                children.append(0x8000 | leaves[0])
                leaves[0] += 1
        else:
            children = [build(2 * p, row + 1), build(2 * p + 1, row + 1)]
        nodes.append(_node(x, children))
        return len(nodes) - 1

    build(1, 1)
    return b"".join(nodes), leaves[0]


def level_lumps(depth=3, shifted_leaves=False, broken_lines=0):
    """The lumps of one valid level, or, with `broken_lines`, of a level
    whose first lines name vertices that do not exist (two findings each)."""
    nodes, subsectors = tree_nodes(depth, shifted_leaves)
    lines = [struct.pack("<7H", 99, 99, 0, 0, 0, 0, 0xFFFF)
             for _ in range(broken_lines)]
    lines.append(struct.pack("<7H", 0, 1, 0, 0, 0, 0, 0xFFFF))
    return {
        "THINGS": struct.pack("<5h", 0, 0, 0, 1, 7),
        "LINEDEFS": b"".join(lines),
        "SIDEDEFS": b"\0" * 28 + struct.pack("<H", 0),
        "VERTEXES": struct.pack("<4h", 0, 0, 0, 64),
        "SEGS": b"".join(struct.pack("<6H", 0, 1, 0, 0, 0, 0)
                         for _ in range(subsectors)),
        "SSECTORS": b"".join(struct.pack("<2H", 1, i) for i in range(subsectors)),
        "NODES": nodes,
        "SECTORS": struct.pack("<2h", 0, 128) + b"FLOOR0_1CEIL1_1\0" +
                   struct.pack("<3h", 160, 0, 0),
        "REJECT": b"",
        "BLOCKMAP": b"",
    }


def write_wad(path, levels, kind=b"IWAD"):
    """Writes `levels`, a list of (name, lumps) pairs, as one WAD file."""
    entries = []
    data = bytearray()
    for name, lumps in levels:
        entries.append((name, 12, 0))
        for lump in LEVEL_LUMPS:
            entries.append((lump, 12 + len(data), len(lumps[lump])))
            data += lumps[lump]
    directory = b"".join(
        struct.pack("<II8s", offset, size, name.encode())
        for name, offset, size in entries)
    with open(path, "wb") as out:
        out.write(kind + struct.pack("<II", len(entries), 12 + len(data)))
        out.write(data)
        out.write(directory)


def map_names(count):
    return ["MAP%02d" % (i + 1) for i in range(count)]
