// Protected method calls and attribute dictionaries.
#include "bindings/ruby_scenexml/ruby_calls.h"

#include "bindings/ruby_scenexml/ruby_protect.h"
#include "bindings/ruby_scenexml/ruby_values.h"

namespace TmkLumoCore {

// The ids stay zero until InternMethodNames fills them, so the attribute functions below rely on
// that call having come first.
RubyMethodIds rubyIds{};

namespace {

bool interned = false;

// The call array: receiver, method id as an Integer, then the arguments.
VALUE CallTrampoline(VALUE call) {
  if (!IsRubyClassExactly(call, rb_cArray) || RARRAY_LEN(call) < 2) return Qnil;
  const VALUE receiver = rb_ary_entry(call, 0);
  const VALUE idValue = rb_ary_entry(call, 1);
  // The id has to travel as an Integer because the call array holds Ruby values; this undoes the
  // ULL2NUM in CallRubyMethod.
  const ID method = static_cast<ID>(NUM2ULL(idValue));
  const long argc = RARRAY_LEN(call) - 2;
  // The arguments start after the two leading slots: a call with one key has length 3, so argc is
  // 1. rb_funcallv ignores visibility, so the rb_respond_to check in CallRubyMethod is what keeps
  // private methods out.
  return rb_funcallv(receiver, method, static_cast<int>(argc), RARRAY_CONST_PTR(call) + 2);
}

// StringValueCStr raises on a string with an embedded NUL, so the conversion belongs inside the
// protected call along with the evaluation.
VALUE EvalTrampoline(VALUE source) { return rb_eval_string(StringValueCStr(source)); }

// rb_protect passes a single VALUE, so the arguments of new travel as the address of this struct,
// which lives in NewRubyInstance's frame for the whole call.
struct NewCall {
  VALUE klass;
  int argc;
  const VALUE *argv;
};

VALUE NewTrampoline(VALUE data) {
  const auto *call = reinterpret_cast<const NewCall *>(data);
  return rb_class_new_instance(call->argc, call->argv, call->klass);
}

VALUE ConstantTrampoline(VALUE id) { return rb_const_get(rb_cObject, static_cast<ID>(id)); }

VALUE WarnTrampoline(VALUE text) {
  rb_warn("%s", reinterpret_cast<const char *>(text));
  return Qnil;
}

} // namespace

void InternMethodNames() {
  if (interned) return;
  interned = true;
  // The initializers are positional and all of type ID, so their order must match the declaration
  // in RubyMethodIds; the compiler would not notice a swap.
  rubyIds = RubyMethodIds{rb_intern("[]"),         rb_intern("[]="),          rb_intern("attribute_dictionary"),
                          rb_intern("delete_key"), rb_intern("active_model"), rb_intern("materials"),
                          rb_intern("add"),        rb_intern("count"),        rb_intern("length"),
                          rb_intern("name"),       rb_intern("display_name"), rb_intern("casecmp"),
                          rb_intern("material="),  rb_intern("color="),       rb_intern("alpha="),
                          rb_intern("texture="),   rb_intern("to_a"),         rb_intern("position")};
  PendingRubyRaise::RegisterGlobals();
  RegisterCachedStrings();
}

void CallRubyMethod(RubyValueHolder &result, VALUE receiver, ID method, int argc, const VALUE *argv) {
  result = Qnil;
  if (!RTEST(receiver) || !rb_respond_to(receiver, method)) return;
  // The holder keeps the array, and through it the receiver and arguments, reachable while the
  // method runs.
  RubyValueHolder call(rb_ary_new_capa(argc + 2));
  rb_ary_push(call.Get(), receiver);
  rb_ary_push(call.Get(), ULL2NUM(method));
  for (int i = 0; i < argc; ++i) rb_ary_push(call.Get(), argv[i]);
  VALUE answer = Qnil;
  // On a raise ProtectRuby has already set answer to nil. Clearing the error info here drops the
  // exception, whereas NewRubyInstance records it as pending.
  if (ProtectRuby(CallTrampoline, call.Get(), &answer)) rb_set_errinfo(Qnil);
  result = answer;
}

bool NewRubyInstance(VALUE klass, int argc, const VALUE *argv, VALUE &out) {
  NewCall call{klass, argc, argv};
  return ProtectConversion(NewTrampoline, reinterpret_cast<VALUE>(&call), &out);
}

VALUE TopLevelConstant(const char *name) {
  const ID id = rb_intern(name);
  // Testing first gives nil for an undefined name without running const_missing, which
  // rb_const_get would call.
  if (!rb_const_defined(rb_cObject, id)) return Qnil;
  VALUE value = Qnil;
  if (ProtectRuby(ConstantTrampoline, static_cast<VALUE>(id), &value)) rb_set_errinfo(Qnil);
  return value;
}

void RubyWarning(const char *text) {
  if (ProtectRuby(WarnTrampoline, reinterpret_cast<VALUE>(text), nullptr)) rb_set_errinfo(Qnil);
}

bool EvalRubyProtected(const std::string &source, RubyValueHolder *result) {
  if (result) *result = Qnil;
  RubyValueHolder text;
  if (!NarrowToRubyHolder(source, text)) return false;
  VALUE answer = Qnil;
  if (ProtectRuby(EvalTrampoline, text.Get(), &answer)) {
    rb_set_errinfo(Qnil);
    return false;
  }
  if (result) *result = answer;
  return true;
}

bool GetAttribute(const RubyValueHolder &entity, const RubyValueHolder &dictionary, const RubyValueHolder &key,
                  RubyValueHolder &result) {
  result = Qnil;
  if (!RTEST(entity.Get())) return false;
  RubyValueHolder dict;
  CallRubyMethod(dict, entity.Get(), rubyIds.attributeDictionary, {dictionary.Get(), Qfalse});
  if (!RTEST(dict.Get())) return false;
  CallRubyMethod(result, dict.Get(), rubyIds.index, {key.Get()});
  // A stored false counts as absent in the return value, though result still holds it.
  return RTEST(result.Get());
}

bool SetAttribute(const RubyValueHolder &entity, const RubyValueHolder &dictionary, const RubyValueHolder &key,
                  const RubyValueHolder &value, bool create) {
  RubyValueHolder dict;
  CallRubyMethod(dict, entity.Get(), rubyIds.attributeDictionary, {dictionary.Get(), create ? Qtrue : Qfalse});
  if (!RTEST(dict.Get())) return false;
  RubyValueHolder answer;
  CallRubyMethod(answer, dict.Get(), rubyIds.indexSet, {key.Get(), value.Get()});
  // rb_funcallv gives what []= itself returns, not the assigned value as a Ruby assignment
  // expression would. A raise leaves nil, which differs from the truthy dictionary and so reports
  // false.
  return answer.Get() == dict.Get();
}

RubyValueHolder DeleteAttribute(const RubyValueHolder &entity, const RubyValueHolder &dictionary,
                                const RubyValueHolder &key) {
  if (!RTEST(entity.Get())) return RubyValueHolder(Qfalse);
  RubyValueHolder dict;
  CallRubyMethod(dict, entity.Get(), rubyIds.attributeDictionary, {dictionary.Get(), Qfalse});
  if (!RTEST(dict.Get())) return RubyValueHolder(Qfalse);
  RubyValueHolder ignored;
  CallRubyMethod(ignored, dict.Get(), rubyIds.deleteKey, {key.Get()});
  // True says only that the dictionary was found: a missing key or a raise in delete_key gives the
  // same answer.
  return RubyValueHolder(Qtrue);
}

} // namespace TmkLumoCore
