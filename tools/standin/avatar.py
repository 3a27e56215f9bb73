"""A small PNG avatar drawn in pure Python: a round blue-to-violet gradient on transparency."""

import math
import struct
import zlib


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def avatar_png(size=64):
    """Returns the bytes of a size x size RGBA PNG."""
    centre = (size - 1) / 2
    radius = size / 2 - 1
    rows = bytearray()
    for y in range(size):
        rows.append(0)  # filter type: none
        for x in range(size):
            t = (x + y) / (2 * (size - 1))
            r, g, b = int(40 + 120 * t), int(110 - 40 * t), int(230 - 10 * t)
            # one pixel of soft edge
            alpha = max(0.0, min(1.0, radius - math.hypot(x - centre, y - centre) + 0.5))
            rows += bytes((r, g, b, int(255 * alpha)))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header)
            + _chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + _chunk(b"IEND", b""))
