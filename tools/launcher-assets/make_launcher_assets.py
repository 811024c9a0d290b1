#!/usr/bin/env python3
"""Draws AFGold's pictures and window outlines.

Each picture is a GIF89a image (a 256-colour global table, one graphic
control extension with index 254 transparent, LZW code size 8) stored as
picture data: the length-prefixed class name "TGIFImage", then the GIF.
Each outline is drawn as a 1-bit picture, turned into the stored mask by
masktool, and written into the form descriptions' Mask.Data lines; the
pictures are filled only inside their window's outline.

Usage: make_launcher_assets.py MASKTOOL REPO_ROOT
"""
import math
import os
import re
import struct
import subprocess
import sys
import tempfile

KEY = 254  # the transparent index
PALETTE = [  # (red, green, blue) for the indices used
    (0, 0, 0),        # 0 black
    (255, 255, 255),  # 1 white
    (230, 180, 40),   # 2 gold
    (20, 30, 80),     # 3 dark blue
    (200, 20, 20),    # 4 red
    (40, 220, 60),    # 5 green
    (150, 150, 150),  # 6 grey
    (120, 0, 0),      # 7 dark red
    (80, 110, 190),   # 8 light blue
    (160, 120, 20),   # 9 dark gold
]
BLACK, WHITE, GOLD, NAVY, RED, GREEN, GREY, DARKRED, BLUE, DARKGOLD = range(10)

FONT = {  # 5 x 7 capitals
    'A': ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    'B': ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    'C': ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    'D': ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    'E': ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    'F': ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    'G': ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    'H': ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    'I': ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    'J': ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    'K': ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    'L': ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    'M': ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    'N': ["10001", "10001", "11001", "10101", "10011", "10001", "10001"],
    'O': ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    'P': ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    'Q': ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    'R': ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    'S': ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    'T': ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    'U': ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    'V': ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    'W': ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    'X': ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    'Y': ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    'Z': ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    '0': ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    '1': ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    '2': ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    '3': ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    '.': ["00000", "00000", "00000", "00000", "00000", "01100", "01100"],
    ',': ["00000", "00000", "00000", "00000", "01100", "00100", "01000"],
    '?': ["01110", "10001", "00001", "00010", "00100", "00000", "00100"],
    '-': ["00000", "00000", "00000", "11111", "00000", "00000", "00000"],
    ' ': ["00000"] * 7,
}




