// Hook fixtures for the transport tests: a slave that records its hook calls
// and the scene it received, a client that serves a scene from memory and
// counts its open streams, and raw loopback sockets for hostile peers.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "lumo/distributed_renderer.h"
#include "lumo/plugin_renderer.h"
#include "utils/streams/mem_stream.h"

namespace dr_hooks {

using namespace LUtils;

// Plays either end of a distributed render, at hook level and at byte level. SlaveHooks makes a
// memory stream only for client 0 and ClientHooks only for a nonzero client; each answers null
// otherwise. The slave side copies the scene out of its stream in setScene, because
// deleteSceneStream frees that stream, and tests read the copies through log() and received(). For
// raw peers, connectLoopback, or listenLoopback followed by acceptWithBound, yields a socket, over
// which sendFrame and readWholeFrame exchange a 12-byte little-endian header and its payload.
class SlaveHooks : public LumoDistributedRenderer {
public:
  SlaveHooks(LumoSequenceData *s, LumoFrameData *f) : sd(s), fd(f) {}
  PStream *newSceneStream(int client) override {
    add("newSceneStream(" + std::to_string(client) + ")");
    return client ? nullptr : new PMemStream(4096);
  }
  void deleteSceneStream(PStream *stream, int client, int) override {
    add("deleteSceneStream(" + std::to_string(client) + ")");
    delete stream;
  }
  void setScene(PStream *stream) override {
    add("setScene");
    std::string bytes;
    if (stream && stream->open() == 0 && stream->seekSet(0) == 0) {
      std::vector<char> buf(size_t(stream->getSize()));
      uint32_t got = 0;
      if (!buf.empty() && stream->read(buf.data(), uint32_t(buf.size()), &got) == 0) bytes.assign(buf.data(), got);
      stream->close();
    }
    // The mutex is taken only now because add() above locks it too and std::mutex is not
    // recursive. When the stream is null, empty or unreadable, bytes is still empty and replaces
    // any earlier scene.
    std::lock_guard<std::mutex> lock(mutex);
    scene = bytes;
  }
  void doneScene() override { add("doneScene"); }
  LumoSequenceData *getSequenceData(int, int) override {
    add("getSequenceData");
    return sd;
  }
  LumoFrameData *getFrameData(int *frame, int) override {
    add("getFrameData");
    // Samples the marker at the moment of this call, for a test to check later. -1 means there was
    // no sequence data, or that the hook has not run.
    markerInFrame = sd ? sd->slaveMarker : -1;
    if (fd && frame) fd->currentFrame = *frame;
    return fd;
  }
  // Not logged, so it never counts towards waitForCalls. The image belongs to this object and must
  // not be deleted by the caller.
  LumoImageData *getImageData() override { return &image; }

  std::vector<std::string> log() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
  std::string received() {
    std::lock_guard<std::mutex> lock(mutex);
    return scene;
  }

  LumoSequenceData *sd;
  LumoFrameData *fd;
  LumoImageData image;
  std::atomic<int> markerInFrame{-1};
  // Waits (at most 5 s) until n hook calls were made.
  void waitForCalls(size_t n) {
    std::unique_lock<std::mutex> lock(waitMutex);
    // The predicate locks mutex, through log(), while waitMutex is held, so the lock order is
    // waitMutex first, then mutex. A timeout is not reported; the caller has to check the log
    // itself.
    changed.wait_for(lock, std::chrono::seconds(5), [&] { return log().size() >= n; });
  }
  std::mutex waitMutex;
  std::condition_variable changed;

private:
  void add(const std::string &s) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      calls.push_back(s);
    }
    // Taking waitMutex before notifying keeps a call from slipping in between a waiter's check of
    // the log and its sleep, which would leave it waiting out the 5 s. The inner block has
    // released mutex by now; holding it here would reverse the waiter's lock order and could
    // deadlock.
    std::lock_guard<std::mutex> lock(waitMutex);
    changed.notify_all();
  }
  std::mutex mutex;
  std::vector<std::string> calls;
  std::string scene;
};

// Serves `scene` from memory; open streams counts new minus delete.
class ClientHooks : public LumoDistributedRenderer {
public:
  ClientHooks(std::string s, LumoSequenceData *sdata, LumoFrameData *fdata)
      : scene(std::move(s)), sd(sdata), fd(fdata) {}
  PStream *newSceneStream(int client) override {
    if (!client) return nullptr;
    // openStreams falls again on deletion while made only grows, so a test can tell streams that
    // were all returned from streams that were never asked for.
    ++openStreams;
    ++made;
    auto *m = new PMemStream(65536);
    uint32_t w = 0;
    m->open();
    m->write(scene.data(), uint32_t(scene.size()), &w);
    m->close();
    return m;
  }
  void deleteSceneStream(PStream *stream, int client, int) override {
    // Client 0 got no stream above, so skipping it here keeps openStreams balanced.
    if (!client) return;
    --openStreams;
    delete stream;
  }
  void setScene(PStream *) override {}
  void doneScene() override {}
  LumoSequenceData *getSequenceData(int, int) override { return sd; }
  LumoFrameData *getFrameData(int *, int) override { return fd; }
  LumoImageData *getImageData() override { return nullptr; }

