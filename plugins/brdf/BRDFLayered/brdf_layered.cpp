// lumo_BRDFLayered: any number of BSDF plug-ins stacked into one BSDF, each
// layer under its weight texture, the stack under one overall transparency.
// The core's LayeredBSDF does the blending; this plug-in fills one per
// shading point.
#include <algorithm>
#include <vector>

#include "lumo/plugin_list.h"
#include "lumo/sdk.h"
#include "lumo/shading/layered_bsdf.h"
#include "plugins/brdf/base/brdf_routines.h"
#include "plugins/brdf/base/channel_indices.h"
#include "plugins/brdf/base/lumo_bsdf.h"
#include "plugins/sdk/lib_desc.h"
#include "utils/containers/table.h"
#include "utils/params/texture_interfaces.h"
#include "utils/plugin/plugin_base.h"
#include "plugins/sdk/render_threads.h"

using namespace LUtils;

namespace {

// Layer plug-ins and weight textures are resolved to interfaces once per frame, then newBSDF
// builds a pooled LayeredBSDF at each shading point with one child sampler per layer. The index
// ties everything together: layer i, weight i and child sampler i belong to each other, and
// deleteBSDF relies on it to return each child to the plug-in that made it. Samplers therefore
// have to be deleted before frameEnd clears the interface lists and the pool.
class BRDFLayered : public LumoBSDF {
public:
  explicit BRDFLayered(LumoPluginDesc *desc) : LumoBSDF(desc) {}
  ~BRDFLayered() override { pool.freeAll(); }

  static void params(LumoSDK::Params<BRDFLayered> p) {
    p.add("brdfs", &BRDFLayered::brdfs, EXT_BSDF);
    p.add("weights", &BRDFLayered::weights, EXT_TEXTURE);
    p.add("transparency", &BRDFLayered::transparency, Color(0.0f));
    p.add("transparency_tex", &BRDFLayered::transparencyTex);
    p.add("transparency_tex_mult", &BRDFLayered::transparencyTexMult, 1.0f);
    p.add("additive_mode", &BRDFLayered::additiveMode, false);
    p.add("channels", &BRDFLayered::channels, EXT_RENDER_CHANNEL,
          "Render channels the result of this BRDF will be written to");
  }

  void renderBegin(LumoRenderer *) override {
    // The channel list is needed here, before any frame has begun, so the parameters are cached at
    // time 0 first.
    if (paramList) paramList->cacheParams(0.0);
    collectChannelIndices(channels, channelIndices);
  }
  void renderEnd(LumoRenderer *) override {
    // Leaves no channels behind for the next render to start with.
    channelIndices.setCount(0);
    channels.clear();
  }

  void frameBegin(LumoRenderer *renderer) override {
    LumoBSDF::frameBegin(renderer);
    // Sized in full and filled with null first, so an empty entry in the list keeps its place and
    // later layers stay paired with their weights.
    layerBSDFs.assign(size_t(brdfs.count()), nullptr);
    for (int i = 0; i < brdfs.count(); ++i) {
      PluginBase *p = brdfs.get(i);
      layerBSDFs[size_t(i)] = p ? static_cast<BSDFInterface *>(p->newInterface(EXT_BSDF)) : nullptr;
    }
    // This list may be shorter than the layer list; newBSDF treats a missing entry like a null
    // one.
    layerWeights.assign(size_t(weights.count()), nullptr);
    for (int i = 0; i < weights.count(); ++i) {
      PluginBase *p = weights.get(i);
      layerWeights[size_t(i)] = p ? static_cast<TextureInterface *>(p->newInterface(EXT_TEXTURE)) : nullptr;
    }
    pool.init(renderThreadCount(renderer));
  }
  void frameEnd(LumoRenderer *) override {
    pool.freeAll();
    layerBSDFs.clear();
    layerWeights.clear();
  }

