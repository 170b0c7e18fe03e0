"""The sun and sky model against this script: the daylight sky typed from the
published model (zenith luminance, the printed zenith chromaticity matrices
and Perez table), and the sun's colour from the published transmittances on
the library's own solar spectrum and colour-matching tables."""
import importlib
import math
import os
import struct
import subprocess
import sys

import pytest

DRIVER = os.environ["SUNSKY_DRIVER"]

# RGB to XYZ, by columns: the primaries' XYZ.
M = [[0.488718, 0.31068, 0.200602], [0.176204, 0.812985, 0.0108109], [0.0, 0.0102048, 0.989795]]

# The zenith chromaticities as printed: rows for T^2, T, 1 by columns for
# theta^3, theta^2, theta, 1.
PRINTED_X = [[0.00166, -0.00375, 0.00209, 0.0], [-0.02903, 0.06377, -0.03202, 0.00394],
             [0.11693, -0.21196, 0.06052, 0.25886]]
PRINTED_Y = [[0.00275, -0.00610, 0.00317, 0.0], [-0.04214, 0.08970, -0.04153, 0.00516],
             [0.15346, -0.26756, 0.06670, 0.26688]]
# The Perez coefficients as printed: (slope in T, constant) for A to E.
PRINTED_PEREZ = {
    "Y": [(0.1787, -1.4630), (-0.3554, 0.4275), (-0.0227, 5.3251), (0.1206, -2.5771), (-0.0670, 0.3703)],
    "x": [(-0.0193, -0.2592), (-0.0665, 0.0008), (-0.0004, 0.2125), (-0.0641, -0.8989), (-0.0033, 0.0452)],
    "y": [(-0.0167, -0.2608), (-0.0950, 0.0092), (-0.0079, 0.2102), (-0.0441, -1.6537), (-0.0109, 0.0529)],
}
# The values the library uses, five decimals.
LIBRARY_X = [[0.00165, -0.00374, 0.00208, 0.0], [-0.02902, 0.06377, -0.03202, 0.00394],
             [0.11693, -0.21196, 0.06052, 0.25885]]
LIBRARY_Y = [[0.00275, -0.0061, 0.00316, 0.0], [-0.04214, 0.0897, -0.04153, 0.00515],
             [0.15346, -0.26756, 0.06669, 0.26688]]
LIBRARY_PEREZ = {
    "Y": [(0.17872, -1.46303), (-0.3554, 0.42749), (-0.02266, 5.32505), (0.12064, -2.57705), (-0.06696, 0.37027)],
    "x": [(-0.01925, -0.25922), (-0.06651, 0.00081), (-0.00041, 0.21247), (-0.06409, -0.89887), (-0.00325, 0.04517)],
    "y": [(-0.01669, -0.26078), (-0.09495, 0.00921), (-0.00792, 0.21023), (-0.04405, -1.65369), (-0.01092, 0.05291)],
}


