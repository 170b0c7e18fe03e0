// lumo_MtlToon: another material's shading with lines drawn where four short
// probe rays around the hit see a silhouette, a crease or a depth step.
#include <cmath>
#include <vector>

#include "lumo/plugin_renderer.h"
#include "lumo/sdk.h"
#include "lumo/shading/shadeable.h"
#include "plugins/brdf/base/lumo_bsdf.h"
#include "plugins/brdf/base/material_shading.h"
#include "plugins/brdf/base/toon_material.h"
#include "plugins/sdk/lib_desc.h"

using namespace LUtils;

namespace {

// Written into the hit record by newBSDF: a probe that finds it landed on a
// toon-shaded surface.
constexpr uint32_t kToonStamp = 0x12358765;
// Tables grow in whole multiples of this: depth 0 gives 30 entries, depth 30 gives 60.
constexpr int kCacheStep = 30;
// onLine is zero, so results have to be compared by name and not tested as a truth value.
enum LineResult { onLine = 0, offLine = 1, notTested = 2 };

// What a level of rays passes to the next deeper one.
struct ToonRayRecord {
  double distance = 0.0;
  int rayType = 0;
  Vector footX{0.0f, 0.0f, 0.0f}, footY{0.0f, 0.0f, 0.0f}, point{0.0f, 0.0f, 0.0f};
};
// Valid only while stamp equals the context's shadeStamp; zero marks an empty entry.
struct ToonHitEntry {
  uint32_t stamp = 0;
  ToonRayRecord record;
};
struct ToonResultEntry {
  uint32_t stamp = 0;
  int result = notTested;
};

// One table per render thread, indexed by ray depth, grown on demand.
template <class E> class ToonCache {
public:
  // Makes at least one table, each empty until at() first needs it.
  void build(int threads) { tables.assign(size_t(threads > 0 ? threads : 1), {}); }
  // Keeps the memory but empties the entries, so that a stamp from an earlier frame cannot match.
  void clearStamps() {
    for (auto &t : tables)
      for (E &e : t) e.stamp = 0;
  }
  void free() { tables.clear(); }
  // Each thread reaches only the table of its own index, so no lock is needed. Null comes back for
  // a thread index outside the tables or a negative depth, and callers then work uncached. Growing
  // a table moves its entries, so a pointer holds only until a deeper ray on the same thread makes
  // it grow.
  E *at(const LumoContext &rc) {
    const int t = rc.getRenderThreadIndex(), d = rc.rayLevel;
    if (t < 0 || t >= int(tables.size()) || d < 0) return nullptr;
    std::vector<E> &table = tables[size_t(t)];
    if (size_t(d) >= table.size()) table.resize((size_t(d) / kCacheStep + 1) * kCacheStep);
    return &table[size_t(d)];
  }

private:
  std::vector<std::vector<E>> tables;
};

class MtlToon;

// The toon interface MtlToon hands out from newInterface. It holds no state and forwards to its
// owner, which must outlive it, as it does by containing it.
class ToonPart : public ToonMaterialInterface {
public:
  explicit ToonPart(MtlToon &o) : owner(o) {}
  void applyToonLines(LumoContext &rc) override;
  PluginBase *getPlugin() override;

private:
  MtlToon &owner;
};

// Shades through the base material's own sampler and then paints the line colour over the result.
// isOnLine decides, from a cached answer or through testLine, which sends four probes for the
// outline and, if that finds nothing, four for inner edges. The caches live from renderBegin to
// renderEnd, while their stamps are cleared for each frame.
class MtlToon : public LumoMaterial {
public:
  explicit MtlToon(LumoPluginDesc *desc) : LumoMaterial(desc), toonPart(*this) {}

