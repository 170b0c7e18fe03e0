// The kinds of record fields: for each kind, the member type it takes and
// how a record stores it, IsEqual compares it, Reset restores it and the XML
// asset writes it. Records name them as Field::Float, Field::OptionalTexture
// and so on (records/record_fields.h); a family may add its own kinds.
#pragma once

#include <algorithm>
#include <any>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "scenemodel/anim/animated_transform.h"
#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/bitmaps/bitmap_factory.h"
#include "scenemodel/lights/light_family.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/textures/texture_factory.h"
#include "scenemodel/textures/texture_tree.h"
#include "scenemodel/transform/transform_components.h"
#include "scenemodel/uvw/uvw_factory.h"
#include "scenemodel/xml/xml_asset_writer.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// The other object as this record's own class when it is of the same kind;
// null otherwise (an empty pointer, another kind, or a foreign class that
// happens to answer the same kind code).
template <class Concrete, class Base>
const Concrete *SameKindAs(const Concrete &self, const std::shared_ptr<Base> &other) {
  if (!self.IsSameKind(other)) return nullptr;
  return dynamic_cast<const Concrete *>(other.get());
}

// Child rule of IsEqual: a set child must equal the other's, an empty one
// requires the other's to be empty too.
template <class Base> bool ChildrenEqual(const std::shared_ptr<Base> &mine, const std::shared_ptr<Base> &other) {
  return mine ? mine->IsEqual(other) : !other;
}

// Replaces a set child by its own deep copy.
template <class Base> void CloneChild(std::shared_ptr<Base> &child) {
  if (child) child = child->Clone();
}

namespace field_io {

inline void Put(QuickArchive &a, float v) { a.WriteFloat(v); }
inline void Put(QuickArchive &a, int32_t v) { a.WriteInt(v); }
inline void Put(QuickArchive &a, uint32_t v) { a.WriteUInt(v); }
inline void Put(QuickArchive &a, bool v) { a.WriteBool(v); }
inline void Put(QuickArchive &a, const LUtils::Color &v) { a.WriteColor(v); }
inline void Put(QuickArchive &a, const LUtils::AColor &v) { a.WriteAColor(v); }
inline void Put(QuickArchive &a, const LUtils::Vector &v) { a.WriteVector(v); }
inline void Put(QuickArchive &a, const LUtils::Matrix &v) { a.WriteMatrix(v); }
inline void Put(QuickArchive &a, const LUtils::Transform &v) { a.WriteTransform(v); }
inline void Put(QuickArchive &a, const std::wstring &v) { a.WriteWString(v); }

inline void Get(QuickArchive &a, float &v) { a.ReadFloat(v); }
inline void Get(QuickArchive &a, int32_t &v) { a.ReadInt(v); }
inline void Get(QuickArchive &a, uint32_t &v) { a.ReadUInt(v); }
inline void Get(QuickArchive &a, bool &v) { a.ReadBool(v); }
inline void Get(QuickArchive &a, LUtils::Color &v) { a.ReadColor(v); }
inline void Get(QuickArchive &a, LUtils::AColor &v) { a.ReadAColor(v); }
inline void Get(QuickArchive &a, LUtils::Vector &v) { a.ReadVector(v); }
inline void Get(QuickArchive &a, LUtils::Matrix &v) { a.ReadMatrix(v); }
inline void Get(QuickArchive &a, LUtils::Transform &v) { a.ReadTransform(v); }
inline void Get(QuickArchive &a, std::wstring &v) { a.ReadWString(v); }

inline void PutParam(XMLAssetWriter &w, const char *n, float v) { w.WriteFloatParam(n, v); }
inline void PutParam(XMLAssetWriter &w, const char *n, int32_t v) { w.WriteIntParam(n, v); }
// Unsigned counts go out as integers.
inline void PutParam(XMLAssetWriter &w, const char *n, uint32_t v) { w.WriteIntParam(n, static_cast<int>(v)); }
inline void PutParam(XMLAssetWriter &w, const char *n, bool v) { w.WriteBoolParam(n, v); }
inline void PutParam(XMLAssetWriter &w, const char *n, const LUtils::Color &v) { w.WriteColorParam(n, v); }
inline void PutParam(XMLAssetWriter &w, const char *n, const LUtils::AColor &v) { w.WriteAColorParam(n, v); }
inline void PutParam(XMLAssetWriter &w, const char *n, const LUtils::Vector &v) { w.WriteVectorParam(n, v); }
inline void PutParam(XMLAssetWriter &w, const char *n, const LUtils::Matrix &v) { w.WriteMatrixParam(n, v); }
inline void PutParam(XMLAssetWriter &w, const char *n, const LUtils::Transform &v) { w.WriteTransformParam(n, v); }
inline void PutParam(XMLAssetWriter &w, const char *n, const std::wstring &v) { w.WriteStringParam(n, v); }

} // namespace field_io

