// Frames of the distributed transport on a connected socket: a 12-byte
// little-endian header {u32 magic, u16 version, u16 type, u32 length} and the
// payload, with bounded reads that never allocate more than the cap allows.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace LUtils {
namespace transport {

constexpr uint32_t kFrameMagic = 0x52444D4Cu; // "LMDR" on the wire
constexpr uint16_t kFrameVersion = 1;
constexpr uint32_t kHeaderBytes = 12;

// C: sent by the client, S: sent by the slave.
// The request id of a keep-alive frame; requests count from 1.
constexpr uint32_t kKeepAlive = 0;

enum FrameType : uint16_t {
  kSceneBegin = 1,    // C: u64 total scene bytes; a job begins
  kSceneChunk = 2,    // C: scene bytes
  kSceneEnd = 3,      // C: empty
  kImageBegin = 4,    // C: i32 frame index; the slave renders buckets of it
  kRegion = 5,        // S: a finished region's flat buffer
  kImageEnd = 6,      // S: empty; the slave takes no more buckets of the image
  kJobDone = 7,       // S: i32 result, 1 rendered, 0 failed; the job has ended
  kBucketRequest = 8, // S: u32 request
  kBucket = 9,        // C: u32 request, u32 bucket, 4 x i32 x0 y0 x1 y1
  kNoBucket = 10,     // C: u32 request; request 0 (kKeepAlive) keeps a quiet job alive
  kBucketDone = 11,   // S: u32 bucket; its region was sent before
  kJobEnd = 12,       // C: empty; the client's sequence has ended
  kDataRequest = 13,  // S: u32 request, u32 task, i32 data index, i32 reserved, i32 frame
  kDataReply = 14,    // C: u32 request, i32 result, the data
  kDataPush = 15,     // S: u32 task, i32 count, i32 restart, i32 epoch, 17 x count item bytes
  kBusy = 16,         // S: empty; the scene just begun is refused, the slave serves another client's job
  kLastType = kBusy,
};

// quiet: no frame began within the wait asked for (nothing was read).
enum class ReadResult {
  ok,
  closed,
  badMagic,
  badVersion,
  badType,
  tooLong,
  timedOut,
  stopped,
  ioError,
  quiet,
  noMemory
};
const char *readResultText(ReadResult r);

// What one frame may ask of its reader.
struct FrameLimits {
  // Largest payload, bytes.
  uint32_t maxPayload = 64u << 20;
  // Once a frame has begun: no pause longer than this, and the whole frame
  // within this plus its length at minRate; ms.
  int receiveMs = 30000;
  // Bytes per second a frame must keep up at least.
  uint32_t minRate = 65536;
  // How long to wait for a frame to begin; negative: until it does.
  int startMs = -1;
};

// Writes one frame (header, then payload) whole; false on any failure. No
// SIGPIPE is raised.
bool writeFrame(int fd, uint16_t type, const void *payload, uint32_t length);
// Reads one frame. Header fields are checked before any payload is read;
// the payload buffer grows as its bytes arrive, never to the length the
// header announces before they do. Polls in short slices so that `stop`
// ends the wait. A peer that vanished is noticed by the socket's
// keep-alive.
ReadResult readFrame(int fd, const FrameLimits &limits, const std::atomic<bool> &stop, uint16_t &type,
                     std::vector<unsigned char> &payload);
// Keep-alive probes on a connected socket, so that a peer that vanished is
// noticed within about a minute; sends that make no progress for sendMs
// fail, so that a peer that stops reading cannot hold a sender.
void keepAlive(int fd, int sendMs);

void putU32(unsigned char *p, uint32_t v);
void putU64(unsigned char *p, uint64_t v);
uint32_t getU32(const unsigned char *p);
uint64_t getU64(const unsigned char *p);

// The numeric address of a socket's peer ("" on failure); IPv4 peers of an
// IPv6 socket are given as IPv4.
std::string peerAddress(int fd);

} // namespace transport
} // namespace LUtils
