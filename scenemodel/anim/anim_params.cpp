// Records of the keyframed scene parameters.
#include "scenemodel/anim/anim_params.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/version.h"

namespace TmkLumoCore {

namespace {

// Bytes of one key of the older transform layout: the time and 12 floats.
constexpr uint32_t kTransformKeyBytes = 56;

template <class Value> bool writeParam(QuickArchive &archive, uint32_t version, const std::string &name, Value &v) {
  archive.WriteUInt(version);
  archive.WriteString(name);
  return v.Serialize(archive);
}

// The name and the nested value record of the current layout.
template <class Value> bool readNested(QuickArchive &archive, std::string &name, Value &v) {
  const uint64_t overruns = archive.OverrunCount();
  archive.ReadString(name);
  if (archive.OverrunCount() != overruns) return false;
  return v.Deserialize(archive);
}

} // namespace

bool DefAnimRealParam::Serialize(QuickArchive &archive) {
  return writeParam(archive, MakeVersion(0, 1), name_, value_);
}

bool DefAnimRealParam::Deserialize(QuickArchive &archive) {
  uint32_t version = 0;
  archive.ReadUInt(version);
  value_.Reset();
  if (version != MakeVersion(0, 1)) return false;
  return readNested(archive, name_, value_);
}

bool DefAnimIntParam::Serialize(QuickArchive &archive) { return writeParam(archive, MakeVersion(0, 1), name_, value_); }

bool DefAnimIntParam::Deserialize(QuickArchive &archive) {
  uint32_t version = 0;
  archive.ReadUInt(version);
  value_.Reset();
  if (version != MakeVersion(0, 1)) return false;
  return readNested(archive, name_, value_);
}

bool DefAnimTransformParam::Serialize(QuickArchive &archive) {
  return writeParam(archive, MakeVersion(0, 2), name_, value_);
}

bool DefAnimTransformParam::Deserialize(QuickArchive &archive) {
  const uint64_t overruns = archive.OverrunCount();
  uint32_t version = 0;
  archive.ReadUInt(version);
  value_.Reset();
  if (version == MakeVersion(0, 2)) return readNested(archive, name_, value_);
  if (version != MakeVersion(0, 1)) return false;
  // The older layout: the keys follow the name, added to the identity key.
  archive.ReadString(name_);
  uint32_t n = 0, timeSize = 0;
  if (!archive.ReadCount(n, kTransformKeyBytes)) return false;
  archive.ReadLength(timeSize);
  if (timeSize != 8) return false;
  for (uint32_t i = 0; i < n; i++) {
    double time = 0.0;
    LUtils::Transform t(1);
    archive.ReadDouble(time);
    archive.ReadTransform(t);
    if (archive.OverrunCount() != overruns) return false;
    value_.SetKey(t, time);
  }
  return archive.OverrunCount() == overruns;
}

} // namespace TmkLumoCore
