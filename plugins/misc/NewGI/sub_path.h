// The vertices of one eye or light sub-path of a GI sample and the path
// itself. The material objects of a vertex belong to the worker that walked
// the path and are released when the sample is done.
#pragma once

#include <cstdint>

#include "lumo/lumo_context.h"
#include "lumo/shading/brdf_sampler.h"
#include "lumo/shading/bsdf_interface.h"
#include "lumo/shading/light_interface.h"
#include "plugins/misc/NewGI/lt_buffer.h"

namespace LumoNewGI {

using LUtils::Vector;

struct GIVertex {
  enum Flags { environment = 2, emitter = 4 };

  Vector position{0.0f, 0.0f, 0.0f};
  Vector direction{0.0f, 0.0f, 0.0f};
  // Zero for an environment vertex.
  Vector normal{0.0f, 0.0f, 0.0f};
  // Terminal vertices: the radiance found, weighted by the path; eye
  // vertices: the next-event estimate; light vertex 0: the emitted power.
  Color colour{0.0f};
  // The next-event light sample.
  Vector samplePoint{0.0f, 0.0f, 0.0f};
  Vector sampleNormal{0.0f, 0.0f, 0.0f};
  float sampleDensities[2] = {1e18f, 1e18f};
  uint64_t surfaceId = ~uint64_t(0);
  // Densities of the direction that leaves the vertex, already scaled by the
  // continuation factor: a forward value and the sampled density per
  // projected solid angle (1e18 unsampled).
  float forward = 1.0f;
  float density = 1e18f;
  // The direction leaving the vertex was a delta one (clear glass, a
  // mirror): no connection can end at the vertex.
  bool delta = false;
  // The material of the hit.
  LUtils::LumoContext *hitContext = nullptr;
  LUtils::BSDFInterface *bsdfInterface = nullptr;
  LUtils::BSDFSampler *bsdf = nullptr;
  LUtils::BRDFSampler *brdf = nullptr;
  LUtils::BRDFSampler *pathBrdf = nullptr;
  LUtils::LightInterface *light = nullptr;
  Color layerWeights{1.0f};
  float u = 0.0f;
  float transparency = 0.09f;
  int flags = 0;
  // A light path's own context, which holds the emission of its light.
  LUtils::LumoContext *lightContext = nullptr;
  // The spawned context that reached the vertex.
  LUtils::LumoContext *spawned = nullptr;
};

// Kept by each worker and reset for every sample: a walk writes each vertex
// whole before it uses it.
struct SubPath {
  static constexpr int maxVertices = 32;
  void reset() {
    v[0] = GIVertex();
    count = 0;
    splats = nullptr;
    ldOffset = ldIndex = 0;
    lightContext = next = nullptr;
  }
  GIVertex v[maxVertices];
  int count = 0;
  SplatBuffer *splats = nullptr;
  // The low-discrepancy offset and index of the path's continuation tests.
  uint32_t ldOffset = 0, ldIndex = 0;
  // A light path's own context, which holds the emission of its light.
  LUtils::LumoContext *lightContext = nullptr;
  // The spawned context of the walk's next ray while no vertex holds it.
  LUtils::LumoContext *next = nullptr;
};

} // namespace LumoNewGI
