// Inflating and checking scene-change streams from a peer.
#include "plugins/rtengine/RTEngine/changes/scene_change_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "lumo/command_queue.h"
#include "plugins/rtengine/RTEngine/hub/le_bytes.h"

namespace LUtils {

namespace {
// Turns a received buffer into a list of records that point into bytes_. inflate() decompresses
// and assign() copies, then both run parse(), which walks the records and checks names and
// parameter payloads through changeName() and splitParamChange(). Results are stored only after
// the last record passes, so a failed check leaves the stream empty.
constexpr size_t kDeclaredLengthBytes = 4;
}

bool SceneChangeStream::inflate(const unsigned char *part, size_t bytes) {
  bytes_.clear();
  records_.clear();
  dataIndex_ = 0;
  if (!part || bytes <= kDeclaredLengthBytes) return false;
  const uint64_t declared = getLE32(part);
  const uint64_t packed = bytes - kDeclaredLengthBytes;
  // Checked before the allocation, which is sized from the declared length: 100 packed bytes may
  // declare at most 103,200.
  if (declared < kChangeStreamHeaderBytes || declared > kChangeBytesLimit || declared > packed * kInflateRatioLimit)
    return false;
  std::vector<unsigned char> out(static_cast<size_t>(declared));
  uLongf made = uLongf(declared);
  // uncompress() sets made to the bytes it produced, so a stream that inflates to fewer than
  // declared is refused too.
  if (uncompress(out.data(), &made, part + kDeclaredLengthBytes, uLong(packed)) != Z_OK || made != declared)
    return false;
  // Must precede parse(), whose records keep pointers into bytes_.
  bytes_ = std::move(out);
  if (parse()) return true;
  bytes_.clear();
  return false;
}

bool SceneChangeStream::assign(const unsigned char *data, size_t bytes) {
  records_.clear();
  dataIndex_ = 0;
  bytes_.assign(data, data + (data ? bytes : 0));
  if (parse()) return true;
  bytes_.clear();
  return false;
}

bool SceneChangeStream::parse() {
  const size_t size = bytes_.size();
  if (size < kChangeStreamHeaderBytes) return false;
  const unsigned char *p = bytes_.data();
  const uint64_t count = getLE32(p);
  // Every record needs at least its header, so the count is bounded by the
  // bytes before anything is reserved for it.
  if (count > (size - kChangeStreamHeaderBytes) / kChangeRecordHeaderBytes) return false;
  std::vector<SceneChangeRecord> records;
  records.reserve(size_t(count));
  size_t at = kChangeStreamHeaderBytes;
  for (uint64_t i = 0; i < count; ++i) {
    // Earlier payloads may have used up the room the count was checked against; at never passes
    // size, so the subtraction cannot wrap.
    if (size - at < kChangeRecordHeaderBytes) return false;
    SceneChangeRecord r;
    r.kind = getLE32(p + at + 4);
    r.descriptorId = getLE64(p + at + 8);
    r.pluginId = getLE64(p + at + 16);
    r.payloadBytes = getLE32(p + at + 24);
    at += kChangeRecordHeaderBytes;
    // Comparing with what is left, rather than adding to at first, keeps a huge length from
    // overflowing.
    if (r.payloadBytes > size - at) return false;
    r.payload = p + at;
    at += r.payloadBytes;
    std::string name;
    ParamChange change;
    // The split results are dropped here; only their validity matters.
    if (r.kind == kChangeCreatePlugin && !changeName(r, name)) return false;
    if (r.kind == kChangeParamValue && !splitParamChange(r, change)) return false;
    if (r.kind == kChangeReplacePlugin && r.payloadBytes < 8) return false;
    records.push_back(r);
  }
  dataIndex_ = getLE32(p + 4);
  records_ = std::move(records);
  return true;
}

bool changeName(const SceneChangeRecord &record, std::string &name, size_t *used) {
  const size_t look = std::min<size_t>(record.payloadBytes, kChangeNameLimit);
  const void *nul = record.payload ? std::memchr(record.payload, 0, look) : nullptr;
  if (!nul) return false;
  const size_t length = size_t(static_cast<const unsigned char *>(nul) - record.payload);
  name.assign(reinterpret_cast<const char *>(record.payload), length);
  if (used) *used = length + 1;
  return true;
}

bool splitParamChange(const SceneChangeRecord &record, ParamChange &out) {
  size_t used = 0;
  if (!changeName(record, out.name, &used)) return false;
  // For a 10-byte payload named "abc", used is 4, the type takes bytes 4 to 7 and the value the
  // last 2.
  if (record.payloadBytes - used < 4) return false;
  out.type = int32_t(getLE32(record.payload + used));
  out.value = record.payload + used + 4;
  out.valueBytes = uint32_t(record.payloadBytes - used - 4);
  return true;
}

} // namespace LUtils