  static void params(LumoSDK::Params<MtlToon> p) {
    p.add("base_mtl", &MtlToon::baseMtl, EXT_MATERIAL, "The material that should have toon lines added to it");
    p.add("lineWidth", &MtlToon::lineWidth, 1.0f);
    p.add("lineWidthTex", &MtlToon::lineWidthTex);
    p.add("lineWidthTexMult", &MtlToon::lineWidthTexMult, 1.0f);
    p.add("opacity", &MtlToon::opacity, 1.0f);
    p.add("opacityTex", &MtlToon::opacityTex);
    p.add("opacityTexMult", &MtlToon::opacityTexMult, 1.0f);
    p.add("distort", &MtlToon::distort, 0.0f);
    p.add("distortTex", &MtlToon::distortTex);
    p.add("distortTexMult", &MtlToon::distortTexMult, 1.0f);
    p.add("lineColor", &MtlToon::lineColor, Color(0.0f));
    p.add("lineColorTex", &MtlToon::lineColorTex);
    p.add("lineColorTexMult", &MtlToon::lineColorTexMult, 1.0f);
    p.add("zThreshold", &MtlToon::zThreshold, 0.01f);
    p.add("traceBias", &MtlToon::traceBias, 0.01f);
    p.add("normalThreshold", &MtlToon::normalThreshold, 0.01f);
    p.add("doSecondary", &MtlToon::doSecondary, true);
    p.add("divideByDist", &MtlToon::divideByDist, false);
    p.add("doSilhouetteMult", &MtlToon::doSilhouetteMult, false);
    p.add("silhouetteMult", &MtlToon::silhouetteMult, 1.5f);
  }

  void renderBegin(LumoRenderer *r) override {
    LumoSequenceData *sd = r ? r->getSequenceData() : nullptr;
    const int threads = sd ? sd->threadCount : 1;
    hitCache.build(threads);
    resultCache.build(threads);
    // The parameters are read here already, since resolveBase needs baseMtl before the first frame
    // begins.
    if (paramList) paramList->cacheParams(0.0);
    resolveBase();
  }
  void frameBegin(LumoRenderer *r) override {
    LumoPluginInterface::frameBegin(r);
    LumoSequenceData *sd = r ? r->getSequenceData() : nullptr;
    queryValue = sd ? sd->renderStamp : 0;
    renderer = r;
    // A factor of one makes the outline probes as wide as those for inner edges.
    if (!doSilhouetteMult) silhouetteMult = 1.0f;
    resolveBase();
    worldWidth = 1.0f;
    hitCache.clearStamps();
    resultCache.clearStamps();
  }
  void frameEnd(LumoRenderer *r) override {
    LumoPluginInterface::frameEnd(r);
    renderer = nullptr;
  }
  void renderEnd(LumoRenderer *) override {
    hitCache.free();
    resultCache.free();
  }

  // The toon part is answered first, then the material's own interfaces, then those of the base.
  // Before resolveBase has run there is no base to ask.
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_TOON_MATERIAL_INTERFACE) return &toonPart;
    if (PluginInterface *own = LumoMaterial::newInterface(id)) return own;
    PluginBase *p = baseMaterial ? baseMaterial->getPlugin() : nullptr;
    return p ? p->newInterface(id) : nullptr;
  }
  int queryInt(int) override { return queryValue; }

  // No wrapper is put around the base's sampler, so deleteBSDF can hand it straight back. The
  // stamp goes into the hit record before the base is called, and stampProbe relies on this side
  // effect.
  BSDFSampler *newBSDF(LumoContext &rc, int flags) override {
    if (!baseBSDF) return nullptr;
    rc.hit.toonStamp = kToonStamp;
    return baseBSDF->newBSDF(rc, flags);
  }
  void deleteBSDF(LumoContext &rc, BSDFSampler *s) override {
    if (s && baseBSDF) baseBSDF->deleteBSDF(rc, s);
  }

  void shade(LumoContext &rc) override {
    BSDFSampler *s = newBSDF(rc, 0);
    if (!s) return;
    // Read before shading, so the choice rests on the flags the ray arrived with.
    const bool shadow = (rc.rayFlags & LumoContext::flagShadow) != 0;
    shadeWithSampler(rc, *this, s);
    if (!shadow) applyToonLines(rc);
  }

  // Both offLine and notTested leave the result alone. With an opacity of 0.25 the colour becomes
  // 0.75 of the shaded one plus 0.25 of the line colour.
  void applyToonLines(LumoContext &rc) {
    if (isOnLine(rc) != onLine) return;
    const float alpha = floatValue(rc, opacityTex, opacityTexMult, opacity);
    rc.resultTransparency() = Color(1.0f - alpha);
    const Color c = colorValue(rc, lineColorTex, lineColorTexMult, lineColor);
    rc.resultColor() = rc.resultColor() * (1.0f - alpha) + c * alpha;
  }

