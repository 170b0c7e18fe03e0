// lumo_BRDFBlinn (library "BRDFGlossy"): anisotropic glossy reflection with
// the Blinn and the Ward lobe.
#include "lumo/sdk.h"
#include "plugins/brdf/base/blinn_bsdf.h"
#include "plugins/brdf/base/brdf_routines.h"
#include "plugins/brdf/base/reflective_base.h"
#include "plugins/brdf/base/reflective_params.h"
#include "plugins/sdk/lib_desc.h"
#include "utils/params/texture_interfaces.h"

using namespace LUtils;

namespace {

// One initBRDF for both lobes. Neither reads mtl_doMaps nor mtl_glossy.
template <class T> class GlossyBRDF : public BRDFAnisoGlossyReflectiveBase<T> {
public:
  explicit GlossyBRDF(LumoPluginDesc *desc) : BRDFAnisoGlossyReflectiveBase<T>(desc) {}

  void initBRDF(LumoContext &rc, CachedBRDF<T> *brdf, int flags) override {
    // The base class depends on T, so its members are found only through this->.
    const AnisoParamValues &a = this->aniso;
    const float anisotropy = a.anisotropyTex ? a.anisotropyTex->getTexFloat(rc) : 0.0f;
    // The texture value counts in full turns: 0.25 gives a quarter of brdfTwoPi. Without a
    // texture, rotation and anisotropy are both 0.
    const float rotation = a.rotationTex ? a.rotationTex->getTexFloat(rc) * brdfTwoPi : 0.0f;
    // glossyInputsOf supplies the inputs taken from the reflective and glossy parameters; the
    // three anisotropy fields must be filled in afterwards, before setup reads the record.
    GlossyInputs in = glossyInputsOf(rc, this->reflective, this->glossy, flags);
    in.anisotropy = anisotropy;
    in.rotation = rotation;
    in.uvwgen = a.uvwgen;
    brdf->setup(rc, in);
  }
};

using BRDFBlinn = GlossyBRDF<BlinnBSDF>;
using BRDFWard = GlossyBRDF<WardBSDF>;

struct BRDFBlinnDesc : LumoSDK::TypeDesc<BRDFBlinn> {
  BRDFBlinnDesc() : TypeDesc("BRDFBlinn", 2004101903, {EXT_LUMO_PLUGIN, EXT_BSDF}) {}
};

struct BRDFWardDesc : LumoSDK::TypeDesc<BRDFWard> {
  BRDFWardDesc() : TypeDesc("BRDFWard", 2007012601, {EXT_LUMO_PLUGIN, EXT_BSDF}) {}
};

} // namespace

// Both lobes are published from this one library; a further GlossyBRDF variant needs its own
// descriptor added to this list.
LUMO_PLUGIN_LIBRARY("BRDFGlossy", "Glossy BRDFs for Lumo", BRDFBlinnDesc, BRDFWardDesc);
