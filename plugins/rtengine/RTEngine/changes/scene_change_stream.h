// SceneChangeStream: the scene edits a render thread receives after a work
// order, inflated and checked record by record before any of them is
// replayed. The bytes come from a peer, so every length is bounded here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace LUtils {

struct SceneChangeRecord {
  uint32_t kind = 0;
  uint64_t descriptorId = 0;
  uint64_t pluginId = 0;
  // Into the stream's bytes; valid while the stream lives.
  const unsigned char *payload = nullptr;
  uint32_t payloadBytes = 0;
};

// A parameter change (kind 3): the name, the parameter type and the value in
// the core's encoding.
struct ParamChange {
  std::string name;
  int type = 0;
  const unsigned char *value = nullptr;
  uint32_t valueBytes = 0;
};

// Longest name a create or parameter record may carry, its NUL included.
constexpr size_t kChangeNameLimit = 512;
// zlib cannot expand by more than this ratio; a declared length above it is
// a lie.
constexpr uint64_t kInflateRatioLimit = 1032;
// No scene edit is this large; a peer claiming more is refused.
constexpr uint32_t kChangeBytesLimit = 256u << 20;

class SceneChangeStream {
public:
  // The change part of a render-data buffer (declared length u32, then the
  // zlib stream to the end): false, and the stream left empty, unless the
  // length is within the limits, inflation yields exactly that many bytes
  // and every record checks.
  bool inflate(const unsigned char *part, size_t bytes);
  // An uncompressed stream, copied; the same checks.
  bool assign(const unsigned char *data, size_t bytes);

  uint32_t dataIndex() const { return dataIndex_; }
  const std::vector<SceneChangeRecord> &records() const { return records_; }

private:
  bool parse();

  std::vector<unsigned char> bytes_;
  std::vector<SceneChangeRecord> records_;
  uint32_t dataIndex_ = 0;
};

// The NUL-terminated name at the start of a payload, looking at most
// kChangeNameLimit bytes; false when there is none within them.
bool changeName(const SceneChangeRecord &record, std::string &name, size_t *used = nullptr);
// Splits a kind-3 payload; false when the name or the type runs short.
bool splitParamChange(const SceneChangeRecord &record, ParamChange &out);

} // namespace LUtils
