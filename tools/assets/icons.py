"""Icon files of 16-colour images (the Windows palette), drawn at any size.

A picture is a function of the size N that returns N rows of N palette
indices, None for transparent pixels. write_ico stores one image per size.
"""
import struct

# The 16-colour Windows palette, each as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
(BLACK, DARK_RED, DARK_GREEN, OLIVE, NAVY, PURPLE, TEAL, LIGHT_GREY,
 DARK_GREY, RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE) = range(16)


class Canvas:
    """N x N pixels; shapes are given in units of a 32-pixel square."""

    def __init__(self, n):
        self.n = n
        self.px = [[None] * n for _ in range(n)]

    def _span(self, a, b):
        s = self.n / 32.0
        return range(max(0, int(round(a * s))), min(self.n, max(int(round(a * s)) + 1, int(round(b * s)))))

    def rect(self, x0, y0, x1, y1, c):
        for y in self._span(y0, y1):
            for x in self._span(x0, x1):
                self.px[y][x] = c

    def disc(self, cx, cy, r, c):
        s = self.n / 32.0
        for y in range(self.n):
            for x in range(self.n):
                if ((x + 0.5) / s - cx) ** 2 + ((y + 0.5) / s - cy) ** 2 <= r * r:
                    self.px[y][x] = c

    def polygon(self, points, c):
        """Fills a convex or simple polygon (even-odd rule at pixel centres)."""
        s = self.n / 32.0
        for y in range(self.n):
            py = (y + 0.5) / s
            for x in range(self.n):
                px, inside = (x + 0.5) / s, False
                for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                    if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
                        inside = not inside
                if inside:
                    self.px[y][x] = c


def _image(px):
    n = len(px)
    mask_row = ((n + 31) // 32) * 4
    rows_xor, rows_and = [], []
    for row in reversed(px):  # bottom-up
        nib = [c if c is not None else 0 for c in row] + [0] * (n % 8 and 8 - n % 8)
        packed = bytes((nib[i] << 4) | nib[i + 1] for i in range(0, len(nib), 2))
        rows_xor.append(packed + b"\0" * (-len(packed) % 4))
        bits = 0
        for x, c in enumerate(row):
            if c is None:
                bits |= 1 << (mask_row * 8 - 1 - x)
        rows_and.append(bits.to_bytes(mask_row, "big"))
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    xor, mask = b"".join(rows_xor), b"".join(rows_and)
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    return header + palette + xor + mask


def write_ico(path, draw, sizes):
    images = [_image(draw(n)) for n in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", n % 256, n % 256, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))
