// The colour-matching functions: the CIE 1964 10-degree supplementary
// standard observer at 5 nm from 360 nm, rounded to two decimals, from the
// CIE's table as Debian's colord-data ships it
// (/usr/share/colord/cmf/CIE1964-10deg-XYZ.cmf), written by
// tools/make_colour_matching.py.
#include "plugins/lights/sunsky/sun_tables.h"

namespace LumoTextures {

// Holds the weights by which spectrumToXYZ turns a spectrum into X, Y and Z. The three arrays run
// in parallel: entry i of each belongs to 360 + 5i nm, so an entry added, dropped or moved in one
// has to be matched in the others. Too few values would still compile, with zeros filling the end.
// This one has two humps, 0.39 at 445 nm and 1.13 at 595 nm.
const float cmfX[cmfCount] = {
    0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.01f, 0.02f, 0.04f, 0.08f, 0.14f, 0.20f, 0.26f, 0.31f,
    0.36f, 0.38f, 0.39f, 0.37f, 0.34f, 0.30f, 0.25f, 0.20f, 0.13f, 0.08f, 0.04f, 0.02f, 0.01f, 0.00f, 0.02f,
    0.04f, 0.07f, 0.12f, 0.17f, 0.24f, 0.30f, 0.38f, 0.45f, 0.53f, 0.62f, 0.71f, 0.79f, 0.88f, 0.95f, 1.01f,
    1.07f, 1.12f, 1.13f, 1.12f, 1.09f, 1.03f, 0.95f, 0.86f, 0.75f, 0.65f, 0.54f, 0.43f, 0.34f, 0.27f, 0.20f,
    0.15f, 0.11f, 0.08f, 0.06f, 0.04f, 0.03f, 0.02f, 0.01f, 0.01f, 0.01f, 0.00f, 0.00f,
};

// The peak of 1.00 sits in entries 39 and 40, that is 555 and 560 nm, a quick check that the rows
// have not shifted.
const float cmfY[cmfCount] = {
    0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.01f, 0.01f, 0.02f, 0.03f, 0.04f,
    0.05f, 0.06f, 0.07f, 0.09f, 0.11f, 0.13f, 0.15f, 0.19f, 0.22f, 0.25f, 0.30f, 0.34f, 0.40f, 0.46f, 0.53f,
    0.61f, 0.69f, 0.76f, 0.82f, 0.88f, 0.92f, 0.96f, 0.98f, 0.99f, 1.00f, 1.00f, 0.98f, 0.96f, 0.92f, 0.87f,
    0.83f, 0.78f, 0.72f, 0.66f, 0.59f, 0.53f, 0.46f, 0.40f, 0.34f, 0.28f, 0.23f, 0.18f, 0.14f, 0.11f, 0.08f,
    0.06f, 0.04f, 0.03f, 0.02f, 0.02f, 0.01f, 0.01f, 0.01f, 0.00f, 0.00f, 0.00f, 0.00f,
};

// From entry 38 (550 nm) on the values are 0, so longer wavelengths add nothing to Z.
const float cmfZ[cmfCount] = {
    0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.01f, 0.03f, 0.09f, 0.20f, 0.39f, 0.66f, 0.97f, 1.28f, 1.55f,
    1.80f, 1.97f, 2.03f, 1.99f, 1.90f, 1.75f, 1.55f, 1.32f, 1.03f, 0.77f, 0.57f, 0.42f, 0.30f, 0.22f, 0.16f,
    0.11f, 0.08f, 0.06f, 0.04f, 0.03f, 0.02f, 0.01f, 0.01f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f,
    0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f,
    0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f,
};

} // namespace LumoTextures