// The field kinds. Each names the member type it takes (Member), says what
// an entry of it may give (kHasDefault: a default; kExported: an asset
// parameter; kChild: an owned child, deep-copied, its assets written first;
// kOwnUrl, of a child: its assets go under the record's own url rather than
// a segment of its own; kRequired: the record cannot be written while it is
// empty; kPathForm: PathBefore) and has the steps the visitors run on such a
// member:
//   Write, Read   its part of the record; false fails the record
//   ReadFromMinor in place of Read where the stored form depends on the
//                 record's minor (field_visitors.h)
//   Equal         IsEqual's rule for it
//   Reset         back to the default
//   Param         its asset parameter; Asset: a child's own assets
//   Clone         a child's deep copy; CloneRenaming: the same in a clone
//                 that gives its materials new unique names
// A family derives a kind of its own from one of these and replaces a step.
template <class T> struct ValueKind {
  using Member = T;
  static constexpr bool kHasDefault = true, kExported = true, kChild = false, kRequired = false, kPathForm = false;
  static bool Write(QuickArchive &a, const T &v) {
    field_io::Put(a, v);
    return true;
  }
  static bool Read(QuickArchive &a, T &v) {
    field_io::Get(a, v);
    return true;
  }
  static bool Equal(const T &x, const T &y) { return x == y; }
  template <class D> static void Reset(T &v, const D &d) { v = d; }
  static void Param(XMLAssetWriter &w, const char *name, const T &v, const std::wstring &) {
    field_io::PutParam(w, name, v);
  }
};

// An int the asset writes as a bool (non-zero is true).
struct IntAsBoolKind : ValueKind<int32_t> {
  static void Param(XMLAssetWriter &w, const char *name, const int32_t &v, const std::wstring &) {
    w.WriteBoolParam(name, v != 0);
  }
};

// Texts compared without regard to ASCII case (file paths, ids).
struct TextNoCaseKind : ValueKind<std::wstring> {
  static bool Equal(const std::wstring &x, const std::wstring &y) { return CompareNoCase(x, y) == 0; }
};

// Texts compared as wide C strings: up to the first zero character.
struct CTextKind : ValueKind<std::wstring> {
  static bool Equal(const std::wstring &x, const std::wstring &y) { return std::wcscmp(x.c_str(), y.c_str()) == 0; }
};

// A child of the family Base: a present flag, then, when set, the kind code
// and the child's record; may be empty.
template <class Base, std::shared_ptr<Base> (*Make)(int)> struct OptionalChildKind {
  using Member = std::shared_ptr<Base>;
  static constexpr bool kHasDefault = false, kExported = true, kChild = true, kRequired = false, kPathForm = false;
  static constexpr bool kOwnUrl = false;
  static bool Write(QuickArchive &a, const Member &c) { return WriteChildSlot(a, c); }
  static bool Read(QuickArchive &a, Member &c) { return ReadChildSlot(a, c, Make); }
  static bool Equal(const Member &x, const Member &y) { return ChildrenEqual(x, y); }
  static void Reset(Member &c) { c.reset(); }
  static void Param(XMLAssetWriter &w, const char *name, const Member &c, const std::wstring &childUrl) {
    w.WritePluginParam(name, std::any(c), childUrl, "");
  }
  static void Asset(XMLAssetWriter &w, const Member &c, const std::wstring &childUrl) {
    if (c) c->WriteXML(w, childUrl);
  }
  static void Clone(Member &c) { CloneChild(c); }
  static void CloneRenaming(Member &c) { CloneChild(c); }
};

// An optional texture, which the oldest minors of some records store as a
// file path (PathBefore).
struct OptionalTextureKind : OptionalChildKind<BaseTexture, CreateTexture> {
  static constexpr bool kPathForm = true;
  static bool ReadPath(QuickArchive &a, Member &c) {
    ReadTexturePath(a, c);
    return true;
  }
};

// A required child: the kind code and the record, no present flag.
// WriteRecord fails before writing anything while one is empty.
template <class Base, std::shared_ptr<Base> (*Make)(int)> struct RequiredChildKind : OptionalChildKind<Base, Make> {
  using Member = std::shared_ptr<Base>;
  static constexpr bool kRequired = true;
  static bool Write(QuickArchive &a, const Member &c) { return WriteBareChild(a, c); }
  static bool Read(QuickArchive &a, Member &c) { return ReadBareChild(a, c, Make); }
};

