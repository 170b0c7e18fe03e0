// lumo_BRDFReflection: the reflection layer the scene exporters write for
// every reflective material. Its "transparency" is the reflection amount.
#include "lumo/sdk.h"
#include "plugins/brdf/base/brdf_routines.h"
#include "plugins/brdf/base/child_rays.h"
#include "plugins/brdf/base/reflection_bsdf.h"
#include "plugins/brdf/base/reflective_base.h"
#include "plugins/sdk/lib_desc.h"
#include "utils/params/texture_interfaces.h"

using namespace LUtils;

namespace {

// Common glossy inputs are evaluated at the shading point, completed with the anisotropy values,
// and passed to the pooled BRDF together with shaderType. The meaning of transparency is turned
// round on the way, so code after that step must read it as what passes below the layer.
class BRDFReflection : public BRDFAnisoGlossyReflectiveBase<ReflectionBRDF> {
public:
  explicit BRDFReflection(LumoPluginDesc *desc) : BRDFAnisoGlossyReflectiveBase<ReflectionBRDF>(desc) {}

  static void params(LumoSDK::Params<BRDFReflection> p) {
    BRDFAnisoGlossyReflectiveBase<ReflectionBRDF>::params(p);
    p.add("shaderType", &BRDFReflection::shaderType, 0, "0-Blinn, 1-Phong, 2-Ward");
  }

  void initBRDF(LumoContext &rc, CachedBRDF<ReflectionBRDF> *brdf, int flags) override {
    // Anisotropy and rotation come from textures alone and are 0 without one. They are read
    // whether or not mtl_doMaps is on.
    const float anisotropy = aniso.anisotropyTex ? aniso.anisotropyTex->getTexFloat(rc) : 0.0f;
    // The texture value counts full turns, so 0.25 becomes a quarter turn in radians.
    const float rotation = aniso.rotationTex ? aniso.rotationTex->getTexFloat(rc) * brdfTwoPi : 0.0f;
    const LumoParams &options = renderParams(rc);
    // Passing the two render options lets a scene switch off maps and glossiness for this layer.
    GlossyInputs in =
        glossyInputsOf(rc, reflective, glossy, flags, options.options.mtl_doMaps != 0, options.options.mtl_glossy != 0);
    // The layer reflects T of the light and passes the rest below.
    in.transparency = opacityOf(in.transparency);
    // Set after the struct is assigned as a whole, which would otherwise overwrite these fields.
    in.anisotropy = anisotropy;
    in.rotation = rotation;
    in.uvwgen = aniso.uvwgen;
    brdf->setup(rc, in, shaderType);
  }

private:
  int shaderType;
};

struct BRDFReflectionDesc : LumoSDK::TypeDesc<BRDFReflection> {
  BRDFReflectionDesc() : TypeDesc("BRDFReflection", 0x2EC6F159ADull, {EXT_LUMO_PLUGIN, EXT_BSDF}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("BRDFReflection",
                    "All purpose reflection shader that wraps Blinn, Phong, and Ward or a simple mirror",
                    BRDFReflectionDesc);
