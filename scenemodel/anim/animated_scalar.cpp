// Reading, blending and the record of AnimatedReal and AnimatedInt.
#include "scenemodel/anim/animated_scalar.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/version.h"

namespace TmkLumoCore {

namespace {

// Bytes of one stored key: the time and a 4-byte value.
constexpr uint32_t kScalarKeyBytes = 12;

// The overloads let the template code pick the archive call by T; both forms match the 4 value
// bytes in kScalarKeyBytes.
void writeValue(QuickArchive &a, float v) { a.WriteFloat(v); }
void writeValue(QuickArchive &a, int v) { a.WriteInt(v); }
void readValue(QuickArchive &a, float &v) { a.ReadFloat(v); }
void readValue(QuickArchive &a, int &v) { a.ReadInt(v); }

// Weighs in double and rounds once at the end: blend(0.25, 10, 20) is 12.5.
float blend(float f, float a, float b) { return static_cast<float>((1.0 - double(f)) * a + double(f) * b); }

int blend(float f, int a, int b) {
  const double v = (1.0 - double(f)) * double(a) + double(f) * double(b);
  // The cast drops the fraction towards zero: halfway between 0 and 5 gives 2, between 0 and -5
  // gives -2.
  return static_cast<int>(v);
}

} // namespace

template <class T> bool AnimatedScalar<T>::Serialize(QuickArchive &archive) {
  archive.WriteUInt(MakeVersion(0, 1));
  archive.WriteLength(static_cast<uint32_t>(keys_.size()));
  // Deserialize refuses a record whose value here is not 8.
  archive.WriteLength(8);
  archive.WriteBool(interpolate_);
  for (const auto &key : keys_) {
    archive.WriteDouble(key.first);
    writeValue(archive, key.second);
  }
  return true;
}

template <class T> bool AnimatedScalar<T>::Deserialize(QuickArchive &archive) {
  const uint64_t overruns = archive.OverrunCount();
  uint32_t version = 0;
  archive.ReadUInt(version);
  // Before the version check, so a refused record leaves the default key and not old ones.
  Reset();
  if (version != MakeVersion(0, 1)) return false;
  uint32_t n = 0, timeSize = 0;
  if (!archive.ReadCount(n, kScalarKeyBytes)) return false;
  archive.ReadLength(timeSize);
  if (timeSize != 8) return false;
  archive.ReadBool(interpolate_);
  for (uint32_t i = 0; i < n; i++) {
    double time = 0.0;
    T value = T(0);
    archive.ReadDouble(time);
    readValue(archive, value);
    // Tested before SetKey, so a key cut off by the end of the data is not stored.
    if (archive.OverrunCount() != overruns) return false;
    // A stored key at time 0 replaces the default key that Reset made.
    SetKey(value, time);
  }
  return archive.OverrunCount() == overruns;
}

// With keys (0, 0) and (2, 10), time 0.5 gives f = 0.25 and so 2.5, or 2 for int; without
// interpolation it gives 0.
template <class T> T AnimatedScalar<T>::GetValue(double time) {
  if (keys_.empty()) return T(0);
  auto it = keys_.find(time);
  if (it != keys_.end()) return it->second;
  auto next = keys_.upper_bound(time);
  if (next == keys_.end()) return std::prev(next)->second;
  if (next == keys_.begin() || !interpolate_) return next == keys_.begin() ? next->second : std::prev(next)->second;
  auto prev = std::prev(next);
  // The divisor is positive, as the map's order keeps neighbouring keys apart.
  const float f = static_cast<float>((time - prev->first) / (next->first - prev->first));
  return blend(f, prev->second, next->second);
}

template <class T> void AnimatedScalar<T>::SetKey(T value, double time) {
  auto it = keys_.find(time);
  if (it != keys_.end()) it->second = value;
  else keys_.emplace(time, value);
}

template <class T> double AnimatedScalar<T>::GetKeyTime(int i) {
  if (i < 0 || i >= GetKeyCount()) return std::numeric_limits<double>::quiet_NaN();
  auto it = keys_.begin();
  std::advance(it, i);
  return it->first;
}

template <class T> void AnimatedScalar<T>::Reset() {
  keys_.clear();
  SetKey(T(0), 0.0);
}

// The header declares these two extern, so their code has to be generated here.
template class AnimatedScalar<float>;
template class AnimatedScalar<int>;

} // namespace TmkLumoCore
