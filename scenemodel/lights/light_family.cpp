// The light factory, the kind names and the light document.
#include "scenemodel/lights/light_family.h"

#include <sstream>

#include "scenemodel/lights/ies_light.h"
#include "scenemodel/lights/maya_direct_light.h"
#include "scenemodel/lights/omni_light.h"
#include "scenemodel/lights/rectangle_light.h"
#include "scenemodel/lights/sphere_light.h"
#include "scenemodel/lights/spot_light.h"
#include "scenemodel/lights/sun_light.h"
#include "scenemodel/xml/xml_asset_writer.h"

namespace TmkLumoCore {

// Maps a light's integer kind code to a new object or a display name, and writes one light as XML
// through its virtual WriteXML. The table is indexed directly by kind code, so its entries must
// stay in code order with the invalid name last. The strings may be built during static
// initialization, so initializers in other source files must not rely on them.
const std::wstring LightKindNames[kLightKindNameCount] = {L"Infinite Direct Light",
                                                          L"Positional Direct Light",
                                                          L"Omni Light",
                                                          L"Rectangle Light",
                                                          L"Spot Light",
                                                          L"Sun Light",
                                                          L"IES Light",
                                                          L"Sphere Light",
                                                          L"Invalid Light"};

std::shared_ptr<BaseLight> CreateLight(int kind) {
  switch (kind) {
  case LightKind::MayaDirect: return std::make_shared<MayaDirectLight>();
  case LightKind::Omni: return std::make_shared<OmniLight>();
  case LightKind::Rectangle: return std::make_shared<RectangleLight>();
  case LightKind::Spot: return std::make_shared<SpotLight>();
  case LightKind::Sun: return std::make_shared<SunLight>();
  case LightKind::IES: return std::make_shared<IESLight>();
  case LightKind::Sphere: return std::make_shared<SphereLight>();
  // Kind 1 also ends here, although GetLightKindName(1) still returns "Positional Direct Light";
  // having a name does not mean a light can be created, so callers must test the pointer.
  default: return nullptr;
  }
}

// Both -1 and 9 give entry 8, the same name that code 8 reaches directly.
const std::wstring &GetLightKindName(int kind) {
  // A caller's number never indexes past the table.
  if (kind < 0 || kind >= kLightKindNameCount) return LightKindNames[kLightKindNameCount - 1];
  return LightKindNames[kind];
}

std::wstring WriteLightDocument(const std::shared_ptr<BaseLight> &light) {
  std::wostringstream stream;
  XMLAssetWriter writer(stream);
  writer.BeginAssets();
  // An empty pointer still yields a document, an Assets element with no light in it.
  if (light) light->WriteXML(writer, L"");
  writer.EndAssets();
  return stream.str();
}

} // namespace TmkLumoCore
