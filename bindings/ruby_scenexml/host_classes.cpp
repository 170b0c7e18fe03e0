// Registration of the host classes' handles and of the value classes.
#include "bindings/ruby_scenexml/host_classes.h"

#include <iterator>

#include "bindings/ruby_scenexml/host_value_class.h"
#include "bindings/ruby_scenexml/ruby_protect.h"

namespace TmkLumoCore {

// Finds the host's Ruby classes by path, keeps them in hostClasses and defines the extension's
// value classes beside them. The lookups come first and fill hostClasses only when every path
// resolves; the value classes then go under the host module that was found. Lookups and
// definitions run through ProtectRuby, and a caught error is cleared so that no exception stays
// pending. The zeroed handles equal Qfalse, which is why they read as unset before registration.
HostClassHandles hostClasses{};

namespace {

// In the order the handles are listed.
const char *const kHostClassPaths[] = {
    "LumoForSketchUp", "Sketchup::Material", "Sketchup::Color",      "Sketchup::Vertex",
    "Geom::Vector3d",  "Geom::Point3d",      "Geom::Transformation", "Sketchup"};

VALUE PathToClass(VALUE path) { return rb_path2class(reinterpret_cast<const char *>(path)); }

// The arguments of DefineClass behind one pointer, since a protected call passes a single VALUE.
// The struct lives on the stack of DefineValueClass, which outlasts the call.
struct ClassDefinition {
  VALUE module;
  const char *name;
  rb_alloc_func_t allocate;
  void (*defineMethods)(VALUE);
};

VALUE DefineClass(VALUE data) {
  const auto *d = reinterpret_cast<const ClassDefinition *>(data);
  VALUE klass = rb_define_class_under(d->module, d->name, rb_cObject);
  rb_define_alloc_func(klass, d->allocate);
  d->defineMethods(klass);
  return klass;
}

// The handles are roots for the collector, which then never moves what
// they hold.
void RegisterHandleGlobals() {
  // Registering an address again would add a second entry to the collector's list, so this happens
  // once per process.
  static bool registered = false;
  if (registered) return;
  registered = true;
  for (VALUE *handle :
       {&hostClasses.hostModule, &hostClasses.sketchup, &hostClasses.material, &hostClasses.color, &hostClasses.vertex,
        &hostClasses.vector3d, &hostClasses.point3d, &hostClasses.transformation, &hostClasses.vectorClass,
        &hostClasses.colorClass, &hostClasses.transformClass, &hostClasses.materialClass})
    rb_gc_register_address(handle);
}

} // namespace

rb_data_type_t MakeValueDataType(const char *name, void (*free)(void *)) {
  rb_data_type_t type{};
  type.wrap_struct_name = name;
  type.function.dfree = free;
  // Lets the collector call the free function during its sweep, so that function must not give up
  // the interpreter lock.
  type.flags = RUBY_TYPED_FREE_IMMEDIATELY;
  return type;
}

VALUE DefineValueClass(VALUE module, const char *name, rb_alloc_func_t allocate, void (*defineMethods)(VALUE)) {
  ClassDefinition definition{module, name, allocate, defineMethods};
  VALUE klass = Qfalse;
  if (ProtectRuby(DefineClass, reinterpret_cast<VALUE>(&definition), &klass)) {
    rb_set_errinfo(Qnil);
    return Qfalse;
  }
  return klass;
}

void RegisterHostClasses() {
  RegisterHandleGlobals();
  VALUE found[std::size(kHostClassPaths)];
  for (size_t i = 0; i < std::size(kHostClassPaths); ++i) {
    // Results go to found, not to hostClasses, so a path that fails halfway leaves no handle set
    // by the earlier ones.
    if (ProtectRuby(PathToClass, reinterpret_cast<VALUE>(kHostClassPaths[i]), &found[i])) {
      rb_set_errinfo(Qnil);
      return;
    }
  }
  // The indices follow kHostClassPaths, where the Sketchup module itself comes last, at 7.
  hostClasses.hostModule = found[0];
  hostClasses.material = found[1];
  hostClasses.color = found[2];
  hostClasses.vertex = found[3];
  hostClasses.vector3d = found[4];
  hostClasses.point3d = found[5];
  hostClasses.transformation = found[6];
  hostClasses.sketchup = found[7];
  RegisterVectorClass(hostClasses.hostModule);
  RegisterColorClass(hostClasses.hostModule);
}

void RegisterHostValueClasses() {
  RegisterHostClasses();
  if (!RTEST(hostClasses.hostModule)) return;
  RegisterTransformClass(hostClasses.hostModule);
  RegisterMaterialClass(hostClasses.hostModule);
}

} // namespace TmkLumoCore
