// lumo_BRDFBump: bump and normal mapping over a base BRDF.
#include "lumo/sdk.h"
#include "plugins/brdf/base/bump_sampler.h"
#include "plugins/brdf/base/lumo_bsdf.h"
#include "plugins/sdk/lib_desc.h"
#include "utils/params/texture_interfaces.h"
#include "plugins/sdk/render_threads.h"

using namespace LUtils;

namespace {

// Once per frame the parameters are gathered into one BumpParams, and for each shading point that
// struct goes with the pool to the shared newBumpedBSDF and deleteBumpedBSDF. Creation and release
// get the same pair, so a sampler is returned under the settings it was made with. The pool is set
// up in frameBegin and emptied in frameEnd, so samplers have to be made and given back between
// those two calls.
class BRDFBump : public LumoBSDF {
public:
  explicit BRDFBump(LumoPluginDesc *desc) : LumoBSDF(desc) {}
  // Covers a frame that was begun but never ended. After a normal frameEnd this is a second
  // freeAll.
  ~BRDFBump() override { pool.freeAll(); }

  static void params(LumoSDK::Params<BRDFBump> p) {
    using T = BRDFBump;
    p.add("base_brdf", &T::baseBrdf, EXT_BSDF, "Base BRDF");
    p.add("bump_tex_color", &T::bumpTexColor, "Bump texture");
    p.add("bump_tex_float", &T::bumpTexFloat, "Bump texture");
    p.add("bump_tex_mult", &T::bumpTexMult, 1.0f, "Bump amount");
    p.add("bump_tex_mult_tex", &T::bumpTexMultTex, "Bump amount texture");
    p.add("bump_tex", &T::bumpTex, uint64_t(0),
          "Bump texture; this is deprecated, use bump_tex_color or bump_tex_float");
    p.add("bump_shadows", &T::bumpShadows, false,
          "true to offset the surface shading point, in addition to the normal");
    p.add("map_type", &T::mapType, 0, "The type of the map - bump or normal in any of four coord. spaces");
    p.add("normal_uvwgen", &T::normalUvwgen, EXT_UVWGEN, "The uvw generator for the normal map texture");
  }

  void frameBegin(LumoRenderer *renderer) override {
    LumoPluginInterface::frameBegin(renderer);
    bump.mult = bumpTexMult;
    bump.shadows = bumpShadows;
    bump.mapType = mapType;
    // Resolved once per frame so that shading needs no interface lookup. Without a base plug-in
    // the pointer is null.
    bump.baseBSDF = baseBrdf ? static_cast<BSDFInterface *>(baseBrdf->newInterface(EXT_BSDF)) : nullptr;
    bump.colorTex = bumpTexColor;
    bump.floatTex = bumpTexFloat;
    // Comes after both typed textures are stored, since assigning them later would overwrite
    // whatever this call puts there.
    bump.useDeprecatedTexture(bumpTex);
    bump.multTex = bumpTexMultTex;
    bump.uvwgen = normalUvwgen;
    pool.init(renderThreadCount(renderer));
  }
  void frameEnd(LumoRenderer *) override { pool.freeAll(); }

  BSDFSampler *newBSDF(LumoContext &rc, int flags) override { return newBumpedBSDF(rc, flags, bump, pool); }
  void deleteBSDF(LumoContext &rc, BSDFSampler *bsdf) override { deleteBumpedBSDF(rc, bsdf, bump, pool); }

private:
  BumpPool pool;
  PluginBase *baseBrdf;
  PluginBase *bumpTex;
  TextureInterface *bumpTexColor;
  TextureFloatInterface *bumpTexFloat;
  float bumpTexMult;
  TextureFloatInterface *bumpTexMultTex;
  int bumpShadows;
  int mapType;
  PluginBase *normalUvwgen;
  // Filled in frameBegin, so a parameter changed later takes effect only at the next frame.
  BumpParams bump;
};

struct BRDFBumpDesc : LumoSDK::TypeDesc<BRDFBump> {
  BRDFBumpDesc() : TypeDesc("BRDFBump", 2005060602, {EXT_LUMO_PLUGIN, EXT_BSDF}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("BRDFBump", "Bump-map BRDF plugin for Lumo", BRDFBumpDesc);
