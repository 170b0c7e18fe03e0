// Fuzz harness: the frames a render server reads from its clients. Each
// input is what one client sends over a loopback connection before it stops
// sending; the server, with a slave renderer of an 8 x 8 image, must close
// or answer it and serve the next one.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "lumo/dr_settings.h"
#include "lumo/transport.h"
#include "tests/core/transport/dr_hooks.h"
#include "tests/support/render_fixtures.h"

namespace {

struct FuzzedServer {
  render_fixtures::RenderSetup slave{8, 8, 4, 1};
  dr_hooks::SlaveHooks hooks{&slave.sdata, &slave.fdata};
  render_fixtures::RecordingProgress progress;
  int port = 0;
  FuzzedServer() {
    LUtils::LumoDRSettings s;
    s.listenAddress = "127.0.0.1";
    s.maxFrameBytes = 1u << 20;
    s.maxSceneBytes = 1u << 20;
    s.receiveTimeoutMs = 200;
    s.idleTimeoutMs = 1000;
    // Every input comes from this one address, one after another.
    s.maxConnectionsPerAddress = 32;
    LUtils::setDRSettings(s);
    if (LUtils::initServer(&slave.renderer, &hooks, 0, &progress).error()) std::abort();
    port = LUtils::drServerPort();
    // Before the objects above go at exit.
    std::atexit([] { LUtils::doneServer(); });
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static FuzzedServer server;
  const int fd = dr_hooks::connectLoopback(server.port);
  if (fd < 0) std::abort();
  // A signal (libFuzzer's timer) may interrupt any call: it is made again.
  for (size_t sent = 0; sent < size;) {
    const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += size_t(n);
  }
  ::shutdown(fd, SHUT_WR);
  // The server closes once it has read what came (or gave up on it); a
  // connection it still held after the receive bound would be a hang.
  char sink[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, sink, sizeof sink, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (n < 0 && errno == ECONNRESET)) break;
    if (n < 0) std::abort();
  }
  ::close(fd);
  return 0;
}
