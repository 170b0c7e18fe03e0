// The mirror and self-illumination layers of the procedural-shader BSDF.
#include "plugins/brdf/BRDFSimbiont/simbiont_layers.h"

#include <algorithm>

#include "lumo/fragment_manager.h"
#include "lumo/lumo_context.h"
#include "lumo/sequence_data.h"
#include "lumo/shading/surface_properties.h"
#include "plugins/brdf/base/brdf_routines.h"
#include "plugins/brdf/base/child_rays.h"
#include "utils/containers/table.h"

namespace LUtils {

namespace {

// The rays that carry caustics off a surface take its generated share.
constexpr int layerCausticsRay = LumoContext::flagNoSampling;

// The order of the calls matters for NaN: std::max(0.0f, v) returns its first argument then, so
// the result is 0.
float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

} // namespace

// Splits a layer into what it lets through and what it scatters, so together they can't exceed 1.
// The transparency is clamped in place first, as the filter depends on it: colour 0.8 with
// transparency 0.25 gives a filter of 0.8 * 0.75 = 0.6.
void layerFilter(const LumoContext &rc, const Color &color, Color &transparency, Color &filter) {
  transparency = Color(clamp01(transparency.r), clamp01(transparency.g), clamp01(transparency.b));
  filter = Color(clamp01(color.r * (1.0f - transparency.r)), clamp01(color.g * (1.0f - transparency.g)),
                 clamp01(color.b * (1.0f - transparency.b)));
  if (rc.rayFlags & layerCausticsRay)
    if (const SurfacePropertyValues *sp = surfacePropertiesOf(rc)) filter *= sp->generate_caustics;
}

// With mtl_limitDepth on, the scene's depth replaces the layer's own even when larger: 3 becomes 5
// if the maximum is 5. Without sequence data a -1 stays -1.
int layerTraceDepth(const LumoContext &rc, int depth) {
  const LumoSequenceData *sd = rc.sequenceData;
  if (sd && (depth == -1 || sd->params.options.mtl_limitDepth)) return sd->params.options.mtl_maxDepth;
  return depth;
}

BRDFSampler *layerSide(BRDFSampler *model, BSDFSide side, int sideFlag, int backHit) {
  // Compares the side as a number, so it relies on the front being 0 and the back 1.
  if (sideFlag) return int(side) == (backHit ? 1 : 0) ? model : nullptr;
  return side == BSDFSideBack ? nullptr : model;
}

void MirrorBRDF::setup(const LumoContext &rc, const Color &color, const Color &t, float cutoff, int passThrough,
                       int side, int trace, int traceDepth) {
  transparency = t;
  layerFilter(rc, color, transparency, filter);
  // A mirror that may not trace lets everything through; otherwise it would darken the layers
  // below without adding a reflection.
  if (!trace) transparency = Color(1.0f);
  backHit = rc.backSide;
  sideFlag = side;
  traceReflections = trace;
  const LumoSequenceData *sd = rc.sequenceData;
  const int depth = layerTraceDepth(rc, traceDepth);
  // The share the ray has in the image: its filter, the product of every
  // spawn's weight since the camera, as the other models weigh it.
  const Color w = filter * rc.filter;
  // A ray that would add too little is not traced: a filter of 0.3 on a ray already down to 0.02
  // gives 0.006, below a cutoff of 0.01.
  inactive = depth <= rc.rayLevel || (sd && !sd->params.options.mtl_reflectionRefraction) ||
             cutoff >= (w.r + w.g + w.b) / 3.0f ||
             ((rc.rayFlags & LumoContext::flagGI) && sd && !sd->params.gi.reflect_caustics);
  if (inactive) {
    // The transparency is normally kept, so an inactive mirror still holds back its share of the
    // layers below.
    filter = Color(0.0f);
    if (backHit && passThrough) transparency = Color(1.0f);
  }
}

Color MirrorBRDF::getDiffuseColor(Color &lightMult) {
  lightMult *= transparency;
  return Color(0.0f);
}

// A perfect mirror answers in a single direction, so a light sample gets nothing from it. Both
// light colours are still dimmed for what lies beneath.
Color MirrorBRDF::eval(const LumoContext &, const Vector &, Color &lightColor, Color &origLightColor, float, int) {
  lightColor *= transparency;
  origLightColor *= transparency;
  return Color(0.0f);
}

LumoContext *MirrorBRDF::getNewContext(const LumoContext &rc, int &, int) {
  // Null tells the caller that there is no ray to trace.
  if (!traceReflections || inactive) return nullptr;
  return const_cast<LumoContext &>(rc).newChildContext(1, filter, LumoContext::childMirror, -rc.unitDirection);
}

float MirrorBRDF::setupContext(const LumoContext &rc, LumoContext &child, float, int) {
  const Vector &d = rc.unitDirection, &n = rc.normal, &g = rc.gnormal;
  Vector r = mirrorDir(d, n);
  // A normal bent so far that the mirrored ray would leave through the other
  // side of the surface reflects about the geometric normal.
  if (-dotf(d, g) * dotf(r, g) < 0.0f) r = mirrorDir(d, g);
  Vector parentDD[2];
  parentDirectionDifferentials(rc, parentDD);
  // The parent's differentials are mirrored along with the ray, so the child's footprint fits the
  // direction finally chosen, bent or geometric.
  reflectDifferentials(r, d, parentDD, child.directionDifferentials());
  setChildRay(rc, child, r);
  return 1.0f;
}

RenderChannelsInfo *MirrorBRDF::getRenderChannels() { return &RenderChannelsInfo::reflectChannels; }

BRDFSampler *MirrorBRDF::getBRDF(BSDFSide side) { return layerSide(this, side, sideFlag, backHit); }

void LightBSDF::setup(const LumoContext &rc, const Color &c, const Color &t, int side, int lit,
                      const Table<int> *table) {
  color = c;
  transparency = t;
  sideFlag = side;
  alwaysLit = lit;
  // Only the pointer is kept, so the table must outlive the layer; null means no extra channels.
  channels = table;
  // A flipped context reports the opposite side, so the flip is undone to get the side really hit.
  backHit = rc.flipped ? !rc.backSide : rc.backSide;
}

Color LightBSDF::getDiffuseColor(Color &lightMult) {
  lightMult *= transparency;
  return Color(0.0f);
}

Color LightBSDF::eval(const LumoContext &, const Vector &, Color &lightColor, Color &origLightColor, float, int) {
  lightColor *= transparency;
  origLightColor *= transparency;
  return Color(0.0f);
}

void LightBSDF::traceForward(LumoContext &rc, int) {
  // Seen from behind, the layer glows only when alwaysLit is set; its transparency is the same
  // either way.
  const Color c = backHit && !alwaysLit ? Color(0.0f) : color;
  rc.resultColor() = c;
  rc.resultTransparency() = transparency;
  rc.resultAlpha() = opacityOf(transparency);
  rc.resultAlphaTransparency() = transparency;
  Fragment *f = rc.getGBufferFragment();
  // Without a fragment the ray results above are all there is to write.
  if (!f) return;
  const Color result = rc.resultColor();
  f->setValue(selfIllumChannel, &result);
  if (channels)
    for (int i = 0; i < channels->count(); ++i) f->setIndexedChannel((*channels)[i], result);
}

Color LightBSDF::getTransparency(const LumoContext &rc) {
  // Rays with this flag see the layer as solid, whatever its transparency.
  return (rc.rayFlags & LumoContext::flagOpaqueLights) ? Color(0.0f) : transparency;
}

void ShaderGlassBRDF::setup(LumoContext &rc, const GlassInputs &in, LumoVolume *v) {
  // Works on a copy, because the base setup needs the resolved depth and the caller's inputs are
  // const.
  GlassInputs own = in;
  own.traceDepth = layerTraceDepth(rc, in.traceDepth);
  GlassBRDFBase::setup(rc, own);
  transparency = in.transparency;
  layerFilter(rc, in.color, transparency, refractionFilter);
  ior = in.ior;
  volume = v;
}

BRDFSampler *LightBSDF::getBRDF(BSDFSide side) { return layerSide(this, side, sideFlag, backHit); }

} // namespace LUtils
