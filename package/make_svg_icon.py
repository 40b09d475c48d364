#!/usr/bin/python3
"""Writes the program's scalable icon: the symbol font's weighing glyph on the rounded tile the PNG icons have.

Usage: make_svg_icon.py TARVIS.TTF OUTPUT.svg
"""
import sys

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.ttLib import TTFont

GLYPH = 'B'  # the weighing glyph: an arrow pressing a wheel onto the scales platform


def main():
    font = TTFont(sys.argv[1])
    name = font.getBestCmap()[ord(GLYPH)]
    glyphs = font.getGlyphSet()
    pen = SVGPathPen(glyphs)
    glyphs[name].draw(pen)
    bounds = font['glyf'][name]
    width, height = bounds.xMax - bounds.xMin, bounds.yMax - bounds.yMin
    scale = 184 / max(width, height)  # 72 % of the 256 tile
    # font units grow upwards: flip, then centre on the tile
    transform = (f'translate(128 128) scale({scale:.5f} {-scale:.5f}) '
                 f'translate({-(bounds.xMin + width / 2):.1f} {-(bounds.yMin + height / 2):.1f})')
    with open(sys.argv[2], 'w', encoding='utf-8') as out:
        out.write(f'''<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <defs>
    <linearGradient id="tile" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#2f6fb0"/>
      <stop offset="1" stop-color="#1b4575"/>
    </linearGradient>
  </defs>
  <rect x="2" y="2" width="252" height="252" rx="46" fill="url(#tile)" stroke="#123052" stroke-width="4"/>
  <path transform="{transform}" fill="#ffffff" d="{pen.getCommands()}"/>
</svg>
''')


if __name__ == '__main__':
    main()
