// lumo_BRDFPhong: glossy reflection with a cos-power lobe about the mirror
// direction.
#include "lumo/sdk.h"
#include "plugins/brdf/base/phong_bsdf.h"
#include "plugins/brdf/base/reflective_base.h"
#include "plugins/sdk/lib_desc.h"

using namespace LUtils;

namespace {

// Reads neither mtl_doMaps nor mtl_glossy.
class BRDFPhong : public BRDFGlossyReflectiveBase<PhongBSDF> {
public:
  explicit BRDFPhong(LumoPluginDesc *desc) : BRDFGlossyReflectiveBase<PhongBSDF>(desc) {}

  void initBRDF(LumoContext &rc, CachedBRDF<PhongBSDF> *brdf, int flags) override {
    brdf->setup(rc, glossyInputsOf(rc, reflective, glossy, flags));
  }
};

struct BRDFPhongDesc : LumoSDK::TypeDesc<BRDFPhong> {
  BRDFPhongDesc() : TypeDesc("BRDFPhong", 2004101933, {EXT_LUMO_PLUGIN, EXT_BSDF}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("BRDFPhong", "Phong BRDF plugin for Lumo", BRDFPhongDesc);
