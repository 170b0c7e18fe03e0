// The packet shading kernel.
#include "plugins/rtengine/RTEngine/tasks/packet_shader_task.h"

#include <algorithm>
#include <cmath>

#include "lumo/geometry/intersection_data.h"
#include "lumo/renderer.h"
#include "lumo/shading/bsdf_interface.h"
#include "lumo/shading/engine_services.h"
#include "lumo/shading/light_interface.h"
#include "lumo/shading/shadeable.h"
#include "lumo/shading/volume.h"
#include "plugins/misc/base/low_discrepancy.h"
#include "plugins/rtengine/RTEngine/hub/work_order.h"
#include "plugins/rtengine/RTEngine/image/sample_record.h"
#include "plugins/rtengine/RTEngine/packets/reflection_packet_ray_callback.h"
#include "plugins/rtengine/RTEngine/ray/rt_ray.h"
#include "plugins/rtengine/RTEngine/tasks/task_runner.h"

namespace LUtils {

namespace {

// Shades packets of traced rays and queues the rays that follow from them. processBatch hands each
// packet to shadePacket, which first settles light continuations, misses and plain shaders, then
// lights, bounces and reflects the BSDF hits on up to two sides, and last sends on what passes
// through them. Results go to the samples' colour sums; new rays are reserved in the cache under a
// key of flags and dimension + 1, filled in, then committed or given back. Roulette tests one
// number per sample against the path's running survival.
constexpr double kUnblockedSlack = 1e-6;
constexpr float kVisible = 1e-6f;
// A factor, so the gap grows with distance: after a hit at 1000 the ray resumes at 1000.1, which
// keeps it from meeting the same surface again.
constexpr double kContinuationStart = 1.0001;
constexpr uint32_t kLightChoiceDimension = 800;
constexpr double kDiffuseFar = 1e18;
// Helper axes for the basis around a normal; the second where the first is
// parallel to it.
const Vector kBasisHelper(0.643782f, 0.984320f, 0.324632f);
const Vector kBasisHelperAlt(0.432902f, 0.432230f, 0.908953f);
// Compared with a squared length: a cross product shorter than 1e-6 counts as parallel.
constexpr float kParallel2 = 1e-12f;

float maxOf(const Color &c) { return std::max(c.r, std::max(c.g, c.b)); }
Color clamp01(const Color &c) {
  auto f = [](float v) { return std::min(1.0f, std::max(0.0f, v)); };
  return Color(f(c.r), f(c.g), f(c.b));
}
Color packetColour(const float (&a)[3][kPacketRays], int i) { return Color(a[0][i], a[1][i], a[2][i]); }
void scalePacketColour(float (&a)[3][kPacketRays], int i, const Color &c) {
  a[0][i] *= c.r;
  a[1][i] *= c.g;
  a[2][i] *= c.b;
}
void addToSample(RTRay &r, const Color &c) {
  if (r.sample) r.sample->colourSum += c;
}
const WorkOrder *orderOf(const RTRay &r) { return r.sample ? r.sample->workOrder : nullptr; }
float sampleNumber(const RTRay &r, uint32_t dimension, uint32_t component = 0) {
  return r.sample ? lowDiscrepancySample(uint32_t(r.sample->seed), uint32_t(r.sample->sampleIndex), dimension,
                                         component)
                  : 0.5f;
}
Shadeable *shadeableOf(RTRay &r) { return static_cast<Shadeable *>(r.hit.shadeData); }

} // namespace

// Enlists with the runner last, once the pointers are set. A null cache turns processBatch into a
// no-op.
void PacketShaderTask::setup(TaskRunner *runner, PacketRaysCacheTask<kPacketRays> *c, DirectLightManager *l,
                             LumoRenderer *coreRenderer, RTRenderer *rt) {
  cache = c;
  lights = l;
  core = coreRenderer;
  renderer = rt;
  if (runner) runner->addTask(this);
}

int PacketShaderTask::processBatch(bool first, PacketHandle *items, int count) {
  if (!first || !cache) return 0;
  ReflectionPacketRayCallback callback(cache);
  for (int i = 0; i < count; ++i)
    if (items[i]) shadePacket(*items[i], callback);
  return 0;
}

// Sends the ray on behind its hit. The origin stays and nearT moves, so distances are still
// measured from the old origin and farT, which marks the light for a light continuation, stays
// valid. survivalScale is the probability with which the caller kept the ray: throughput is
// divided by it and survival multiplied by it. When the cache has no ray to give, the path ends
// here.
void PacketShaderTask::continueThrough(RTRay &r, int keyFlags, int spawnFlags, const Color &weight,
                                       const Color *contribution, float survivalScale) {
  const RayKey key{keyFlags, r.dimension + 1};
  cache->currentKey = key;
  RTRay *c = cache->reserve(key);
  if (!c) return;
  r.initSpawn(c, 0, &weight, spawnFlags, &r.unitDirection);
  c->unitDirection = r.unitDirection;
  c->rayOrigin = r.rayOrigin;
  c->rawDirection = r.rawDirection;
  c->nearT = r.hitDistance * kContinuationStart;
  c->farT = r.farT;
  // A continuation goes on through the surface; it is not a bounce.
  --c->rayLevel;
  c->throughput = c->throughput * weight / survivalScale;
  c->survival *= survivalScale;
  if (contribution) c->contribution = *contribution;
  cache->commit(key);
}

// bsdf[i] marks the rays that take part in the side loops, brdf[i] is the side being shaded, and
// weight[i] gathers the transparency of the sides passed. Rays finished in the first loop leave
// bsdf[i] null, so the later loops skip them.
void PacketShaderTask::shadePacket(RayPacket &packet, ReflectionPacketRayCallback &callback) {
  const int n = int(std::min<uint32_t>(packet.count, kPacketRays));
  BSDFSampler *bsdf[kPacketRays] = {};
  BSDFInterface *provider[kPacketRays] = {};
  BRDFSampler *brdf[kPacketRays] = {};
  Color weight[kPacketRays];

  for (int i = 0; i < n; ++i) {
    RTRay &r = packet.rays[i];
    weight[i] = Color(0.0f);
    Color transmittance(1.0f);
    for (MediumEntry *m = r.media; m; m = m->next)
      if (m->count > 0 && m->volume) {
        m->volume->shade(r);
        transmittance = transmittance * r.resultTransparency();
      }
    // Both copies have to be dimmed alike: the packet's scales the light added in this method, the
    // ray's the light that sampleLights adds directly.
    scalePacketColour(packet.throughput, i, transmittance);
    r.throughput = r.throughput * transmittance;
    const Color throughput = packetColour(packet.throughput, i);
    const bool hit = packet.hit[i] != 0;

    if (packet.flags[i] & rtRayLightContinuation) {
      // A hit at the light's own distance counts as having reached it, not as a blocker.
      if (!hit || std::fabs(r.farT - r.hitDistance) < kUnblockedSlack) {
        addToSample(r, packetColour(packet.contribution, i) * throughput);
        continue;
      }
      Shadeable *blocker = shadeableOf(r);
      if (!blocker) continue;
      blocker->shade(r);
      const Color t = r.resultTransparency();
      if (maxOf(t) > kVisible && r.dimension < kLightContinuationLimit) {
        const Color carried = packetColour(packet.contribution, i);
        // The contribution travels unchanged while the blocker's transparency goes into the
        // throughput; the two are multiplied on arrival, so two panes of 0.5 let a quarter
        // through.
        continueThrough(r, rtRayLightContinuation, rtRayLightContinuation, clamp01(t), &carried);
      }
      continue;
    }
    if (!hit) {
      r.resultColor() = core ? core->getEnvironment(r) : Color(0.0f);
      addToSample(r, r.resultColor() * throughput);
      continue;
    }
    // A hit without a shade object has nothing to shade and delivers nothing.
    Shadeable *shade = shadeableOf(r);
    if (!shade) continue;
    auto *bsdfSource = static_cast<BSDFInterface *>(shade->newInterface(EXT_BSDF));
    if (bsdfSource) {
      BSDFSampler *b = bsdfSource->newBSDF(r, 0);
      if (!b) continue;
      bsdf[i] = b;
      provider[i] = bsdfSource;
      // A side without a BRDF still keeps its bsdf entry: it gets no lighting, counts as fully
      // transparent below and is released at the end.
      if (r.backSide) {
        r.flipNormal();
        brdf[i] = b->getBRDF(BSDFSideBack);
      } else {
        brdf[i] = b->getBRDF(BSDFSideFront);
      }
      weight[i] = Color(1.0f);
      if (!r.surfaceVolume) r.surfaceVolume = b->getVolume(r);
      continue;
    }
    shade->shade(r);
    addToSample(r, r.resultColor() * throughput);
    const Color t = r.resultTransparency();
    if (maxOf(t) > kVisible && r.dimension < kSurfaceContinuationLimit)
      continueThrough(r, rtRayReflection, 0, clamp01(t), nullptr);
  }

  // Pass 0 shades the side that was hit, pass 1 the opposite side of surfaces that let light
  // through.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < n; ++i) {
      RTRay &r = packet.rays[i];
      if (!bsdf[i] || !brdf[i]) continue;
      r.normal = brdf[i]->getDiffuseNormal(r);
      // The key has to be set before sampling, since sampleLights commits the new ray under it.
      callback.key = RayKey{packet.flags[i] | rtRayLightSample, r.dimension + 1};
      r.callback = &callback;
      sampleLights(r, *brdf[i], callback, sampleNumber(r, kLightChoiceDimension));
    }
    for (int i = 0; i < n; ++i) {
      RTRay &r = packet.rays[i];
      if (!brdf[i]) continue;
      const float rr = r.sample ? r.sample->roulette : 0.0f;
      addToSample(r, brdf[i]->getSelfIllumination(r) * packetColour(packet.throughput, i));
      diffuseBounce(r, *brdf[i], rr);
      const WorkOrder *order = orderOf(r);
      // With a traceDepth of 5, rays of level 0 to 4 reflect and those of level 5 do not.
      if (order && r.rayLevel < order->traceDepth) {
        callback.key = RayKey{packet.flags[i] | rtRayReflection, r.dimension + 1};
        r.callback = &callback;
        int counter = 0;
        reflectLayers(r, *brdf[i], callback, rr, counter, Color(1.0f));
      }
    }
    int backSides = 0;
    for (int i = 0; i < n; ++i) {
      RTRay &r = packet.rays[i];
      if (!bsdf[i]) continue;
      const Color t = brdf[i] ? clamp01(brdf[i]->getTransparency(r)) : Color(1.0f);
      // The sides multiply: 0.5 in front and 0.4 behind leave 0.2. After a side with transparency
      // 0 the weight stays 0, although the next pass uses 1 for the BRDF that was set to null.
      weight[i] = weight[i] * t;
      if (t.r * t.r + t.g * t.g + t.b * t.b > kVisible) {
        r.flipNormal();
        brdf[i] = bsdf[i]->getBRDF(r.flipped ? BSDFSideBack : BSDFSideFront);
        if (brdf[i]) ++backSides;
      } else {
        brdf[i] = nullptr;
      }
    }
    if (backSides == 0) break;
  }

  for (int i = 0; i < n; ++i) {
    RTRay &r = packet.rays[i];
    if (bsdf[i] && maxOf(weight[i]) > kVisible && r.dimension < kSurfaceContinuationLimit)
      transmitContinue(r, weight[i], r.sample ? r.sample->roulette : 0.0f);
  }
  // Released last, because the BRDF samplers used in the loops above come from these objects.
  for (int i = 0; i < n; ++i)
    if (bsdf[i]) provider[i]->deleteBSDF(packet.rays[i], bsdf[i]);
}

