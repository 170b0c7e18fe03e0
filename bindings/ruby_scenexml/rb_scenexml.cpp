// The entry point of RbSceneXml: the module and its four functions.
#include "bindings/ruby_scenexml/convert_light.h"
#include "bindings/ruby_scenexml/convert_material.h"
#include "bindings/ruby_scenexml/host_classes.h"
#include "bindings/ruby_scenexml/ruby_api.h"
#include "bindings/ruby_scenexml/ruby_calls.h"
#include "bindings/ruby_scenexml/ruby_protect.h"
#include "bindings/ruby_scenexml/ruby_value_holder.h"
#include "bindings/ruby_scenexml/skp_module.h"

namespace {

using TmkLumoCore::RunModuleFunction;

VALUE OldDeserialize(VALUE, VALUE entity) {
  return RunModuleFunction([entity] { return TmkLumoCore::OldDeserialize(entity); });
}

VALUE SerializeToXml(VALUE, VALUE) {
  return RunModuleFunction([] { return TmkLumoCore::SerializeToXml(); });
}

VALUE ConvertMaterial(VALUE, VALUE bytes, VALUE kind) {
  return RunModuleFunction([bytes, kind] { return TmkLumoCore::ConvertMaterial(bytes, kind); });
}

VALUE ConvertLight(VALUE, VALUE bytes, VALUE kind) {
  return RunModuleFunction([bytes, kind] { return TmkLumoCore::ConvertLight(bytes, kind); });
}

} // namespace

extern "C" __attribute__((visibility("default"))) void Init_RbSceneXml() {
  TmkLumoCore::InternMethodNames();
  VALUE module = rb_define_module("RbSceneXml");
  TmkLumoCore::CreateKeepAliveArray();
  rb_define_module_function(module, "old_deserialize", OldDeserialize, 1);
  rb_define_module_function(module, "serialize_to_xml", SerializeToXml, 1);
  rb_define_module_function(module, "convert_material", ConvertMaterial, 2);
  rb_define_module_function(module, "convert_light", ConvertLight, 2);
  // The host value classes exist once the host's own classes do; without
  // them the extension loads all the same and its host steps do nothing.
  TmkLumoCore::RegisterHostValueClasses();
}
