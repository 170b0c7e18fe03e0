// LayeredBSDF: the core's sampler of a stack of BSDF layers, each with its
// own layer transparency, under one overall transparency. Layer plug-ins
// (layered BRDFs, procedural shaders, materials) fill one per shading point.
#pragma once

#include <cstdint>
#include <vector>

#include "lumo/shading/brdf_sampler.h"

namespace LUtils {

template <class T> class Table;

// With layer transparencies T0, T1, ..., normal mode weights layer i by
// (1 - Ti) * (product of Tj over the layers before it): a layer shows what
// the ones above let through; additive mode weights it by (1 - Ti). The
// overall transparency T passes light past the whole stack: every layer
// weight is scaled by max(0, 1 - T) and T is added to the stack's
// transparency. Belongs to one render thread, like every sampler.
class LayeredBSDF : public BRDFSampler, public BSDFSampler {
public:
  LayeredBSDF();
  virtual ~LayeredBSDF();

  // The render-channel indices the stack's result is also written to.
  void setRenderChannels(const Table<int> *channels);
  // Starts a stack of n layers (all empty, white layer transparency) for the
  // context's point; additive non-zero for additive mode.
  void setNumBSDFs(const LumoContext &rc, int n, int additive);
  void setTransparency(const Color &t) { transparency = t; }
  // Layer i: its sampler (may be null: the layer reflects nothing) and its
  // layer transparency. The last argument is not read.
  void setBSDF(int i, BSDFSampler *sampler, const Color &layerTransparency, int);
  int getNumBSDFs() const { return int(layers.size()); }
  BSDFSampler *getBSDF(int i) const { return i >= 0 && i < int(layers.size()) ? layers[size_t(i)].bsdf : nullptr; }
  // The weight of layer i after setNumBSDFs / setBSDF (see above).
  Color getLayerWeight(int i);
  // The side the stack shades; backSide set, the layers answer for side 1.
  int side = 0;
  int backSide = 0;

  // BRDFSampler: every colour is the weighted sum over the layers' BRDFs.
  Color getDiffuseColor(Color &lightMult) override;
  Vector getDiffuseNormal(const LumoContext &rc) override;
  Color getLightMult(Color &lightMult) override;
  Color eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor, float probLight,
             int flags) override;
  void multiplyLight(float mult) override;
  void lightFinished(int v) override;
  // Each layer's own rays, with the context's filter scaled by the layer's
  // weight, summed into the context's result.
  void traceForward(LumoContext &rc, int flags) override;
  Color getTransparency(const LumoContext &rc) override;
  int getNumSubBRDFs() override { return int(layers.size()); }
  BRDFSampler *getSubBRDF(int index, Color &weight) override;
  Color getSelfIllumination(const LumoContext &rc) override;

  // BSDFSampler.
  BRDFSampler *getBRDF(BSDFSide side) override;
  LumoVolume *getVolume(const LumoContext &rc) override;

private:
  struct Layer {
    BSDFSampler *bsdf = nullptr;
    BRDFSampler *brdf = nullptr;
    Color transparency{1.0f};
    Color weight{0.0f};
  };
  void computeWeights();
  Color sumOfLayers(Color &lightMult, Color (BRDFSampler::*op)(Color &));

  std::vector<Layer> layers;
  std::vector<int> channels;
  Color transparency{0.0f};
  int additive = 0;
  int weightsValid = 0;
};

} // namespace LUtils
