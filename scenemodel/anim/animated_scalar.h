// AnimatedReal and AnimatedInt: the scene model's keyframed float and int,
// each an ordered set of (time, value) keys that always starts with a
// default key at time 0, stored as a versioned record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

#include "scenemodel/anim/animated_transform.h"
#include "scenemodel/records/serializable.h"

namespace TmkLumoCore {

// Key-time order of the scene model's keyframed values: two times closer
// than kKeyTimeTolerance are one key.
struct AnimKeyLess {
  bool operator()(double a, double b) const {
    return (a - b >= kKeyTimeTolerance || b - a >= kKeyTimeTolerance) && a < b;
  }
};

// Used on its owner's thread only. Record (version 0.1): the key count, the
// constant 8 (bytes of a key time), the interpolate flag (one byte), then per
// key the time as a double and the value (4 bytes), ascending in time.
template <class T> class AnimatedScalar : public TormakSerializable, public TormakXMLSerializable {
public:
  // Interpolating values blend between keys; the others hold the earlier key.
  explicit AnimatedScalar(bool interpolate) : interpolate_(interpolate) { AnimatedScalar::Reset(); }
  AnimatedScalar(const AnimatedScalar &) = default;
  AnimatedScalar &operator=(const AnimatedScalar &other) {
    if (this != &other) {
      keys_ = other.keys_;
      interpolate_ = other.interpolate_;
    }
    return *this;
  }

  // Always true.
  bool Serialize(QuickArchive &archive) override;
  // Resets, then reads a record of version 0.1; false on another version, a
  // key-time size other than 8, a key count the bytes left cannot hold or a
  // read past the end (the keys read so far stay).
  bool Deserialize(QuickArchive &archive) override;
  // A key's own value; the first or last key's outside the keys; between
  // two keys the earlier one, or with interpolation the blend at the key
  // fraction rounded to float.
  virtual T GetValue(double time);
  // Replaces the value of the key at time (keeping its stored time), or adds
  // a key.
  virtual void SetKey(T value, double time);
  virtual int GetKeyCount() { return static_cast<int>(keys_.size()); }
  // The time of key i in ascending order; a quiet NaN outside the keys.
  virtual double GetKeyTime(int i);
  // One key (0.0, 0); the interpolate flag stays.
  virtual void Reset();

  // Keyframed values have no asset of their own.
  void WriteXML(XMLAssetWriter &, std::wstring) override {}
  std::string GetPluginType() const override { return std::string(); }
  std::string GetCategory() const override { return std::string(); }

  bool IsInterpolating() const { return interpolate_; }
  // Same key count and flag, and key by key the same time and value (exact).
  bool IsEqual(const AnimatedScalar &other) const {
    return interpolate_ == other.interpolate_ && keys_.size() == other.keys_.size() &&
           std::equal(keys_.begin(), keys_.end(), other.keys_.begin(),
                      [](const auto &a, const auto &b) { return a.first == b.first && a.second == b.second; });
  }
  bool operator==(const AnimatedScalar &other) const { return IsEqual(other); }
  bool operator!=(const AnimatedScalar &other) const { return !IsEqual(other); }

private:
  std::map<double, T, AnimKeyLess> keys_;
  bool interpolate_;
};

using AnimatedReal = AnimatedScalar<float>;
using AnimatedInt = AnimatedScalar<int>;

extern template class AnimatedScalar<float>;
extern template class AnimatedScalar<int>;

} // namespace TmkLumoCore