// A list of children, each stored as ElementKind stores one (a required
// child kind: the kind code and the record): the count, then the children in
// order. A count that the bytes left cannot hold fails before anything is
// allocated; children read are appended to what the list holds, and one
// that fails is not.
template <class ElementKind> struct ChildListKind {
  using Element = typename ElementKind::Member;
  using Member = std::vector<Element>;
  static constexpr bool kHasDefault = false, kExported = false, kChild = true, kRequired = false, kPathForm = false;
  static constexpr bool kOwnUrl = false;
  // The smallest child record: its kind code and a version word.
  static constexpr uint32_t kLeastChildBytes = 8;
  static bool Write(QuickArchive &a, const Member &list) {
    a.WriteLength(static_cast<uint32_t>(list.size()));
    for (const Element &c : list)
      if (!ElementKind::Write(a, c)) return false;
    return true;
  }
  static bool Read(QuickArchive &a, Member &list) {
    uint32_t n = 0;
    if (!a.ReadCount(n, kLeastChildBytes)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      Element c;
      if (!ElementKind::Read(a, c)) return false;
      list.push_back(std::move(c));
    }
    return true;
  }
  static bool Equal(const Member &x, const Member &y) {
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), ElementKind::Equal);
  }
  static void Reset(Member &list) { list.clear(); }
  static void Clone(Member &list) {
    for (Element &c : list) ElementKind::Clone(c);
  }
  static void CloneRenaming(Member &list) {
    for (Element &c : list) ElementKind::CloneRenaming(c);
  }
};

// A record of a value type stored inline, without a kind code.
template <class T> struct NestedKind {
  using Member = T;
  static constexpr bool kHasDefault = false, kExported = false, kChild = false, kRequired = false, kPathForm = false;
  static bool Write(QuickArchive &a, T &v) { return v.Serialize(a); }
  static bool Read(QuickArchive &a, T &v) { return v.Deserialize(a); }
  static bool Equal(const T &x, const T &y) { return x == y; }
  static void Reset(T &v) { v.Reset(); }
};

// A texture placement (TransformComponents), exported as the component lines
// of a transform (Placement) or of a matrix (PlacementAsMatrix).
struct PlacementKind : NestedKind<TransformComponents> {
  static constexpr bool kExported = true;
  static void Param(XMLAssetWriter &w, const char *name, const TransformComponents &v, const std::wstring &) {
    w.WriteComponentTransformParam(name, v);
  }
};
struct PlacementAsMatrixKind : NestedKind<TransformComponents> {
  static constexpr bool kExported = true;
  static void Param(XMLAssetWriter &w, const char *name, const TransformComponents &v, const std::wstring &) {
    w.WriteComponentMatrixParam(name, v);
  }
};

// A keyframed transform, read one nesting level deeper. Reset sets the key at
// time 0 to the identity and leaves keys at other times as they are.
struct KeyframesKind : NestedKind<AnimatedTransform> {
  static bool Read(QuickArchive &a, AnimatedTransform &v) { return ReadNestedRecord(a, v); }
  static void Reset(AnimatedTransform &v) { v.SetKey(LUtils::Transform(1), 0.0); }
};

// The base class's complete record (its own Serialize and Deserialize);
// neither compared, reset nor exported by the derived record's visitors.
struct BaseRecordKind {
  using Member = void;
  static constexpr bool kHasDefault = false, kExported = false, kChild = false, kRequired = false, kPathForm = false;
  template <class B> static bool Write(QuickArchive &a, B &b) { return b.B::Serialize(a); }
  template <class B> static bool Read(QuickArchive &a, B &b) { return b.B::Deserialize(a); }
  template <class B> static bool Equal(const B &, const B &) { return true; }
  template <class B> static void Reset(B &) {}
};

// The kinds as records name them.
namespace Field {
inline constexpr ValueKind<float> Float{};
inline constexpr ValueKind<int32_t> Int{};
inline constexpr ValueKind<uint32_t> UInt{};
inline constexpr ValueKind<bool> Bool{};
inline constexpr IntAsBoolKind IntAsBool{};
inline constexpr ValueKind<LUtils::Color> Color{};
inline constexpr ValueKind<LUtils::AColor> AColor{};
inline constexpr ValueKind<LUtils::Vector> Vector{};
inline constexpr ValueKind<LUtils::Matrix> Matrix{};
inline constexpr ValueKind<LUtils::Transform> Transform{};
inline constexpr ValueKind<std::wstring> Text{};
inline constexpr TextNoCaseKind TextNoCase{};
inline constexpr CTextKind CText{};
inline constexpr OptionalTextureKind OptionalTexture{};
inline constexpr RequiredChildKind<BaseTexture, CreateTexture> RequiredTexture{};
inline constexpr RequiredChildKind<BaseUVW, CreateUVWGen> RequiredUVW{};
inline constexpr RequiredChildKind<BaseBitmap, CreateBitmap> RequiredBitmap{};
inline constexpr PlacementKind Placement{};
inline constexpr PlacementAsMatrixKind PlacementAsMatrix{};
inline constexpr KeyframesKind Keyframes{};
inline constexpr BaseRecordKind BaseRecord{};
} // namespace Field

} // namespace TmkLumoCore