  BSDFSampler *newBSDF(LumoContext &rc, int flags) override {
    // A blend weight below 1e-12 could not visibly change the fixed value, so the texture is not
    // evaluated at all.
    const Color t = transparencyTex && transparencyTexMult >= 1e-12f
                        ? colorBlend(rc, transparencyTex, transparency, 1.0f, transparencyTexMult)
                        : transparency;
    // Only a stack that lets everything through is skipped; one clear
    // channel still leaves the others to shade.
    if (t.r >= 1.0f && t.g >= 1.0f && t.b >= 1.0f) return nullptr;
    CachedBRDF<LayeredBSDF> *s = pool.get(rc);
    // The context's filter has not been touched yet, so nothing needs undoing on this return or
    // the one above.
    if (!s) return nullptr;
    const int n = int(layerBSDFs.size());
    s->setRenderChannels(&channelIndices);
    // The count has to be set before the loop fills the slots by index.
    s->setNumBSDFs(rc, n, additiveMode);
    s->setTransparency(t);

    const Color savedFilter = rc.filter;
    // Layers are created under a filter reduced by what the stack lets through. A transparency of
    // 0.25 leaves 0.75 of the filter; one of 1.2 in a single channel is held at 0 instead of
    // turning negative.
    rc.filter = savedFilter * Color(std::max(0.0f, 1.0f - t.r), std::max(0.0f, 1.0f - t.g), std::max(0.0f, 1.0f - t.b));
    for (int i = 0; i < n; ++i) {
      BSDFInterface *layer = layerBSDFs[size_t(i)];
      if (!layer) {
        // The third argument is the layer's transparency, so an absent layer is entered as fully
        // clear and hides nothing below it.
        s->setBSDF(i, nullptr, Color(1.0f), 0);
        continue;
      }
      BSDFSampler *sampler = layer->newBSDF(rc, flags);
      TextureInterface *w = i < int(layerWeights.size()) ? layerWeights[size_t(i)] : nullptr;
      if (!w) {
        // No weight texture means full weight, which is a transparency of 0.
        s->setBSDF(i, sampler, Color(0.0f), 0);
        continue;
      }
      const Color c = w->getTexColor(rc).color;
      // Weight is turned into transparency per channel: a weight of 1 gives an opaque layer, and
      // 0.3 lets 0.7 through.
      s->setBSDF(i, sampler, Color(1.0f - c.r, 1.0f - c.g, 1.0f - c.b), 0);
    }
    // The context belongs to the caller, which must get its own filter back.
    rc.filter = savedFilter;
    return static_cast<BSDFSampler *>(s);
  }

  void deleteBSDF(LumoContext &rc, BSDFSampler *bsdf) override {
    if (!bsdf) return;
    // Undoes the conversion made on return from newBSDF, step by step. It holds only for samplers
    // that came from this plug-in's pool.
    auto *s = static_cast<CachedBRDF<LayeredBSDF> *>(static_cast<LayeredBSDF *>(bsdf));
    for (int i = 0; i < s->getNumBSDFs(); ++i) {
      BSDFSampler *sampler = s->getBSDF(i);
      // A slot can be empty because the layer is absent or because its newBSDF returned null.
      if (sampler && i < int(layerBSDFs.size()) && layerBSDFs[size_t(i)])
        layerBSDFs[size_t(i)]->deleteBSDF(rc, sampler);
    }
    // The children go back first: once the sampler is in the pool it can be handed out again, and
    // its slots can no longer be relied on.
    pool.put(rc, s);
  }

private:
  LumoPluginList brdfs;
  LumoPluginList weights;
  Color transparency;
  TextureInterface *transparencyTex;
  float transparencyTexMult;
  int additiveMode;
  LumoPluginList channels;

  std::vector<BSDFInterface *> layerBSDFs;
  std::vector<TextureInterface *> layerWeights;
  BRDFPool<LayeredBSDF> pool;
  Table<int> channelIndices{100};
};

struct BRDFLayeredDesc : LumoSDK::TypeDesc<BRDFLayered> {
  BRDFLayeredDesc() : TypeDesc("BRDFLayered", 2005060703, {EXT_LUMO_PLUGIN, EXT_BSDF}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("BRDFLayered", "Layered BRDF plugin for Lumo", BRDFLayeredDesc);
