// The host's Ruby classes that the extension tests values against, and the
// value classes it defines inside the host module LumoForSketchUp: Vector,
// Color, Transform and Material. Interpreter thread only.
//
// Every handle is false until registration has found the host's classes;
// a test against an unset handle fails and a call on it is skipped, so the
// material editor and the scene upgrade do nothing without them.
#pragma once

#include "bindings/ruby_scenexml/ruby_api.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

struct HostClassHandles {
  // Looked up by RegisterHostClasses.
  VALUE hostModule, sketchup, material, color, vertex, vector3d, point3d, transformation;
  // Defined under the host module by the Register*Class operations.
  VALUE vectorClass, colorClass, transformClass, materialClass;
};
extern HostClassHandles hostClasses;

// Looks up LumoForSketchUp, Sketchup::Material, Sketchup::Color,
// Sketchup::Vertex, Geom::Vector3d, Geom::Point3d, Geom::Transformation and
// Sketchup; when all are defined, sets their handles and defines Vector and
// Color under the host module. When any is missing nothing is set or
// defined and the lookup's error is dropped.
void RegisterHostClasses();
// Each defines its class under the module (superclass Object) with its
// allocator and methods and sets its handle; a definition that raises (a
// constant of that name that is no such class) leaves the handle unset.
void RegisterVectorClass(VALUE module);
void RegisterColorClass(VALUE module);
void RegisterTransformClass(VALUE module);
void RegisterMaterialClass(VALUE module);
// What the entry point runs: RegisterHostClasses, then, when the host
// module was found, RegisterTransformClass and RegisterMaterialClass with it.
void RegisterHostValueClasses();

// True, with the payload copied, when the value is exactly a Color (or a
// Transform) that has a payload; false with out untouched otherwise.
bool RubyToColor(VALUE value, LUtils::Color &out);
bool RubyToTransform(VALUE value, LUtils::Transform &out);
// The same test for a colour: true only when a colour was copied.
inline bool GetRubyColorValue(VALUE value, LUtils::Color &out) { return RubyToColor(value, out); }
// t = t * the value's transform when the value is a Transform with a
// payload, and true; false with t untouched otherwise.
bool ApplyRubyTransform(VALUE value, LUtils::Transform &t);

} // namespace TmkLumoCore