void PacketShaderTask::sampleLights(RTRay &r, BRDFSampler &brdf, ReflectionPacketRayCallback &callback, float u) {
  const int m = lights ? lights->getNumLights() : 0;
  if (m <= 0) return;
  // With u = 0.7 and four lights this picks light 2; the min covers u = 1, which would give index
  // 4. One light stands for all of them, hence the factor m on its result.
  const int d = std::min(int(u * float(m)), m - 1);
  LightInterface *light = lights->getLight(d);
  LightSampler *sampler = light ? light->newLightSampler(r) : nullptr;
  if (!sampler) return;
  int flags = rtRayLightContinuation;
  int samplerId = 0;
  LumoContext *spawned = sampler->sample(r, brdf, samplerId, flags);
  auto *s = dynamic_cast<RTRay *>(spawned);
  if (s) {
    const float w = sampler->sampleDMC(r, *s, sampleNumber(r, uint32_t(r.dimension + 1)));
    if (w == 0.0f) {
      if (!callback.settled) callback.unreserve();
    } else {
      LightSampleRecord record;
      sampler->shadowFactor(*s, record);
      const Color e = brdf.eval(r, s->unitDirection, record.shadowed, record.unshadowed, record.density, record.flags) *
                      float(m);
      // With the flag still set, the light waits in the new ray until that ray arrives unblocked.
      // Otherwise it is added at once, and the reserved ray is given back.
      if (flags & rtRayLightContinuation) {
        s->contribution = e;
        cache->commit(callback.key);
        callback.settled = true;
      } else {
        addToSample(r, e * r.throughput);
        if (!callback.settled) callback.unreserve();
      }
    }
  }
  light->deleteLightSampler(r, sampler);
}

