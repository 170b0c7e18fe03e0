// The sun's parameter set: the first thirteen members of the sun light's
// record, which the sky texture stores as well.
#pragma once

#include "scenemodel/records/record_fields.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Entries of the set in record order, for a SunLight or a SkyTexture; the
// places are those of the sun light's asset.
template <class V, class Sun> void SunParameterFields(V &v, Sun &s) {
  v(Field::Vector, s.up_vector, LUtils::Vector(0.0f, 0.0f, 1.0f), "up_vector", 1);
  v(Field::Float, s.shadowBias, 0.0f, "shadowBias", 2);
  v(Field::Float, s.turbidity, 3.0f, "turbidity", 3);
  v(Field::Float, s.water_vapour, 2.0f, "water_vapour", 4);
  v(Field::Float, s.intensity_multiplier, 1.0f, "intensity_multiplier", 5);
  v(Field::Float, s.size_multiplier, 1.0f, "size_multiplier", 6);
  v(Field::Float, s.photon_radius, 50.0f, "photon_radius", 7);
  v(Field::Float, s.photon_emit_distance, 150.0f, "photon_emit_distance", 8);
  v(Field::Float, s.ozone, 0.35f, "ozone", 9);
  v(Field::Int, s.photonSubdivs, 500, "photonSubdivs", 10);
  v(Field::Int, s.causticSubdivs, 1000, "causticSubdivs", 11);
  v(Field::Int, s.shadow_subdivs, 8, "shadow_subdivs", 12);
  v(Field::Bool, s.shadows, true, "shadows", 14);
}

} // namespace TmkLumoCore
