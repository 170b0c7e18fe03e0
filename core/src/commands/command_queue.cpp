// The command queue's records and their byte stream.
#include "lumo/command_queue.h"

#include <algorithm>
#include <cstring>

namespace LUtils {

namespace {
// Lowest byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
void put32(unsigned char *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put64(unsigned char *p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
} // namespace

// The payload is copied into the record, so the caller's buffer may go once this returns. A null
// payload counts as empty even when length is not 0.
void CommandQueue::add(uint32_t kind, uint64_t descriptorId, uint64_t pluginId, const void *payload, uint32_t length) {
  std::lock_guard<std::mutex> lock(mutex);
  records.push_back(Record{kind, descriptorId, pluginId,
                           std::string(static_cast<const char *>(payload ? payload : ""), payload ? length : 0)});
  // An end-of-batch record closes the batch; a record of another kind opens it again.
  open = kind != kChangeEndOfBatch;
}

// Two passes: a null buffer asks for the size, a second call fills it. Records stay in the queue
// after copying, so a reader goes on by passing *next back as from.
int64_t CommandQueue::copySceneChangesToBuffer(void *buffer, uint32_t from, uint32_t *next, int64_t capacity) {
  std::lock_guard<std::mutex> lock(mutex);
  const uint32_t end = uint32_t(records.size());
  if (from > end) from = end;
  if (!buffer) {
    int64_t size = kChangeStreamHeaderBytes;
    for (uint32_t i = from; i < end; ++i) size += kChangeRecordHeaderBytes + int64_t(records[i].payload.size());
    // Remembered for a later call with a negative capacity.
    sizedFrom = from;
    sizedBytes = size;
    if (next) *next = end;
    return size;
  }
  // A negative capacity stands for the size last measured from the same start. Records added since
  // then do not enlarge it, so the copy stays within the buffer that was sized; another start
  // gives 0 and writes nothing.
  if (capacity < 0) capacity = sizedFrom == from ? sizedBytes : 0;
  if (capacity < kChangeStreamHeaderBytes) {
    if (next) *next = from;
    return 0;
  }
  unsigned char *p = static_cast<unsigned char *>(buffer);
  int64_t pos = kChangeStreamHeaderBytes;
  uint32_t i = from;
  for (; i < end; ++i) {
    const Record &r = records[i];
    const int64_t need = kChangeRecordHeaderBytes + int64_t(r.payload.size());
    // Records are copied whole or not at all; the first that does not fit is where *next points.
    if (pos + need > capacity) break;
    unsigned char *h = p + pos;
    std::memset(h, 0, kChangeRecordHeaderBytes);
    put32(h + 4, r.kind);
    put64(h + 8, r.descriptorId);
    put64(h + 16, r.pluginId);
    put32(h + 24, uint32_t(r.payload.size()));
    if (!r.payload.empty()) std::memcpy(h + kChangeRecordHeaderBytes, r.payload.data(), r.payload.size());
    pos += need;
  }
  // The stream header comes last because the number of copied records is known only now: from 3
  // with two records copied stores 2 and then 5.
  put32(p, i - from);
  put32(p + 4, i);
  if (next) *next = i;
  return pos;
}

// Copying records out does not change this answer; it follows the kind of record added.
bool CommandQueue::hasChanges() {
  std::lock_guard<std::mutex> lock(mutex);
  return open;
}

uint32_t CommandQueue::count() {
  std::lock_guard<std::mutex> lock(mutex);
  return uint32_t(records.size());
}

bool CommandQueue::summary(uint32_t index, RecordSummary &out) {
  std::lock_guard<std::mutex> lock(mutex);
  if (index >= records.size()) return false;
  const Record &r = records[index];
  out.kind = r.kind;
  out.pluginId = r.pluginId;
  out.streamBytes = kChangeRecordHeaderBytes + int64_t(r.payload.size());
  out.name.clear();
  if (r.kind == kChangeCreatePlugin || r.kind == kChangeParamValue) {
    // A name is short; a payload without an early NUL names nothing.
    constexpr size_t kNameLimit = 512;
    const void *nul = std::memchr(r.payload.data(), 0, std::min(r.payload.size(), kNameLimit));
    if (nul) out.name.assign(r.payload.data(), static_cast<const char *>(nul));
  }
  return true;
}

} // namespace LUtils
