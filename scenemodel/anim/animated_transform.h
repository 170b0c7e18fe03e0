// AnimatedTransform: a keyframed transform, the placement that lights and
// cameras store. Keys are (time, Transform) pairs in ascending time; there is
// always a key at time 0 after Reset.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "scenemodel/records/serializable.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Two key times closer than this are the same key.
constexpr double kKeyTimeTolerance = 1e-12;

// Used by its owner's thread only. Record (version 0.1): the key count, the
// constant 8 (bytes of a key time), then per key the time as a double and
// the transform (48 bytes).
class AnimatedTransform : public TormakSerializable {
public:
  using Key = std::pair<double, LUtils::Transform>;

  AnimatedTransform() { Reset(); }
  AnimatedTransform(const AnimatedTransform &) = default;
  AnimatedTransform &operator=(const AnimatedTransform &) = default;

  // Appends the record; always true.
  bool Serialize(QuickArchive &archive) override;
  // Resets, then reads a record of version 0.1 into an emptied key set;
  // false on another version, a key-time size other than 8, a key count the
  // archive cannot hold or an overrun (the keys read so far stay).
  bool Deserialize(QuickArchive &archive) override;
  // The transform at a time: a key's own value, the first or last key's
  // outside the keys, else the two neighbouring keys blended linearly
  // component by component. The identity when there are no keys.
  virtual LUtils::Transform GetValue(double time) const;
  // Replaces the value of the key at that time (keeping its stored time), or
  // inserts a new key.
  virtual void SetKey(const LUtils::Transform &value, double time);
  virtual int GetKeyCount() const { return static_cast<int>(keys_.size()); }
  // The time of key i in ascending order; a quiet NaN outside the keys.
  virtual double GetKeyTime(int i) const;
  // One identity key at time 0.
  virtual void Reset();
  virtual std::string GetPluginType() const { return std::string(); }
  virtual std::string GetCategory() const { return std::string(); }
  // Keyframed values have no asset of their own.
  virtual void WriteXML(XMLAssetWriter &, std::wstring) {}

  // Same key count and, key by key, the same time and transform (exact).
  bool IsEqual(const AnimatedTransform &other) const { return keys_ == other.keys_; }
  bool operator==(const AnimatedTransform &other) const { return IsEqual(other); }
  bool operator!=(const AnimatedTransform &other) const { return !IsEqual(other); }

  const std::vector<Key> &Keys() const { return keys_; }

private:
  // The first key whose time is not before `time` by the tolerance.
  std::vector<Key>::iterator LowerKey(double time);

  std::vector<Key> keys_;
};

} // namespace TmkLumoCore
