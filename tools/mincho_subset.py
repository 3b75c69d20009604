#!/usr/bin/python3
"""Makes the Mincho the Windows program carries: the characters of the game's
texts, cut out of a free font with fontTools' subsetter and renamed, and the
licence text that goes with it.

    mincho_subset.py --font TTF --copyright DEBIAN_COPYRIGHT --out TTF
                     --licence TXT --family-from HEADER --program NAME SOURCE...

The characters are those of every string literal of the SOURCE files that
holds a character outside ASCII (the texts the player reads), plus the ten
digits, which the tally text writes at run time. Font names in a font's
initialiser ({"name", points, bold}) are not texts.

The subset is a modified version of the font, so under its licence it gets a
name of its own (the original name is also a trademark); the copyright and
licence notices stay in it. The name is the one the platform asks Windows
for: kEmbeddedMincho in HEADER (src/platform/win32/win32_fonts.h). NAME is the
program's, as the build names it.
"""

import argparse
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

EMBEDDED_MINCHO = re.compile(r'kEmbeddedMincho\[\]\s*=\s*L"([^"\\]+)"')
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
FONT_INITIALISER = re.compile(r"\s*,\s*[0-9.]+\s*,\s*(?:true|false)\s*\}")


def strip_comments(code):
    """The code with its comments blanked, its string literals kept."""
    out, i, n = [], 0, len(code)
    while i < n:
        if code.startswith("//", i):
            j = code.find("\n", i)
            i = n if j < 0 else j
        elif code.startswith("/*", i):
            j = code.find("*/", i + 2)
            i = n if j < 0 else j + 2
            out.append(" ")
        elif code[i] in "\"'":
            quote, j = code[i], i + 1
            while j < n and code[j] != quote and code[j] != "\n":
                j += 2 if code[j] == "\\" else 1
            out.append(code[i : j + 1])
            i = j + 1
        else:
            out.append(code[i])
            i += 1
    return "".join(out)


def text_characters(paths):
    chars = set("0123456789")
    for path in paths:
        with open(path, encoding="utf-8") as f:
            code = strip_comments(f.read())
        for m in LITERAL.finditer(code):
            text = m.group(1)
            if all(ord(c) < 0x80 for c in text):
                continue
            if FONT_INITIALISER.match(code, m.end()):
                continue
            chars.update(text)
    return chars


def family_name(header):
    """The family name the platform asks for, as its header writes it."""
    with open(header, encoding="utf-8") as f:
        m = EMBEDDED_MINCHO.search(f.read())
    if not m:
        sys.exit(f"mincho_subset: {header} names no kEmbeddedMincho")
    return m.group(1)


def rename(font, family, program):
    postscript = family.replace(" ", "") + "-Regular"
    name = font["name"]
    for record in list(name.names):
        if record.nameID in (1, 3, 4, 6, 16, 17, 21, 22):
            name.removeNames(nameID=record.nameID)
    for platform in ((3, 1, 0x409),):
        name.setName(family, 1, *platform)
        name.setName("Regular", 2, *platform)
        name.setName(family + " Regular (game texts subset)", 3, *platform)
        name.setName(family, 4, *platform)
        name.setName(postscript, 6, *platform)
    # The copyright notice stays, and says what the subset was cut from.
    notice = name.getDebugName(0) or ""
    name.setName(notice + f"; subset of BIZ UDPMincho by the {program} build", 0, 3, 1, 0x409)


def licence_text(copyright_path):
    """The SIL OFL 1.1 text of a Debian machine-readable copyright file."""
    with open(copyright_path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    body = []
    for i, line in enumerate(lines):
        if line.strip() != "License: SIL-1.1":
            continue
        for text in lines[i + 1 :]:
            if not text.startswith(" "):
                break
            body.append("" if text.strip() == "." else text[1:])
        if body:
            break
    if not any("SIL OPEN FONT LICENSE" in l for l in body):
        sys.exit(f"mincho_subset: no SIL OFL 1.1 text in {copyright_path}")
    return "\n".join(body).strip("\n") + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--font", required=True)
    parser.add_argument("--copyright", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--licence", required=True)
    parser.add_argument("--family-from", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("sources", nargs="+")
    args = parser.parse_args()
    family = family_name(args.family_from)

    chars = text_characters(args.sources)
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.drop_tables += ["DSIG", "meta"]
    font = subset.load_font(args.font, options)
    missing = sorted(c for c in chars if ord(c) not in font.getBestCmap())
    if missing:
        sys.exit("mincho_subset: the font lacks " + " ".join(f"U+{ord(c):04X}" for c in missing))
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in chars])
    subsetter.subset(font)
    rename(font, family, args.program)
    font.save(args.out)

    original = TTFont(args.font, lazy=True)
    with open(args.licence, "w", encoding="utf-8", newline="\n") as f:
        f.write(f"{family} (the font of the game's Japanese texts in {args.program}.exe)\n")
        f.write(f"is a subset of {original['name'].getDebugName(4)} {original['name'].getDebugName(5)},\n")
        f.write(f"{original['name'].getDebugName(0)}.\n")
        f.write("It holds only the characters of the game's texts and is renamed, as the\n")
        f.write("licence below asks of a modified version. The whole font is at\n")
        f.write("https://github.com/googlefonts/morisawa-biz-ud-mincho\n")
        f.write("(in Debian: the package fonts-morisawa-bizud-mincho).\n\n")
        f.write(licence_text(args.copyright))


if __name__ == "__main__":
    main()
