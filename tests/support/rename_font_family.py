#!/usr/bin/python3
"""rename_font_family.py SOURCE DEST FAMILY: writes a copy of a font whose family is FAMILY,
so a test has a family no system font shares."""
import sys

from fontTools.ttLib import TTFont

source, dest, family = sys.argv[1:4]
font = TTFont(source)
names = font["name"]
style = names.getDebugName(2) or "Regular"
for record in names.names:
    if record.nameID in (1, 16):
        record.string = family
    elif record.nameID == 4:
        record.string = f"{family} {style}"
    elif record.nameID == 6:
        record.string = f"{family.replace(' ', '')}-{style.replace(' ', '')}"
font.save(dest)
