// Protected entry into the interpreter. Ruby raises by longjmp, which would
// skip the destructors of the C++ frames it crosses; so C++ code reaches
// Ruby operations that can raise only through ProtectRuby, and a module
// function runs its C++ work through RunModuleFunction, which re-raises a
// pending Ruby exception only after that work has returned and its locals
// are gone. C++ exceptions stop at the same boundary and give nil.
//
// Interpreter thread only.
#pragma once

#include <type_traits>
#include <utility>

#include "bindings/ruby_scenexml/ruby_api.h"

namespace TmkLumoCore {

// Runs fn(arg) under rb_protect. Returns 0 and stores fn's result, or the
// raise's tag (result nil) when fn raised.
int ProtectRuby(VALUE (*fn)(VALUE), VALUE arg, VALUE *result);

// The exception of a conversion that must reach the calling script: kept
// (with the interpreter's error info) until the module function's C++ work
// has finished, then re-raised unchanged.
class PendingRubyRaise {
public:
  // What is pending: a tag (0 for nothing) and the exception object.
  struct State {
    int tag;
    VALUE error;
  };

  // Keeps the first tag of the current call.
  static void Record(int tag);
  static bool Pending();
  // The kept exception object; nil when nothing is pending.
  static VALUE Error();
  static void Clear();
  // Takes what is pending, leaving nothing pending; Restore puts a taken
  // state back. A module function whose work calls into Ruby that runs
  // another module function keeps its own pending raise across that call.
  static State Take();
  static void Restore(const State &state);
  // Registers the kept exception with the collector; once, at load.
  static void RegisterGlobals();
};

// Runs protected work as the ProtectRuby form of a raising conversion does
// (0 or the tag); true when fn did not raise, else the raise is pending.
bool ProtectConversion(VALUE (*fn)(VALUE), VALUE arg, VALUE *result);

namespace detail {
template <class Work> struct ModuleCall {
  Work *work;
  VALUE result;
};

template <class Work> VALUE RunModuleWork(VALUE data) {
  auto *call = reinterpret_cast<ModuleCall<Work> *>(data);
  try {
    call->result = (*call->work)();
  } catch (...) {
    call->result = Qnil;
  }
  return Qnil;
}
} // namespace detail

// The body of a module function (or of a method of the value classes):
// work() builds the Ruby result from C++ locals of its own. Any C++
// exception gives nil; a raise that work left pending, or one that escaped
// it, reaches the script after work returned. Calls nest: a raise pending
// in an outer call stays pending for it.
template <class Work> VALUE RunModuleFunction(Work &&work) {
  detail::ModuleCall<std::remove_reference_t<Work>> call{&work, Qnil};
  // On the machine stack, which the collector scans and pins.
  const PendingRubyRaise::State outer = PendingRubyRaise::Take();
  int state = 0;
  rb_protect(detail::RunModuleWork<std::remove_reference_t<Work>>, reinterpret_cast<VALUE>(&call), &state);
  const PendingRubyRaise::State inner = PendingRubyRaise::Take();
  PendingRubyRaise::Restore(outer);
  if (state) rb_jump_tag(state);
  if (inner.tag) {
    rb_set_errinfo(inner.error);
    rb_jump_tag(inner.tag);
  }
  return call.result;
}

} // namespace TmkLumoCore
