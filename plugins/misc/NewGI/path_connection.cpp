// Joining an eye and a light sub-path in every possible way: the weighted
// contributions that end on the pixel's own eye path go to the sample, those
// that connect a light vertex to the camera are splatted into the
// light-tracing buffer. The weights are the power heuristic over every way of
// splitting the joined path between the two walks.
#include <algorithm>
#include <cmath>

#include "lumo/plugin_renderer.h"
#include "plugins/misc/NewGI/new_gi_renderer.h"

namespace LumoNewGI {

using namespace LUtils;

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kMinConnectDist = 1e-6f;
constexpr float kMinCosine = 0.001f;
constexpr float kVisibleDistSq = 1e-6f;
constexpr float kDropAverage = 1e-6f;
// BRDF evaluations of a connection: no light density (no MIS inside the
// BRDF) and both diffuse and specular.
constexpr float kNoLightDensity = 1e18f;
constexpr int kEvalFlags = brdfEvalDiffuse | brdfEvalSpecular;

float absCos(const Vector &n, const Vector &d) { return n.lengthSqr() > 0.0f ? std::fabs(dotf(n, d)) : 1.0f; }

Color evalBrdf(const GIVertex &v, const Vector &dir, const Color &incoming) {
  if (!v.pathBrdf || !v.hitContext) return Color(0.0f);
  Color light = incoming, orig = incoming;
  return v.pathBrdf->eval(*v.hitContext, dir, light, orig, kNoLightDensity, kEvalFlags) * v.layerWeights * 2.0f;
}

// What the weight of a joined path needs of one of its vertices.
struct JoinedVertex {
  const GIVertex *v;
  Vector position, normal;
};

} // namespace

float NewGIRenderer::cameraOriginDensity(const Vector &point, const Vector &) {
  float pos[2];
  camera.mapScreenPoint(point, pos);
  if (pos[0] == 0.0f && pos[1] == 0.0f) return 0.0f;
  Vector origin, dir, derivs[2];
  if (!camera.ray(pos[0], pos[1], origin, dir, derivs)) return 0.0f;
  const float len = dir.length();
  if (!(len > 0.0f)) return 0.0f;
  // The solid angle one pixel sees there; the camera spreads its samples
  // evenly over the W x H pixels.
  const float pixelSolidAngle = std::fabs(dotf(crossf(derivs[0], derivs[1]), dir)) / (len * len * len);
  if (!(pixelSolidAngle > 0.0f) || width <= 0 || height <= 0) return 0.0f;
  return float(1.0 / (double(pixelSolidAngle) * double(width) * double(height)));
}

namespace {

// A light's densities for a ray of the context arriving at it along dir (the
// light's question); the context's own direction is kept.
void arrivingDensities(LightInterface &light, LumoContext &context, const Vector &dir, float &area, float &direction) {
  const Vector kept = context.rawDirection;
  context.setDirection(dir);
  area = direction = 1e18f;
  light.getEmissionPdf(context, area, direction);
  context.setDirection(kept);
}

} // namespace

float NewGIRenderer::lightOriginDensity(LightInterface *light, LumoContext *context, const Vector &dir, float) {
  if (!light || !context) return 0.0f;
  float area, direction;
  arrivingDensities(*light, *context, dir, area, direction);
  return float(double(direction) / kTwoPi);
}

