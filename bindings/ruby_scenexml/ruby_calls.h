// Calls into Ruby that never let an exception escape, the host entities'
// attribute dictionaries, and the method names interned once at load.
// Interpreter thread only.
#pragma once

#include <initializer_list>
#include <string>

#include "bindings/ruby_scenexml/ruby_api.h"
#include "bindings/ruby_scenexml/ruby_value_holder.h"

namespace TmkLumoCore {

// Method ids the extension calls, interned by InternMethodNames.
struct RubyMethodIds {
  ID index, indexSet, attributeDictionary, deleteKey, activeModel, materials, add, count, length, name, displayName,
      casecmp, materialSet, colorSet, alphaSet, textureSet, toA, position;
};
extern RubyMethodIds rubyIds;

// Interns the method names and registers the extension's cached globals;
// once per process (later calls do nothing). The entry point calls it
// first, before anything else touches the interpreter.
void InternMethodNames();

// receiver.method(args...) under the interpreter's protect call. The result
// holder gets the method's result, or nil when the receiver is nil or false
// or lacks the (public) method, or when the method raised; the raise is
// dropped and the script goes on.
void CallRubyMethod(RubyValueHolder &result, VALUE receiver, ID method, int argc, const VALUE *argv);
inline void CallRubyMethod(RubyValueHolder &result, VALUE receiver, ID method, std::initializer_list<VALUE> args) {
  CallRubyMethod(result, receiver, method, static_cast<int>(args.size()), args.begin());
}

// klass.new(args...); false, with the raise pending for the calling
// script, when new raised (an argument error of initialize, say).
bool NewRubyInstance(VALUE klass, int argc, const VALUE *argv, VALUE &out);

// The top-level constant's value; nil when it is not defined (nothing is
// loaded to define it) or reading it raised.
VALUE TopLevelConstant(const char *name);

// The interpreter's warning with the text as it is (never a format); a
// raise of the warning's handler is dropped.
void RubyWarning(const char *text);

// Evaluates Ruby source; true when it raised nothing. The holder, when
// given, is set to nil first and gets the result on success.
bool EvalRubyProtected(const std::string &source, RubyValueHolder *result = nullptr);

// entity.attribute_dictionary(name, false)[key] into result (nil first);
// true when the value is truthy. Never creates the dictionary.
bool GetAttribute(const RubyValueHolder &entity, const RubyValueHolder &dictionary, const RubyValueHolder &key,
                  RubyValueHolder &result);
// entity.attribute_dictionary(name, create)[key] = value; true only when the
// assignment answered the dictionary itself.
bool SetAttribute(const RubyValueHolder &entity, const RubyValueHolder &dictionary, const RubyValueHolder &key,
                  const RubyValueHolder &value, bool create);
// dictionary.delete_key(key); a holder of true when the dictionary existed.
RubyValueHolder DeleteAttribute(const RubyValueHolder &entity, const RubyValueHolder &dictionary,
                                const RubyValueHolder &key);

} // namespace TmkLumoCore
