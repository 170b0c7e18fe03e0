// CommandQueue: the scene edits recorded on the client, kept in order and
// copied out as a byte stream that another machine's scene replays; and the
// encoding of parameter values that the records carry.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "lumo/interface_ids.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

class LumoPluginParameter;
class PluginBase;

enum SceneChangeKind : uint32_t {
  kChangeDeletePlugin = 0,
  kChangeBeginPlugin = 1,
  kChangeCreatePlugin = 2,
  kChangeParamValue = 3,
  kChangeGeometry = 4,
  kChangeFullReloadBegin = 5,
  kChangeFullReloadEnd = 6,
  kChangeReplacePlugin = 7,
  kChangeEndOfBatch = 8,
};

// The stream: u32 record count, u32 data index (the queue index it brings a
// scene to), then per record a 40-byte header {4 zero bytes, u32 kind, u64
// descriptor id, u64 plug-in id, u32 payload length, 12 zero bytes} and the
// payload. Little-endian throughout.
constexpr uint32_t kChangeStreamHeaderBytes = 8;
constexpr uint32_t kChangeRecordHeaderBytes = 40;

// Shared by every scene over one plug-in manager; any thread may record and
// copy (one lock).
class CommandQueue {
public:
  void add(uint32_t kind, uint64_t descriptorId, uint64_t pluginId, const void *payload, uint32_t length);
  // The stream of the records from index `from` to the end; *next (may be
  // null) receives the end index. A null buffer gives the size only. With a
  // buffer, at most capacity bytes are written (capacity < 0: the size that
  // the last size-only call for the same `from` reported, so that records
  // added in between never overflow the caller's buffer); the records that
  // do not fit are left for the next copy. Returns the bytes written.
  int64_t copySceneChangesToBuffer(void *buffer, uint32_t from, uint32_t *next, int64_t capacity = -1);
  // True when a batch was begun and not yet closed with kChangeEndOfBatch.
  bool hasChanges();
  uint32_t count();

  // What a message to a user says of one record: its kind, its plug-in's
  // instance id, its bytes in the stream (its header included) and the name
  // its payload starts with (a created plug-in's, a changed parameter's;
  // empty for the other kinds).
  struct RecordSummary {
    uint32_t kind = 0;
    uint64_t pluginId = 0;
    int64_t streamBytes = 0;
    std::string name;
  };
  // False when there is no record at index.
  bool summary(uint32_t index, RecordSummary &out);

private:
  struct Record {
    uint32_t kind;
    uint64_t descriptorId;
    uint64_t pluginId;
    std::string payload;
  };
  std::mutex mutex;
  std::vector<Record> records;
  uint32_t sizedFrom = UINT32_MAX;
  int64_t sizedBytes = 0;
  bool open = false;
};

class CommandQueue;

// The renderer's interface EXT_COMMAND_QUEUE: the command queue of its
// scene. Reports no name; the operation follows the five of PluginInterface.
class CommandQueueAccess : public PluginInterface {
public:
  CommandQueueAccess(PluginBase *owner, CommandQueue *queue) : owner_(owner), queue_(queue) {}
  uint64_t getInterfaceID() override { return EXT_COMMAND_QUEUE; }
  PluginBase *getPlugin() override { return owner_; }
  const char *getInterfaceName() override { return nullptr; }
  virtual CommandQueue *getCommandQueue() { return queue_; }

private:
  PluginBase *owner_;
  CommandQueue *queue_;
};

// Appends a parameter's value in the core's encoding for its type: int and
// bool i32; float f32; double f64; colour, vector 3 f32; acolor 4 f32;
// matrix 9 f32 (columns); transform 12 f32 (matrix, then offset); string
// NUL-terminated UTF-8; plug-in and texture kinds the u64 plug-in id (0 for
// none) and the NUL-terminated out name. A list (getCount 0 or more) is
// paramtype_list: a u32 count, then each element as its u32 type and its
// value. The type actually written is stored in *type. False for a type
// without an encoding (a list nested in a list among them).
bool encodeParamValue(LumoPluginParameter *param, std::string &out, int *type);

} // namespace LUtils