class Driver:
    def __init__(self):
        self.proc = subprocess.Popen([DRIVER], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def ask(self, line, rows=1):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        return [[float(w) for w in self.proc.stdout.readline().split()] for _ in range(rows)]

    def close(self):
        self.proc.stdin.close()
        assert self.proc.wait() == 0


@pytest.fixture(scope="module")
def driver():
    d = Driver()
    yield d
    d.close()


def zenith(T, theta, mx, my):
    chi = (4.0 / 9.0 - T / 120.0) * (math.pi - 2.0 * theta)
    Yz = ((4.0453 * T - 4.9710) * math.tan(chi) - 0.2155 * T + 2.4192) * 1000.0
    th = [theta ** 3, theta ** 2, theta, 1.0]
    tt = [T * T, T, 1.0]
    xz = sum(tt[i] * sum(mx[i][j] * th[j] for j in range(4)) for i in range(3))
    yz = sum(tt[i] * sum(my[i][j] * th[j] for j in range(4)) for i in range(3))
    return Yz, xz, yz


def perez(k, theta, gamma):
    A, B, C, D, E = k
    return (1 + A * math.exp(B / math.cos(theta))) * (1 + C * math.exp(D * gamma) + E * math.cos(gamma) ** 2)


def sky(T, theta_s, d, mx, my, table):
    """Y, x, y of the sky along the unit direction d (up z, sun in the y-z plane)."""
    sun = (0.0, math.sin(theta_s), math.cos(theta_s))
    c = min(max(d[2], 0.001), 1.0)
    theta = math.acos(c)
    g = sum(a * b for a, b in zip(sun, d))
    gamma = math.acos(min(max(g, -1.0), 1.0))
    zen = dict(zip("Yxy", zenith(T, theta_s, mx, my)))
    out = {}
    for ch in "Yxy":
        k = [a * T + b for a, b in table[ch]]
        out[ch] = zen[ch] * perez(k, theta, gamma) / perez(k, 0.0, theta_s)
    return out["Y"], out["x"], out["y"]


def measured(rgb):
    X, Y, Z = (sum(M[i][j] * rgb[j] for j in range(3)) for i in range(3))
    return sum(rgb) / 3.0, X / (X + Y + Z), Y / (X + Y + Z)


def directions():
    """24 unit directions: 20 over the upper hemisphere, 4 below it."""
    out = []
    for i, elevation in enumerate((0.05, 0.3, 0.7, 1.1, 1.45)):
        for j in range(4):
            phi = 2 * math.pi * (j + 0.37 * i) / 4
            out.append((math.cos(elevation) * math.cos(phi), math.cos(elevation) * math.sin(phi), math.sin(elevation)))
    for phi in (0.3, 1.9, 3.5, 5.1):
        out.append((math.cos(-0.4) * math.cos(phi), math.cos(-0.4) * math.sin(phi), math.sin(-0.4)))
    return out


CASES = [(T, theta) for T in (2.0, 3.0, 5.0, 8.0) for theta in (0.0, 0.4, 0.8, 1.2, 1.5)]


@pytest.mark.parametrize("T,theta_s", CASES)
def test_sky_against_the_published_model(driver, T, theta_s):
    for d in directions():
        rgb = driver.ask(f"sky {T} {theta_s} {d[0]!r} {d[1]!r} {d[2]!r}")[0]
        Y, x, y = measured(rgb)
        pY, px, py = sky(T, theta_s, d, PRINTED_X, PRINTED_Y, PRINTED_PEREZ)
        assert Y == pytest.approx(pY, rel=1e-3), d
        assert x == pytest.approx(px, rel=1e-2), d
        assert y == pytest.approx(py, rel=1e-2), d
        lY, lx, ly = sky(T, theta_s, d, LIBRARY_X, LIBRARY_Y, LIBRARY_PEREZ)
        assert Y == pytest.approx(lY, rel=1e-4), d
        assert x == pytest.approx(lx, rel=1e-4), d
        assert y == pytest.approx(ly, rel=1e-4), d


def test_zenith_values_and_the_straight_up_ray(driver):
    theta_s = math.acos(0.8)
    Yz, xz, yz = zenith(3.0, theta_s, LIBRARY_X, LIBRARY_Y)
    assert Yz == pytest.approx(8830.9, abs=0.05)
    assert xz == pytest.approx(0.24927, abs=5e-6)
    assert yz == pytest.approx(0.25508, abs=5e-6)
    got = driver.ask(f"zenith 3 {theta_s!r}")[0]
    assert got == pytest.approx([Yz, xz, yz], rel=1e-4)
    rgb = driver.ask(f"sky 3 {theta_s!r} 0 0 1")[0]
    assert rgb == pytest.approx([3748.4, 8175.1, 14569.2], rel=1e-4)
    assert sum(rgb) / 3 == pytest.approx(Yz, rel=1e-5)


def test_a_ray_below_the_horizon_reads_just_above_it_at_its_true_angle(driver):
    theta_s = 0.8
    down = (0.0, 0.0, -1.0)
    rgb = driver.ask(f"sky 3 {theta_s} 0 0 -1")[0]
    # c is held at 0.001, the angle to the sun stays that of straight down.
    Y, x, y = sky(3.0, theta_s, down, LIBRARY_X, LIBRARY_Y, LIBRARY_PEREZ)
    assert measured(rgb) == pytest.approx((Y, x, y), rel=1e-4)


# The absorption tables, wavelength nm: coefficient.
OZONE = {300: 10.0, 305: 4.8, 310: 2.7, 315: 1.35, 320: 0.8, 325: 0.38, 330: 0.16, 335: 0.075, 340: 0.04,
         345: 0.019, 350: 0.007, 355: 0.0, 445: 0.003, 450: 0.003, 455: 0.004, 460: 0.006, 465: 0.008,
         470: 0.009, 475: 0.012, 480: 0.014, 485: 0.017, 490: 0.021, 495: 0.025, 500: 0.03, 505: 0.035,
         510: 0.04, 515: 0.045, 520: 0.048, 525: 0.057, 530: 0.063, 535: 0.07, 540: 0.075, 545: 0.08,
         550: 0.085, 555: 0.095, 560: 0.103, 565: 0.11, 570: 0.12, 575: 0.122, 580: 0.12, 585: 0.118,
         590: 0.115, 595: 0.12, 600: 0.125, 605: 0.13, 610: 0.12, 620: 0.105, 630: 0.09, 640: 0.079,
         650: 0.067, 660: 0.057, 670: 0.048, 680: 0.036, 690: 0.028, 700: 0.023, 710: 0.018, 720: 0.014,
         730: 0.011, 740: 0.01, 750: 0.009, 760: 0.007, 770: 0.004, 780: 0.0, 790: 0.0}
GAS = {759: 0.0, 760: 3.0, 770: 0.21, 771: 0.0}
WATER = {689: 0.0, 690: 0.016, 700: 0.024, 710: 0.0125, 720: 1.0, 730: 0.87, 740: 0.061, 750: 0.001,
         760: 1e-05, 770: 1e-05, 780: 0.0006, 790: 0.0175, 800: 0.036}


def lookup(table, lam):
    w = sorted(table)
    if lam < w[0] or lam >= w[-1]:
        return 0.0
    i = next(i for i in range(len(w) - 1) if lam <= w[i + 1])
    t = (lam - w[i]) / (w[i + 1] - w[i])
    return (1 - t) * table[w[i]] + t * table[w[i + 1]]


def regular(values, a, b, lam):
    n = len(values)
    if lam < a or lam >= b:
        return 0.0
    x = (lam - a) * (n - 1) / (b - a)
    i = int(x)
    if i >= n - 1:
        return 0.0
    return (1 - (x - i)) * values[i] + (x - i) * values[i + 1]


def inverse(m):
    (a, b, c), (d, e, f), (g, h, i) = m
    det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g)
    adj = [[e * i - f * h, c * h - b * i, b * f - c * e], [f * g - d * i, a * i - c * g, c * d - a * f],
           [d * h - e * g, b * g - a * h, a * e - b * d]]
    return [[v / det for v in row] for row in adj]