// Walks the layers in order, with w as the share of light that the layers before have let through.
// w is a copy, so a nested group cannot change its caller's share; counter is a reference, so
// numbering runs on through the whole tree, and a missing layer still uses up its number.
void PacketShaderTask::reflectLayers(RTRay &r, BRDFSampler &brdf, ReflectionPacketRayCallback &callback, float rr,
                                     int &counter, Color w) {
  const int k = brdf.getNumSubBRDFs();
  if (k == 0) {
    reflectLeaf(r, brdf, callback, rr, w, counter);
    return;
  }
  for (int i = 0; i < k; ++i) {
    ++counter;
    Color layerWeight(1.0f);
    BRDFSampler *layer = brdf.getSubBRDF(i, layerWeight);
    if (!layer) continue;
    const Color t = clamp01(layer->getTransparency(r));
    const Color rest(std::max(1.0f - layerWeight.r, 0.0f), std::max(1.0f - layerWeight.g, 0.0f),
                     std::max(1.0f - layerWeight.b, 0.0f));
    // For a layerWeight of 0.25 and a transparency of 0.2, rest is 0.75, passed 0.4 and left 0.6:
    // a single layer reflects with 0.75 w, a nested group gets 0.6 w, and the layers after it see
    // 0.4 w.
    const Color passed = layerWeight + t * rest;
    const Color left(std::max(1.0f - passed.r, 0.0f), std::max(1.0f - passed.g, 0.0f),
                     std::max(1.0f - passed.b, 0.0f));
    if (layer->getNumSubBRDFs() == 0) reflectLeaf(r, *layer, callback, rr, rest * w, counter);
    else reflectLayers(r, *layer, callback, rr, counter, left * w);
    w = w * passed;
  }
}

