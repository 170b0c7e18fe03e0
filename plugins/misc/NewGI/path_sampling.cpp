// One pixel sample of the GI renderer: the camera ray through a jittered
// point of the pixel, the light choice, and the random walks that build the
// eye and the light sub-path.
#include <algorithm>
#include <cmath>

#include "lumo/plugin_renderer.h"
#include "lumo/shading/dmc_sampler.h"
#include "lumo/shading/shadeable.h"
#include "plugins/misc/NewGI/new_gi_renderer.h"
#include "plugins/misc/base/low_discrepancy.h"

namespace LumoNewGI {

using namespace LUtils;

namespace {

// Ray flags of the eye and the light context.
constexpr int kEyeFlags = 0x4010001;
constexpr int kLightFlags = 0x4000001;
constexpr int kEyeSampleBudget = 10000;
// Dimensions of the low-discrepancy tables: the continuation test and the
// light choice.
constexpr uint32_t kTerminationDim = 797;
constexpr uint32_t kLightChoiceDim = 798;
// A hit this close (squared) to the ray origin is the surface just left.
constexpr float kSelfHitDistSq = 1e-6f;
constexpr int kSelfHitRetries = 24;
constexpr float kEnvironmentDistance = 1e6f;
constexpr float kTransparencyFloor = 1e-5f;
constexpr float kPassThroughStep = 0.001f;
// The fallback direction's own stream.
constexpr uint32_t kFallbackSeed = 0x894032AC;

// The mean transparency of the BRDF, its layers' combined where it has them.
float brdfTransparencyOf(BRDFSampler &brdf, const LumoContext &rc) {
  // A layer passes w + (1 - w) * t in each channel and the stack passes the product: two layers
  // with w = 0.5 and t = 0.2 pass 0.6 each, 0.36 together. A missing layer counts as t = 0, so
  // only its w gets through.
  const int layers = brdf.getNumSubBRDFs();
  if (layers <= 0) {
    const Color t = brdf.getTransparency(rc);
    return (t.r + t.g + t.b) / 3.0f;
  }
  Color product(1.0f);
  for (int i = 0; i < layers; ++i) {
    Color w(0.0f);
    BRDFSampler *sub = brdf.getSubBRDF(i, w);
    const Color t = sub ? sub->getTransparency(rc) : Color(0.0f);
    for (int k = 0; k < 3; ++k) product[k] *= w[k] + std::max(0.0f, 1.0f - w[k]) * t[k];
  }
  return (product.r + product.g + product.b) / 3.0f;
}

// The layer a path uses for its connections, chosen with the vertex's u.
void chooseLayer(BRDFSampler &brdf, const LumoContext &rc, GIVertex &v) {
  const int layers = brdf.getNumSubBRDFs();
  v.layerWeights = Color(1.0f);
  if (layers <= 0) {
    v.pathBrdf = &brdf;
    return;
  }
  // Stays null when v.u lands beyond the last interval. Connections at such a vertex then evaluate
  // to black, because evalBrdf needs a pathBrdf.
  v.pathBrdf = nullptr;
  float a = 0.0f;
  Color running(1.0f);
  for (int i = 0; i < layers; ++i) {
    Color w(0.0f);
    BRDFSampler *sub = brdf.getSubBRDF(i, w);
    const Color t = sub ? sub->getTransparency(rc) : Color(0.0f);
    Color wp, ai;
    for (int k = 0; k < 3; ++k) {
      wp[k] = w[k] + std::max(0.0f, 1.0f - w[k]) * t[k];
      ai[k] = std::max(0.0f, 1.0f - wp[k]) * running[k];
    }
    const float p = (ai.r + ai.g + ai.b) / 3.0f;
    // Each layer owns an interval of [0, 1) as long as its mean share of the light that got
    // through the layers before it. With two layers of w = 0.5 and t = 0.2 the first owns [0, 0.4)
    // and the second, 0.6 * 0.4 = 0.24 long, [0.4, 0.64). The remaining 0.36 is the stack's
    // transparency and selects no layer.
    if (p > 0.0f && a <= v.u && v.u < a + p) {
      v.pathBrdf = sub;
      // Dividing by the chance p of the choice makes up for the layers not chosen, while the ratio
      // between the channels keeps the tint.
      Color lw = ai * (1.0f / p);
      for (int k = 0; k < 3; ++k)
        if (t[k] > 0.001f) lw[k] /= t[k];
      v.layerWeights = lw;
      // Stretches the position inside the chosen interval back to [0, 1) so that u can be used
      // again: 0.52 in [0.4, 0.64) becomes 0.5.
      v.u = (v.u - a) / p;
      return;
    }
    a += p;
    running *= wp;
  }
}

// Flips n where needed so that it points against the incoming ray.
Vector facing(const Vector &n, const Vector &incoming) { return dotf(n, incoming) > 0.0f ? -n : n; }

} // namespace

// Sets up the eye context and the jittered camera ray, then leaves the light transport to
// traceBidirectional. Contributions to this pixel are returned, while those of light vertices seen
// by the camera go to splats. fdata must be set, and the sampler may be null.
Color NewGIRenderer::traceSample(int x, int y, int sampleIndex, int threadIndex, LumoContext &eye, LumoContext &light,
                                 PathRandom &random, SplatBuffer &splats) {
  PixelSampler *sampler = samplers ? samplers->get(2, threadIndex) : nullptr;
  if (sampler) {
    sampler->setPixel(x, y);
    sampler->reset();
    sampler->setSampleIndex(sampleIndex);
    sampler->setBudget(kEyeSampleBudget);
  }
  eye.init(eye.threadData, pluginRenderer, sdata);
  eye.clearShading();
  eye.shadeResult.reset(1);
  eye.rayResult.reset(1);
  // The pixel's samples are one stream of the deterministic sampler.
  eye.pathKey = dmcHash(dmcHash(uint32_t(x), uint32_t(y)), 0x85EBCA6Bu);
  eye.pathIndex = uint32_t(sampleIndex);
  eye.dmcKey = dmcStreamKey(eye.pathKey, 0, 0);
  eye.dmcIndex = eye.pathIndex;

  const float u1 = random.next(), u2 = random.next();
  // An image region replaces the full frame on each axis where its size is positive, and the
  // bitmap's pixels are stretched over it. With a region 640 wide starting at 0, a bitmap 320
  // wide, x = 10 and u1 = 0.5, X is 640 * 10.5 / 320 = 21.
  const double ox = fdata->rgn_width > 0.0f ? fdata->rgn_left : 0.0;
  const double oy = fdata->rgn_height > 0.0f ? fdata->rgn_top : 0.0;
  const double ex = fdata->rgn_width > 0.0f ? fdata->rgn_width : width;
  const double ey = fdata->rgn_height > 0.0f ? fdata->rgn_height : height;
  const double bw = fdata->bmp_width > 0 ? fdata->bmp_width : width;
  const double bh = fdata->bmp_height > 0 ? fdata->bmp_height : height;
  const double X = ox + ex * (x + u1) / bw, Y = oy + ey * (y + u2) / bh;

  Color c(0.0f);
  Vector origin, direction;
  // If the camera gives no ray the sample stays black, but the sampler must still be given back
  // below.
  if (camera.ray(X, Y, origin, direction, nullptr)) {
    eye.setRay(0, 0, origin, direction, kEyeFlags, 0.0, 0.0, 1e18, nullptr, 1.0f);
    eye.clearShading();
    eye.imageX = float(X);
    eye.imageY = float(Y);
    c = traceBidirectional(threadIndex, eye, light, random, splats, sampleIndex);
  }
  if (sampler) samplers->giveBack(sampler, threadIndex);
  return c;
}

namespace {

// Runs up to and including index count, because a walk can stop after filling a vertex it did not
// count: a light path that left the scene, a zero BRDF weight or a failed spawn. The BSDF goes
// first, since deleting it needs the hit context that the release may end.
void releaseVertices(SubPath &path) {
  const int last = std::min(path.count, SubPath::maxVertices - 1);
  for (int k = 0; k <= last; ++k) {
    GIVertex &v = path.v[k];
    if (v.bsdf && v.bsdfInterface && v.hitContext) v.bsdfInterface->deleteBSDF(*v.hitContext, v.bsdf);
    v.bsdf = nullptr;
    if (v.spawned) v.spawned->release();
    v.spawned = v.hitContext = nullptr;
  }
}

} // namespace

// Picks a light, puts the first vertex on each sub-path, walks the eye path and then the light
// path, and joins them. The vertices keep their contexts and BSDFs until connectPaths is done,
// because the connections evaluate BRDFs through them; only then are they released.
Color NewGIRenderer::traceBidirectional(int threadIndex, LumoContext &eye, LumoContext &light, PathRandom &random,
                                        SplatBuffer &splats, int eyeSampleIndex) {
  PixelSampler *sampler = samplers ? samplers->get(2, threadIndex) : nullptr;
  // The atomic counter gives each light path its own number, from 1 up, across all threads. That
  // number drives both the light choice and the path's random streams.
  const uint32_t n = lightPathCounter.fetch_add(1) + 1u;
  if (sampler) {
    sampler->setOffset(1);
    sampler->reset();
    sampler->setBudget(1);
    sampler->setSampleIndex(int(n));
  }
  light.init(light.threadData, pluginRenderer, sdata);
  light.clearShading();
  light.shadeResult.reset(1);
  light.rayResult.reset(1);
  light.rayFlags = kLightFlags;
  // The light paths are one stream, numbered by the counter.
  light.pathKey = 0x5A17C0DEu;
  light.pathIndex = n;
  light.dmcKey = dmcStreamKey(light.pathKey, 0, 0);
  light.dmcIndex = n;
  LightInterface *chosen = chooseLight(light, n);

  // The sub-paths belong to the worker and are reused from sample to sample, so two threads must
  // not run with the same threadIndex.
  SubPath *eyePath = &workers[size_t(threadIndex)]->eyePath;
  SubPath *lightPath = &workers[size_t(threadIndex)]->lightPath;
  eyePath->reset();
  lightPath->reset();
  eyePath->splats = lightPath->splats = &splats;
  eyePath->ldOffset = 0;
  eyePath->ldIndex = uint32_t(eyeSampleIndex);
  lightPath->ldOffset = 1;
  lightPath->ldIndex = n;
  lightPath->lightContext = &light;

  GIVertex &e0 = eyePath->v[0];
  e0.position = eye.rayOrigin;
  e0.direction = eye.unitDirection;
  e0.colour = Color(0.0f);
  e0.forward = eye.probability;
  e0.density = eye.brdfDensity;
  eyePath->count = 1;

  splats.light = chosen;
  // With no light the light path stays empty, and connectPaths then returns only the environment
  // colour an eye path may have ended on.
  if (chosen) {
    GIVertex &l0 = lightPath->v[0];
    l0.position = light.rayOrigin;
    l0.direction = light.unitDirection;
    l0.normal = light.emissionNormal;
    l0.colour = light.photonPower;
    l0.forward = light.emissionAreaDensity;
    l0.density = light.emissionDirectionDensity;
    const float c = std::fabs(dotf(l0.direction, l0.normal));
    // Densities are stored divided by the cosine at the vertex, and misWeight multiplies it back
    // for the direction it asks about: 0.5 at a cosine of 0.5 is stored as 1. A light without a
    // normal keeps its value, matching absCos, which gives 1 there.
    if (l0.normal.lengthSqr() > 0.0f && c > 0.0f) l0.density /= c;
    l0.light = chosen;
    lightPath->count = 1;
  }

  // A result of 0 drops the whole sample, and the light walk is skipped if the eye walk failed.
  int ok = extendSubPath(*eyePath, threadIndex, eye, random, splats, false, 16);
  if (chosen && ok) ok = extendSubPath(*lightPath, threadIndex, light, random, splats, true, 16);
  const Color c = ok ? connectPaths(eye, *eyePath, *lightPath, splats, 16) : Color(0.0f);

  releaseVertices(*eyePath);
  releaseVertices(*lightPath);
  if (sampler) samplers->giveBack(sampler, threadIndex);
  return c;
}

// Picks one light uniformly and has it emit into the context, from which traceBidirectional then
// fills the first light vertex. The power is multiplied by the number of lights to make up for the
// 1 / count chance: with 4 lights, a sample of 0.6 picks index 2 and the power is taken 4 times.
LightInterface *NewGIRenderer::chooseLight(LumoContext &context, uint32_t lightPathIndex) {
  if (lights.empty()) return nullptr;
  const size_t count = lights.size();
  size_t k = size_t(std::floor(lowDiscrepancySampleD(1, lightPathIndex, kLightChoiceDim, 0) * double(count)));
  // Guards against a sample that rounds up to the end of the list.
  k = std::min(k, count - 1);
  lights[k]->emitPhoton(context, 1.0f);
  context.photonPower *= float(count);
  return lights[k];
}

// Adds vertices until the path leaves the scene, meets a surface without a BSDF, loses the
// continuation test or is full. path.next owns the context not yet tied to a vertex; on a hit or a
// miss the ownership moves to the vertex's spawned. Returns 0 only when a BRDF sample has zero
// weight, otherwise 1, even for a path that did not grow.
int NewGIRenderer::extendSubPath(SubPath &path, int, LumoContext &context, PathRandom &random, SplatBuffer &splats,
                                 bool isLightPath, int maxVertices) {
  if (path.count <= 0) return 1;
  // Keeps a spare slot, so that index count stays inside the array.
  maxVertices = std::min(maxVertices, SubPath::maxVertices - 1);
  const Color white(1.0f);
  {
    const GIVertex &v0 = path.v[path.count - 1];
    path.next = context.spawnRay(2, &white, context.rayFlags, &v0.direction);
  }
  LumoContext *cur = path.next;
  if (!cur) return 1;
  {
    const GIVertex &v0 = path.v[0];
    cur->rayOrigin = v0.position;
    cur->setDirection(v0.direction);
    cur->nearT = 0.0;
    cur->farT = 1e18;
    cur->probability = v0.forward;
    cur->brdfDensity = v0.density;
    cur->skipTag = ~uint64_t(0);
  }
  float q = 1.0f;
  while (path.count < maxVertices) {
    // The sample is requested with the same arguments each round, so q has to be the running
    // product of the step weights. For a sample of 0.3 and steps of 0.8, 0.6 and 0.5, q goes 0.8,
    // 0.48, 0.24 and the walk ends after the third.
    if (lowDiscrepancySampleD(path.ldOffset, path.ldIndex, kTerminationDim, 0) >= q) break;
    GIVertex &prev = path.v[path.count - 1];
    GIVertex &v = path.v[path.count];
    v = GIVertex();
    cur->shadeResult.reset(1);
    cur->rayResult.reset(1);
    cur->skipTag = prev.surfaceId;

    const Vector rayFrom = cur->rayOrigin, rayDir = cur->unitDirection;
    cur->rawDirection = rayDir;
    cur->hitDistance = cur->farT;
    cur->nextStamp();
    int hit = pluginRenderer ? pluginRenderer->findIntersection(*cur) : cur->finishHit(0);
    float eps = 1e-6f;
    // Each retry moves the near limit further out, by 1e-6, then 5e-6, then 2.5e-5, so tiny
    // offsets are tried first and ten tries already reach about 2.4. The ray is restored each time
    // before it is traced again.
    for (int tries = 0; hit && tries < kSelfHitRetries && (cur->hitPoint - rayFrom).lengthSqr() < kSelfHitDistSq;
         ++tries) {
      cur->rayOrigin = rayFrom;
      cur->rawDirection = rayDir;
      cur->nearT += eps;
      cur->farT = 1e18;
      eps *= 5.0f;
      cur->nextStamp();
      hit = pluginRenderer->findIntersection(*cur);
    }

    if (!hit) {
      v.position = prev.position + prev.direction * kEnvironmentDistance;
      v.direction = prev.direction;
      v.normal = Vector(0.0f, 0.0f, 0.0f);
      v.forward = 1.0f;
      v.density = 1e18f;
      cur->rayOrigin = rayFrom;
      cur->setDirection(rayDir);
      v.colour = (renderer ? renderer->getEnvironment(*cur) : Color(0.0f)) * cur->filter;
      v.flags = GIVertex::environment;
      v.spawned = cur;
      path.next = nullptr;
      // Only an eye path can use the environment as its end. A light path leaves the vertex
      // uncounted, and releaseVertices still frees its context.
      if (!isLightPath) path.count += 1;
      return 1;
    }

    v.surfaceId = cur->hit.hitTag;
    v.position = cur->hitPoint;
    v.normal = normalize(cur->normal);
    v.forward = 1.0f;
    v.density = 1e18f;
    v.flags = 0;
    v.u = random.next();
    v.layerWeights = Color(1.0f);
    v.transparency = 0.09f;
    v.spawned = v.hitContext = cur;
    path.next = nullptr;

    auto *object = static_cast<PluginBase *>(cur->hit.shadeData);
    v.bsdfInterface = object ? static_cast<BSDFInterface *>(object->newInterface(EXT_BSDF)) : nullptr;
    // A surface without a BSDF ends the path as an emitter. Its shaded colour, times the filter
    // gathered so far, is what connectPaths weighs as the eye walk finding the light by itself.
    if (!v.bsdfInterface) {
      v.light = object ? static_cast<LightInterface *>(object->newInterface(EXT_LIGHT)) : nullptr;
      Color emitted(0.0f);
      if (object) {
        cur->shadeResult.reset(1);
        shadeHit(*cur);
        emitted = cur->shadeResult.color;
      }
      v.colour = emitted * cur->filter;
      v.flags = GIVertex::emitter;
      path.count += 1;
      return 1;
    }
    v.bsdf = v.bsdfInterface->newBSDF(*cur, 0);
    v.brdf = v.bsdf ? v.bsdf->getBRDF(cur->backSide ? BSDFSideBack : BSDFSideFront) : nullptr;
    BRDFSampler *brdf = v.brdf;

    float continuation = 1.0f;
    if (brdf) {
      v.transparency = brdfTransparencyOf(*brdf, *cur);
      chooseLayer(*brdf, *cur, v);
      if (v.transparency > kTransparencyFloor) {
        const float u = random.next();
        // Passing with a probability equal to the transparency needs no change of the filter, and
        // the surfaces that are kept make up for it: at 0.25 a quarter of the rays pass and the
        // rest are scaled by 1 / 0.75 = 1.333.
        if (v.transparency > u) {
          // Through the surface unchanged: the vertex is not kept.
          v.bsdfInterface->deleteBSDF(*cur, v.bsdf);
          // Clearing the vertex drops its pointers without a release, because the same context
          // carries on as path.next. Neither count nor q changes, so a pass uses up no vertex.
          v = GIVertex();
          cur->rayOrigin = cur->hitPoint + rayDir * kPassThroughStep;
          cur->setDirection(rayDir);
          cur->nearT = 0.0;
          cur->farT = 1e18;
          // The next round copies this tag into skipTag, so the ray does not meet the surface it
          // has just passed.
          prev.surfaceId = cur->hit.hitTag;
          path.next = cur;
          continue;
        }
        continuation = 1.0f / (1.0f - v.transparency);
      }
    } else {
      v.pathBrdf = nullptr;
    }

    Color stepWeight(0.0f);
    LumoContext *next = nullptr;
    if (brdf) {
      int samplerId = 0;
      next = brdf->getNewContext(*cur, samplerId, 0);
      if (next) {
        const float w = brdf->setupContext(*cur, *next, next->getDMCValue(), 0);
        if (w == 0.0f) {
          next->release();
          return 0;
        }
        stepWeight = next->weight * w * continuation;
        next->filter = cur->filter * stepWeight;
        next->setDirection(next->unitDirection);
        next->rayOrigin = cur->hitPoint;
        v.direction = next->unitDirection;
        // Connections skip delta vertices, and misWeight gives no share to a join at one.
        v.delta = next->probability >= deltaDensity;
        const float c = std::fabs(dotf(v.direction, v.normal));
        // Stored per cosine, like the light's first vertex. At a grazing cosine of 0 the huge
        // value stands in, which misWeight reads as no density.
        v.density = c > 0.0f ? next->probability / c : 1e18f;
      } else {
        Color mult(1.0f);
        stepWeight = brdf->getDiffuseColor(mult) * continuation;
      }

      // Next-event estimation toward the path's light, eye paths only.
      if (!isLightPath && splats.light) {
        v.colour = Color(0.0f);
        if (LightSampler *ls = splats.light->newLightSampler(*cur)) {
          int samplerId2 = 0, flags = brdfEvalShadows;
          if (LumoContext *sc = ls->sample(*cur, *brdf, samplerId2, flags)) {
            const float u = sc->getDMCValue();
            if (ls->sampleDMC(*cur, *sc, u) != 0.0f) {
              if (flags & brdfEvalShadows) {
                // Kept across setRay, which is given the unnormalised light vector, so that the
                // BRDF is evaluated along the sampler's own direction.
                const Vector dir = sc->unitDirection;
                sc->setRay(cur->ids[0], cur->ids[1], sc->rayOrigin, sc->lightVector,
                           sc->rayFlags | LumoContext::flagShadow, cur->rayTime, sc->nearT, sc->farT,
                           sc->rayDifferentials, cur->rayWeight);
                sc->unitDirection = dir;
                sc->skipTag = cur->hit.hitTag;
                sc->traceCurrentRay();
              } else {
                sc->transmitted = Color(1.0f);
                sc->opacity = Color(0.0f);
              }
              LightSampleRecord rec;
              ls->shadowFactor(*sc, rec);
              v.samplePoint = rec.point;
              v.sampleNormal = rec.normal;
              v.colour = brdf->eval(*cur, sc->unitDirection, rec.shadowed, rec.unshadowed, 1e18f, 3 & ~brdfEvalShadows);
              splats.light->getEmissionPdf(*sc, v.sampleDensities[0], v.sampleDensities[1]);
            }
            sc->release();
          }
          splats.light->deleteLightSampler(*cur, ls);
        }
      }
    }

    // Reached without a BRDF or when it gave no context. Without a BRDF stepWeight is black, so q
    // becomes 0 and the walk ends at the next continuation test, with this vertex kept.
    if (!next) {
      // Cosine-weighted about the normal on the side the ray came from.
      const Vector n = facing(v.normal, rayDir);
      next = cur->spawnRay(2, &stepWeight, cur->rayFlags, &n);
      if (!next) break;
      Vector e1 = crossf(n, Vector(0.643782f, 0.98432f, 0.324632f));
      // A normal nearly parallel to the first helper vector would give a cross product too short
      // to normalise, so a second helper is used.
      if (e1.lengthSqr() < 1e-12f) e1 = crossf(n, Vector(0.432902f, 0.43223f, 0.908953f));
      e1 = normalize(e1);
      const Vector e2 = normalize(crossf(n, e1));
      next->dmcKey = dmcStreamKey(next->pathKey, kFallbackSeed, next->rayLevel);
      next->dmcIndex = next->pathIndex;
      next->dmcDim = 0;
      const float s1 = next->getDMCValue(), s2 = next->getDMCValue();
      // The cosine to the normal is sqrt(s1) and r is the matching sine: s1 = 0.25 gives 0.5 and
      // 0.866. The density cos / pi is 2 * cos on the 2 pi scale, here 1, and divided by the
      // cosine it is the constant 2 stored in the vertex.
      const float r = std::sqrt(std::max(0.0f, 1.0f - s1));
      const double phi = 2.0 * 3.14159265358979323846 * double(s2);
      const Vector dir = e1 * float(r * std::cos(phi)) + e2 * float(r * std::sin(phi)) + n * std::sqrt(s1);
      next->rayOrigin = cur->hitPoint;
      next->setDirection(dir);
      next->nearT = 0.0;
      next->farT = 1e18;
      next->brdfDensity = next->probability = 2.0f * std::sqrt(s1);
      v.direction = next->unitDirection;
      v.density = 2.0f;
    }

    // The largest channel m acts as the chance of surviving this step, so the filter is divided by
    // it and the density multiplied by it. A step of (0.5, 0.25, 0.1) leaves filter factors of (1,
    // 0.5, 0.2) and halves the density. A black step skips the division by zero.
    const float m = stepWeight.maxComponent();
    q *= m;
    if (m > 0.0f) next->filter *= 1.0f / m;
    v.density *= m;
    path.count += 1;
    cur = next;
    path.next = cur;
  }
  // The last spawned context was not traced to a vertex, so releaseVertices would not find it and
  // it has to be released here.
  if (path.next) {
    path.next->release();
    path.next = nullptr;
  }
  return 1;
}

} // namespace LumoNewGI