def sun_colour(solar, cmf, theta_s, T, ozone, water):
    """The sun's irradiance by the published transmittances (Rayleigh,
    aerosol with Angstrom exponent 1.3, ozone, mixed gas, water vapour and
    the relative air mass)."""
    bins = [0.0] * 114
    for nu, value in solar:
        lam = 1e7 / nu
        b = math.floor((lam - 350) * 114 / 456)
        if 0 <= b < 114:
            bins[b] += value / 0.05 * 114 / 456
    m = 1 / (math.cos(theta_s) + 0.15 * (93.885 - math.degrees(theta_s)) ** -1.253)
    beta = 0.04608366 * T - 0.04586026
    L = []
    for i in range(114):
        lam = 350 + 4 * i
        mu = lam / 1000
        kg, kwa = lookup(GAS, lam), lookup(WATER, lam)
        t = (math.exp(-m * 0.008735 * mu ** -4.08) * math.exp(-m * beta * mu ** -1.3)
             * math.exp(-m * ozone * lookup(OZONE, lam))
             * math.exp(-1.41 * kg * m / (1 + 118.93 * kg * m) ** 0.45)
             * math.exp(-0.2385 * water * kwa * m / (1 + 20.07 * water * kwa * m) ** 0.45))
        L.append(t * regular(bins, 350, 806, lam))
    X = Y = Z = 0.0
    for i in range(71):
        s = regular(L, 350, 806, 360 + 5 * i)
        X, Y, Z = X + cmf[i][0] * s, Y + cmf[i][1] * s, Z + cmf[i][2] * s
    X, Y, Z = 5 * X, 5 * Y, 5 * Z
    inv = inverse(M)
    c = [max(0.0, sum(inv[r][j] * v for j, v in enumerate((X / Y, 1.0, Z / Y)))) for r in range(3)]
    k = 683 * Y / (sum(c) / 3)
    return [v * k / (2 * math.pi) for v in c]


