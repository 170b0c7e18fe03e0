// CreateBRDF.
#include "scenemodel/brdfs/brdf_factory.h"

#include "scenemodel/brdfs/diffuse_brdf.h"
#include "scenemodel/brdfs/glass_brdf.h"
#include "scenemodel/brdfs/glossy_brdf.h"
#include "scenemodel/brdfs/light_brdf.h"
#include "scenemodel/brdfs/mirror_brdf.h"

namespace TmkLumoCore {

// Turns a kind code into a new layer held by a Base_BRDF pointer. Each layer's constructor calls
// its own Reset, so the result has its defaults before a record is read. Codes are matched whole,
// not as bits: 3 finds no case and gives an empty pointer.
std::shared_ptr<Base_BRDF> CreateBRDF(int kind) {
  switch (kind) {
  case BRDFKind::Glass: return std::make_shared<Glass_BRDF>();
  case BRDFKind::Diffuse: return std::make_shared<Diffuse_BRDF>();
  case BRDFKind::Blinn: return std::make_shared<Blinn_BRDF>();
  case BRDFKind::Phong: return std::make_shared<Phong_BRDF>();
  case BRDFKind::Mirror: return std::make_shared<Mirror_BRDF>();
  case BRDFKind::Light: return std::make_shared<Light_BRDF>();
  default: return nullptr;
  }
}

} // namespace TmkLumoCore
