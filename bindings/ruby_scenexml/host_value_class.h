// What the methods of the host value classes share: payloads attached as
// typed data, classes defined without letting a raise escape, and the run of
// a method body whose argument errors are raised after its C++ work.
#pragma once

#include "bindings/ruby_scenexml/ruby_api.h"
#include "bindings/ruby_scenexml/ruby_protect.h"

namespace TmkLumoCore {

// The payload of a value of the data type; null for any other value and for
// a value whose allocation found no memory.
template <class T> T *PayloadOf(VALUE value, const rb_data_type_t &type) {
  if (!RB_TYPE_P(value, T_DATA) || !rb_typeddata_is_kind_of(value, &type)) return nullptr;
  return static_cast<T *>(DATA_PTR(value));
}

// A data type whose payloads are released by free when the object goes.
rb_data_type_t MakeValueDataType(const char *name, void (*free)(void *));

// The class under the module with its allocator and the methods that
// defineMethods adds; false when any of that raised (its error dropped).
VALUE DefineValueClass(VALUE module, const char *name, rb_alloc_func_t allocate, void (*defineMethods)(VALUE));

// The error a method body decides on. The body returns at once after
// Raise; the error is raised when the body and its locals are gone.
struct MethodRaise {
  VALUE klass = Qnil;
  const char *message = nullptr;
  VALUE Raise(VALUE errorClass, const char *text) {
    klass = errorClass;
    message = text;
    return Qnil;
  }
};

// Runs body(raise) as a module function runs its work (ruby_protect.h):
// an interpreter conversion's raise reaches the caller after the body, and
// so does the error the body decided on.
template <class Body> VALUE RunValueMethod(Body &&body) {
  MethodRaise raise;
  const VALUE result = RunModuleFunction([&body, &raise] { return body(raise); });
  if (raise.message) rb_raise(raise.klass, "%s", raise.message);
  return result;
}

} // namespace TmkLumoCore