@pytest.fixture(scope="module")
def tables(driver):
    return driver.ask("solar", 2496), driver.ask("cmf", 72)


@pytest.mark.parametrize("theta_s,T,ozone,water", [(0.0, 3.0, 0.35, 2.0), (0.6, 2.0, 0.35, 2.0),
                                                    (1.2, 6.0, 0.2, 4.0), (1.55, 3.0, 0.35, 2.0)])
def test_sun_irradiance_by_the_published_transmittances(driver, tables, theta_s, T, ozone, water):
    solar, cmf = tables
    got = driver.ask(f"sun {theta_s} {T} {ozone} 695000 {water}")[0]
    assert got[3:] == pytest.approx(sun_colour(solar, cmf, theta_s, T, ozone, water), rel=1e-4)


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def test_the_solar_spectrum_grid_and_constant(tables):
    solar, _ = tables
    assert [nu for nu, _ in solar] == [60.0 + 20 * i for i in range(2496)]
    assert 20 * sum(v for _, v in solar) == pytest.approx(1366.9, rel=1e-6)
    rows = dict(solar)
    for nu, published in [(60, 1.0195e-05), (10000, 0.07345), (11160, 0.0745), (20000, 0.04768),
                          (25000, 0.02647), (49960, 3.2935e-05)]:
        assert f32(rows[nu]) == f32(published), nu
    assert max(rows.values()) == rows[11160]


def tool(name):
    """A script of the library's tools/, as a module."""
    if os.environ["SUNSKY_TOOLS"] not in sys.path:
        sys.path.insert(0, os.environ["SUNSKY_TOOLS"])
    return importlib.import_module(name)


# The shipped tables are what their scripts make of the published sources.
def test_the_colour_matching_table_is_the_published_observer(tables):
    make = tool("make_colour_matching")
    if not os.path.exists(make.SOURCE):
        pytest.skip(f"{make.SOURCE} is not installed (Debian package colord-data)")
    _, cmf = tables
    assert [[f32(v) for v in row] for row in zip(*make.table())] == [[f32(v) for v in row] for row in cmf]


def test_the_solar_spectrum_is_the_published_one_rebinned(tables):
    make = tool("make_solar_spectrum")
    source = os.environ.get("SOLAR_SPECTRUM_SOURCE", make.SOURCE)
    if not os.path.exists(source):
        pytest.skip(f"{source} is not installed (Debian package python3-pyspectral)")
    solar, _ = tables
    # Compared as the script writes them: nine digits, read as floats.
    assert [f32(float(f"{v:.8e}")) for v in make.spectrum(source)] == [f32(v) for _, v in solar]


def test_the_zenith_sun_lights_a_clear_day(driver):
    irradiance = driver.ask("sun 0 3 0.35 695000 2")[0][3:]
    assert 80e3 <= 2 * math.pi * sum(irradiance) / 3 <= 115e3
