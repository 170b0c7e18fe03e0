"""Writes solar_spectrum.cpp: the solar spectral irradiance outside the
atmosphere on the grid 60, 80, ..., 49960 cm^-1, in W m^-2 per cm^-1.

The source is the ASTM E-490-00a air-mass-zero reference spectrum (W m^-2
per micron by wavelength in microns) as Debian's package python3-pyspectral
ships it (pyspectral/data/e490_00a.dat; `apt-get download python3-pyspectral`
and `dpkg -x` give the file without installing the package).

Each value is the mean over its 20 cm^-1 bin of the linearly interpolated
source. The system's table is known by a few rows (TELLING) and by its sum
(the values times 20 cm^-1 give 1366.9 W m^-2); the measured spectrum misses
them by a few per cent (14 % at the 200 nm end), so it is multiplied by a
correction piecewise linear in wavenumber that passes through the ratios at
those rows, with one free knot at 5000 cm^-1 that makes the sum, and no value
is left above the known peak. The telling rows then hold exactly and the
shape between them is the measured one.

    python3 make_solar_spectrum.py [e490_00a.dat] > ../solar_spectrum.cpp
    clang-format -i ../solar_spectrum.cpp
"""
import bisect
import sys

import table_source

SOURCE = "/usr/lib/python3/dist-packages/pyspectral/data/e490_00a.dat"
SOLAR_CONSTANT = 1366.9  # W m^-2
STEP = 20
FIRST, COUNT = 60, 2496
GRID = [FIRST + STEP * i for i in range(COUNT)]
# Wavenumber (cm^-1): W m^-2 per cm^-1.
TELLING = {60: 1.0195e-05, 10000: 0.07345, 11160: 0.0745, 20000: 0.04768, 25000: 0.02647, 49960: 3.2935e-05}
PEAK = 11160
FREE_KNOT = 5000


def read_source(path):
    """(wavelengths in microns, irradiance in W m^-2 per micron), rising."""
    points = []
    with open(path) as f:
        for line in f:
            if line.strip() and not line.lstrip().startswith("#"):
                lam, value = line.split()
                points.append((float(lam), float(value)))
    if len(points) < 2 or any(b[0] <= a[0] for a, b in zip(points, points[1:])):
        raise ValueError(f"{path}: expected rising wavelengths with one value each")
    return [p[0] for p in points], [p[1] for p in points]


def rebinned(path):
    """The source's mean over each bin [nu - 10, nu + 10] cm^-1."""
    lam, value = read_source(path)
    area = [0.0]
    for i in range(len(lam) - 1):
        area.append(area[-1] + (lam[i + 1] - lam[i]) * (value[i] + value[i + 1]) / 2)

    def integral(x):  # from the first wavelength to x, microns
        if x <= lam[0]:
            return 0.0
        if x >= lam[-1]:
            return area[-1]
        i = bisect.bisect_right(lam, x) - 1
        t = x - lam[i]
        slope = (value[i + 1] - value[i]) / (lam[i + 1] - lam[i])
        return area[i] + value[i] * t + slope * t * t / 2

    return [(integral(1e4 / (nu - STEP / 2)) - integral(1e4 / (nu + STEP / 2))) / STEP for nu in GRID]


def piecewise_linear(knots, nu):
    xs = sorted(knots)
    if nu <= xs[0]:
        return knots[xs[0]]
    if nu >= xs[-1]:
        return knots[xs[-1]]
    i = bisect.bisect_right(xs, nu) - 1
    t = (nu - xs[i]) / (xs[i + 1] - xs[i])
    return (1 - t) * knots[xs[i]] + t * knots[xs[i + 1]]


def spectrum(path=SOURCE):
    raw = rebinned(path)
    ratios = {nu: TELLING[nu] / raw[(nu - FIRST) // STEP] for nu in TELLING}

    def corrected(free):
        knots = {**ratios, FREE_KNOT: free}
        out = [min(v * piecewise_linear(knots, nu), TELLING[PEAK]) for nu, v in zip(GRID, raw)]
        for nu, v in TELLING.items():
            out[(nu - FIRST) // STEP] = v
        return out

    # The sum rises with the free knot: bisect for the solar constant.
    lo, hi = 0.0, 4.0
    for _ in range(64):
        mid = (lo + hi) / 2
        if STEP * sum(corrected(mid)) < SOLAR_CONSTANT:
            lo = mid
        else:
            hi = mid
    return corrected((lo + hi) / 2)


def main():
    values = spectrum(sys.argv[1] if len(sys.argv) > 1 else SOURCE)
    table_source.print_tables(
        ["The solar spectral irradiance outside the atmosphere: the ASTM E-490-00a",
         "air-mass-zero reference spectrum (as Debian's python3-pyspectral ships it)",
         "rebinned to 20 cm^-1, corrected smoothly through the table's known rows",
         "and scaled to 1366.9 W m^-2; written by tools/make_solar_spectrum.py."],
        [("const float solarWavenumbers[solarSampleCount]", [f"{nu}.0f" for nu in GRID]),
         ("const float solarIrradiance[solarSampleCount]", [f"{v:.8e}f" for v in values])])


if __name__ == "__main__":
    main()
