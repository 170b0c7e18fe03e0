"""Writes colour_matching.cpp: the CIE 1964 10-degree supplementary standard
observer x-bar, y-bar, z-bar at 5 nm from 360 nm, 72 entries each, rounded to
two decimals (halves away from zero).

The source is the CIE's table as Debian's package colord-data ships it:

    python3 make_colour_matching.py [CIE1964-10deg-XYZ.cmf] > ../colour_matching.cpp
    clang-format -i ../colour_matching.cpp
"""
import decimal
import sys

import table_source

SOURCE = "/usr/share/colord/cmf/CIE1964-10deg-XYZ.cmf"
FIRST, STEP, COUNT = 360, 5, 72


def read_observer(path=SOURCE):
    """The three functions of the file as decimal strings, from 360 nm at 5 nm."""
    with open(path) as f:
        text = f.read()
    header, rest = text.split("BEGIN_DATA\n", 1)
    fields = dict(line.split(None, 1) for line in header.splitlines() if len(line.split(None, 1)) == 2)
    if float(fields["SPECTRAL_START_NM"]) != FIRST:
        raise ValueError(f"{path}: the table starts at {fields['SPECTRAL_START_NM']} nm, not {FIRST}")
    bands = int(fields["SPECTRAL_BANDS"])
    if (float(fields["SPECTRAL_END_NM"]) - FIRST) / (bands - 1) != STEP:
        raise ValueError(f"{path}: the table's step is not {STEP} nm")
    rows = [line.split() for line in rest.split("END_DATA", 1)[0].strip().splitlines()]
    if len(rows) != 3 or any(len(r) != bands for r in rows) or bands < COUNT:
        raise ValueError(f"{path}: expected three rows of {bands} values")
    return rows


def rounded(value):
    """A decimal string rounded to two decimals, halves away from zero."""
    return float(decimal.Decimal(value).quantize(decimal.Decimal("0.01"), rounding=decimal.ROUND_HALF_UP))


def table(path=SOURCE):
    """[x-bar, y-bar, z-bar], each COUNT values rounded to two decimals."""
    return [[rounded(v) for v in row[:COUNT]] for row in read_observer(path)]


def main():
    functions = table(sys.argv[1] if len(sys.argv) > 1 else SOURCE)
    table_source.print_tables(
        ["The colour-matching functions: the CIE 1964 10-degree supplementary",
         "standard observer at 5 nm from 360 nm, rounded to two decimals, from the",
         "CIE's table as Debian's colord-data ships it",
         "(/usr/share/colord/cmf/CIE1964-10deg-XYZ.cmf), written by",
         "tools/make_colour_matching.py."],
        [(f"const float cmf{name}[cmfCount]", [f"{v:.2f}f" for v in values]) for name, values in zip("XYZ", functions)])


if __name__ == "__main__":
    main()
