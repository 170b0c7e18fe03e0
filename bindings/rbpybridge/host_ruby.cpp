// Protected calls of the host's read handler and message box.
#include "bindings/rbpybridge/host_ruby.h"

#include "bindings/ruby_scenexml/ruby_calls.h"
#include "bindings/ruby_scenexml/ruby_protect.h"
#include "bindings/ruby_scenexml/ruby_value_holder.h"
#include "bindings/ruby_scenexml/ruby_values.h"

namespace TmkLumoCore {

namespace {

ID rubyReadHandler = 0;

// The text as a new String; nil when the interpreter could not make one. A
// raise here belongs to no script call, so it is dropped, not kept pending.
bool MakeHostString(const std::string &text, RubyValueHolder &out) {
  if (NarrowToRubyHolder(text, out)) return true;
  rb_set_errinfo(Qnil);
  PendingRubyRaise::Clear();
  return false;
}

struct ReadHandlerCall {
  ID method;
  VALUE text;
};

// rb_funcallv ignores visibility, as a call without receiver does: the
// private methods of the top level answer it.
VALUE CallWithNilReceiver(VALUE data) {
  auto *call = reinterpret_cast<ReadHandlerCall *>(data);
  return rb_funcallv(Qnil, call->method, 1, &call->text);
}

VALUE LookUpHostUI(VALUE) {
  const ID ui = rb_intern("UI");
  return rb_const_defined(rb_cObject, ui) ? rb_const_get(rb_cObject, ui) : Qnil;
}

} // namespace

void SetRubyReadHandler(ID method) { rubyReadHandler = method; }

ID RubyReadHandler() { return rubyReadHandler; }

bool OnRubyThread() { return ruby_native_thread_p() != 0; }

void CallRubyReadHandler(const std::string &text) {
  if (!rubyReadHandler) return;
  RubyValueHolder string;
  if (!MakeHostString(text, string)) return;
  ReadHandlerCall call{rubyReadHandler, string.Get()};
  if (ProtectRuby(CallWithNilReceiver, reinterpret_cast<VALUE>(&call), nullptr)) rb_set_errinfo(Qnil);
}

void ShowHostMessageBox(const std::string &text) {
  VALUE ui = Qnil;
  if (ProtectRuby(LookUpHostUI, Qnil, &ui)) rb_set_errinfo(Qnil);
  if (NIL_P(ui)) return;
  RubyValueHolder string;
  if (!MakeHostString(text, string)) return;
  RubyValueHolder ignored;
  CallRubyMethod(ignored, ui, rb_intern("messagebox"), {string.Get()});
}

} // namespace TmkLumoCore
