#!/usr/bin/env python3
"""Writes database/gb2312-pinyin-initials.txt: the 6,763 hanzi of GB2312 with
the initial of their first Mandarin reading.

The source is the Unihan database of Debian's package "unicode-data"
(apt-get install unicode-data), read from /usr/share/unicode:
  kGB0       the GB2312 position (row and cell, decimal) of a character;
             the hanzi are rows 16 to 87 (first byte 0xB0 to 0xF7)
  kMandarin  the customary readings; the first one counts

The initial is the first letter of that reading when it is one of the
consonants b p m f d t n l g k h j q x r z c s y w (zh, ch and sh give z, c
and s). Readings that begin with a vowel (a, o, e with or without a tone
mark) and the syllabic nasal of 嗯 (ń) have none; such hanzi are marked "-".

Only this script needs the package; the build reads the data file, which is
checked in. Run it again only to move to a newer Unihan:
    scripts/make-pinyin-initials.py [UNICODE_FOLDER] > database/gb2312-pinyin-initials.txt
"""

import bz2
import os
import sys

CONSONANTS = set("bpmfdtnlgkhjqxrzcsyw")


def read_fields(folder, names, keys):
    values = {key: {} for key in keys}
    for name in names:
        path = os.path.join(folder, name)
        opener = bz2.open if path.endswith(".bz2") else open
        if not os.path.exists(path) and os.path.exists(path[:-4]):
            path, opener = path[:-4], open
        with opener(path, "rt", encoding="utf-8") as f:
            for line in f:
                if not line.strip() or line.startswith("#"):
                    continue
                code, key, value = line.rstrip("\n").split("\t", 2)
                if key in values:
                    values[key][int(code[2:], 16)] = value
    return values


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
    fields = read_fields(
        folder,
        ["Unihan_OtherMappings.txt.bz2", "Unihan_IRGSources.txt.bz2", "Unihan_Readings.txt.bz2"],
        ["kGB0", "kMandarin"],
    )
    gb, mandarin = fields["kGB0"], fields["kMandarin"]
    rows = []
    for code_point, position in gb.items():
        row = int(position[:2])
        if not 16 <= row <= 87:
            continue  # symbols and letters of GB2312, not hanzi
        if code_point not in mandarin:
            sys.exit("U+%04X has no kMandarin reading" % code_point)
        reading = mandarin[code_point].split()[0]
        initial = reading[0] if reading[0] in CONSONANTS else "-"
        rows.append((position, code_point, reading, initial))
    rows.sort()
    if len(rows) != 6763:
        sys.exit("expected the 6763 hanzi of GB2312, found %d" % len(rows))

    out = sys.stdout
    out.write("# GB2312 hanzi and the initial of their first Mandarin reading.\n")
    out.write("# Made by scripts/make-pinyin-initials.py from Unihan (kGB0, kMandarin);\n")
    out.write("# the build turns it into the table of ToPinyinInitials and f_GetPy.\n")
    out.write("# Columns: GB2312 row and cell, code point, hanzi, reading, initial\n")
    out.write("# (\"-\": the reading has no initial consonant, the hanzi stays as it is).\n")
    for position, code_point, reading, initial in rows:
        out.write("%s U+%04X %s %s %s\n" % (position, code_point, chr(code_point), reading, initial))


if __name__ == "__main__":
    main()