class Picture:
    def __init__(self, width, height, fill=KEY):
        self.w, self.h = width, height
        self.px = [[fill] * width for _ in range(height)]

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(y0, 0), min(y1, self.h)):
            for x in range(max(x0, 0), min(x1, self.w)):
                self.px[y][x] = c

    def rows(self, rows, c):
        """Fills the spans of an outline: rows[y] is a list of (left, right)."""
        for y, spans in enumerate(rows):
            for l, r in spans:
                self.rect(l, y, r, y + 1, c)

    def ring(self, rows, width, c):
        """Paints the outline's rim, `width` pixels deep, inside it."""
        inside = [[False] * self.w for _ in range(self.h)]
        for y, spans in enumerate(rows):
            for l, r in spans:
                for x in range(l, r):
                    inside[y][x] = True
        for y in range(self.h):
            for x in range(self.w):
                if inside[y][x] and any(not (0 <= y + dy < self.h and 0 <= x + dx < self.w and inside[y + dy][x + dx])
                                        for dy in range(-width, width + 1) for dx in range(-width, width + 1)
                                        if dx * dx + dy * dy <= width * width):
                    self.px[y][x] = c

    def text(self, x, y, s, c, scale=1):
        for ch in s:
            for gy, row in enumerate(FONT[ch]):
                for gx, bit in enumerate(row):
                    if bit == '1':
                        self.rect(x + gx * scale, y + gy * scale, x + (gx + 1) * scale, y + (gy + 1) * scale, c)
            x += 6 * scale

    def label(self, left, top, width, height, s, c):
        """A button label, centred in the button's area, as large as fits."""
        scale = 2 if len(s) * 12 - 2 <= width - 4 and 14 <= height - 2 else 1
        tw, th = len(s) * 6 * scale - scale, 7 * scale
        self.text(left + (width - tw) // 2, top + (height - th) // 2, s, c, scale)

    def centred(self, y, s, c, scale=1):
        self.text((self.w - (len(s) * 6 * scale - scale)) // 2, y, s, c, scale)

    def gif(self):
        out = bytearray(b"GIF89a")
        out += struct.pack("<HHBBB", self.w, self.h, 0xF7, KEY, 0)  # global table of 256, 8 bits
        for i in range(256):
            out += bytes(PALETTE[i] if i < len(PALETTE) else (255, 0, 255) if i == KEY else (0, 0, 0))
        out += bytes((0x21, 0xF9, 4, 1, 0, 0, KEY, 0))  # transparency on, index 254
        out += b"\x2c" + struct.pack("<HHHHB", 0, 0, self.w, self.h, 0)
        out += bytes((8,))
        data = lzw([c for row in self.px for c in row])
        for i in range(0, len(data), 255):
            chunk = data[i:i + 255]
            out += bytes((len(chunk),)) + chunk
        out += b"\x00\x3b"
        return bytes(out)

    def data(self):
        return b"\x09TGIFImage" + self.gif()


def lzw(pixels):
    """LZW codes of 8-bit pixels, packed least significant bit first."""
    clear, eoi = 256, 257
    bits = bytearray()
    acc = nbits = 0

    def emit(code, size):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            bits.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    table, nxt, size = {}, eoi + 1, 9
    emit(clear, size)
    prefix = pixels[0]
    for p in pixels[1:]:
        key = (prefix, p)
        if key in table:
            prefix = table[key]
            continue
        emit(prefix, size)
        if nxt >= 1 << size and size < 12:
            size += 1
        if nxt >= 4095:
            emit(clear, size)
            table, nxt, size = {}, eoi + 1, 9
        else:
            table[key] = nxt
            nxt += 1
        prefix = p
    emit(prefix, size)
    if nxt >= 1 << size and size < 12:
        size += 1
    emit(eoi, size)
    if nbits:
        bits.append(acc & 0xFF)
    return bytes(bits)


# --- outlines ---------------------------------------------------------------

def oval_rows(w, h, exponent=2.0, dx=0.0, dy=0.0):
    """One span a row: a superellipse filling w x h, its centre moved by dx, dy."""
    cx, cy, rx, ry = w / 2 + dx, h / 2 + dy, w / 2, h / 2
    rows = []
    for y in range(h):
        t = min(1.0, abs((y + 0.5 - cy) / ry))
        half = rx * (1 - t ** exponent) ** (1 / exponent)
        l, r = max(0, round(cx - half)), min(w, round(cx + half))
        rows.append([(l, r)] if r > l else [])
    return rows


def round_rect_rows(w, h, rx, ry):
    """A rectangle whose corners are cut by quarter ellipses of rx x ry."""
    rows = []
    for y in range(h):
        d = min(y + 0.5, h - y - 0.5)
        inset = 0
        if d < ry:
            t = (ry - d) / ry
            inset = round(rx - rx * math.sqrt(max(0.0, 1 - t * t)))
        rows.append([(inset, w - inset)])
    return rows


def pbm(rows, w):
    out = bytearray(b"P4\n%d %d\n" % (w, len(rows)))
    for spans in rows:
        line = bytearray((w + 7) // 8)
        for l, r in spans:
            for x in range(l, r):
                line[x // 8] |= 0x80 >> (x % 8)
        out += line
    return bytes(out)


def stored_mask(masktool, rows, w, count, bounds):
    """The stored mask of an outline, checked against its rectangle count and bounds."""
    with tempfile.TemporaryDirectory() as tmp:
        pic, mask = os.path.join(tmp, "outline.pbm"), os.path.join(tmp, "mask.bin")
        with open(pic, "wb") as f:
            f.write(pbm(rows, w))
        summary = subprocess.run([masktool, pic, "-o", mask], check=True, capture_output=True, text=True).stdout
        want = "rectangles %d bounds %d %d %d %d" % ((count,) + bounds)
        if summary.splitlines()[0] != want:
            sys.exit("outline gives %s, wanted %s" % (summary.splitlines()[0], want))
        with open(mask, "rb") as f:
            return f.read()


MAIN_OUTLINE = oval_rows(440, 331, 2.0, 0, 0.25)
ABOUT_OUTLINE = oval_rows(274, 275, 2.052, 0.25, 0)
WARNING_OUTLINE = round_rect_rows(251, 164, 23, 23)


# --- pictures ---------------------------------------------------------------

def main_background():
    p = Picture(441, 331)
    p.rows(MAIN_OUTLINE, NAVY)
    p.ring(MAIN_OUTLINE, 4, GOLD)
    p.centred(40, "ASHFALL GOLD", GOLD, 4)
    p.centred(86, "ADD-ON LAUNCHER", BLUE, 2)
    for (l, t, w, h), s in [((31, 147, 62, 21), "CLOSE"), ((31, 171, 84, 21), "MINIMIZE"),
                            ((31, 195, 68, 22), "ABOUT"), ((31, 219, 52, 21), "HELP"),
                            ((64, 256, 137, 25), "ENABLE"), ((232, 256, 145, 25), "DISABLE"),
                            ((128, 288, 185, 25), "RUN ASHFALL")]:
        p.label(l, t, w, h, s, GOLD)
    return p


def indicator(on):
    p = Picture(59, 42)
    ring = oval_rows(59, 42)
    p.rows(ring, DARKRED if on else BLACK)
    p.ring(ring, 3, RED)
    if on:
        p.centred(8, "ON", GREEN, 2)
        p.centred(26, "ENABLED", GREEN)
    else:
        p.centred(8, "OFF", GREY, 2)
        p.centred(26, "DISABLED", GREY)
    return p


def warning():
    p = Picture(252, 164)
    p.rows(WARNING_OUTLINE, RED)
    p.ring(WARNING_OUTLINE, 2, DARKRED)
    for i in range(-3, 4):  # the white cross
        for d in range(22):
            p.rect(12 + d + i, 10 + d, 13 + d + i, 11 + d, WHITE)
            p.rect(33 - d + i, 10 + d, 34 - d + i, 11 + d, WHITE)
    p.text(50, 14, "WARNING", WHITE, 3)
    lines = ["ASHFALL GOLD IS STILL ENABLED.", "UNTIL YOU DISABLE IT, THE GAME",
             "RUNS WITH ITS CHANGES EACH TIME", "IT STARTS. CONTINUE?"]
    for i, s in enumerate(lines):
        p.centred(50 + i * 14, s, WHITE)
    p.label(73, 126, 41, 22, "YES", WHITE)
    p.label(142, 126, 35, 22, "NO", WHITE)
    return p


def about():
    p = Picture(275, 275)
    p.rows(ABOUT_OUTLINE, NAVY)
    p.ring(ABOUT_OUTLINE, 4, GOLD)
    p.centred(50, "ASHFALL", GOLD, 3)
    p.centred(78, "GOLD", GOLD, 3)
    p.centred(110, "VERSION 3.2", WHITE, 2)
    for i, s in enumerate(["BY THE ASHFALL GOLD TEAM", "ART, RULES AND MUSIC", "MADE FOR ASHFALL PLAYERS"]):
        p.centred(140 + i * 14, s, BLUE)
    p.label(96, 222, 81, 16, "VISIT", GOLD)
    p.label(96, 238, 81, 16, "OFFICIAL PAGE", GOLD)
    return p


def hex_lines(data, indent):
    """A binary property value as the form descriptions write it."""
    text = data.hex().upper()
    lines = [text[i:i + 64] for i in range(0, len(text), 64)]
    return "{\n" + "".join(indent + "  " + l + "\n" for l in lines) + indent + "}"


def set_mask(form_file, stored):
    with open(form_file) as f:
        text = f.read()
    pattern = re.compile(r"(object PlasmaForm1: TPlasmaForm\n(?:.*\n)*?(\s*)Mask\.Data = )(\{[^}]*\})")
    m = pattern.search(text)
    if not m:
        sys.exit("no Mask.Data of PlasmaForm1 in " + form_file)
    text = text[:m.start(3)] + hex_lines(stored, m.group(2)) + text[m.end(3):]
    with open(form_file, "w") as f:
        f.write(text)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    masktool, root = sys.argv[1], sys.argv[2]
    out = os.path.join(root, "launcher", "assets")
    os.makedirs(out, exist_ok=True)
    for name, picture in [("main_background", main_background()), ("indicator_on", indicator(True)),
                          ("indicator_off", indicator(False)), ("warning", warning()), ("about", about())]:
        with open(os.path.join(out, name + ".pic"), "wb") as f:
            f.write(picture.data())
    forms = os.path.join(root, "launcher", "forms")
    for form, rows, w, count, bounds in [("Main.txt", MAIN_OUTLINE, 440, 220, (0, 0, 440, 331)),
                                         ("About.txt", ABOUT_OUTLINE, 274, 205, (0, 0, 274, 275)),
                                         ("Form2.txt", WARNING_OUTLINE, 251, 27, (0, 0, 251, 164))]:
        set_mask(os.path.join(forms, form), stored_mask(masktool, rows, w, count, bounds))


if __name__ == "__main__":
    main()
