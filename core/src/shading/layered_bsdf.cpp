// LayeredBSDF: a stack of layer samplers blended by their transparencies.
#include "lumo/shading/layered_bsdf.h"

#include <optional>

#include "core/src/shading/render_elements.h"
#include "lumo/fragment_manager.h"
#include "lumo/lumo_context.h"
#include "utils/containers/table.h"

namespace LUtils {

namespace {

// Blends a stack of BSDF layers, layer 0 on top, into one BRDF. setNumBSDFs comes first, as it
// fixes the side for which setBSDF then picks each layer's BRDF. The layer weights are computed on
// first need and kept while weightsValid is set. Direct light reaches each layer already scaled by
// its weight and the results are summed, while traceForward weights both the ray filter going in
// and the colour coming out.
Color clampUnit(const Color &c) {
  auto f = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
  return Color(f(c.r), f(c.g), f(c.b));
}

} // namespace

LayeredBSDF::LayeredBSDF() = default;
LayeredBSDF::~LayeredBSDF() = default;

void LayeredBSDF::setRenderChannels(const Table<int> *table) {
  channels.clear();
  if (!table) return;
  for (int i = 0; i < table->count(); ++i) channels.push_back((*table)[i]);
}

// Drops all earlier layers, so each one has to be set again; a negative count gives an empty
// stack.
void LayeredBSDF::setNumBSDFs(const LumoContext &rc, int n, int add) {
  layers.assign(size_t(n > 0 ? n : 0), Layer());
  additive = add ? 1 : 0;
  backSide = rc.backSide;
  side = rc.backSide ? BSDFSideBack : BSDFSideFront;
  weightsValid = 0;
}

// A layer with no BRDF on this side adds no light, yet its transparency still dims the layers
// below it.
void LayeredBSDF::setBSDF(int i, BSDFSampler *sampler, const Color &layerTransparency, int) {
  if (i < 0 || i >= int(layers.size())) return;
  Layer &l = layers[size_t(i)];
  l.bsdf = sampler;
  l.brdf = sampler ? sampler->getBRDF(BSDFSide(side)) : nullptr;
  l.transparency = layerTransparency;
  weightsValid = 0;
}

// Example: layer transparencies 0.25 and 0.5 with an overall transparency of 0.2 give a cover of
// 0.8 and weights of 0.75 * 0.8 = 0.6 and 0.5 * 0.25 * 0.8 = 0.1. In additive mode the second is
// 0.5 * 0.8 = 0.4, as layers do not hide each other, and the sum may exceed 1. Code that changes a
// transparency must clear weightsValid.
void LayeredBSDF::computeWeights() {
  const Color cover = Color(1.0f) - clampUnit(transparency);
  Color above(1.0f);
  for (Layer &l : layers) {
    const Color t = clampUnit(l.transparency);
    const Color own = Color(1.0f) - t;
    l.weight = (additive ? own : own * above) * cover;
    if (!additive) above *= t;
  }
  weightsValid = 1;
}

Color LayeredBSDF::getLayerWeight(int i) {
  if (!weightsValid) computeWeights();
  return i >= 0 && i < int(layers.size()) ? layers[size_t(i)].weight : Color(0.0f);
}

Color LayeredBSDF::sumOfLayers(Color &lightMult, Color (BRDFSampler::*op)(Color &)) {
  if (!weightsValid) computeWeights();
  Color sum(0.0f);
  for (Layer &l : layers) {
    if (!l.brdf) continue;
    // op takes its argument by non-const reference, so each layer gets its own copy and cannot
    // alter the next one's.
    Color m = lightMult * l.weight;
    sum += (l.brdf->*op)(m);
  }
  return sum;
}

Color LayeredBSDF::getDiffuseColor(Color &lightMult) { return sumOfLayers(lightMult, &BRDFSampler::getDiffuseColor); }

// Normals are not blended: the topmost layer with a BRDF decides.
Vector LayeredBSDF::getDiffuseNormal(const LumoContext &rc) {
  for (Layer &l : layers)
    if (l.brdf) return l.brdf->getDiffuseNormal(rc);
  return BRDFSampler::getDiffuseNormal(rc);
}

Color LayeredBSDF::getLightMult(Color &lightMult) { return sumOfLayers(lightMult, &BRDFSampler::getLightMult); }

Color LayeredBSDF::eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor,
                        float probLight, int flags) {
  if (!weightsValid) computeWeights();
  Color sum(0.0f);
  for (Layer &l : layers) {
    if (!l.brdf || !l.brdf->isActive()) continue;
    // Fresh copies, so that a layer which changes its light leaves the other layers' light alone.
    Color lc = lightColor * l.weight, oc = origLightColor * l.weight;
    sum += l.brdf->eval(rc, dir, lc, oc, probLight, flags);
  }
  return sum;
}

