// convert_light: archive, light, asset text.
#include "bindings/ruby_scenexml/convert_light.h"

#include <sstream>

#include "bindings/ruby_scenexml/ruby_bytes.h"
#include "bindings/ruby_scenexml/ruby_values.h"
#include "scenemodel/lights/light_family.h"
#include "scenemodel/xml/xml_asset_writer.h"

namespace TmkLumoCore {

VALUE ConvertLight(VALUE bytes, VALUE kindValue) {
  QuickArchive archive(1);
  if (!RubyBytesToArchive(bytes, archive)) return Qnil;
  int kind = 0;
  if (!RubyKindCode(kindValue, kind)) return Qnil;
  std::shared_ptr<BaseLight> light = CreateLight(kind);
  if (!light || !light->Deserialize(archive)) return Qnil;
  std::wostringstream stream;
  XMLAssetWriter writer(stream);
  light->WriteXML(writer, L"");
  return WideToRubyString(stream.str());
}

} // namespace TmkLumoCore
