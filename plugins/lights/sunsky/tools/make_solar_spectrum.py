"""Writes solar_spectrum.cpp: the solar spectral irradiance outside the
atmosphere on the grid 60, 80, ..., 49960 cm^-1, in W m^-2 per cm^-1.

No measured table ships with the project, so the spectrum is that of a black
body at 5778 K (Planck's law per unit wavenumber), scaled so that the values
times the step of 20 cm^-1 sum to the solar constant 1366.9 W m^-2.

    python3 make_solar_spectrum.py > ../solar_spectrum.cpp
"""
import math

TEMPERATURE = 5778.0  # K
SOLAR_CONSTANT = 1366.9  # W m^-2
STEP = 20
FIRST, COUNT = 60, 2496
C2 = 1.438776877  # second radiation constant h c / k, cm K


def planck(nu):
    return nu ** 3 / math.expm1(C2 * nu / TEMPERATURE)


def main():
    grid = [FIRST + STEP * i for i in range(COUNT)]
    raw = [planck(nu) for nu in grid]
    scale = SOLAR_CONSTANT / (STEP * sum(raw))
    values = [v * scale for v in raw]
    print("// The solar spectral irradiance outside the atmosphere, written by")
    print("// tools/make_solar_spectrum.py: a 5778 K black body scaled to 1366.9 W m^-2.")
    print('#include "plugins/lights/sunsky/sun_tables.h"')
    print()
    print("namespace LumoTextures {")
    print()
    print("const float solarWavenumbers[solarSampleCount] = {")
    for i in range(0, COUNT, 12):
        print("    " + " ".join(f"{nu}.0f," for nu in grid[i:i + 12]))
    print("};")
    print()
    print("const float solarIrradiance[solarSampleCount] = {")
    for i in range(0, COUNT, 6):
        print("    " + " ".join(f"{v:.8e}f," for v in values[i:i + 6]))
    print("};")
    print()
    print("} // namespace LumoTextures")


if __name__ == "__main__":
    main()
