// Protected calls and the pending raise of a module function.
#include "bindings/ruby_scenexml/ruby_protect.h"

namespace TmkLumoCore {

namespace {

int pendingTag = 0;
VALUE pendingError = Qnil;

} // namespace

int ProtectRuby(VALUE (*fn)(VALUE), VALUE arg, VALUE *result) {
  int state = 0;
  VALUE r = rb_protect(fn, arg, &state);
  if (result) *result = state ? Qnil : r;
  return state;
}

void PendingRubyRaise::RegisterGlobals() { rb_gc_register_address(&pendingError); }

void PendingRubyRaise::Record(int tag) {
  if (pendingTag) return;
  pendingTag = tag;
  pendingError = rb_errinfo();
  // Later protected calls in the same work start from a clean error state.
  rb_set_errinfo(Qnil);
}

bool PendingRubyRaise::Pending() { return pendingTag != 0; }

VALUE PendingRubyRaise::Error() { return pendingError; }

void PendingRubyRaise::Clear() {
  pendingTag = 0;
  pendingError = Qnil;
}

PendingRubyRaise::State PendingRubyRaise::Take() {
  const State taken{pendingTag, pendingError};
  Clear();
  return taken;
}

void PendingRubyRaise::Restore(const State &state) {
  pendingTag = state.tag;
  pendingError = state.error;
}

bool ProtectConversion(VALUE (*fn)(VALUE), VALUE arg, VALUE *result) {
  const int state = ProtectRuby(fn, arg, result);
  if (state) PendingRubyRaise::Record(state);
  return state == 0;
}

} // namespace TmkLumoCore
