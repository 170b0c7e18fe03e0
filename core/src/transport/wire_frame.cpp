// Frame reading and writing of the distributed transport.
#include "core/src/transport/wire_frame.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "utils/memory/allocation_failure.h"

namespace LUtils {
namespace transport {

// Moves frames over a connected socket, each a fixed header and then its payload. writeFrame packs
// the header with shifts, so the byte order does not depend on the host, and sends both parts
// through sendAll. readFrame waits for a frame to begin, checks the header and then takes the
// payload piece by piece through recvAll; both wait in waitReadable, which watches the stop flag.
// A failure after the first byte may leave the stream inside a frame, where another readFrame
// would take payload for a header.
void putU32(unsigned char *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void putU64(unsigned char *p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
// Starts from the highest byte: the bytes 01 02 00 00 give 0x0201, which is 513.
uint32_t getU32(const unsigned char *p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
uint64_t getU64(const unsigned char *p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

const char *readResultText(ReadResult r) {
  switch (r) {
  case ReadResult::ok: return "ok";
  case ReadResult::closed: return "connection closed";
  case ReadResult::badMagic: return "bad frame magic";
  case ReadResult::badVersion: return "unsupported frame version";
  case ReadResult::badType: return "unknown frame type";
  case ReadResult::tooLong: return "frame longer than allowed";
  case ReadResult::timedOut: return "frame timed out";
  case ReadResult::stopped: return "transport stopped";
  case ReadResult::ioError: return "receive failed";
  case ReadResult::quiet: return "nothing received in time";
  case ReadResult::noMemory: return "not enough memory for the frame";
  }
  return "receive failed";
}

// send may take only part of the buffer, so it is repeated from where it stopped. Once keepAlive
// has set a send timeout, a stalled send fails with EAGAIN and ends here as false.
static bool sendAll(int fd, const unsigned char *p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

// The header and payload go out in separate sends, so two threads writing to one fd at once could
// interleave their frames. payload may be null when length is 0.
bool writeFrame(int fd, uint16_t type, const void *payload, uint32_t length) {
  unsigned char h[kHeaderBytes];
  putU32(h, kFrameMagic);
  h[4] = static_cast<unsigned char>(kFrameVersion & 0xff);
  h[5] = static_cast<unsigned char>(kFrameVersion >> 8);
  h[6] = static_cast<unsigned char>(type & 0xff);
  h[7] = static_cast<unsigned char>(type >> 8);
  putU32(h + 8, length);
  return sendAll(fd, h, sizeof h) && (length == 0 || sendAll(fd, static_cast<const unsigned char *>(payload), length));
}

namespace {

using FrameClock = std::chrono::steady_clock;

// How long one poll waits: a stopping transport is noticed this quickly
// even while a peer keeps a connection open without sending.
constexpr int kPollSliceMs = 100;
// The first piece of a payload; each later piece is as large as what has
// arrived, so memory follows the bytes that came.
constexpr size_t kFirstPayloadPiece = 64u << 10;

// Gives 100 with 250 ms left, 30 with 30 ms left and 0 once t has passed, which makes poll look
// once without waiting.
int pollSliceUntil(FrameClock::time_point t) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - FrameClock::now()).count();
  return left <= 0 ? 0 : int(std::min<long long>(left, kPollSliceMs));
}

// Waits until fd is readable: ok, quiet when a bounded wait reaches `until`
// first, stopped or ioError.
ReadResult waitReadable(int fd, FrameClock::time_point until, bool bounded, const std::atomic<bool> &stop) {
  for (;;) {
    // Looked at before every poll, so a stop wins even over data that is already waiting.
    if (stop.load()) return ReadResult::stopped;
    pollfd pfd{fd, POLLIN, 0};
    const int pr = ::poll(&pfd, 1, bounded ? pollSliceUntil(until) : kPollSliceMs);
    if (pr < 0 && errno == EINTR) continue;
    if (pr < 0) return ReadResult::ioError;
    // Also taken for a hang-up or socket error, which poll reports unasked; the recv that follows
    // then returns the close or the error.
    if (pr > 0) return ReadResult::ok;
    // Tested after the poll, so data already there is still taken when the limit has passed.
    if (bounded && FrameClock::now() >= until) return ReadResult::quiet;
  }
}

// n bytes, each piece within pauseMs of the one before and all of them
// before the deadline.
ReadResult recvAll(int fd, unsigned char *p, size_t n, int pauseMs, FrameClock::time_point deadline,
                   const std::atomic<bool> &stop) {
  while (n > 0) {
    // The pause limit starts again on each pass while the deadline stays fixed; the earlier of the
    // two ends the wait.
    const FrameClock::time_point pause = FrameClock::now() + std::chrono::milliseconds(pauseMs);
    const ReadResult w = waitReadable(fd, std::min(pause, deadline), true, stop);
    // quiet is kept for a frame that never began; the same silence inside a frame is a timeout.
    if (w == ReadResult::quiet) return ReadResult::timedOut;
    if (w != ReadResult::ok) return w;
    const ssize_t r = ::recv(fd, p, n, 0);
    // A socket reported readable may still have nothing to give, so this goes back to waiting.
    if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (r < 0) return ReadResult::ioError;
    if (r == 0) return ReadResult::closed;
    p += r;
    n -= size_t(r);
  }
  return ReadResult::ok;
}

} // namespace

ReadResult readFrame(int fd, const FrameLimits &limits, const std::atomic<bool> &stop, uint16_t &type,
                     std::vector<unsigned char> &payload) {
  const bool bounded = limits.startMs >= 0;
  const ReadResult begun =
      waitReadable(fd, FrameClock::now() + std::chrono::milliseconds(bounded ? limits.startMs : 0), bounded, stop);
  if (begun != ReadResult::ok) return begun;
  // The frame's deadline runs from its first byte: a peer that trickles
  // cannot hold a reader longer than a frame of its length needs.
  const FrameClock::time_point start = FrameClock::now();
  const int pauseMs = std::max(1, limits.receiveMs);
  unsigned char h[kHeaderBytes];
  // The length is not known yet, so the whole header gets one pause allowance and no more.
  ReadResult r = recvAll(fd, h, sizeof h, pauseMs, start + std::chrono::milliseconds(pauseMs), stop);
  if (r != ReadResult::ok) return r;
  if (getU32(h) != kFrameMagic) return ReadResult::badMagic;
  if ((h[4] | (h[5] << 8)) != kFrameVersion) return ReadResult::badVersion;
  // Written before it is checked, so the caller's type changes on badType and on later failures
  // too.
  type = static_cast<uint16_t>(h[6] | (h[7] << 8));
  if (type == 0 || type > kLastType) return ReadResult::badType;
  const uint32_t length = getU32(h + 8);
  if (length > limits.maxPayload) return ReadResult::tooLong;
  // With the default limits, a 1 MiB payload gets 30000 + 1048576 * 1000 / 65536 = 46000 ms from
  // the start. The product is taken in 64 bits because length * 1000 can overflow 32, and the max
  // keeps a zero rate from dividing by zero.
  const FrameClock::time_point deadline =
      start + std::chrono::milliseconds(pauseMs) +
      std::chrono::milliseconds(uint64_t(length) * 1000 / std::max<uint32_t>(1, limits.minRate));
  payload.clear();
  size_t have = 0;
  while (have < length) {
    // A 300 KiB payload is read in pieces of 64, 64, 128 and 44 KiB.
    const size_t piece = std::min<size_t>(length - have, std::max(kFirstPayloadPiece, have));
    if (!withinMemory([&] { payload.resize(have + piece); })) return ReadResult::noMemory;
    // data() is asked for again for each piece because the resize may have moved the buffer.
    r = recvAll(fd, payload.data() + have, piece, pauseMs, deadline, stop);
    if (r != ReadResult::ok) return r;
    have += piece;
  }
  return ReadResult::ok;
}

void keepAlive(int fd, int sendMs) {
  // Splits milliseconds into seconds and microseconds: 1500 gives 1 and 500000.
  timeval tv{sendMs / 1000, (sendMs % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  // The first probe goes out after 20 s of silence, then 4 probes 10 s apart go unanswered: about
  // 60 s in all.
  int on = 1, idle = 20, interval = 10, count = 4;
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

std::string peerAddress(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getpeername(fd, reinterpret_cast<sockaddr *>(&ss), &len) != 0) return "";
  char text[INET6_ADDRSTRLEN] = {0};
  if (ss.ss_family == AF_INET) {
    const auto *a = reinterpret_cast<const sockaddr_in *>(&ss);
    if (!::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text)) return "";
  } else if (ss.ss_family == AF_INET6) {
    const auto *a = reinterpret_cast<const sockaddr_in6 *>(&ss);
    // A mapped address holds its IPv4 form in the last 4 of its 16 bytes, hence the offset of 12.
    if (IN6_IS_ADDR_V4MAPPED(&a->sin6_addr)) {
      if (!::inet_ntop(AF_INET, reinterpret_cast<const unsigned char *>(&a->sin6_addr) + 12, text, sizeof text))
        return "";
    } else if (!::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text)) {
      return "";
    }
  } else {
    return "";
  }
  return text;
}

} // namespace transport
} // namespace LUtils
