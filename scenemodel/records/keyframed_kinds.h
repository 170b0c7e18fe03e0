// Field kinds of keyframed members (AnimatedReal, AnimatedInt and an
// AnimatedTransform that resets to its one identity key), stored as their
// own records one nesting level deeper. Neither is exported: their owners'
// assets carry their values where they need them.
#pragma once

#include "scenemodel/anim/animated_scalar.h"
#include "scenemodel/anim/animated_transform.h"
#include "scenemodel/records/field_kinds.h"

namespace TmkLumoCore {

// A keyframed float or int. Reset sets the key at time 0 to the default and
// leaves keys at other times as they are. Minors below RecordFrom store only
// that key, as a bare value (RecordFrom 0: every minor stores the record).
template <class T, int RecordFrom = 0> struct AnimatedValueKind {
  using Member = AnimatedScalar<T>;
  using Default = T;
  static constexpr bool kHasDefault = true, kExported = false, kChild = false, kRequired = false, kPathForm = false;
  static bool Write(QuickArchive &a, Member &v) { return v.Serialize(a); }
  static bool ReadFromMinor(QuickArchive &a, Member &v, int minor) {
    if (minor >= RecordFrom) return ReadNestedRecord(a, v);
    T key = T(0);
    field_io::Get(a, key);
    v.SetKey(key, 0.0);
    return true;
  }
  static bool Equal(const Member &x, const Member &y) { return x == y; }
  template <class D> static void Reset(Member &v, const D &d) { v.SetKey(d, 0.0); }
};

// A keyframed transform whose Reset leaves the one identity key at time 0
// (keys at other times go), unlike Field::Keyframes.
struct ClearedKeyframesKind : KeyframesKind {
  static void Reset(AnimatedTransform &v) { v.Reset(); }
};

namespace Field {
inline constexpr AnimatedValueKind<float> AnimatedReal{};
inline constexpr AnimatedValueKind<int32_t> AnimatedInt{};
inline constexpr ClearedKeyframesKind ClearedKeyframes{};
} // namespace Field

} // namespace TmkLumoCore
