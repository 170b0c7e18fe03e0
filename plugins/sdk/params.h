// Params<T>: how a plug-in type declares its parameters, each once. One entry
// names the parameter, the member of T that holds its value, the default and
// the help (and hint) texts; the entries, in order, are both the description
// the core lists and the binding of every instance's members.
//
//   class GeomSphere : public PrimitiveGeomSource {
//   public:
//     static void params(LumoSDK::Params<GeomSphere> p) {
//       p.add("radius", &GeomSphere::radius, 1.0f, "Desired radius for the sphere");
//       p.add("subdivs", &GeomSphere::subdivs, 8, "Number of subdivisions ...");
//     }
//     ...
//     float radius;  // no initializer: the table's default is the one value
//     int subdivs;
//   };
//   struct GeomSphereDesc : LumoSDK::TypeDesc<GeomSphere> { ... };  // lib_desc.h
//
// The member's type makes the entry; help and hints may follow every form:
//   int, float, double, Color, AColor, Vector, Matrix, Transform, char*
//       p.add(name, &T::m, default)    the value at the caching time; a bool
//                                      default on an int makes a bool parameter
//                                      (p.add(name, &T::m, false, asOneValueList)
//                                      describes it as a list of one;
//                                      p.add(name, &T::m, true, asList) as a list
//                                      whose element default is true: the member
//                                      holds it until a value gives element 0)
//   PluginBase*, LumoPluginList
//       p.add(name, &T::m, interfaceId)   a linked plug-in (0: any), a list of them
//   TextureInterface*, TextureFloatInterface*
//       p.add(name, &T::m) or p.add(name, &T::m, AColor or float default);
//       p.add(name, &T::m, fromColorTexture): a float input described as a
//       colour texture
//   TextureIntInterface*, TextureVectorInterface*, TextureTransformInterface*
//       p.add(name, &T::m)
//   Animated<V>   as V, and its .param for the value at other times
//   Param         p.add(name, &T::m, listOf(type) / listOf(type, default) /
//                 valueOf(type) / emptyList(type) / plugin(id) / pluginList(id)):
//                 the parameter alone, for lists and reads of one's own
//   outputs       p.output(name, &T::m) offers an interface member, p.output<I>(name)
//                 the instance's own I part
// A Params is a view of the type's table, passed by value. A type's table
// calls its bases' tables first: a Params<T> passes as a Params<Base>
// (PhotoPointLight::params(p)); p.in(&T::part) is the Params<Part> of a member
// struct. A type without a table of its own uses its base's. A choice such as
// "no units" is a choice of which tables to call, made once, in the table.
//
// When: the descriptor fills the table once, while the library loads (texts
// are copied). Every instance it makes has its members bound right after
// construction and written with their defaults; the core writes them again at
// every caching (frameBegin, or the type's own cacheParams), on one thread
// while nothing is evaluated, and render threads only read them. The
// descriptor shows its table to the build's check (EXT_PARAM_TABLE), which
// fails for a parameter bound twice or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "plugins/sdk/param_table.h"
#include "utils/math/math.h"

namespace LUtils {
class LumoParameterList;
class LumoPluginList;
class LumoPluginParameter;
class PluginBase;
class TextureInterface;
class TextureFloatInterface;
class TextureIntInterface;
class TextureVectorInterface;
class TextureTransformInterface;
} // namespace LUtils

