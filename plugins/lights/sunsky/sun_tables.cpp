// The constant tables of the sun and sky model: the absorption coefficients
// of ozone, mixed gases and water vapour.
#include "plugins/lights/sunsky/sun_tables.h"

namespace LumoTextures {

namespace {

// Wavelengths in nm; ozone in 1/cm, the others as their formulas take them.
const float ozoneWavelengths[64] = {
    300.0f, 305.0f, 310.0f, 315.0f, 320.0f, 325.0f, 330.0f, 335.0f, 340.0f, 345.0f, 350.0f, 355.0f, 445.0f,
    450.0f, 455.0f, 460.0f, 465.0f, 470.0f, 475.0f, 480.0f, 485.0f, 490.0f, 495.0f, 500.0f, 505.0f, 510.0f,
    515.0f, 520.0f, 525.0f, 530.0f, 535.0f, 540.0f, 545.0f, 550.0f, 555.0f, 560.0f, 565.0f, 570.0f, 575.0f,
    580.0f, 585.0f, 590.0f, 595.0f, 600.0f, 605.0f, 610.0f, 620.0f, 630.0f, 640.0f, 650.0f, 660.0f, 670.0f,
    680.0f, 690.0f, 700.0f, 710.0f, 720.0f, 730.0f, 740.0f, 750.0f, 760.0f, 770.0f, 780.0f, 790.0f};
// Entries pair with ozoneWavelengths by index, so both lists must change together. The spacing is
// uneven: index 11 is 355 nm and index 12 is 445 nm, so a position cannot be computed from the
// wavelength.
const float ozoneValues[64] = {10.0f,  4.8f,   2.7f,   1.35f,  0.8f,   0.38f,  0.16f,  0.075f, 0.04f,  0.019f, 0.007f,
                               0.0f,   0.003f, 0.003f, 0.004f, 0.006f, 0.008f, 0.009f, 0.012f, 0.014f, 0.017f, 0.021f,
                               0.025f, 0.03f,  0.035f, 0.04f,  0.045f, 0.048f, 0.057f, 0.063f, 0.07f,  0.075f, 0.08f,
                               0.085f, 0.095f, 0.103f, 0.11f,  0.12f,  0.122f, 0.12f,  0.118f, 0.115f, 0.12f,  0.125f,
                               0.13f,  0.12f,  0.105f, 0.09f,  0.079f, 0.067f, 0.057f, 0.048f, 0.036f, 0.028f, 0.023f,
                               0.018f, 0.014f, 0.011f, 0.01f,  0.009f, 0.007f, 0.004f, 0.0f,   0.0f};
// The last initialiser is the entry count and must equal the length of both arrays.
const AbsorptionTable ozoneAbsorption = {ozoneWavelengths, ozoneValues, 64};
const float gasWavelengths[4] = {759.0f, 760.0f, 770.0f, 771.0f};
// The zeros at both ends confine the band, and a zero coefficient makes the gas transmittance
// exactly 1. On its 4 nm grid computeSunColor meets the band at 762, 766 and 770 nm.
const float gasValues[4] = {0.0f, 3.0f, 0.21f, 0.0f};
const AbsorptionTable gasAbsorption = {gasWavelengths, gasValues, 4};
const float waterWavelengths[13] = {689.0f, 690.0f, 700.0f, 710.0f, 720.0f, 730.0f, 740.0f,
                                    750.0f, 760.0f, 770.0f, 780.0f, 790.0f, 800.0f};
// Strongest at 720 nm. The list does not end in zero, and computeSunColor asks up to 802 nm, so
// the lookup's answer past the last entry matters here.
const float waterValues[13] = {0.0f,   0.016f, 0.024f, 0.0125f, 1.0f,    0.87f, 0.061f,
                               0.001f, 1e-05f, 1e-05f, 0.0006f, 0.0175f, 0.036f};
const AbsorptionTable waterAbsorption = {waterWavelengths, waterValues, 13};

} // namespace

// The three accessors return references to constants of this file, which callers must not free;
// lookups take nm.
const AbsorptionTable &ozoneTable() { return ozoneAbsorption; }
const AbsorptionTable &mixedGasTable() { return gasAbsorption; }
const AbsorptionTable &waterVapourTable() { return waterAbsorption; }

} // namespace LumoTextures
