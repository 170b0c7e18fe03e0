// Frame reading and writing of the distributed transport.
#include "core/src/transport/wire_frame.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/time.h>
#include <sys/socket.h>

#include <cstring>

namespace LUtils {
namespace transport {

void putU32(unsigned char *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void putU64(unsigned char *p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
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
  }
  return "receive failed";
}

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

// Short poll slices, so that a stopping transport is noticed quickly even
// while a peer keeps a connection open without sending.
static ReadResult recvAll(int fd, unsigned char *p, size_t n, int idleMs, const std::atomic<bool> &stop,
                          bool waitForStart = false) {
  int waited = 0;
  const size_t whole = n;
  while (n > 0) {
    if (stop.load()) return ReadResult::stopped;
    pollfd pfd{fd, POLLIN, 0};
    const int slice = 100;
    const int pr = ::poll(&pfd, 1, slice);
    if (pr < 0 && errno == EINTR) continue;
    if (pr < 0) return ReadResult::ioError;
    if (pr == 0) {
      waited += slice;
      if (waited >= idleMs && !(waitForStart && n == whole)) return ReadResult::timedOut;
      continue;
    }
    const ssize_t r = ::recv(fd, p, n, 0);
    if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (r < 0) return ReadResult::ioError;
    if (r == 0) return ReadResult::closed;
    p += r;
    n -= size_t(r);
    waited = 0;
  }
  return ReadResult::ok;
}

ReadResult readFrame(int fd, uint32_t maxPayload, int idleMs, const std::atomic<bool> &stop, uint16_t &type,
                     std::vector<unsigned char> &payload, bool waitForStart) {
  unsigned char h[kHeaderBytes];
  ReadResult r = recvAll(fd, h, sizeof h, idleMs, stop, waitForStart);
  if (r != ReadResult::ok) return r;
  if (getU32(h) != kFrameMagic) return ReadResult::badMagic;
  if ((h[4] | (h[5] << 8)) != kFrameVersion) return ReadResult::badVersion;
  type = static_cast<uint16_t>(h[6] | (h[7] << 8));
  if (type == 0 || type > kLastType) return ReadResult::badType;
  const uint32_t length = getU32(h + 8);
  if (length > maxPayload) return ReadResult::tooLong;
  payload.resize(length);
  return length ? recvAll(fd, payload.data(), length, idleMs, stop) : ReadResult::ok;
}

void keepAlive(int fd, int sendMs) {
  timeval tv{sendMs / 1000, (sendMs % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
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
