#!/usr/bin/env python3
"""Draws the programs' icons in 16 colours.

Usage: make_icons.py SOURCE_ROOT
Writes launcher/AFGold.ico, installer/InstallMaven.ico and
carinstaller/core.ico, each with images of 16, 32 and 48 pixels.
"""
import os
import sys

from icons import (BLACK, CYAN, DARK_GREEN, DARK_GREY, DARK_RED, GREEN, LIGHT_GREY, OLIVE, RED,
                   WHITE, YELLOW, Canvas, write_ico)


def car(n):
    c = Canvas(n)
    c.rect(2, 16, 30, 23, RED)            # body
    c.rect(9, 10, 22, 16, RED)            # cabin
    c.rect(11, 11, 15, 16, CYAN)          # windows
    c.rect(16, 11, 20, 16, CYAN)
    c.rect(2, 18, 30, 19, YELLOW)         # stripe
    c.rect(26, 16, 30, 18, WHITE)         # head lamp
    for cx in (8, 23):                    # wheels
        c.disc(cx + 0.5, 23.5, 4, BLACK)
        c.disc(cx + 0.5, 23.5, 2, LIGHT_GREY)
    c.rect(0, 28, 32, 29, DARK_GREY)      # road
    return c.px


def gold_coin(n):
    """The add-on: a gold coin with a red flame on it."""
    c = Canvas(n)
    c.disc(16, 16, 15.5, OLIVE)                                   # rim
    c.disc(16, 16, 13.5, YELLOW)                                  # face
    c.polygon([(16, 4), (23, 15), (22, 23), (16, 27), (10, 23), (9, 15)], DARK_RED)
    c.polygon([(16, 8), (20.5, 16), (19.5, 22), (16, 25), (12.5, 22), (11.5, 16)], RED)
    c.polygon([(16, 15), (18.5, 20), (16, 24), (13.5, 20)], YELLOW)  # the flame's heart
    return c.px


def install_box(n):
    """The installer: a green arrow going down into an open box."""
    c = Canvas(n)
    c.rect(3, 17, 29, 31, OLIVE)                                  # box
    c.rect(5, 19, 27, 29, YELLOW)
    c.polygon([(3, 17), (0, 12), (9, 12), (11, 17)], OLIVE)       # open flaps
    c.polygon([(29, 17), (32, 12), (23, 12), (21, 17)], OLIVE)
    c.rect(12, 1, 20, 13, DARK_GREEN)                             # arrow
    c.polygon([(6, 12), (26, 12), (16, 23)], DARK_GREEN)
    c.rect(14, 1, 18, 13, GREEN)
    c.polygon([(10, 13.5), (22, 13.5), (16, 20)], GREEN)
    return c.px


if __name__ == "__main__":
    root = sys.argv[1]
    write_ico(os.path.join(root, "launcher", "AFGold.ico"), gold_coin, [16, 32, 48])
    write_ico(os.path.join(root, "installer", "InstallMaven.ico"), install_box, [16, 32, 48])
    write_ico(os.path.join(root, "carinstaller", "core.ico"), car, [16, 32, 48])
