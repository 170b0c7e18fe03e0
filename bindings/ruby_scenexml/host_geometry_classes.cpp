// LumoForSketchUp::Vector, ::Color and ::Transform: payloads from the value
// pools, set from numbers, arrays and the host's geometry and colour values.
#include <cstring>
#include <locale>
#include <sstream>
#include <string>

#include "bindings/ruby_scenexml/host_classes.h"
#include "bindings/ruby_scenexml/host_value_class.h"
#include "bindings/ruby_scenexml/ruby_calls.h"
#include "bindings/ruby_scenexml/ruby_values.h"
#include "bindings/ruby_scenexml/value_pool.h"

namespace TmkLumoCore {

namespace {

// Gives Ruby three small value types whose payloads are native vectors, colours and transforms
// taken from pools. In each class initialize and set are the same function, so a value can be
// refilled in place. Arguments are recognised by their exact class; host objects are read through
// their own to_a or position, and the numbers found go through the interpreter's conversions
// before a payload changes. A method's own errors are returned through MethodRaise, while a
// refused number returns nil with Ruby's error pending. RubyToColor, RubyToTransform and
// ApplyRubyTransform hand copies of payloads to native callers.
static_assert(sizeof(LUtils::Vector) == 12 && sizeof(LUtils::Color) == 12 && sizeof(LUtils::Transform) == 48,
              "the value pools are sized for these payloads");

// Release needs only the pointer, so one free function serves all three pools. Ruby does not call
// it for an object whose payload is null.
void ReleasePooled(void *payload) { ValuePool::Release(payload); }

// Ruby stores the address of the data type in the objects made with it and compares that address
// in type checks, so these three must stay distinct and live as long as the process.
const rb_data_type_t kVectorType = MakeValueDataType("LumoForSketchUp::Vector", ReleasePooled);
const rb_data_type_t kColorType = MakeValueDataType("LumoForSketchUp::Color", ReleasePooled);
const rb_data_type_t kTransformType = MakeValueDataType("LumoForSketchUp::Transform", ReleasePooled);

// Zeroed, so that a value read before initialize (Vector.allocate.to_s)
// shows zeros rather than what the slot held before. The object comes
// first: making it may raise, which must not lose a payload.
template <class T> VALUE AllocatePooled(VALUE klass, ValuePool &pool, const rb_data_type_t &type) {
  const VALUE object = TypedData_Wrap_Struct(klass, &type, nullptr);
  void *payload = pool.Allocate();
  // A null from the pool is kept as the payload; the object then exists without a value, which is
  // why the methods test the payload before using it.
  if (payload) std::memset(payload, 0, sizeof(T));
  DATA_PTR(object) = payload;
  return object;
}

VALUE AllocateVector(VALUE klass) { return AllocatePooled<LUtils::Vector>(klass, VectorValuePool(), kVectorType); }
VALUE AllocateColor(VALUE klass) { return AllocatePooled<LUtils::Color>(klass, ColorValuePool(), kColorType); }
VALUE AllocateTransform(VALUE klass) {
  return AllocatePooled<LUtils::Transform>(klass, TransformValuePool(), kTransformType);
}

LUtils::Vector *VectorOf(VALUE v) { return PayloadOf<LUtils::Vector>(v, kVectorType); }
LUtils::Color *ColorOf(VALUE v) { return PayloadOf<LUtils::Color>(v, kColorType); }
LUtils::Transform *TransformOf(VALUE v) { return PayloadOf<LUtils::Transform>(v, kTransformType); }

// "{ a, b, c }" with the numbers as a plain narrow stream writes them in
// the classic locale (six significant digits).
std::string TripleText(float a, float b, float c) {
  std::ostringstream text;
  // A locale with a decimal comma would make the numbers run together with the separating commas.
  text.imbue(std::locale::classic());
  // For 0.5, 1 and a third the text is "{ 0.5, 1, 0.333333 }"; a whole number gets no decimal
  // point.
  text << "{ " << a << ", " << b << ", " << c << " }";
  return text.str();
}

// Each value through the interpreter's conversion to double; false with
// its TypeError pending at the first it refuses.
bool NumbersToFloats(const VALUE *values, int n, float *out) {
  for (int i = 0; i < n; ++i) {
    double d = 0.0;
    // When a later value is refused, out already holds the earlier ones. Callers therefore pass a
    // local array and touch the payload only after true.
    if (!RubyNumberToDouble(values[i], d)) return false;
    out[i] = static_cast<float>(d);
  }
  return true;
}

// The first n elements of what receiver.to_a answered, when it answered an
// Array holding at least n; false otherwise.
bool ToArrayElements(VALUE receiver, long n, VALUE *elements, RubyValueHolder &array) {
  // The holder belongs to the caller, so the array is still held while the caller converts the
  // elements taken from it.
  CallRubyMethod(array, receiver, rubyIds.toA, {});
  const VALUE a = array.Get();
  // The type is tested first because RARRAY_LEN may be applied only to an Array. A longer array
  // passes and its tail is ignored: the four elements of a Sketchup::Color give red, green and
  // blue, without alpha.
  if (!RB_TYPE_P(a, T_ARRAY) || RARRAY_LEN(a) < n) return false;
  for (long i = 0; i < n; ++i) elements[i] = rb_ary_entry(a, i);
  return true;
}

// Vector#set with one argument. A vertex stands for its position, which is
// taken as the argument in turn, once.
VALUE SetVectorFromOne(VALUE arg, LUtils::Vector &v, VALUE self, MethodRaise &raise, bool vertexAllowed) {
  // Vectors and points take the same path; the flag only picks the wording of the error.
  const bool isVector3d = IsRubyClassExactly(arg, hostClasses.vector3d);
  if (isVector3d || IsRubyClassExactly(arg, hostClasses.point3d)) {
    RubyValueHolder array;
    VALUE xyz[3];
    if (!ToArrayElements(arg, 3, xyz, array))
      return raise.Raise(rb_eArgError, isVector3d ? "invalid Geom::Vector3d#[] result - LumoForSketchUp::Vector#set"
                                                  : "invalid Geom::Point3d#[] result - LumoForSketchUp::Vector#set");
    float read[3];
    // Nothing has been stored yet, so a refused coordinate leaves v with its old value.
    if (!NumbersToFloats(xyz, 3, read)) return Qnil;
    v = LUtils::Vector(read[0], read[1], read[2]);
  } else if (vertexAllowed && IsRubyClassExactly(arg, hostClasses.vertex)) {
    RubyValueHolder position;
    CallRubyMethod(position, arg, rubyIds.position, {});
    if (!RTEST(position.Get()))
      return raise.Raise(rb_eArgError, "invalid Geom::Vertex#position result - LumoForSketchUp::Vector#set");
    // Passing false ends the recursion after one step: if position answered another vertex, no
    // branch would match and v would stay as it is.
    return SetVectorFromOne(position.Get(), v, self, raise, false);
  } else if (IsRubyClassExactly(arg, hostClasses.vectorClass)) {
    const LUtils::Vector *other = VectorOf(arg);
    if (!other) return raise.Raise(rb_eArgError, "invalid LumoForSketchUp::Vector argument in Vector#set");
    v = *other;
  }
  // An argument that matches no branch also ends here, with v unchanged and nothing raised.
  return self;
}

VALUE VectorSet(int argc, VALUE *argv, VALUE self) {
  // Errors are returned through raise because rb_raise leaves by longjmp, which would skip the
  // destructors of C++ locals such as RubyValueHolder.
  return RunValueMethod([=](MethodRaise &raise) -> VALUE {
    LUtils::Vector *v = VectorOf(self);
    if (!IsRubyClassExactly(self, hostClasses.vectorClass) || !v)
      return raise.Raise(rb_eArgError, "invalid self - LumoForSketchUp::Vector#set");
    // With no arguments these zeros are what is stored, so a bare set clears the vector to (0, 0,
    // 0).
    float read[3] = {0.0f, 0.0f, 0.0f};
    switch (argc) {
    case 0: break;
    case 1: return SetVectorFromOne(argv[0], *v, self, raise, true);
    case 3:
      if (!NumbersToFloats(argv, 3, read)) return Qnil;
      break;
    default: return raise.Raise(rb_eArgError, "invalid parameter count - LumoForSketchUp::Vector#set");
    }
    *v = LUtils::Vector(read[0], read[1], read[2]);
    return self;
  });
}

// to_s of a Vector or a Color: its three numbers, nil without a payload.
template <class T, T *(*Of)(VALUE)> VALUE TripleToS(VALUE self) {
  // The accessor is a template argument, not a parameter, so each instance is a plain function of
  // one VALUE that rb_define_method can take.
  return RunModuleFunction([self] {
    const T *p = Of(self);
    return p ? NarrowToRubyString(TripleText((*p)[0], (*p)[1], (*p)[2])) : Qnil;
  });
}

VALUE VectorToA(VALUE self) {
  const LUtils::Vector *v = VectorOf(self);
  if (!v) return Qnil;
  // The floats are widened to Ruby's doubles, which shows their rounding: a component set to 0.1
  // comes back as 0.10000000149011612.
  return rb_ary_new_from_args(3, rb_float_new(v->x), rb_float_new(v->y), rb_float_new(v->z));
}

// Three values where the first decides: Floats are taken as they are,
// Fixnums (converted to unsigned integers) as 0 to 255.
VALUE SetColorFromThree(const VALUE *values, LUtils::Color &c, VALUE self, MethodRaise &raise) {
  float read[3];
  // Only the first value's class picks the scale. (0.5, 1, 0) is read as it stands, the integer 1
  // included, while (255, 128, 0) becomes 1.0, about 0.502 and 0.0.
  if (RB_FLOAT_TYPE_P(values[0])) {
    if (!NumbersToFloats(values, 3, read)) return Qnil;
  } else if (FIXNUM_P(values[0])) {
    for (int i = 0; i < 3; ++i) {
      unsigned level = 0;
      if (!RubyNumberToUInt(values[i], level)) return Qnil;
      // Dividing by a double avoids integer division, which would turn each level below 255 into
      // 0. Nothing is clamped here, so a level of 510 reads as 2.0.
      read[i] = static_cast<float>(level / 255.0);
    }
  } else {
    return raise.Raise(rb_eArgError, "LumoForSketchUp::Color#initialize - invalid arguments: when passing 3 they "
                                     "must be fixnum / floats");
  }
  // Reached only when all three values converted, so a refused one leaves the old colour in place.
  c = LUtils::Color(read[0], read[1], read[2]);
  return self;
}

VALUE ColorInitialize(int argc, VALUE *argv, VALUE self) {
  return RunValueMethod([=](MethodRaise &raise) -> VALUE {
    LUtils::Color *c = ColorOf(self);
    if (!IsRubyClassExactly(self, hostClasses.colorClass) || !c)
      return raise.Raise(rb_eArgError, "invalid self in LumoForSketchUp::Color#initialize");
    if (argc == 0) {
      *c = LUtils::Color(0.0f);
    } else if (argc == 3) {
      return SetColorFromThree(argv, *c, self, raise);
    } else if (argc == 1 && IsRubyClassExactly(argv[0], hostClasses.color)) {
      RubyValueHolder array;
      VALUE rgb[3];
      if (!ToArrayElements(argv[0], 3, rgb, array))
        return raise.Raise(rb_eArgError, "LumoForSketchUp::Color#initialize - invalid to_a in 1 argc color init");
      // The host colour's elements are integer levels, so they take the Fixnum branch and are
      // scaled from 0 to 255 down to 0 to 1.
      return SetColorFromThree(rgb, *c, self, raise);
    } else if (argc == 1 && IsRubyClassExactly(argv[0], hostClasses.colorClass)) {
      const LUtils::Color *other = ColorOf(argv[0]);
      if (!other)
        return raise.Raise(rb_eArgError, "LumoForSketchUp::Color#initialize - invalid LumoForSketchUp::Color to copy");
      *c = *other;
    } else if (argc == 1) {
      return raise.Raise(rb_eArgError, "LumoForSketchUp::Color#initialize - invalid single argument: must be "
                                       "Sketchup::Color or LumoForSketchUp::Color");
    }
    // Two arguments, or four and more, change nothing.
    return self;
  });
}

const char *const kTransformFourArguments = "LumoForSketchUp::Transform#initialize - 4 argument version should be 3 "
                                            "Sketchup::Vector3d / 1 Sketchup::Point3d or 4 LumoForSketchUp::Vector";

// Sixteen numbers, column by column; the fourth of each group is not read.
VALUE TransformFromArray(VALUE array, LUtils::Transform *t, VALUE self, MethodRaise &raise) {
  if (!RB_TYPE_P(array, T_ARRAY) || RARRAY_LEN(array) != 16)
    return raise.Raise(rb_eArgError,
                       "LumoForSketchUp::Transform#initialize - invalid ruby array length - should be 16");
  LUtils::Vector columns[4];
  // Groups 0 to 2 are the matrix columns and group 3 is the offset: elements 0 to 2, 4 to 6 and 8
  // to 10 fill the matrix, 12 to 14 the offset.
  for (int c = 0; c < 4; ++c) {
    const VALUE xyz[3] = {rb_ary_entry(array, 4 * c), rb_ary_entry(array, 4 * c + 1), rb_ary_entry(array, 4 * c + 2)};
    float read[3];
    if (!NumbersToFloats(xyz, 3, read)) return Qnil;
    columns[c] = LUtils::Vector(read[0], read[1], read[2]);
  }
  // A null t means that self has no payload. The argument is still checked in full and its errors
  // raised; only the store is skipped.
  if (t) *t = LUtils::Transform(LUtils::Matrix(columns[0], columns[1], columns[2]), columns[3]);
  return self;
}

// Three matrix columns and the offset, each a Vector with a payload.
VALUE TransformFromVectors(const VALUE *vectors, LUtils::Transform *t, VALUE self, MethodRaise &raise) {
  // These point into payloads owned by the Ruby vectors, so the caller must keep those objects
  // referenced until the transform is stored.
  const LUtils::Vector *v[4];
  for (int i = 0; i < 4; ++i) {
    // A value of another class and a Vector without a payload both become null here and share one
    // error. All four are checked before anything is stored.
    v[i] = IsRubyClassExactly(vectors[i], hostClasses.vectorClass) ? VectorOf(vectors[i]) : nullptr;
    if (!v[i]) return raise.Raise(rb_eArgError, kTransformFourArguments);
  }
  if (t) *t = LUtils::Transform(LUtils::Matrix(*v[0], *v[1], *v[2]), *v[3]);
  return self;
}

VALUE TransformOne(VALUE arg, LUtils::Transform *t, VALUE self, MethodRaise &raise) {
  if (IsRubyClassExactly(arg, hostClasses.transformation)) {
    RubyValueHolder array;
    CallRubyMethod(array, arg, rubyIds.toA, {});
    // Testing for nil and false is enough at this point, because TransformFromArray checks that
    // the value is an Array of sixteen.
    if (!RTEST(array.Get()))
      return raise.Raise(rb_eArgError, "LumoForSketchUp::Transform#initialize - Geom::Transformation#to_a failed");
    return TransformFromArray(array.Get(), t, self, raise);
  }
  if (IsRubyClassExactly(arg, hostClasses.transformClass)) {
    const LUtils::Transform *other = TransformOf(arg);
    if (!other)
      return raise.Raise(rb_eArgError, "LumoForSketchUp::Transform#initialize - invalid LumoForSketchUp::Transform");
    if (t) *t = *other;
    return self;
  }
  // The exact test means that an instance of a subclass of Array is refused when passed directly,
  // whereas the result of to_a above needs only to be some kind of Array.
  if (IsRubyClassExactly(arg, rb_cArray)) return TransformFromArray(arg, t, self, raise);
  return raise.Raise(rb_eArgError, "LumoForSketchUp::Transform#initialize - 1 arg version should be a "
                                   "Geom::Transformation / LumoForSketchUp::Transform / an array with 16 doubles");
}

VALUE TransformInitialize(int argc, VALUE *argv, VALUE self) {
  return RunValueMethod([=](MethodRaise &raise) -> VALUE {
    LUtils::Transform *t = TransformOf(self);
    // Done before the arguments are looked at, so a refused argument leaves the identity and not
    // the former value. Vector and Color keep their old value in that case.
    if (t) t->makeIdentity();
    if (argc == 0) return self;
    if (argc == 1) return TransformOne(argv[0], t, self, raise);
    if (argc != 4) return raise.Raise(rb_eArgError, "LumoForSketchUp::Transform#initialize - invalid argument count");
    // The first argument alone picks the form. In the host form each of the four goes through
    // Vector's own initialize, which is how the fourth can be a point while the others are
    // directions.
    if (IsRubyClassExactly(argv[0], hostClasses.vector3d)) {
      // On the machine stack, where the collector finds them.
      VALUE made[4];
      for (int i = 0; i < 4; ++i)
        if (!NewRubyInstance(hostClasses.vectorClass, 1, &argv[i], made[i])) return Qnil;
      return TransformFromVectors(made, t, self, raise);
    }
    if (IsRubyClassExactly(argv[0], hostClasses.vectorClass)) return TransformFromVectors(argv, t, self, raise);
    return raise.Raise(rb_eArgError, kTransformFourArguments);
  });
}

// self x other, or nil without both payloads.
bool TransformProduct(VALUE self, VALUE other, LUtils::Transform &product) {
  const LUtils::Transform *t = TransformOf(self);
  LUtils::Transform o;
  if (!t || !RubyToTransform(other, o)) return false;
  // The product is a separate object from both operands, so multiplying a transform by itself
  // reads unchanged values throughout.
  product = *t * o;
  return true;
}

VALUE TransformTimes(VALUE self, VALUE other) {
  return RunModuleFunction([=] {
    LUtils::Transform product;
    VALUE made = Qnil;
    // The product is worked out before the new object is made. That object is created without
    // arguments, so it starts as the identity and is then overwritten.
    if (!TransformProduct(self, other, product) || !NewRubyInstance(hostClasses.transformClass, 0, nullptr, made))
      return Qnil;
    LUtils::Transform *p = TransformOf(made);
    if (!p) return Qnil;
    *p = product;
    return made;
  });
}

VALUE TransformTimesAssign(VALUE self, VALUE other) {
  LUtils::Transform product;
  // Success also proves that self has a payload, which is why the store that follows does not test
  // the pointer again.
  if (!TransformProduct(self, other, product)) return Qnil;
  *TransformOf(self) = product;
  return self;
}

VALUE TransformToA(VALUE self) {
  return RunValueMethod([self](MethodRaise &raise) -> VALUE {
    if (!IsRubyClassExactly(self, hostClasses.transformClass))
      return raise.Raise(rb_eArgError, "invalid self - LumoForSketchUp::Transform#to_a");
    const LUtils::Transform *t = TransformOf(self);
    if (!t) return raise.Raise(rb_eRuntimeError, "invalid transform - LumoForSketchUp::Transform#to_a");
    RubyValueHolder array;
    // Array.new(12) answers twelve nils, so the stores below replace existing slots and never have
    // to grow the array.
    CallRubyMethod(array, rb_cArray, rb_intern("new"), {INT2FIX(12)});
    if (!RB_TYPE_P(array.Get(), T_ARRAY) || RARRAY_LEN(array.Get()) != 12)
      return raise.Raise(rb_eRuntimeError, "failed to create array - LumoForSketchUp::Transform#to_a");
    // Matrix columns first, offset last, three numbers each: the offset lands at indices 9 to 11.
    // There is no fourth component per column, so this is not the sixteen-number form that
    // initialize reads.
    const LUtils::Vector *columns[4] = {&t->m.f[0], &t->m.f[1], &t->m.f[2], &t->offs};
    long i = 0;
    for (const LUtils::Vector *c : columns)
      for (float x : {c->x, c->y, c->z}) rb_ary_store(array.Get(), i++, rb_float_new(x));
    return array.Get();
  });
}

VALUE TransformToS(VALUE self) {
  return RunModuleFunction([self] {
    const LUtils::Transform *t = TransformOf(self);
    if (!t) return Qnil;
    // One line per column with the offset last; the identity reads "{ 1, 0, 0 }", "{ 0, 1, 0 }",
    // "{ 0, 0, 1 }" and "{ 0, 0, 0 }", each followed by a newline.
    std::string text;
    for (const LUtils::Vector &c : {t->m.f[0], t->m.f[1], t->m.f[2], t->offs}) text += TripleText(c.x, c.y, c.z) + "\n";
    return NarrowToRubyString(text);
  });
}

void DefineVectorMethods(VALUE klass) {
  // The arity -1 passes argc and argv, so the function counts its arguments itself and words its
  // own error for a wrong number.
  rb_define_method(klass, "set", VectorSet, -1);
  rb_define_method(klass, "initialize", VectorSet, -1);
  rb_define_method(klass, "to_s", (TripleToS<LUtils::Vector, VectorOf>), 0);
  // With to_str Ruby converts the value implicitly where a String is expected, for example on the
  // right of a string concatenation.
  rb_define_method(klass, "to_str", (TripleToS<LUtils::Vector, VectorOf>), 0);
  rb_define_method(klass, "to_a", VectorToA, 0);
}

void DefineColorMethods(VALUE klass) {
  rb_define_method(klass, "initialize", ColorInitialize, -1);
  rb_define_method(klass, "set", ColorInitialize, -1);
  rb_define_method(klass, "to_s", (TripleToS<LUtils::Color, ColorOf>), 0);
  rb_define_method(klass, "to_str", (TripleToS<LUtils::Color, ColorOf>), 0);
}

void DefineTransformMethods(VALUE klass) {
  rb_define_method(klass, "initialize", TransformInitialize, -1);
  rb_define_method(klass, "set", TransformInitialize, -1);
  rb_define_method(klass, "to_s", TransformToS, 0);
  rb_define_method(klass, "to_str", TransformToS, 0);
  rb_define_method(klass, "*", TransformTimes, 1);
  rb_define_method(klass, "*=", TransformTimesAssign, 1);
  rb_define_method(klass, "to_a", TransformToA, 0);
}

} // namespace

void RegisterVectorClass(VALUE module) {
  hostClasses.vectorClass = DefineValueClass(module, "Vector", AllocateVector, DefineVectorMethods);
}

void RegisterColorClass(VALUE module) {
  hostClasses.colorClass = DefineValueClass(module, "Color", AllocateColor, DefineColorMethods);
}

void RegisterTransformClass(VALUE module) {
  hostClasses.transformClass = DefineValueClass(module, "Transform", AllocateTransform, DefineTransformMethods);
}

bool RubyToColor(VALUE value, LUtils::Color &out) {
  // The class test precedes the payload access, so a subclass instance or another kind of value
  // counts as no colour. An unset handle gives the same result.
  const LUtils::Color *c = IsRubyClassExactly(value, hostClasses.colorClass) ? ColorOf(value) : nullptr;
  if (c) out = *c;
  return c != nullptr;
}

bool RubyToTransform(VALUE value, LUtils::Transform &out) {
  const LUtils::Transform *t = IsRubyClassExactly(value, hostClasses.transformClass) ? TransformOf(value) : nullptr;
  if (t) out = *t;
  return t != nullptr;
}

bool ApplyRubyTransform(VALUE value, LUtils::Transform &t) {
  LUtils::Transform other;
  if (!RubyToTransform(value, other)) return false;
  // The value's transform goes on the right, as the argument does in the Ruby operator *. The
  // order matters, since transform products do not commute.
  t = t * other;
  return true;
}

} // namespace TmkLumoCore
