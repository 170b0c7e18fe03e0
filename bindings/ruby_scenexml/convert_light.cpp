// convert_light: archive, light, asset text.
#include "bindings/ruby_scenexml/convert_light.h"

#include "bindings/ruby_scenexml/stored_record_xml.h"
#include "scenemodel/lights/light_family.h"

namespace TmkLumoCore {

// Hands StoredRecordToXml the two steps particular to lights: CreateLight makes the object, and
// the light's own WriteXML writes it.
VALUE ConvertLight(VALUE bytes, VALUE kind) {
  return StoredRecordToXml(bytes, kind, CreateLight,
                           [](const std::shared_ptr<BaseLight> &light, XMLAssetWriter &w) { light->WriteXML(w, L""); });
}

} // namespace TmkLumoCore
