// RubyValueHolder and the keep-alive store: a Ruby value that C++ keeps
// beyond one call stays reachable (and in place) for the collector because
// every holder enters it into the store while it holds it.
//
// The store is a multiset: a value is in it once per holder that holds it.
// Its mark function marks every element without letting compaction move it,
// so the VALUE a holder keeps never goes stale. Interpreter thread only.
#pragma once

#include <cstddef>

#include "bindings/ruby_scenexml/ruby_api.h"

namespace TmkLumoCore {

// Creates the store once per process and registers it with the collector;
// later calls do nothing. After the interpreter's end procs have run, the
// store is closed and Keep/Release do nothing.
void CreateKeepAliveArray();

// Enters a truthy value (nil and false never).
void KeepRubyValue(VALUE value);
// Removes the last entry of a truthy value, if there is one.
void ReleaseRubyValue(VALUE value);
// Entries of the value in the store.
size_t KeepAliveCount(VALUE value);

class RubyValueHolder {
public:
  RubyValueHolder() = default;
  RubyValueHolder(VALUE value) { Set(value); }
  RubyValueHolder(const RubyValueHolder &other) { Set(other.value_); }
  RubyValueHolder &operator=(const RubyValueHolder &other) {
    Set(other.value_);
    return *this;
  }
  RubyValueHolder &operator=(VALUE value) {
    Set(value);
    return *this;
  }
  ~RubyValueHolder() { Set(Qnil); }

  // Keeps the new value before releasing the old one; the same value again
  // changes nothing.
  void Set(VALUE value);
  VALUE Get() const { return value_; }

private:
  VALUE value_ = Qnil;
};

} // namespace TmkLumoCore