private:
  void resolveBase() {
    baseMaterial = baseMtl ? static_cast<MaterialInterface *>(baseMtl->newInterface(EXT_MATERIAL)) : nullptr;
    baseBSDF = baseMtl ? static_cast<BSDFInterface *>(baseMtl->newInterface(EXT_BSDF)) : nullptr;
  }

  // A texture replaces the default instead of scaling it, and a zero multiplier switches the
  // texture off. The mean is clamped before the multiplier, so the result can exceed one: colour
  // (1, 0.5, 0) has mean 0.5, and a multiplier of 3 gives 1.5.
  static float floatValue(LumoContext &rc, TextureInterface *tex, float mult, float def) {
    if (!tex || mult == 0.0f) return def;
    const Color c = tex->getTexColor(rc).color;
    const float v = (c.r + c.g + c.b) / 3.0f;
    return (v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v) * mult;
  }
  static Color colorValue(LumoContext &rc, TextureInterface *tex, float mult, const Color &def) {
    if (!tex || mult == 0.0f) return def;
    return tex->getTexColor(rc).color * mult;
  }

  // The core marks the record of a surface hit its context took.
  static bool validHit(const LumoContext &rc) { return rc.hit.validHitMarks != 0; }

  // How far along its ray a context's hit lies, in world units: probes run
  // along unit directions, camera rays need not.
  static double worldDistance(const LumoContext &c) { return c.hitDistance * double(c.rawDirection.length()); }

  // The position and direction differentials of the context's ray.
  static void rayDifferentials(const LumoContext &rc, Vector d[4]) {
    // Order: origin change in x and y, then direction change in x and y. Without differentials all
    // are zero, and the four probes fall on the ray itself.
    const auto *v = static_cast<const Vector *>(rc.rayDifferentials);
    for (int k = 0; k < 4; k++) d[k] = v ? v[k] : Vector(0.0f, 0.0f, 0.0f);
  }

  // Gives the shift added to every probe's offset. Without a usable texture it is the plain
  // distort value on both axes; with one it is the slope of the texture's intensity along each
  // surface direction.
  void distortion(LumoContext &rc, float &du, float &dv) {
    du = dv = distort;
    if (!distortTex || distortTexMult == 0.0f || rc.hit.distance == 0.0) return;
    LumoContext *c = rc.newSameContext();
    if (!c) return;
    // The point moves less the farther the hit is: at distance 10 it shifts by 0.01 of the
    // derivative. A zero distance has already returned above.
    const float k = float(0.1 / rc.hit.distance);
    const Vector p = c->hitPoint;
    const IntersectionData record = c->hit;
    // Surface coordinate `axis` (u: 1, v: 2, the barycentric weights of the
    // second and third corners, the first taking up the difference) moved by
    // `step` and the point by the matching derivative: textures that map by
    // either see the move.
    auto intensity = [&](int axis, float step, const Vector &derivative) {
      // Each sample starts from the saved record, so steps don't add up.
      c->hit = record;
      c->hit.weights[axis] += step;
      c->hit.weights[0] -= step;
      c->hitPoint = p + derivative * (step > 0.0f ? k : -k);
      const Color col = distortTex->getTexColor(*c).color;
      return (col.r + col.g + col.b) / 3.0f;
    };
    du = intensity(1, 0.1f, rc.dPdu) - intensity(1, -0.1f, rc.dPdu);
    dv = intensity(2, 0.1f, rc.dPdv) - intensity(2, -0.1f, rc.dPdv);
    c->hit = record;
    c->hitPoint = p;
    c->release();
    // 0.2 is the span between the +0.1 and -0.1 samples. Intensities of 0.8 and 0.4 with a
    // multiplier of 1 give 0.4 * 0.01 / 0.2 = 0.02.
    du *= distortTexMult * 0.01f / 0.2f;
    dv *= distortTexMult * 0.01f / 0.2f;
  }

  // Traces probe (i, j) of width w around the context's ray; non-zero on a hit.
  int traceProbe(LumoContext &rc, LumoContext &probe, const ToonRayRecord &parent, int i, int j, float w, float du,
                 float dv) {
    // The 45 degree turn makes the square's corners a cross: for width 1, probe (0, 0) lands at
    // (0, -0.707) and probe (1, 0) at (0.707, 0), before the shift.
    const float a = 3.1415927f * 45.0f / 180.0f;
    const float x0 = float(i) - 0.5f, y0 = float(j) - 0.5f;
    const float x = (x0 * std::cos(a) - y0 * std::sin(a)) * w + du;
    const float y = (x0 * std::sin(a) + y0 * std::cos(a)) * w + dv;
    Vector d[4];
    rayDifferentials(rc, d);
    probe.rayOrigin = rc.rayOrigin + d[0] * x + d[1] * y;
    probe.setDirection(rc.unitDirection + d[2] * x + d[3] * y);
    // Keeps the raw direction at unit length, so that worldDistance can compare probe hits with
    // the context's hit.
    probe.rawDirection = probe.unitDirection;
    probe.nearT = rc.rawDirection.length() * traceBias;
    // Under the distance rule the probe starts halfway between the parent distance and the hit: 5
    // for a hit at 10 and a parent distance of 0.
    if (validHit(rc) && rc.hit.distanceRule) probe.nearT = (rc.hitDistance - parent.distance) * 0.5;
    probe.farT = rc.farT - parent.distance;
    probe.rayClass = parent.rayType;
    // The probe context is reused, so an old stamp must go, or a surface without toon shading
    // could pass for one with it.
    probe.hit.toonStamp = 0;
    return rc.renderer ? rc.renderer->findIntersection(probe) : 0;
  }

  // One failing probe is enough for a line. A probe passes on the same object, or on another toon
  // object that is no farther than this hit. The nearer of two toon objects thus draws the line:
  // with hits at 10 and 8, the one at 8 finds its neighbour farther away and the one at 10 lets
  // the probe pass.
  bool outlineEdge(LumoContext &rc, LumoContext &probe, const ToonRayRecord &parent, float ws, float du, float dv) {
    for (int i = 0; i < 2; i++)
      for (int j = 0; j < 2; j++) {
        const int found = traceProbe(rc, probe, parent, i, j, ws, du, dv);
        const bool same = found && probe.hit.shadeData == rc.hit.shadeData;
        if (found && !same) stampProbe(probe);
        const bool passes = same || (found && probe.hit.toonStamp == kToonStamp && worldDistance(probe) <= worldDistance(rc));
        if (!passes) return true;
      }
    return false;
  }
  // A toon material on the object the probe hit marks the probe's record.
  static void stampProbe(LumoContext &probe) {
    // Asking for a sampler is enough, as MtlToon::newBSDF writes the stamp on the way; the sampler
    // itself is given back at once. An object without a BSDF interface stays unstamped and counts
    // as not toon-shaded.
    auto *shadeable = static_cast<PluginBase *>(probe.hit.shadeData);
    auto *bsdf = shadeable ? static_cast<BSDFInterface *>(shadeable->newInterface(EXT_BSDF)) : nullptr;
    if (!bsdf) return;
    if (BSDFSampler *s = bsdf->newBSDF(probe, 0)) bsdf->deleteBSDF(probe, s);
  }

  bool innerEdge(LumoContext &rc, LumoContext &probe, const ToonRayRecord &parent, float w, float du, float dv) {
    if (!validHit(rc)) return false;
    // The sign is turned on a back-side hit before the comparison with the probes' normals.
    const Vector n = rc.backSide ? -rc.normal : rc.normal;
    for (int i = 0; i < 2; i++)
      for (int j = 0; j < 2; j++) {
        if (!traceProbe(rc, probe, parent, i, j, w, du, dv)) continue;
        // Other objects are left to outlineEdge. Requiring the probe to be farther draws an edge
        // from its nearer side only.
        if (probe.hit.shadeData != rc.hit.shadeData || worldDistance(probe) <= worldDistance(rc)) continue;
        // The threshold is a cosine: for unit normals, 0.01 means a line once they are more than
        // about 89.4 degrees apart.
        if (dotf(normalize(probe.normal), n) < normalThreshold) return true;
        const Vector p = probe.hitPoint - rc.hitPoint;
        // Finds a step between two surface parts, where one point lies behind the other's plane
        // and the other in front. For normals (0, 0, 1) and p = (1, 0, -1) the right side is -1 *
        // 1 = -1, below -0.01 * 2, so a line is drawn. On a flat surface the product is 0 and none
        // is. Both sides grow with the square of p, so the threshold does not depend on the
        // probe's distance.
        if (-zThreshold * dotf(p, p) > dotf(p, rc.gnormal) * dotf(-p, normalize(probe.gnormal))) return true;
      }
    return false;
  }

  int isOnLine(LumoContext &rc) {
    ToonResultEntry *cached = resultCache.at(rc);
    // A zero stamp never matches, because cleared entries carry it too.
    if (cached && cached->stamp == rc.shadeStamp && rc.shadeStamp != 0) return cached->result;
    const int result = testLine(rc);
    if (cached) *cached = {rc.shadeStamp, result};
    return result;
  }

  // Runs the cheap exclusions first, so that shadow, GI and unsampled rays, the prepass and
  // unwanted secondary rays cost no probes.
  int testLine(LumoContext &rc) {
    const int skipFlags = LumoContext::flagShadow | LumoContext::flagGI | LumoContext::flagNoSampling;
    if (!validHit(rc) || rc.samplingMode == LumoContext::samplingPrepass || (rc.rayFlags & skipFlags) ||
        (!doSecondary && rc.rayLevel > 0))
      return notTested;
    ToonRayRecord parent;
    ToonHitEntry *entry = hitCache.at(rc);
    if (entry && entry->stamp == rc.shadeStamp && rc.shadeStamp != 0) {
      parent = entry->record;
    } else {
      Vector d[4];
      rayDifferentials(rc, d);
      parent.distance = rc.nearT;
      parent.rayType = rc.rayClass;
      parent.footX = d[0] + d[2] * float(parent.distance);
      parent.footY = d[1] + d[3] * float(parent.distance);
      parent.point = rc.rayOrigin + rc.rawDirection * float(parent.distance);
    }
    // Written only after the old record has been read, since both use the same entry.
    if (entry) *entry = {rc.shadeStamp, {rc.hitDistance, rc.rayClass, rc.dPdu, rc.dPdv, rc.hitPoint}};

    LumoContext *probe = rc.newSameContext();
    if (!probe) return offLine;
    // Marks the probe as a shadow ray, which testLine refuses, so a probe context cannot start
    // line tests of its own.
    probe->rayFlags |= LumoContext::flagShadow;
    float w = lineWidth;
    if (divideByDist) {
      LumoFrameData *fd = renderer ? renderer->getFrameData() : nullptr;
      const float size = fd ? float(fd->img_width) : 0.0f;
      // Takes the place of lineWidth and thins lines with distance: an image 1000 wide and a hit
      // at 100 give 1 * 1000 * 0.5 / 100 = 5. Without frame data, or at distance zero, the width
      // is 0.
      w = rc.hit.distance != 0.0 ? worldWidth * size * 0.5f / float(rc.hit.distance) : 0.0f;
    }
    w *= floatValue(rc, lineWidthTex, lineWidthTexMult, 1.0f);
    float du = 0.0f, dv = 0.0f;
    distortion(rc, du, dv);
    // Inner edges are probed only when the outline test finds nothing, which saves up to four
    // traces on a silhouette.
    const bool line =
        outlineEdge(rc, *probe, parent, w * silhouetteMult, du, dv) || innerEdge(rc, *probe, parent, w, du, dv);
    probe->release();
    return line ? onLine : offLine;
  }

  ToonPart toonPart;
  // Members without an initialiser here are bound in params() and hold nothing usable until the
  // parameters are cached.
  PluginBase *baseMtl;
  TextureInterface *lineColorTex;
  TextureInterface *lineWidthTex;
  TextureInterface *distortTex;
  TextureInterface *opacityTex;
  float lineColorTexMult;
  float lineWidthTexMult;
  float distortTexMult;
  float opacityTexMult;
  float normalThreshold;
  float lineWidth;
  float zThreshold;
  float traceBias;
  float opacity;
  float worldWidth = 1.0f;
  float distort;
  float silhouetteMult;
  Color lineColor;
  int doSecondary;
  int divideByDist;
  int queryValue = 0;
  int doSilhouetteMult;

  MaterialInterface *baseMaterial = nullptr;
  BSDFInterface *baseBSDF = nullptr;
  ToonCache<ToonHitEntry> hitCache;
  ToonCache<ToonResultEntry> resultCache;
  // Set only between frameBegin and frameEnd, and read for the image width; probes are traced
  // through the context's own renderer.
  LumoRenderer *renderer = nullptr;
};

// Defined down here because the calls need the complete MtlToon.
void ToonPart::applyToonLines(LumoContext &rc) { owner.applyToonLines(rc); }
PluginBase *ToonPart::getPlugin() { return &owner; }

struct MtlToonDesc : LumoSDK::TypeDesc<MtlToon> {
  // The toon interface is not listed, though newInterface answers for it.
  MtlToonDesc() : TypeDesc("MtlToon", 0x2EC119D6F1, {EXT_LUMO_PLUGIN, EXT_MATERIAL}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("MtlToon", "A material that applies toon shading to another scene material", MtlToonDesc);
