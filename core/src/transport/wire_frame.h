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

enum FrameType : uint16_t {
  kSceneBegin = 1, // u64 total scene bytes
  kSceneChunk = 2, // scene bytes
  kSceneEnd = 3,   // empty
  kImageBegin = 4, // i32 frame index
  kRegion = 5,     // a region's flat buffer
  kImageEnd = 6,   // empty
  kJobDone = 7,    // i32 result: 1 rendered, 0 failed
  kLastType = kJobDone,
};

enum class ReadResult { ok, closed, badMagic, badVersion, badType, tooLong, timedOut, stopped, ioError };
const char *readResultText(ReadResult r);

// Writes one frame (header, then payload) whole; false on any failure. No
// SIGPIPE is raised.
bool writeFrame(int fd, uint16_t type, const void *payload, uint32_t length);
// Reads one frame. Header fields are checked before the payload is
// allocated; maxPayload caps length. Polls in short slices so that `stop`
// ends the wait; idleMs bounds the wait for each piece of the frame.
ReadResult readFrame(int fd, uint32_t maxPayload, int idleMs, const std::atomic<bool> &stop, uint16_t &type,
                     std::vector<unsigned char> &payload);

void putU32(unsigned char *p, uint32_t v);
void putU64(unsigned char *p, uint64_t v);
uint32_t getU32(const unsigned char *p);
uint64_t getU64(const unsigned char *p);

// The numeric address of a socket's peer ("" on failure); IPv4 peers of an
// IPv6 socket are given as IPv4.
std::string peerAddress(int fd);

} // namespace transport
} // namespace LUtils
