// AnimatedTransform: key lookup, blending and the record.
#include "scenemodel/anim/animated_transform.h"

#include <cmath>
#include <limits>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"

namespace TmkLumoCore {

namespace {

// Keeps a sorted list of timed transforms and evaluates it at any time. New keys go in through
// SetKey, which asks LowerKey for the place, so the order holds without a sort and GetValue can
// stop at the first later key. Deserialize feeds the stored keys through SetKey as well, so keys
// out of order are sorted and keys with the same time merge, the last one read winning.
bool SameKeyTime(double a, double b) { return std::fabs(a - b) < kKeyTimeTolerance; }

// Bytes of one stored key: the double time and the transform.
constexpr uint32_t kKeyBytes = 8 + 48;

} // namespace

std::vector<AnimatedTransform::Key>::iterator AnimatedTransform::LowerKey(double time) {
  auto it = keys_.begin();
  while (it != keys_.end() && !SameKeyTime(it->first, time) && it->first < time) ++it;
  return it;
}

void AnimatedTransform::SetKey(const LUtils::Transform &value, double time) {
  auto it = LowerKey(time);
  if (it != keys_.end() && SameKeyTime(it->first, time)) it->second = value;
  else keys_.insert(it, Key(time, value));
}

void AnimatedTransform::Reset() {
  keys_.clear();
  SetKey(LUtils::Transform(1), 0.0);
}

double AnimatedTransform::GetKeyTime(int i) const {
  if (i < 0 || i >= GetKeyCount()) return std::numeric_limits<double>::quiet_NaN();
  return keys_[static_cast<size_t>(i)].first;
}

LUtils::Transform AnimatedTransform::GetValue(double time) const {
  if (keys_.empty()) return LUtils::Transform(1);
  size_t j = 0;
  for (; j < keys_.size(); ++j) {
    if (SameKeyTime(keys_[j].first, time)) return keys_[j].second;
    if (keys_[j].first > time) break;
  }
  if (j == keys_.size()) return keys_.back().second;
  if (j == 0) return keys_.front().second;
  const Key &a = keys_[j - 1], &b = keys_[j];
  // SetKey keeps finite key times at least the tolerance apart, so the divisor is not zero. With
  // keys at 2 and 6, time 3 gives f = 0.25: three quarters of a and one quarter of b.
  const float f = static_cast<float>((time - a.first) / (b.first - a.first));
  return a.second * (1.0f - f) + b.second * f;
}

bool AnimatedTransform::Serialize(QuickArchive &archive) {
  archive.WriteUInt(MakeVersion(0, 1));
  archive.WriteLength(static_cast<uint32_t>(keys_.size()));
  archive.WriteLength(8);
  for (const Key &k : keys_) {
    archive.WriteDouble(k.first);
    archive.WriteTransform(k.second);
  }
  return true;
}

bool AnimatedTransform::Deserialize(QuickArchive &archive) {
  RecordReadCheck check(archive);
  uint32_t version = 0;
  archive.ReadUInt(version);
  Reset();
  if (VersionMajor(version) != 0 || VersionMinor(version) != 1) return false;
  // Drops the identity key that Reset made, which a refused version keeps. A bad count or key-time
  // size after this point leaves no keys, and GetValue then gives the identity.
  keys_.clear();
  uint32_t count = 0, timeSize = 0;
  if (!archive.ReadCount(count, kKeyBytes)) return false;
  archive.ReadLength(timeSize);
  if (timeSize != 8) return false;
  for (uint32_t i = 0; i < count; ++i) {
    double time = 0.0;
    LUtils::Transform t(1);
    archive.ReadDouble(time);
    archive.ReadTransform(t);
    SetKey(t, time);
  }
  return check.Passed(true);
}

} // namespace TmkLumoCore