namespace LumoSDK {

using LUtils::AColor;
using LUtils::Color;
using LUtils::LumoPluginList;
using LUtils::LumoPluginParameter;
using LUtils::Matrix;
using LUtils::PluginBase;
using LUtils::TextureFloatInterface;
using LUtils::TextureInterface;
using LUtils::TextureIntInterface;
using LUtils::TextureTransformInterface;
using LUtils::TextureVectorInterface;
using LUtils::Transform;
using LUtils::Vector;

// One parameter of the instance, to be read at any index and time.
class Param {
public:
  // The value set on the instance, else the type's default; null without either.
  LumoPluginParameter *get() const;

private:
  friend class ParamTable;
  LUtils::LumoParameterList *list = nullptr;
  int index = -1;
};

// A member cached like V, which keeps its parameter for other times.
template <class V> struct Animated {
  V value;
  Param param;
};

// What a Param entry describes.
struct Shape {
  int type;
  int count;
  uint64_t interfaceId;
  bool emptyDefault;
  // The element default of a list (int, bool or float; false: the type's 0).
  bool hasElement = false;
  double element = 0.0;
};
// A list of a type (a LumoParameterType) without a default; a list of an
// int, bool or float type whose default is empty and whose element default
// is `element` (what the default reads at any index); one value of a type
// without a default; a list whose default is empty; a linked plug-in and a
// list of them, answering interfaceId (0: any).
constexpr Shape listOf(int type) { return {type, 0, 0, false}; }
constexpr Shape listOf(int type, double element) { return {type, 0, 0, true, true, element}; }
constexpr Shape valueOf(int type) { return {type, -1, 0, false}; }
constexpr Shape emptyList(int type) { return {type, 0, 0, true}; }
constexpr Shape plugin(uint64_t interfaceId) { return {pluginParamType, -1, interfaceId, false}; }
constexpr Shape pluginList(uint64_t interfaceId) { return {pluginParamType, 0, interfaceId, false}; }

// A flag described as a list of one value (for tables that list it so); the
// member reads that value.
struct OneValueListTag {};
constexpr OneValueListTag asOneValueList{};
// A flag described as a list (empty by default) with its element default;
// the member reads element 0 of a value that has one.
struct ListTag {};
constexpr ListTag asList{};

// A float texture input described as a colour texture (read as its mean).
struct ColorTextureTag {};
constexpr ColorTextureTag fromColorTexture{};

// A string naming a file the instance reads as it renders; scene loaders
// check that it opens.
struct InputFileTag {};
constexpr InputFileTag inputFile{};

// The byte offset a data member pointer stands for: in the C++ ABI of this
// platform that is exactly its representation (base parts included).
template <class M, class C> std::ptrdiff_t memberOffset(M C::*member) {
  static_assert(sizeof member == sizeof(std::ptrdiff_t), "data member pointers are offsets");
  std::ptrdiff_t offset;
  std::memcpy(&offset, &member, sizeof offset);
  return offset;
}

// The entry just added, for the values it admits (a number's range): a value
// outside it is clamped to the nearer end or refused (the default is used),
// with a warning, where values enter the instance's members.
//   p.add("subdivs", &T::subdivs, 8, "...").clamp(1, LUtils::kMaxSubdivs);  // lumo/param_limits.h
//   p.add("ior", &T::ior, 1.55f, "...").refuse(0.001, 100.0);
// A range on anything but an int, float or double parameter is ignored (the
// table check reports it).
class EntryRange {
public:
  EntryRange(ParamTable *table, int index) : table(table), index(index) {}
  const EntryRange &clamp(double min, double max) const {
    table->setRange(index, min, max, LUtils::RangeRule::Clamp);
    return *this;
  }
  const EntryRange &refuse(double min, double max) const {
    table->setRange(index, min, max, LUtils::RangeRule::Refuse);
    return *this;
  }

private:
  ParamTable *table;
  int index;
};

// Adds a described parameter's entry; the default is written once, here.
template <class T> class Params {
  using Text = const char *;

public:
  explicit Params(ParamTable &table) : table(&table) {}

  // The view of T as its base B: B's table adds B's members.
  template <class B, class = std::enable_if_t<std::is_base_of_v<B, T> && !std::is_same_v<B, T>>>
  operator Params<B>() const {
    return Params<B>(table, table->addGroup(place, &baseOf<B>), 0);
  }
  // The view of a member struct.
  template <class G> Params<G> in(G T::*part) const {
    return Params<G>(table, place.group, place.offset + memberOffset(part));
  }

  EntryRange add(Text n, int T::*m, int def, Text help = nullptr, Text hints = nullptr) {
    return value(table->addParamInt(n, def, -1, help, hints), n, ParamKind::Int, m);
  }
  EntryRange add(Text n, int T::*m, bool def, Text help = nullptr, Text hints = nullptr) {
    return value(table->addParamBool(n, def ? 1 : 0, -1, help, hints), n, ParamKind::Int, m);
  }
  EntryRange add(Text n, int T::*m, bool def, OneValueListTag, Text help = nullptr, Text hints = nullptr) {
    return value(table->addParamBool(n, def ? 1 : 0, 1, help, hints), n, ParamKind::Int, m);
  }
  EntryRange add(Text n, int T::*m, bool def, ListTag, Text help = nullptr, Text hints = nullptr) {
    const EntryRange e = value(table->addParamBool(n, def ? 1 : 0, 0, help, hints), n, ParamKind::Int, m);
    table->startAt(def ? 1 : 0);
    return e;
  }
  EntryRange add(Text n, float T::*m, float def, Text help = nullptr, Text hints = nullptr) {
    return value(table->addParamFloat(n, def, -1, help, hints), n, ParamKind::Float, m);
  }
  EntryRange add(Text n, double T::*m, double def, Text help = nullptr, Text hints = nullptr) {
    return value(table->addParamDouble(n, def, -1, help, hints), n, ParamKind::Double, m);
  }
  EntryRange add(Text n, Color T::*m, const Color &def, Text help = nullptr, Text hints = nullptr) {
    return value(table->addParamColor(n, def, -1, help, hints), n, ParamKind::Color, m);
  }
  EntryRange add(Text n, AColor T::*m, const AColor &def, Text help = nullptr, Text hints = nullptr) {
    return value(table->addParamAColor(n, def, -1, help, hints), n, ParamKind::AColor, m);
  }
  EntryRange add(Text n, Vector T::*m, const Vector &def, Text help = nullptr, Text hints = nullptr) {
    return value(table->addParamVector(n, def, -1, help, hints), n, ParamKind::Vector, m);
  }
  EntryRange add(Text n, Matrix T::*m, const Matrix &def, Text help = nullptr, Text hints = nullptr) {
    return value(table->addParamMatrix(n, def, -1, help, hints), n, ParamKind::Matrix, m);
  }
  EntryRange add(Text n, Transform T::*m, const Transform &def, Text help = nullptr, Text hints = nullptr) {
    return value(table->addParamTransform(n, def, -1, help, hints), n, ParamKind::Transform, m);
  }
  EntryRange add(Text n, char *T::*m, Text def, Text help = nullptr, Text hints = nullptr) {
    return value(table->addParamString(n, def, -1, help, hints), n, ParamKind::String, m);
  }
  EntryRange add(Text n, char *T::*m, Text def, InputFileTag, Text help = nullptr, Text hints = nullptr) {
    const int i = table->addParamString(n, def, -1, help, hints);
    const EntryRange e = value(i, n, ParamKind::String, m);
    table->markInputFile(i);
    return e;
  }

  EntryRange add(Text n, PluginBase *T::*m, uint64_t interfaceId, Text help = nullptr, Text hints = nullptr) {
    return value(table->addParamPlugin(n, interfaceId, -1, help, hints), n, ParamKind::Plugin, m);
  }
  EntryRange add(Text n, LumoPluginList T::*m, uint64_t interfaceId, Text help = nullptr, Text hints = nullptr) {
    return value(table->addParamPlugin(n, interfaceId, 0, help, hints), n, ParamKind::PluginList, m);
  }
  EntryRange add(Text n, TextureInterface *T::*m, Text help = nullptr, Text hints = nullptr) {
    return value(table->addParamTexture(n, -1, help, hints), n, ParamKind::Texture, m);
  }
  EntryRange add(Text n, TextureInterface *T::*m, const AColor &def, Text help = nullptr, Text hints = nullptr) {
    return value(table->addParamTexture(n, def, -1, help, hints), n, ParamKind::Texture, m);
  }
  EntryRange add(Text n, TextureFloatInterface *T::*m, Text help = nullptr, Text hints = nullptr) {
    return value(table->addParamTextureFloat(n, -1, help, hints), n, ParamKind::TextureFloat, m);
  }
  EntryRange add(Text n, TextureFloatInterface *T::*m, float def, Text help = nullptr, Text hints = nullptr) {
    return value(table->addParamTextureFloat(n, def, -1, help, hints), n, ParamKind::TextureFloat, m);
  }
  EntryRange add(Text n, TextureFloatInterface *T::*m, ColorTextureTag, Text help = nullptr, Text hints = nullptr) {
    return value(table->addParamTexture(n, -1, help, hints), n, ParamKind::TextureFloat, m);
  }
  EntryRange add(Text n, TextureIntInterface *T::*m, Text help = nullptr, Text hints = nullptr) {
    return value(table->addParamTextureInt(n, -1, help, hints), n, ParamKind::TextureInt, m);
  }
  EntryRange add(Text n, TextureVectorInterface *T::*m, Text help = nullptr, Text hints = nullptr) {
    return value(table->addParamTextureVector(n, -1, help, hints), n, ParamKind::TextureVector, m);
  }
  EntryRange add(Text n, TextureTransformInterface *T::*m, Text help = nullptr, Text hints = nullptr) {
    return value(table->addParamTextureTransform(n, -1, help, hints), n, ParamKind::TextureTransform, m);
  }

  EntryRange add(Text n, Param T::*m, const Shape &shape, Text help = nullptr, Text hints = nullptr) {
    return value(table->describe(n, shape, help, hints), n, ParamKind::Param, m);
  }
  // Animated<V>: V's entry (a default of D), and the parameter kept.
  template <class V, class D>
  EntryRange add(Text n, Animated<V> T::*m, const D &def, Text help = nullptr, Text hints = nullptr) {
    Params<Animated<V>> a = in(m);
    const EntryRange e = a.add(n, &Animated<V>::value, def, help, hints);
    table->attachParam({a.place.group, a.place.offset + memberOffset(&Animated<V>::param)});
    return e;
  }

  // An interface member offered as an output, or T's own I part.
  template <class I> void output(Text n, I T::*m, Text help = nullptr, Text hints = nullptr) {
    table->recordOutput(table->addOutput(n, outputKind<I>(), help, hints), n, at(m), &memberOutput<I>);
  }
  template <class I> void output(Text n, Text help = nullptr, Text hints = nullptr) {
    table->recordOutput(table->addOutput(n, outputKind<I>(), help, hints), n, place, &ownOutput<I>);
  }

private:
  template <class> friend class Params;
  Params(ParamTable *t, int group, std::ptrdiff_t offset) : table(t), place{group, offset} {}

  template <class M> ParamPlace at(M T::*m) const { return {place.group, place.offset + memberOffset(m)}; }
  template <class M> EntryRange value(int index, Text n, ParamKind kind, M T::*m) {
    table->record(index, n, kind, at(m));
    return EntryRange(table, index);
  }

  template <class B> static char *baseOf(char *object) {
    return reinterpret_cast<char *>(static_cast<B *>(reinterpret_cast<T *>(object)));
  }
  template <class I> static LUtils::PluginInterface *memberOutput(char *member) {
    return reinterpret_cast<I *>(member);
  }
  template <class I> static LUtils::PluginInterface *ownOutput(char *object) {
    return static_cast<I *>(reinterpret_cast<T *>(object));
  }
  // The texture interface an output answers: the one I derives from.
  template <class I> static constexpr ParamKind outputKind() {
    if constexpr (std::is_base_of_v<TextureInterface, I>) return ParamKind::Texture;
    else if constexpr (std::is_base_of_v<TextureFloatInterface, I>) return ParamKind::TextureFloat;
    else if constexpr (std::is_base_of_v<TextureIntInterface, I>) return ParamKind::TextureInt;
    else if constexpr (std::is_base_of_v<TextureVectorInterface, I>) return ParamKind::TextureVector;
    else {
      static_assert(std::is_base_of_v<TextureTransformInterface, I>, "outputs are texture interfaces");
      return ParamKind::TextureTransform;
    }
  }

  ParamTable *table;
  ParamPlace place;
};

} // namespace LumoSDK