double NewGIRenderer::misWeight(SubPath &eyePath, SubPath &lightPath, int s, int t, int maxLength,
                                LightInterface *light, bool nextEvent) {
  const int n = s + t - 1; // edges of the joined path
  if (n > maxLength || s < 1 || n < 1) return 0.0;
  if (lightTracingOnly) return s == 1 && t >= 2 ? 1.0 : 0.0;
  JoinedVertex x[SubPath::maxVertices * 2];
  for (int k = 0; k < s; ++k) x[k] = {&eyePath.v[k], eyePath.v[k].position, eyePath.v[k].normal};
  for (int k = 0; k < t; ++k) {
    const GIVertex &v = lightPath.v[t - 1 - k];
    x[s + k] = {&v, v.position, v.normal};
  }
  if (nextEvent && t == 1) {
    x[n].position = eyePath.v[s - 1].samplePoint;
    x[n].normal = eyePath.v[s - 1].sampleNormal;
  }
  const GIVertex &end = *x[n].v;
  const bool pointLight = x[n].normal.lengthSqr() == 0.0f;
  // The light that ends the path, and the context that can answer for it.
  LightInterface *pathLight = t == 0 ? end.light : light;
  LumoContext *lightContext = t == 0 ? end.hitContext : lightPath.v[0].hitContext;
  if (t > 0 && !lightContext) lightContext = lightPath.lightContext;
  const double lightCount = double(std::max<size_t>(1, lights.size()));
  const bool lightListed = pathLight && std::find(lights.begin(), lights.end(), pathLight) != lights.end();

  // Area densities of each vertex as the eye walk (pe) and as the light walk
  // (pl) would make it.
  double pe[SubPath::maxVertices * 2], pl[SubPath::maxVertices * 2];
  // The solid-angle density of leaving vertex `from` along dir, arrived at
  // from vertex `arrival`: its BRDF's (white light, the layer's weights, on
  // the 2 pi scale) where it has one, else the density its walk stored. The
  // BRDF sees the ray of this walk, not the one that found the vertex: a
  // glossy lobe turned back toward where its own walk came from would hold
  // almost nothing, and each strategy would weigh the same path differently.
  auto dirDensity = [&](int from, int arrival, const Vector &dir) -> double {
    const GIVertex &v = *x[from].v;
    if (v.pathBrdf && v.hitContext) {
      LumoContext &rc = *v.hitContext;
      const Vector raw = rc.rawDirection, unit = rc.unitDirection;
      rc.setDirection(normalize(x[from].position - x[arrival].position));
      const double pdf = double(evalBrdf(v, dir, Color(1.0f)).maxComponent()) / kTwoPi;
      rc.rawDirection = raw;
      rc.unitDirection = unit;
      return pdf;
    }
    if (v.density >= 1e17f) return 0.0;
    return double(v.density) * double(absCos(x[from].normal, dir)) / kTwoPi;
  };
  auto toArea = [&](double pdf, int from, int to) -> double {
    const Vector d = x[to].position - x[from].position;
    const double d2 = double(d.lengthSqr());
    if (!(d2 > 0.0)) return 0.0;
    return pdf * double(absCos(x[to].normal, d / float(std::sqrt(d2)))) / d2;
  };
  // Leaving a delta vertex, both walks follow the one direction there is:
  // the same factor on either side, which every strategy that can make the
  // path shares.
  constexpr double deltaStep = 1.0;
  pe[0] = 1.0;
  for (int m = 1; m <= n; ++m) {
    if (x[m - 1].v->delta) {
      pe[m] = deltaStep;
      continue;
    }
    const Vector d = normalize(x[m].position - x[m - 1].position);
    const double pdf = m == 1 ? double(cameraOriginDensity(x[1].position, d)) : dirDensity(m - 1, m - 2, d);
    pe[m] = toArea(pdf, m - 1, m);
  }
  // A point is never hit, and a light the renderer did not collect is never
  // chosen by a light walk.
  if (pointLight) pe[n] = 0.0;
  pl[0] = 0.0;
  pl[n] = pointLight ? 1.0 : 0.0;
  if (!pointLight && lightListed && lightContext) {
    // An eye walk's context arrived at the light; a light walk's carries the
    // photon's direction, which leaves it, and the light is asked about the
    // ray arriving back (a hemisphere dome answers nothing for a direction
    // below its horizon).
    float area, direction;
    const Vector arriving = t == 0 ? lightContext->rawDirection : -lightContext->rawDirection;
    arrivingDensities(*pathLight, *lightContext, arriving, area, direction);
    pl[n] = double(area) / lightCount;
  }
  for (int m = n - 1; m >= 1; --m) {
    if (x[m + 1].v->delta) {
      pl[m] = deltaStep;
      continue;
    }
    const Vector d = normalize(x[m].position - x[m + 1].position);
    double pdf;
    // Lights answer the density of a ray arriving at them.
    if (m == n - 1) pdf = lightListed ? double(lightOriginDensity(pathLight, lightContext, -d, 1.0f)) : 0.0;
    else pdf = dirDensity(m + 1, m + 2, d);
    pl[m] = toArea(pdf, m + 1, m);
  }
  // Strategy k: the first k vertices from the eye walk, the rest from the
  // light walk.
  double sum = 0.0, own = 0.0;
  for (int k = 1; k <= n + 1; ++k) {
    // Strategy k joins x[k - 1] to x[k] (k = n + 1: the eye walk found the
    // light); a join at a delta vertex carries nothing, so it takes no share.
    if (x[k - 1].v->delta || (k <= n && x[k].v->delta)) continue;
    double p = 1.0;
    for (int m = 1; m < k; ++m) p *= pe[m];
    for (int m = k; m <= n; ++m) p *= pl[m];
    const double p2 = p * p;
    if (k == s) own = p2;
    sum += p2;
  }
  if (!(sum > 0.0)) return 1.0;
  return own / sum;
}

