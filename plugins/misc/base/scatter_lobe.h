// The sampling pieces of scattering fog: the distance to a scatter point, the
// lobe of scattering directions about the ray and the frame that carries it
// into the world. Pure functions, called from every render thread.
#pragma once

#include "utils/math/math.h"

namespace LumoMisc {

using LUtils::Vector;

// The distance at which a sample scatters for xi in (0, 1], with logM the
// natural logarithm of the largest per-unit transmittance (negative).
float scatterDistance(float xi, float logM);

// The local direction (z along the ray) for the lobe value u in [0, 1) and
// azimuth phi. Values u <= backward scatter back towards the viewer, the
// rest forward; coeff k concentrates the lobe about the axis, its cosine
// distributed as c^(k+1). A backward share of 0 takes the forward lobe even
// at u = 0.
Vector scatterLobe(float u, float phi, float backward, float coeff);

// Two unit vectors that make (e1, e2, d) a frame about the unit direction d,
// for any d.
void scatterFrame(const Vector &d, Vector &e1, Vector &e2);

} // namespace LumoMisc
