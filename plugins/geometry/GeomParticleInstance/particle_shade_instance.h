// ParticleShadeInstance<M>: the shade instance of a particle generator, static
// (M = 0) or moving (M = 1): the base's transforms plus the hit particle's
// colour and, moving, its velocity.
#pragma once

#include <cstdint>

#include "lumo/shading/per_particle_data.h"
#include "plugins/geometry/GeomParticleInstance/geom_particle_system.h"
#include "plugins/sdk/base_shade_instance.h"

namespace LUtils {

// Built by its generator on the compile thread, after the instance compiled;
// read from many render threads until the generator goes. The colours are
// the `colors` list at the sample's time (sharing the parameter's storage
// where it has one); the velocities are world space, through the sample's
// matrix columns (no offset). Entry k of both belongs to particle k, the hit
// record's particle index plus one.
template <int M>
class ParticleShadeInstance : public LumoSDK::BaseShadeInstance<M>, public LumoSDK::LumoPerParticleDataInterface {
public:
  ParticleShadeInstance(int sample, LumoSDK::BaseInstance *instance, const GeomParticleSystem *system)
      : LumoSDK::BaseShadeInstance<M>(sample, instance) {
    if (!system || instance->numSamples <= sample) return;
    const double time = instance->times[sample];
    system->getColors(colors, time);
    VectorRefList given;
    system->getVelocities(given, time);
    if (given.size() < 1) return;
    const Matrix &m = instance->tm[sample].m;
    Vector *world = velocities.allocate(given.size());
    world[0] = Vector(0.0f, 0.0f, 0.0f);
    for (int k = 1; k < given.size(); k++) {
      const Vector &v = given[k];
      world[k] = m.f[0] * v.x + m.f[1] * v.y + m.f[2] * v.z;
    }
  }

  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_LUMO_PER_PARTICLE_DATA) return static_cast<LumoSDK::LumoPerParticleDataInterface *>(this);
    return LumoSDK::BaseShadeInstance<M>::newInterface(id);
  }

  Color &getParticleColor(Color &out, const LumoContext &rc) override {
    const int k = rc.hit.particleIndex + 1;
    return out = k >= 1 && k < colors.size() ? colors[k] : Color(0.0f, 0.0f, 0.0f);
  }

  // Moving: the particle's velocity; static: zero, as the base.
  Vector &getVelocity(Vector &out, const LumoContext &rc) override {
    const int k = rc.hit.particleIndex + 1;
    if (M == 0 || k < 1 || k >= velocities.size()) return out = Vector(0.0f, 0.0f, 0.0f);
    return out = velocities[k];
  }

  ColorRefList colors;
  VectorRefList velocities;
};

} // namespace LUtils