  std::string scene;
  LumoSequenceData *sd;
  LumoFrameData *fd;
  std::atomic<int> openStreams{0}, made{0};
};

// A loopback TCP connection to port, with a 5 s receive bound.
inline int connectLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    // A signal (a fuzzer's timer) interrupts the connect, which goes on by
    // itself: wait for it and ask how it ended.
    int error = errno;
    if (error == EINTR) {
      // The socket turns writable once the connect has settled, whether it worked or failed, so
      // SO_ERROR is needed to tell which. Each interrupted poll starts again with the full 5000
      // ms.
      pollfd p{fd, POLLOUT, 0};
      int r;
      while ((r = ::poll(&p, 1, 5000)) < 0 && errno == EINTR) {
      }
      socklen_t len = sizeof error;
      if (r != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = ETIMEDOUT;
    }
    if (error != 0 && error != EINTR) {
      ::close(fd);
      return -1;
    }
  }
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

// True when the peer closed the connection (not a receive timeout).
inline bool peerCloses(int fd) {
  // Bytes the peer sent before closing are read and dropped. A reset counts as a close; a receive
  // timeout sets a different errno and gives false.
  char c;
  for (;;) {
    const ssize_t r = ::recv(fd, &c, 1, 0);
    if (r == 0) return true;
    if (r < 0) return errno == ECONNRESET;
  }
}

// Least significant byte first, whatever the host's byte order: 0x01020304 is appended as 04 03 02
// 01.
inline void put32(std::string &s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char(v >> (8 * i)));
}
inline void put16(std::string &s, uint16_t v) {
  s.push_back(char(v & 0xff));
  s.push_back(char(v >> 8));
}
// The length is separate from the payload so that a test can announce a size it does not send.
// Offsets are 0 for magic, 4 for version, 6 for type and 8 for length.
inline std::string frame(uint32_t magic, uint16_t version, uint16_t type, uint32_t length, const std::string &payload) {
  std::string s;
  put32(s, magic);
  put16(s, version);
  put16(s, type);
  put32(s, length);
  return s + payload;
}

inline uint32_t get32(const std::string &s, size_t at) {
  uint32_t v = 0;
  // Without the unsigned cast, a byte such as 0x80 could sign-extend and overwrite the higher
  // bytes already in v. The caller ensures that four bytes exist from at.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + size_t(i)]);
  return v;
}

// TCP may deliver a frame in pieces, so this loops until n bytes are in. On false, p may already
// hold part of them.
inline bool recvExactly(int fd, char *p, size_t n) {
  while (n > 0) {
    const ssize_t r = ::recv(fd, p, n, 0);
    if (r <= 0) return false;
    p += r;
    n -= size_t(r);
  }
  return true;
}

// One whole frame from a peer that sends good ones; false on close or
// after the socket's receive bound.
inline bool readWholeFrame(int fd, uint16_t &type, std::string &payload) {
  char h[12];
  if (!recvExactly(fd, h, sizeof h)) return false;
  const std::string hs(h, sizeof h);
  type = uint16_t(static_cast<unsigned char>(h[6]) | (static_cast<unsigned char>(h[7]) << 8));
  payload.assign(get32(hs, 8), '\0');
  // A frame of length 0 is complete after its header; waiting for more would block until the
  // timeout.
  return payload.empty() || recvExactly(fd, &payload[0], payload.size());
}

inline void sendFrame(int fd, uint16_t type, const std::string &payload) {
  // MSG_NOSIGNAL makes sending to a closed peer an error return instead of a SIGPIPE that would
  // end the test process.
  const std::string f = frame(0x52444D4Cu, 1, type, uint32_t(payload.size()), payload);
  ::send(fd, f.data(), f.size(), MSG_NOSIGNAL);
}

// A loopback listener on a free port.
inline int listenLoopback(int &port) {
  const int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // sin_port stays 0, which lets the kernel pick the port; getsockname reads the choice back
  // below.
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(lfd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(lfd, 1) != 0) {
    ::close(lfd);
    return -1;
  }
  socklen_t len = sizeof a;
  ::getsockname(lfd, reinterpret_cast<sockaddr *>(&a), &len);
  port = ntohs(a.sin_port);
  return lfd;
}

// The 5 s bound covers receives on the accepted socket only; accept itself waits until a peer
// connects.
inline int acceptWithBound(int lfd) {
  const int fd = ::accept(lfd, nullptr, nullptr);
  if (fd < 0) return -1;
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

} // namespace dr_hooks
