// AnimatedValue: a keyframed value (keys of time and value, read at any time,
// held or blended between keys) and its default interpolaters, with the
// aliases AnimatedInteger, AnimatedFloat and AnimatedTransform.
#pragma once

#include <cmath>
#include <iterator>
#include <map>

#include "utils/math/math.h"

namespace LUtils {

// Key-time order: two times closer than 1e-12 are the same key.
struct KeyTimeLess {
  bool operator()(double a, double b) const { return std::fabs(a - b) >= 1e-12 && a < b; }
};

// Writes into out the blend of a (weight 1 - t) and b (weight t).
template <class T> struct DefaultInterpolater;

template <> struct DefaultInterpolater<int> {
  // Computed in double, truncated toward zero.
  void Interpolate(int &out, double t, const int &a, const int &b) const {
    out = static_cast<int>((1.0 - t) * double(a) + t * double(b));
  }
};

template <> struct DefaultInterpolater<float> {
  // Computed in double, rounded once to float.
  void Interpolate(float &out, double t, const float &a, const float &b) const {
    out = static_cast<float>((1.0 - t) * double(a) + t * double(b));
  }
};

template <> struct DefaultInterpolater<Transform> {
  // Component by component in single precision: no orthonormalisation.
  void Interpolate(Transform &out, double t, const Transform &a, const Transform &b) const {
    const float ft = static_cast<float>(t);
    const float fu = static_cast<float>(1.0 - t);
    out = a * fu + b * ft;
  }
};

// Times are on the renderer's time scale. The keys are read from many
// threads at once without a lock; SetValue must run alone. Reads before the
// first key and after the last hold the end values; a value without keys
// reads as zero.
template <class T, class I = DefaultInterpolater<T>> class AnimatedValue {
public:
  explicit AnimatedValue(bool interpolate) : interpolate_(interpolate) {}
  AnimatedValue(const AnimatedValue &) = default;
  AnimatedValue &operator=(const AnimatedValue &) = default;
  virtual ~AnimatedValue() = default;

  // Replaces the value of the key at time (keeping that key's own time), or
  // adds a key.
  void SetValue(const T &value, double time) {
    auto it = keys_.find(time);
    if (it != keys_.end()) it->second = value;
    else keys_.emplace(time, value);
  }

  T GetValue(double time) const {
    if (keys_.empty()) return zero();
    auto it = keys_.find(time);
    if (it != keys_.end()) return it->second;
    // No key lies within the tolerance, so this is the first key after time.
    auto next = keys_.upper_bound(time);
    if (next == keys_.end()) return std::prev(next)->second;
    if (next == keys_.begin()) return next->second;
    auto prev = std::prev(next);
    if (!interpolate_) return prev->second;
    const double t = (time - prev->first) / (next->first - prev->first);
    T out = zero();
    interpolater_.Interpolate(out, t, prev->second, next->second);
    return out;
  }

  int GetKeyCount() const { return static_cast<int>(keys_.size()); }
  // Time of key i in ascending order; -1.0 outside the keys.
  double GetKeyTime(int i) const {
    if (i < 0 || i >= GetKeyCount()) return -1.0;
    auto it = keys_.begin();
    std::advance(it, i);
    return it->first;
  }
  bool IsInterpolating() const { return interpolate_; }

private:
  static T zero() { return T(0); }

  std::map<double, T, KeyTimeLess> keys_;
  I interpolater_;
  bool interpolate_;
};

using AnimatedInteger = AnimatedValue<int>;
using AnimatedFloat = AnimatedValue<float>;
using AnimatedTransform = AnimatedValue<Transform>;

} // namespace LUtils
