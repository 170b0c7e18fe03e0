// The closed forms of the dipole diffusion model the SSS2 BRDF uses: the
// diffuse Fresnel reflectance, the total diffuse reflectance of a reduced
// albedo, its inversion into a table and the radial profile of the dipole.
// Lengths are scene units; colours per channel.
#pragma once

#include "utils/math/math.h"

namespace LUtils {

// The average Fresnel reflectance for diffuse light inside a medium of
// relative index eta (polynomial fits above and below 1).
float sss2Fdr(float eta);
// The internal reflection term (1 + Fdr) / (1 - Fdr).
float sss2A(float fdr);
// The single-scattering integral of index eta, in double; the constant of
// index 1 just above it, where the closed form loses its meaning.
double sss2G(float eta);

// The total diffuse reflectance of reduced albedo alphaP:
// alphaP/2 (1 + e^(-4/3 A sqrt(3 (1 - alphaP)))) e^(-sqrt(3 (1 - alphaP))).
float sss2Reflectance(float alphaP, float A);

// What the albedo table inverts: the reflectance of alphaP plus, with
// single set, the closed-form single-scattering share for the channel's
// length scale (cm per scene unit inverted), asymmetry g and weight W.
struct SSS2TableModel {
  float A = 1.0f;
  int single = 0;
  float channelScale[3] = {1.0f, 1.0f, 1.0f};
  float g = 0.0f;
  float W = 0.0f;
};
float sss2TableReflectance(const SSS2TableModel &m, int channel, float alphaP);

// 129 rows of three channels: row i holds the reduced albedo whose
// reflectance is i/128, found by bisection in single precision.
constexpr int sss2TableRows = 129;
void sss2BuildAlbedoTable(const SSS2TableModel &m, float table[sss2TableRows][3]);
// The reduced albedo for diffuse reflectance d: rows 0 and 128 at the ends,
// linear between rows inside.
float sss2LookupAlbedo(const float table[sss2TableRows][3], int channel, float d);

// The dipole's diffuse reflectance at distance r from the point of entry,
// times pi (its integral over the plane divided by pi is the total
// reflectance); clamped below at 0.
float sss2DipoleProfile(float r2, float alphaP, float sigmaTr, float zr, float zv);

} // namespace LUtils
