// The render server: accepts allowed clients, receives each job's scene into
// the hooks' stream, renders it and sends the finished regions back.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/include/lumo/dr_settings.h"
#include "core/include/lumo/plugin_renderer.h"
#include "core/include/lumo/region_done_callback.h"
#include "core/include/lumo/transport.h"
#include "core/src/transport/wire_frame.h"
#include "utils/messages/progress_callback.h"
#include "utils/streams/pstream.h"

namespace LUtils {

using namespace transport;

namespace {

struct Connection {
  int fd = -1;
  std::string peer;
  std::thread thread;
  std::atomic<bool> finished{false};
  std::mutex sendMutex;
};

// Forwards to the slave's own image output and sends each finished region
// and the image's start and end to the client. Render threads call it.
class RegionSender : public RegionDoneCallback {
public:
  RegionSender(RegionDoneCallback *t, Connection *c, int frame) : target(t), conn(c), frameIndex(frame) {}
  void imageBegin(LumoRenderer *r) override {
    if (target) target->imageBegin(r);
    unsigned char p[4];
    putU32(p, uint32_t(frameIndex));
    send(kImageBegin, p, 4);
  }
  void imageEnd(LumoRenderer *r) override {
    if (target) target->imageEnd(r);
    send(kImageEnd, nullptr, 0);
  }
  OutputRegion *newOutputRegion(int w) override { return target ? target->newOutputRegion(w) : nullptr; }
  void deleteOutputRegion(OutputRegion *r, int w) override {
    if (target) target->deleteOutputRegion(r, w);
  }
  RegionDoneCallback *regionDone(OutputRegion *r, int w) override {
    if (target) target->regionDone(r, w);
    const int64_t size = r ? r->getBuffer(nullptr, 0) : 0;
    if (size > 0 && size <= int64_t(maxFrame)) {
      std::vector<unsigned char> buf(static_cast<size_t>(size));
      if (r->getBuffer(buf.data(), size) == 1) send(kRegion, buf.data(), uint32_t(size));
    }
    return this;
  }
  void updateRect(int x0, int y0, int x1, int y1) override {
    if (target) target->updateRect(x0, y0, x1, y1);
  }
  uint32_t maxFrame = 64u << 20;

private:
  void send(uint16_t type, const void *p, uint32_t n) {
    std::lock_guard<std::mutex> lock(conn->sendMutex);
    writeFrame(conn->fd, type, p, n);
  }
  RegionDoneCallback *target;
  Connection *conn;
  int frameIndex;
};

bool parseAddress(const std::string &text, sockaddr_storage &ss, socklen_t &len) {
  ss = sockaddr_storage{};
  auto *a4 = reinterpret_cast<sockaddr_in *>(&ss);
  auto *a6 = reinterpret_cast<sockaddr_in6 *>(&ss);
  if (::inet_pton(AF_INET, text.c_str(), &a4->sin_addr) == 1) {
    a4->sin_family = AF_INET;
    len = sizeof(sockaddr_in);
    return true;
  }
  if (::inet_pton(AF_INET6, text.c_str(), &a6->sin6_addr) == 1) {
    a6->sin6_family = AF_INET6;
    len = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

bool sameAddress(const std::string &a, const std::string &b) {
  sockaddr_storage x, y;
  socklen_t lx = 0, ly = 0;
  if (!parseAddress(a, x, lx) || !parseAddress(b, y, ly) || x.ss_family != y.ss_family) return false;
  if (x.ss_family == AF_INET)
    return reinterpret_cast<sockaddr_in *>(&x)->sin_addr.s_addr == reinterpret_cast<sockaddr_in *>(&y)->sin_addr.s_addr;
  return std::equal(reinterpret_cast<unsigned char *>(&reinterpret_cast<sockaddr_in6 *>(&x)->sin6_addr),
                    reinterpret_cast<unsigned char *>(&reinterpret_cast<sockaddr_in6 *>(&x)->sin6_addr) + 16,
                    reinterpret_cast<unsigned char *>(&reinterpret_cast<sockaddr_in6 *>(&y)->sin6_addr));
}

bool isLoopback(const std::string &a) {
  sockaddr_storage ss;
  socklen_t len = 0;
  if (!parseAddress(a, ss, len)) return false;
  if (ss.ss_family == AF_INET) return (ntohl(reinterpret_cast<sockaddr_in *>(&ss)->sin_addr.s_addr) >> 24) == 127;
  return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<sockaddr_in6 *>(&ss)->sin6_addr);
}

class Server {
public:
  LumoPluginRenderer *renderer = nullptr;
  LumoDistributedRenderer *hooks = nullptr;
  ProgressCallback *progress = nullptr;
  LumoDRSettings settings;
  std::vector<int> listeners;
  int port = 0;
  std::atomic<bool> stop{false};
  std::thread acceptThread;
  std::mutex connMutex;
  std::list<std::unique_ptr<Connection>> connections;
  // One job at a time per server.
  std::mutex jobMutex;
  std::mutex clientMutex;
  std::string clientIP;

  bool allowed(const std::string &peer) const {
    for (const std::string &a : settings.allowedClients)
      if (sameAddress(a, peer)) return true;
    return false;
  }

  void reapFinished() {
    std::lock_guard<std::mutex> lock(connMutex);
    for (auto it = connections.begin(); it != connections.end();) {
      if ((*it)->finished.load()) {
        if ((*it)->thread.joinable()) (*it)->thread.join();
        ::close((*it)->fd);
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
  }

  void acceptLoop() {
    std::vector<pollfd> pfds;
    for (int fd : listeners) pfds.push_back(pollfd{fd, POLLIN, 0});
    while (!stop.load()) {
      for (pollfd &p : pfds) p.revents = 0;
      const int pr = ::poll(pfds.data(), pfds.size(), 100);
      reapFinished();
      if (pr <= 0) continue;
      for (pollfd &p : pfds) {
        if (!(p.revents & POLLIN)) continue;
        const int fd = ::accept(p.fd, nullptr, nullptr);
        if (fd < 0) continue;
        const std::string peer = peerAddress(fd);
        if (!allowed(peer)) {
          ::close(fd);
          if (progress)
            progress->msgWarning("Distributed render server: refused a connection from %s, not in the allowed list\n",
                                 peer.empty() ? "an unknown address" : peer.c_str());
          continue;
        }
        auto conn = std::make_unique<Connection>();
        conn->fd = fd;
        conn->peer = peer;
        Connection *c = conn.get();
        std::lock_guard<std::mutex> lock(connMutex);
        connections.push_back(std::move(conn));
        c->thread = std::thread([this, c] {
          serve(*c);
          c->finished.store(true);
        });
      }
    }
  }

  void warn(const Connection &c, const char *what) {
    if (progress) progress->msgWarning("Distributed render server: closed the connection from %s: %s\n", c.peer.c_str(), what);
  }

  // One connection: jobs one after another until the client leaves or sends
  // something wrong. A job begun is always ended with doneScene and
  // deleteSceneStream.
  void serve(Connection &c) {
    std::vector<unsigned char> payload;
    PStream *stream = nullptr;
    bool jobOpen = false, sceneOk = true;
    uint64_t expected = 0, received = 0;
    std::unique_lock<std::mutex> job(jobMutex, std::defer_lock);
    auto endJob = [&]() {
      if (!jobOpen) return;
      hooks->doneScene();
      hooks->deleteSceneStream(stream, 0, 0);
      stream = nullptr;
      jobOpen = false;
      {
        std::lock_guard<std::mutex> lock(clientMutex);
        clientIP.clear();
      }
      job.unlock();
    };
    for (;;) {
      uint16_t type = 0;
      const ReadResult r = readFrame(c.fd, settings.maxFrameBytes, settings.receiveTimeoutMs, stop, type, payload);
      if (r != ReadResult::ok) {
        if (r != ReadResult::closed && r != ReadResult::stopped) warn(c, readResultText(r));
        break;
      }
      if (type == kSceneBegin && !jobOpen) {
        if (payload.size() != 8 || getU64(payload.data()) > settings.maxSceneBytes) {
          warn(c, "scene larger than allowed");
          break;
        }
        expected = getU64(payload.data());
        received = 0;
        job.lock();
        jobOpen = true;
        sceneOk = true;
        {
          std::lock_guard<std::mutex> lock(clientMutex);
          clientIP = c.peer;
        }
        stream = hooks->newSceneStream(0);
        if (!stream || stream->open() != 0) sceneOk = false;
      } else if (type == kSceneChunk && jobOpen) {
        if (payload.size() > expected - received) {
          warn(c, "scene longer than announced");
          break;
        }
        received += payload.size();
        uint32_t written = 0;
        if (sceneOk && (stream->write(payload.data(), uint32_t(payload.size()), &written) != 0 ||
                        written != payload.size()))
          sceneOk = false;
      } else if (type == kSceneEnd && jobOpen && payload.empty()) {
        if (received != expected) {
          warn(c, "scene shorter than announced");
          break;
        }
        if (stream) stream->close();
        int result = 0;
        if (sceneOk) {
          hooks->setScene(stream);
          result = runJob(c);
        }
        // The job ends on this side before the client hears of it.
        endJob();
        unsigned char p[4];
        putU32(p, uint32_t(result));
        std::lock_guard<std::mutex> lock(c.sendMutex);
        if (!writeFrame(c.fd, kJobDone, p, 4)) break;
      } else {
        warn(c, "unexpected frame");
        break;
      }
    }
    if (stream && jobOpen) stream->close();
    endJob();
    // Closed once the thread is joined, so doneServer never touches a
    // descriptor number that was reused.
    ::shutdown(c.fd, SHUT_RDWR);
  }

  // The slave's render of the job: the sequence with the slave marker set,
  // each frame's data from the hooks, regions back to the client.
  int runJob(Connection &c) {
    LumoSequenceData *sd = hooks->getSequenceData(0, 0);
    if (!sd) return 0;
    sd->slaveMarker = 1;
    int frames = 1;
    if (hooks->getFrameCount(&frames, 0) != 1 || frames < 1) frames = 1;
    int ok = 1;
    const bool began = renderer ? renderer->beginSequence(sd) == 1 : true;
    if (!began) ok = 0;
    for (int f = 0; began && f < frames && !stop.load(); ++f) {
      int frame = f;
      LumoFrameData *fd = hooks->getFrameData(&frame, 0);
      if (!fd) {
        ok = 0;
        break;
      }
      if (!renderer) continue;
      RegionDoneCallback *own = sd->imageOutput;
      RegionSender sender(own, &c, frame);
      sender.maxFrame = settings.maxFrameBytes;
      sd->imageOutput = &sender;
      if (renderer->beginFrame(fd) == 1) {
        if (renderer->renderImage(hooks->getImageData()) != 1) ok = 0;
        renderer->endFrame();
      } else {
        ok = 0;
      }
      sd->imageOutput = own;
    }
    if (renderer && began) renderer->endSequence();
    sd->slaveMarker = 0;
    return ok;
  }
};

std::mutex serverMutex;
std::unique_ptr<Server> server;

int openListener(int family, const std::string &address, int port, int &boundPort) {
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
  sockaddr_storage ss;
  socklen_t len = 0;
  if (!parseAddress(address, ss, len)) {
    ::close(fd);
    return -1;
  }
  if (family == AF_INET)
    reinterpret_cast<sockaddr_in *>(&ss)->sin_port = htons(uint16_t(port));
  else
    reinterpret_cast<sockaddr_in6 *>(&ss)->sin6_port = htons(uint16_t(port));
  if (::bind(fd, reinterpret_cast<sockaddr *>(&ss), len) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return -1;
  }
  sockaddr_storage bound{};
  socklen_t blen = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &blen);
  boundPort = family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in *>(&bound)->sin_port)
                                : ntohs(reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port);
  return fd;
}

} // namespace

ErrorCode initServer(LumoPluginRenderer *renderer, LumoDistributedRenderer *hooks, int port,
                     ProgressCallback *progress) {
  std::lock_guard<std::mutex> lock(serverMutex);
  if (server) return ErrorCode("initServer", 1, "the distributed render server is already running");
  if (!hooks) return ErrorCode("initServer", 2, "no distributed render hooks");
  if (port < 0 || port > 65535) return ErrorCode("initServer", 3, "bad port %d", port);
  auto s = std::make_unique<Server>();
  s->renderer = renderer;
  s->hooks = hooks;
  s->progress = progress;
  s->settings = currentDRSettings();
  // Loopback only, unless the allow-list names a peer from elsewhere.
  bool remote = false;
  for (const std::string &a : s->settings.allowedClients) remote = remote || !isLoopback(a);
  int bound = port;
  if (!s->settings.listenAddress.empty()) {
    const std::string &a = s->settings.listenAddress;
    const int fd = openListener(a.find(':') == std::string::npos ? AF_INET : AF_INET6, a, port, bound);
    if (fd < 0) return ErrorCode("initServer", 4, "cannot listen on %s port %d", a.c_str(), port);
    s->listeners.push_back(fd);
  } else {
    const int fd4 = openListener(AF_INET, remote ? "0.0.0.0" : "127.0.0.1", port, bound);
    if (fd4 < 0) return ErrorCode("initServer", 4, "cannot listen on port %d", port);
    s->listeners.push_back(fd4);
    int bound6 = bound;
    const int fd6 = openListener(AF_INET6, remote ? "::" : "::1", bound, bound6);
    if (fd6 >= 0) s->listeners.push_back(fd6);
  }
  s->port = bound;
  Server *raw = s.get();
  s->acceptThread = std::thread([raw] { raw->acceptLoop(); });
  server = std::move(s);
  return ErrorCode();
}

ErrorCode doneServer() {
  std::unique_ptr<Server> s;
  {
    std::lock_guard<std::mutex> lock(serverMutex);
    s = std::move(server);
  }
  if (!s) return ErrorCode();
  s->stop.store(true);
  for (int fd : s->listeners) ::shutdown(fd, SHUT_RDWR);
  if (s->acceptThread.joinable()) s->acceptThread.join();
  for (int fd : s->listeners) ::close(fd);
  {
    std::lock_guard<std::mutex> lock(s->connMutex);
    for (auto &c : s->connections) ::shutdown(c->fd, SHUT_RDWR);
  }
  // The connection threads end their jobs (hooks included) and close their
  // own sockets.
  for (auto &c : s->connections) {
    if (c->thread.joinable()) c->thread.join();
    ::close(c->fd);
  }
  s->connections.clear();
  return ErrorCode();
}

int drServerPort() {
  std::lock_guard<std::mutex> lock(serverMutex);
  return server ? server->port : 0;
}

std::string getClientIP() {
  std::lock_guard<std::mutex> lock(serverMutex);
  if (server) {
    std::lock_guard<std::mutex> l2(server->clientMutex);
    if (!server->clientIP.empty()) return server->clientIP;
  }
  return "127.0.0.1";
}

} // namespace LUtils