void PacketShaderTask::reflectLeaf(RTRay &r, BRDFSampler &brdf, ReflectionPacketRayCallback &callback, float rr,
                                   Color w, int &counter) {
  auto *c = dynamic_cast<RTRay *>(brdf.getNewContext(r, counter, 0));
  if (!c) return;
  w = w * c->weight;
  const float e = r.rayLevel != 0 ? maxOf(w) : 1.0f;
  // rr stays the same along the path while survival shrinks: with rr = 0.3, a first factor of 0.5
  // passes (0.5), a second one ends the path (0.25). At level 0 the factor is 1, so a dark layer
  // is not cut there.
  if (rr >= e * r.survival) {
    if (!callback.settled) callback.unreserve();
    return;
  }
  c->setVertexTag(counter);
  const float g = brdf.setupContext(r, *c, sampleNumber(r, uint32_t(r.dimension + 1)), 0);
  if (g != 0.0f) {
    // Dividing by e makes up for the paths that roulette ends: a w of (0.5, 0.25, 0.1) scales the
    // throughput by (1, 0.5, 0.2) and halves survival.
    c->throughput = c->throughput * w / e;
    c->survival *= e;
    cache->commit(callback.key);
    callback.settled = true;
  } else {
    callback.unreserve();
  }
}

// Spawns at most one indirect ray around r.normal, which the light loop has set to the diffuse
// normal. All tests that can refuse the bounce come before the reserve, so nothing has to be given
// back.
void PacketShaderTask::diffuseBounce(RTRay &r, BRDFSampler &brdf, float rr) {
  Color filter(1.0f);
  const Color c = brdf.getDiffuseColor(filter);
  // The first bounce from the camera is never cut by the albedo.
  const float a = r.rayLevel != 0 ? maxOf(c) : 1.0f;
  const WorkOrder *order = orderOf(r);
  if (rr >= a * r.survival || !order || r.rayLevel >= order->traceDepth || order->useGI == 0) return;
  const float u1 = sampleNumber(r, uint32_t(r.dimension + 1), 0);
  const float u2 = sampleNumber(r, uint32_t(r.dimension + 1), 1);
  const Vector nrm = r.normal;
  Vector t = crossf(nrm, kBasisHelper);
  if (dotf(t, t) < kParallel2) t = crossf(nrm, kBasisHelperAlt);
  t = normalize(t);
  const Vector b = normalize(crossf(nrm, t));
  const float phi = 2.0f * float(M_PI) * u2;
  // sqrt(u1) is the cosine to the normal: u1 = 0.25 gives a cosine of 0.5 and a sideways part of
  // 0.866. Directions are thus spread in proportion to the cosine, which is why the throughput
  // takes no cosine factor.
  const Vector dir =
      normalize(nrm * std::sqrt(u1) + (t * std::cos(phi) + b * std::sin(phi)) * std::sqrt(1.0f - u1));
  const float cosine = dotf(nrm, dir);
  if (!(cosine > 0.0f)) return;
  const RayKey key{rtRayDiffuseBounce, r.dimension + 1};
  cache->currentKey = key;
  RTRay *child = cache->reserve(key);
  if (!child) return;
  r.initSpawn(child, 2, &c, rtRayDiffuseBounce, &nrm);
  child->throughput = child->throughput * c / a;
  child->farT = kDiffuseFar;
  child->nearT = 0.0;
  child->rayOrigin = r.hitPoint;
  child->rawDirection = dir;
  child->unitDirection = dir;
  // Density relative to a uniform hemisphere: cosine / pi divided by 1 / (2 pi).
  child->brdfDensity = 2.0f * cosine;
  child->survival *= a;
  cache->commit(key);
}

// Roulette by weight applies to paths that have been through a diffuse bounce. For others a is 1,
// so a faint but visible surface behind glass is not cut for its low weight.
void PacketShaderTask::transmitContinue(RTRay &r, const Color &w, float rr) {
  const float a = (r.rayFlags & rtRayDiffuseBounce) || r.giBounce ? maxOf(w) : 1.0f;
  if (rr >= a * r.survival) return;
  continueThrough(r, rtRayReflection, 0, w, nullptr, a);
}

} // namespace LUtils
