// Conversions between Ruby values and the extension's texts, numbers and
// colours, the class tests they rest on, and the cached Ruby Strings of the
// stored settings. Interpreter thread only.
//
// Conversions report failure by false and leave their output as it was
// (RubyStringToWide empties it first). Where the interpreter's own
// conversion raises (a value without to_str, an Integer outside 32 bits)
// the raise is kept pending and reaches the script when the module function
// returns (ruby_protect.h); the function then returns false.
#pragma once

#include <memory>
#include <string>

#include "bindings/ruby_scenexml/ruby_api.h"
#include "bindings/ruby_scenexml/ruby_value_holder.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

class BaseTexture;

// The value's class, its singleton class when it has one.
VALUE RubyClassOf(VALUE value);
// RubyClassOf(value) is exactly the class; an unset class handle (0 or
// false) matches nothing.
bool IsRubyClassExactly(VALUE value, VALUE klass);
// Kind-of test: subclasses match.
bool IsRubyKindOf(VALUE value, VALUE klass);

// nil fails without conversion; anything else goes through the
// interpreter's string conversion and must then be exactly a String, whose
// bytes are decoded as UTF-8, else Windows-1252.
bool RubyStringToWide(VALUE value, std::wstring &out);
// A kind of Float only.
bool RubyFloatToDouble(VALUE value, double &out);
// A kind of Integer only, converted to 32 bits (out of range raises).
bool RubyIntegerToInt(VALUE value, int &out);
// Exactly true or false.
bool RubyBoolToBool(VALUE value, bool &out);
// Any value the interpreter converts to a double (an Integer too); false,
// with its TypeError pending, for one it does not.
bool RubyNumberToDouble(VALUE value, double &out);
// The interpreter's conversion to an unsigned 32-bit integer (a Float is
// truncated); false, with the raise pending, for a value it refuses.
bool RubyNumberToUInt(VALUE value, unsigned &out);
// A Fixnum directly, anything else through the interpreter's long
// conversion (the raise pending for a value it refuses).
bool RubyNumberToLong(VALUE value, long &out);

// A new String with the bytes; Qnil only when the interpreter could not
// make it (the raise is then pending).
VALUE NarrowToRubyString(const std::string &text);
// The text as a UTF-8 String.
VALUE WideToRubyString(const std::wstring &text);
// [r, g, b] as Integers: each component times 255, rounded half up, not
// clamped (1.5 gives 383). Qnil when the Array could not be made.
VALUE ColorToRubyArray(const LUtils::Color &color);

// The image file of a bitmap texture as a UTF-8 String in out (nil first).
// An empty pointer or another texture kind leaves nil and is true; a bitmap
// texture without a bitmap buffer leaves nil and is false.
bool TextureFileToRuby(const std::shared_ptr<BaseTexture> &texture, VALUE &out);

// The holder forms: the holder gets the value (nil when nothing was made);
// true when a truthy value was made.
bool NarrowToRubyHolder(const std::string &text, RubyValueHolder &out);
bool WideToRubyHolder(const std::wstring &text, RubyValueHolder &out);
bool ColorToRubyHolder(const LUtils::Color &color, RubyValueHolder &out);
bool TextureFileToRubyHolder(const std::shared_ptr<BaseTexture> &texture, RubyValueHolder &out);

// floor(x), plus 1 when x - floor(x) is 0.5 or more.
double RoundHalfUp(double x);

// A String made once into its global (nil at first, registered with the
// collector by its owner) and kept alive; nil (after the trace line) when
// making it failed, tried again on the next use.
RubyValueHolder CachedString(VALUE &global, const wchar_t *text, const char *trace);

// The settings dictionary name and its key.
RubyValueHolder GuidValue();
RubyValueHolder SerialDataKeyValue();
// Registers the cached Strings with the collector; once, at load.
void RegisterCachedStrings();

} // namespace TmkLumoCore
