// The irradiance-map GI engine: the core's own map, filled in the prepass
// with hemisphere samples of the first diffuse bounce and interpolated in
// the image. Each sample covers a radius from the harmonic mean distance
// of what its rays hit, held between the pixel spacings of the map's
// finest and coarsest prepass rates.
#include <algorithm>
#include <cmath>

#include "core/src/irradiance/irradiance_prepass.h"
#include "core/src/render/image_size.h"
#include "core/src/shading/shading_core.h"
#include "lumo/frame_data.h"
#include "lumo/param_limits.h"
#include "lumo/plugin_renderer.h"
#include "lumo/sequence_data.h"
#include "lumo/shading/dmc_sampler.h"
#include "lumo/shading/surface_properties.h"

namespace LUtils {

namespace {

// The sampler id of the map's hemisphere rays.
constexpr uint32_t mapSamplerId = 0x1DDA3A9Bu;

// One map sample at rc's hit: the cosine-weighted mean of what subdivs^2
// rays over the hemisphere about n bring back, and the harmonic mean of
// their hit distances.
class HemisphereSampler final : public IrradianceSampler, public AdaptiveColorSampler {
public:
  HemisphereSampler(LumoContext &rc, const Vector &n, const Vector &ng) : rc(rc), n(n), ng(ng) {
    shading::hemisphereFrame(n, u, v);
  }

  Color computeSample(IrradianceSample *out) override {
    const LumoParams &p = shading::paramsOf(rc);
    const int samples = samplesOfSubdivs(std::max(1, p.irradiance_map.subdivs));
    inverseSum = 0.0;
    hits = 0;
    Color e(0.0f);
    const Color white(1.0f);
    LumoContext *child =
        rc.spawnRay(2, &white, LumoContext::childDiffuseGI | (rc.rayFlags & LumoContext::flagNoCaching), &n);
    if (child) {
      shading::samplerOf(rc).sampleColor(e, this, rc, child, samples, mapSamplerId);
      child->release();
    }
    radius = radiusFor(p.irradiance_map);
    if (out) {
      out->vector = n;
      out->packed = packIrradiance(e);
    }
    return e;
  }
  float sampleRadius() override { return radius; }
  int surfaceId() override {
    const SurfacePropertyValues *props = surfacePropertiesOf(rc);
    return props ? props->gi_surface_id : 0;
  }

  void sample(Color &out, LumoContext &, LumoContext *child, float s1, int) override {
    out = Color(0.0f);
    if (!child) return;
    const int hit = shading::traceCosineRay(rc, *child, u, v, n, ng, s1);
    if (hit < 0) return;
    if (hit && child->hitDistance > 0.0) {
      inverseSum += 1.0 / child->hitDistance;
      ++hits;
    }
    out = child->rayResult.color;
  }

private:
  // The world size of a pixel at the hit: the ray differentials' where the
  // camera gave them, else the pinhole's.
  double pixelSize() const {
    const double d = std::max(rc.hitDiff[0].length(), rc.hitDiff[1].length());
    if (d > 0.0) return d;
    const LumoFrameData *fd = rc.renderer ? rc.renderer->getFrameData() : nullptr;
    const ImageSize size = frameImageSize(fd);
    if (size.width <= 0) return 0.0;
    const double half = std::tan(fd->fov > 0.0f ? fd->fov * 0.5 : 0.3926991);
    return rc.hitDistance * rc.rawDirection.length() * 2.0 * half / size.width;
  }
  float radiusFor(const LumoParams::IrradianceMap &im) const {
    const double pix = pixelSize();
    const double lo = pix * std::ldexp(1.0, -std::max(im.min_rate, im.max_rate));
    const double hi = pix * std::ldexp(1.0, -std::min(im.min_rate, im.max_rate));
    const double mean = hits > 0 ? 0.25 * hits / inverseSum : hi;
    const double r = std::min(hi, std::max(lo, mean));
    return r > 0.0 && std::isfinite(r) ? float(r) : 0.0f;
  }

  LumoContext &rc;
  Vector n, ng, u, v;
  double inverseSum = 0.0;
  int hits = 0;
  float radius = 0.0f;
};

} // namespace

IrradianceMap *CoreGIMapOwner::createMap() {
  const LumoParams::IrradianceMap &im = sd->params.irradiance_map;
  IrradianceMapSettings s;
  s.setFloat(IrradianceMapSettings::colorThreshold, im.color_threshold);
  s.setFloat(IrradianceMapSettings::defaultRadius, 0.0f);
  s.setFloat(IrradianceMapSettings::normalAgreement, 1.0f - im.normal_threshold);
  s.setInt(IrradianceMapSettings::interpolationMode, im.interpolation_mode == 0 ? 0 : 1);
  s.setInt(IrradianceMapSettings::interpSamples, std::max(1, im.interp_samples));
  s.setInt(IrradianceMapSettings::multipass, im.multipass);
  s.setInt(IrradianceMapSettings::storeSamples, 1);
  s.setInt(IrradianceMapSettings::minRate, im.min_rate);
  s.setInt(IrradianceMapSettings::maxRate, im.max_rate);
  s.setInt(IrradianceMapSettings::subdivs, im.subdivs);
  IrradianceMap *map = newDefaultIrradianceMap();
  map->init(std::max(1, sd->threadCount), s, 1);
  return map;
}

int irradianceMapDiffuse(LumoContext &rc, Color &out) {
  IrradianceMapRegistry *reg = rc.renderer ? rc.renderer->getIrradianceMaps() : nullptr;
  IrradianceMap *map = reg ? reg->giMap() : nullptr;
  if (!map) return 0;
  // The hemisphere on the side the ray came from.
  Vector n = rc.diffuseNormal, ng = rc.gnormal;
  if (dotf(ng, rc.unitDirection) > 0.0f) ng = -ng;
  if (dotf(n, ng) < 0.0f) n = -n;
  HemisphereSampler sampler(rc, n, ng);
  out = map->interpolate(rc.hitPoint, &sampler, &n);
  return 1;
}

} // namespace LUtils