// The factor goes on unweighted, because eval has already scaled the light by each layer's weight.
void LayeredBSDF::multiplyLight(float mult) {
  for (Layer &l : layers)
    if (l.brdf) l.brdf->multiplyLight(mult);
}

void LayeredBSDF::lightFinished(int v) {
  for (Layer &l : layers)
    if (l.brdf) l.brdf->lightFinished(v);
}

void LayeredBSDF::traceForward(LumoContext &rc, int flags) {
  if (!weightsValid) computeWeights();
  const Color keptFilter = rc.filter;
  LumoChannelWriter *writer = rc.channelWriter;
  // Layers write no background: without other channels they need no share.
  const bool shares = shading::keptOf(rc, ~shading::aliasBit(aliasBackground)) != 0;
  Color colour(0.0f);
  for (Layer &l : layers) {
    // A layer hidden completely is skipped before it can trace rays.
    if (!l.brdf || !l.brdf->isActive() || l.weight.maxComponent() <= 0.0f) continue;
    rc.filter = keptFilter * l.weight;
    // A layer's render elements count in its share, as its colour does.
    std::optional<shading::NestedChannelWriter> share;
    if (shares) share.emplace(*writer, l.weight);
    rc.channelWriter = share ? &*share : writer;
    l.brdf->traceForward(rc, flags);
    // Read straight after the call, since the next layer overwrites the shared shadeResult.
    colour += rc.shadeResult.color * l.weight;
  }
  rc.filter = keptFilter;
  // Needed for more than tidiness: the last layer's share is gone once its loop pass ends, and the
  // context would still point to it.
  rc.channelWriter = writer;
  const Color t = getTransparency(rc);
  rc.shadeResult.color = colour;
  rc.shadeResult.transparency = t;
  rc.shadeResult.color2 = getOpacity(rc, 0);
  rc.shadeResult.color3 = t;
  // The channels the stack's result goes to are render channels by index.
  if (Fragment *f = rc.getGBufferFragment())
    for (int index : channels) f->setIndexedChannel(index, colour);
}

// Complements computeWeights: for its example the result is 0.2 + 0.8 * (0.25 * 0.5) = 0.3, which
// with the weights 0.6 and 0.1 makes 1. Additive layers block nothing, so there only the overall
// transparency counts.
Color LayeredBSDF::getTransparency(const LumoContext &) {
  if (!weightsValid) computeWeights();
  const Color t = clampUnit(transparency);
  if (additive) return t;
  // What passes every layer, under the overall cover, plus what passes the stack.
  Color below(1.0f);
  for (Layer &l : layers) below *= clampUnit(l.transparency);
  return t + (Color(1.0f) - t) * below;
}

// An index out of range leaves w untouched; a valid one sets it even when the layer's BRDF is
// null.
BRDFSampler *LayeredBSDF::getSubBRDF(int index, Color &w) {
  if (index < 0 || index >= int(layers.size())) return nullptr;
  w = getLayerWeight(index);
  return layers[size_t(index)].brdf;
}

Color LayeredBSDF::getSelfIllumination(const LumoContext &rc) {
  if (!weightsValid) computeWeights();
  Color sum(0.0f);
  for (Layer &l : layers)
    if (l.brdf) sum += l.brdf->getSelfIllumination(rc) * l.weight;
  return sum;
}

BRDFSampler *LayeredBSDF::getBRDF(BSDFSide s) { return int(s) == side ? static_cast<BRDFSampler *>(this) : nullptr; }

// Asks the layers' BSDFs, not their BRDFs, from the top down; the first volume found stands for
// the whole stack.
LumoVolume *LayeredBSDF::getVolume(const LumoContext &rc) {
  for (Layer &l : layers)
    if (l.bsdf)
      if (LumoVolume *v = l.bsdf->getVolume(rc)) return v;
  return nullptr;
}

} // namespace LUtils