void NewGIRenderer::splatToCamera(const Vector &point, const Vector &normal, const Color &colour, SplatBuffer &splats) {
  float pos[2];
  camera.mapScreenPoint(point, pos);
  const float x0 = fdata ? float(fdata->r_left) : 0.0f, y0 = fdata ? float(fdata->r_top) : 0.0f;
  if (!(pos[0] >= x0 && pos[0] < x0 + float(width) && pos[1] >= y0 && pos[1] < y0 + float(height))) return;
  if (pos[0] == 0.0f && pos[1] == 0.0f) return;
  const Vector e = normalize(camera.position - point);
  if (!(dotf(normal, e) > 0.0f)) return;
  const float c = dotf(e, -camera.view);
  const float factor = std::fabs(0.5f / (c * c) / c);
  splats.add(pos[0] - x0, pos[1] - y0, colour * factor, 1.0f);
}

Color NewGIRenderer::connectPaths(LumoContext &eyeContext, SubPath &eyePath, SubPath &lightPath, SplatBuffer &splats,
                                  int maxLength) {
  Color sample(0.0f);
  if (eyePath.count <= 0) return sample;
  if (lightPath.count == 0) {
    const GIVertex &last = eyePath.v[eyePath.count - 1];
    return last.flags & GIVertex::environment ? last.colour : Color(0.0f);
  }
  LightInterface *light = splats.light;
  const float lightCount = float(lights.size());
  const Color &power = lightPath.v[0].colour;

  auto accumulate = [&](int i, int j, const Color &contribution, double weight) {
    if (!std::isfinite(weight)) return;
    const Color c = contribution * float(weight);
    if (!((c.r + c.g + c.b) / 3.0f >= kDropAverage)) return;
    if (i > 0) sample += c;
    else splatToCamera(lightPath.v[j].position, lightPath.v[j].normal, c, splats);
  };

  for (int i = 0; i < eyePath.count; ++i) {
    GIVertex &ev = eyePath.v[i];
    if (ev.flags & (GIVertex::environment | GIVertex::emitter)) {
      const double w =
          ev.flags & GIVertex::environment ? 1.0 : misWeight(eyePath, lightPath, i + 1, 0, maxLength, light, false);
      accumulate(i, 0, ev.colour, w);
      continue;
    }
    if (ev.delta) continue;
    for (int j = 0; j < lightPath.count && i + j < maxLength; ++j) {
      GIVertex &lv = lightPath.v[j];
      if (lv.delta) continue;
      const Vector d = lv.position - ev.position;
      const float dist = d.length();
      if (dist < kMinConnectDist) break;
      const Vector dn = d / dist;
      if (j == 0 && i > 0) {
        // The light's own point: the eye vertex's next-event sample.
        if (ev.pathBrdf && ev.hitContext)
          accumulate(i, 0, ev.colour * lightCount * ev.hitContext->filter,
                     misWeight(eyePath, lightPath, i + 1, 1, maxLength, light, true));
        continue;
      }
      // Shadow segment between the two vertices.
      eyeContext.setRay(0, 0, ev.position, d, eyeContext.rayFlags, 0.0, 1e-6, 0.999999, nullptr, 1.0f);
      eyeContext.skipTag = ev.surfaceId;
      eyeContext.nextStamp();
      const int hit = pluginRenderer ? pluginRenderer->findIntersection(eyeContext) : 0;
      if (hit && (eyeContext.hitPoint - lv.position).lengthSqr() > kVisibleDistSq) continue;
      const float d2 = dist * dist;
      if (i == 0 && j == 0) {
        accumulate(0, 0, lv.colour * (1.0f / d2), misWeight(eyePath, lightPath, 1, 1, maxLength, light, false));
      } else if (i == 0) {
        const Color incoming = lv.hitContext ? lv.hitContext->filter * power : Color(0.0f);
        accumulate(0, j, evalBrdf(lv, -dn, incoming) * (1.0f / d2),
                   misWeight(eyePath, lightPath, 1, j + 1, maxLength, light, false));
      } else {
        if (!(absCos(lv.normal, dn) > kMinCosine) || !(absCos(ev.normal, dn) > kMinCosine)) continue;
        const Color incoming = lv.hitContext ? lv.hitContext->filter * power : Color(0.0f);
        const Color atLight = evalBrdf(lv, -dn, incoming);
        const Color eyeFilter = ev.hitContext ? ev.hitContext->filter : Color(0.0f);
        const Color atEye = evalBrdf(ev, dn, atLight * eyeFilter);
        accumulate(i, j, atEye * (1.0f / (2.0f * d2)),
                   misWeight(eyePath, lightPath, i + 1, j + 1, maxLength, light, false));
      }
    }
  }
  return sample;
}

} // namespace LumoNewGI
