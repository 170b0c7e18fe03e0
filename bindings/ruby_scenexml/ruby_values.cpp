// Ruby value conversions and the cached Strings.
#include "bindings/ruby_scenexml/ruby_values.h"

#include <cmath>
#include <cstdint>

#include "bindings/ruby_scenexml/debug_trace.h"
#include "bindings/ruby_scenexml/ruby_protect.h"
#include "scenemodel/bitmaps/bitmap_buffer.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/textures/bitmap_texture.h"

namespace TmkLumoCore {

namespace {

// Moves Strings, numbers, colours and texture file names between C++ and Ruby, keeping the
// interpreter's raises inside protected calls. A protected function takes a single VALUE, so its
// arguments travel as the address of a local struct and any result comes back through that struct
// or the returned VALUE. The Ruby-to-C++ conversions test the class or convert under protection
// before they write their output. The cached Strings start as nil, are registered once by
// RegisterCachedStrings and are filled by CachedString on first use.
struct Bytes {
  const char *data;
  long size;
};

VALUE MakeUtf8String(VALUE data) {
  const Bytes *b = reinterpret_cast<const Bytes *>(data);
  return rb_utf8_str_new(b->data, b->size);
}

// The interpreter's call may replace the variable it is pointed at with the to_str result; the
// by-value parameter gives it one of its own, so the caller's VALUE stays as it was.
VALUE StringValueOf(VALUE value) { return rb_string_value(&value); }

// One of the interpreter's numeric conversions, which raise for a value
// they refuse, run protected.
template <class T, T (*Convert)(VALUE)> struct NumberConversion {
  VALUE value;
  T result;
  static VALUE Run(VALUE data) {
    auto *c = reinterpret_cast<NumberConversion *>(data);
    c->result = Convert(c->value);
    return Qnil;
  }
  // The result lands in the local struct first, so out is written only after the conversion has
  // come through without a raise.
  static bool Into(VALUE value, T &out) {
    NumberConversion c{value, T()};
    if (!ProtectConversion(Run, reinterpret_cast<VALUE>(&c), nullptr)) return false;
    out = c.result;
    return true;
  }
};

// The interpreter's conversions are macros or inline forms; these four give them plain functions
// that can serve as template arguments.
int ToInt(VALUE v) { return NUM2INT(v); }
double ToDouble(VALUE v) { return NUM2DBL(v); }
unsigned ToUInt(VALUE v) { return NUM2UINT(v); }
long ToLong(VALUE v) { return NUM2LONG(v); }

VALUE MakeColorArray(VALUE data) {
  const LUtils::Color &c = *reinterpret_cast<const LUtils::Color *>(data);
  VALUE array = rb_ary_new_capa(3);
  const float components[3] = {c.r, c.g, c.b};
  for (long i = 0; i < 3; ++i) {
    // A component of 0.5 gives 127.5, which rounds to 128.
    const float scaled = components[i] * 255.0f;
    // Truncated to 64 bits; the interpreter gets the low 32 as unsigned.
    const int64_t rounded = static_cast<int64_t>(RoundHalfUp(scaled));
    rb_ary_store(array, i, UINT2NUM(static_cast<uint32_t>(rounded)));
  }
  return array;
}

VALUE guidString = Qnil;
VALUE serialDataKeyString = Qnil;

} // namespace

VALUE RubyClassOf(VALUE value) { return rb_class_of(value); }

bool IsRubyClassExactly(VALUE value, VALUE klass) {
  if (!RTEST(klass)) return false;
  return RubyClassOf(value) == klass;
}

bool IsRubyKindOf(VALUE value, VALUE klass) {
  // rb_obj_is_kind_of raises for something that is no class or module, and this call is not
  // protected, so an unset handle must stop here.
  if (!RTEST(klass)) return false;
  return RTEST(rb_obj_is_kind_of(value, klass));
}

bool RubyStringToWide(VALUE value, std::wstring &out) {
  out.clear();
  if (NIL_P(value)) return false;
  VALUE converted = Qnil;
  if (!ProtectConversion(StringValueOf, value, &converted)) return false;
  // A to_str result that is a subclass of String, or a String with its own singleton class, is
  // refused here.
  if (!IsRubyClassExactly(converted, rb_cString)) return false;
  // The length is passed explicitly, so bytes after an embedded zero are kept.
  out = Utf8OrAnsiToWide(std::string(RSTRING_PTR(converted), static_cast<size_t>(RSTRING_LEN(converted))));
  return true;
}

bool RubyFloatToDouble(VALUE value, double &out) {
  if (!IsRubyKindOf(value, rb_cFloat)) return false;
  // A Float converts without raising.
  out = NUM2DBL(value);
  return true;
}

bool RubyIntegerToInt(VALUE value, int &out) {
  // The class test comes first, so a Float is refused instead of truncated and nil causes no
  // raise. 2147483648 passes the test but is refused by the conversion.
  return IsRubyKindOf(value, rb_cInteger) && NumberConversion<int, ToInt>::Into(value, out);
}

bool RubyBoolToBool(VALUE value, bool &out) {
  if (value != Qtrue && value != Qfalse) return false;
  out = value == Qtrue;
  return true;
}

bool RubyNumberToDouble(VALUE value, double &out) { return NumberConversion<double, ToDouble>::Into(value, out); }
bool RubyNumberToUInt(VALUE value, unsigned &out) { return NumberConversion<unsigned, ToUInt>::Into(value, out); }
bool RubyNumberToLong(VALUE value, long &out) {
  if (FIXNUM_P(value)) {
    out = FIX2LONG(value);
    return true;
  }
  return NumberConversion<long, ToLong>::Into(value, out);
}

VALUE NarrowToRubyString(const std::string &text) {
  Bytes bytes{text.data(), static_cast<long>(text.size())};
  VALUE made = Qnil;
  ProtectConversion(MakeUtf8String, reinterpret_cast<VALUE>(&bytes), &made);
  return made;
}

VALUE WideToRubyString(const std::wstring &text) { return NarrowToRubyString(WideToUtf8(text)); }

double RoundHalfUp(double x) {
  // Halves go upwards for negative values too: -2.5 has floor -3 and a difference of 0.5, giving
  // -2.
  const double f = std::floor(x);
  return x - f >= 0.5 ? f + 1.0 : f;
}

VALUE ColorToRubyArray(const LUtils::Color &color) {
  VALUE made = Qnil;
  ProtectConversion(MakeColorArray, reinterpret_cast<VALUE>(&color), &made);
  return made;
}

bool NarrowToRubyHolder(const std::string &text, RubyValueHolder &out) {
  out = NarrowToRubyString(text);
  // An empty text makes an empty String, which is truthy in Ruby, so it counts as success.
  return RTEST(out.Get());
}

bool WideToRubyHolder(const std::wstring &text, RubyValueHolder &out) {
  out = WideToRubyString(text);
  return RTEST(out.Get());
}

bool ColorToRubyHolder(const LUtils::Color &color, RubyValueHolder &out) {
  out = ColorToRubyArray(color);
  return RTEST(out.Get());
}

bool TextureFileToRuby(const std::shared_ptr<BaseTexture> &texture, VALUE &out) {
  out = Qnil;
  // The kind test must precede the cast below, which checks nothing at run time.
  if (!texture || texture->GetKind() != TextureKind::Bitmap) return true;
  const auto &bitmap = static_cast<const BitmapTexture &>(*texture).bitmap;
  // A texture read from a damaged record may hold no bitmap buffer.
  if (!bitmap || bitmap->GetKind() != BitmapKind::Buffer) return false;
  out = WideToRubyString(static_cast<const BitmapBuffer &>(*bitmap).file);
  return RTEST(out);
}

bool TextureFileToRubyHolder(const std::shared_ptr<BaseTexture> &texture, RubyValueHolder &out) {
  VALUE made = Qnil;
  const bool ok = TextureFileToRuby(texture, made);
  out = made;
  return ok;
}

RubyValueHolder CachedString(VALUE &global, const wchar_t *text, const char *trace) {
  if (NIL_P(global)) {
    VALUE made = WideToRubyString(text);
    if (NIL_P(made)) {
      DebugTrace("%s", trace);
      return RubyValueHolder();
    }
    // Set only after success; a failed attempt leaves nil, which is what makes the next call try
    // again. Later callers all get this same String object.
    global = made;
    KeepRubyValue(global);
  }
  return RubyValueHolder(global);
}

void RegisterCachedStrings() {
  // The collector is given the variable's address, not its value, so this can run while the String
  // is still nil.
  rb_gc_register_address(&guidString);
  rb_gc_register_address(&serialDataKeyString);
}

RubyValueHolder GuidValue() {
  return CachedString(guidString, L"{DD17A615-9867-4806-8F46-B37031D7F153}", "about to go boom in GuidValue\n");
}

RubyValueHolder SerialDataKeyValue() {
  return CachedString(serialDataKeyString, L"serial_data", "about to go boom in SerialDataKeyValue\n");
}

} // namespace TmkLumoCore
