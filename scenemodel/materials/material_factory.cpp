// CreateMaterial.
#include "scenemodel/materials/material_factory.h"

#include "scenemodel/materials/material_2sided.h"
#include "scenemodel/materials/material_alpha_contribution.h"
#include "scenemodel/materials/material_angle_blend.h"
#include "scenemodel/materials/material_bump.h"
#include "scenemodel/materials/material_displaced.h"
#include "scenemodel/materials/material_instance.h"
#include "scenemodel/materials/material_layered_brdf.h"
#include "scenemodel/materials/material_linked.h"
#include "scenemodel/materials/material_multi.h"
#include "scenemodel/materials/material_object_exclusion.h"
#include "scenemodel/materials/material_override_environment.h"
#include "scenemodel/materials/material_reference.h"
#include "scenemodel/materials/material_single_brdf.h"
#include "scenemodel/materials/material_skp2sided.h"
#include "scenemodel/materials/material_toon.h"

namespace TmkLumoCore {

// Turns a kind code into an object of the matching class, for example 3 into a MaterialBump and 12
// into a MaterialAngleBlend. The child material field kinds take this function as a template
// argument, so its signature is part of their contract. The codes are also stored in records: a
// new material class needs a case here, or its code produces an empty pointer.
std::shared_ptr<BaseMaterial> CreateMaterial(int kind) {
  switch (kind) {
  // Each case makes a separate object, and the caller gets it as a shared base pointer.
  case MaterialKind::SingleBRDF: return std::make_shared<MaterialSingleBRDF>();
  case MaterialKind::LayeredBRDF: return std::make_shared<MaterialLayeredBRDF>();
  case MaterialKind::Multi: return std::make_shared<MaterialMulti>();
  case MaterialKind::Bump: return std::make_shared<MaterialBump>();
  case MaterialKind::Instance: return std::make_shared<MaterialInstance>();
  case MaterialKind::TwoSided: return std::make_shared<Material2Sided>();
  case MaterialKind::Linked: return std::make_shared<MaterialLinked>();
  case MaterialKind::Skp2Sided: return std::make_shared<MaterialSkp2Sided>();
  case MaterialKind::OverrideEnvironment: return std::make_shared<MaterialOverrideEnvironment>();
  case MaterialKind::Displaced: return std::make_shared<MaterialDisplaced>();
  case MaterialKind::ObjectExclusion: return std::make_shared<MaterialObjectExclusion>();
  case MaterialKind::AlphaContribution: return std::make_shared<MaterialAlphaContribution>();
  case MaterialKind::AngleBlend: return std::make_shared<MaterialAngleBlend>();
  case MaterialKind::Reference: return std::make_shared<MaterialReference>();
  case MaterialKind::Toon: return std::make_shared<MaterialToon>();
  // An unknown code is an ordinary result, not an exception, so callers must test the pointer, as
  // MaterialBump::Deserialize does before it calls Reset.
  default: return nullptr;
  }
}

} // namespace TmkLumoCore
