// The distributed client: one connection and thread per slave of the host
// list; each hands the slave the scene and delivers the regions it sends back
// to the sequence data's image output.
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/include/lumo/dr_settings.h"
#include "core/include/lumo/plugin_renderer.h"
#include "core/include/lumo/region_done_callback.h"
#include "core/include/lumo/renderer.h"
#include "core/include/lumo/transport.h"
#include "core/src/transport/wire_frame.h"
#include "utils/messages/progress_callback.h"
#include "utils/streams/pstream.h"

namespace LUtils {

using namespace transport;

namespace {

constexpr uint32_t kChunkBytes = 1u << 20;
constexpr int kConnectTimeoutMs = 5000;

// What the frame buffer is begun with on the client: the hooks' records.
class HookRenderer : public LumoRenderer {
public:
  explicit HookRenderer(LumoDistributedRenderer *h) : hooks(h) {}
  LumoSequenceData *getSequenceData() override { return hooks->getSequenceData(0, 0); }
  LumoFrameData *getFrameData() override { return hooks->getFrameData(&frame, 0); }
  LumoDistributedRenderer *hooks;
  int frame = 0;
};

struct SlaveLink {
  std::string host;
  int port = 0;
  int fd = -1;
  std::thread thread;
};

// "host", "host:port" or "[v6]:port".
bool splitHost(const std::string &text, int defaultPort, std::string &host, int &port) {
  port = defaultPort;
  std::string rest;
  if (!text.empty() && text[0] == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos) return false;
    host = text.substr(1, close - 1);
    rest = text.substr(close + 1);
    if (!rest.empty() && rest[0] != ':') return false;
    if (!rest.empty()) rest.erase(0, 1);
  } else {
    const size_t colon = text.find(':');
    const bool oneColon = colon != std::string::npos && text.find(':', colon + 1) == std::string::npos;
    host = oneColon ? text.substr(0, colon) : text;
    if (oneColon) rest = text.substr(colon + 1);
  }
  if (!rest.empty()) {
    char *end = nullptr;
    const long p = std::strtol(rest.c_str(), &end, 10);
    if (!end || *end || p <= 0 || p > 65535) return false;
    port = int(p);
  }
  return !host.empty();
}

int connectTo(const std::string &host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_family = AF_UNSPEC;
  addrinfo *list = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0) return -1;
  int fd = -1;
  for (addrinfo *a = list; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int err = 0;
      socklen_t len = sizeof err;
      rc = (::poll(&p, 1, kConnectTimeoutMs) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && !err)
               ? 0
               : -1;
    }
    if (rc != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(list);
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

class Client {
public:
  LumoPluginRenderer *renderer = nullptr;
  LumoDistributedRenderer *hooks = nullptr;
  ProgressCallback *progress = nullptr;
  LumoDRSettings settings;
  std::list<SlaveLink> links;
  std::atomic<bool> stop{false};
  std::mutex doneMutex;
  std::condition_variable doneCv;
  int running = 0;

  void warn(const SlaveLink &l, const char *what) {
    if (progress) progress->msgWarning("Distributed render client: host %s: %s\n", l.host.c_str(), what);
  }

  // The scene from a stream of its own; the stream always goes back to the
  // hooks, whatever happened.
  bool sendScene(SlaveLink &l) {
    PStream *stream = hooks->newSceneStream(1);
    bool ok = false;
    if (stream && stream->open() == 0) {
      const int64_t size = stream->getSize();
      if (size >= 0 && uint64_t(size) <= settings.maxSceneBytes) {
        unsigned char p[8];
        putU64(p, uint64_t(size));
        ok = writeFrame(l.fd, kSceneBegin, p, 8);
        std::vector<unsigned char> chunk(std::min<uint32_t>(kChunkBytes, settings.maxFrameBytes));
        uint64_t sent = 0;
        while (ok && sent < uint64_t(size) && !stop.load()) {
          uint32_t got = 0;
          const uint32_t want = uint32_t(std::min<uint64_t>(chunk.size(), uint64_t(size) - sent));
          if (stream->read(chunk.data(), want, &got) != 0 || got == 0) {
            ok = false;
            break;
          }
          ok = writeFrame(l.fd, kSceneChunk, chunk.data(), got);
          sent += got;
        }
        ok = ok && sent == uint64_t(size) && writeFrame(l.fd, kSceneEnd, nullptr, 0);
      }
      stream->close();
    }
    hooks->deleteSceneStream(stream, 1, 0);
    if (!ok) warn(l, "the scene could not be sent");
    return ok;
  }

  // A region as the slave's flat buffer: its header must lie inside the
  // image before the output sees it.
  bool deliverRegion(HookRenderer &hr, const std::vector<unsigned char> &buf) {
    if (buf.size() < 20) return false;
    const int32_t x0 = int32_t(getU32(buf.data())), y0 = int32_t(getU32(buf.data() + 4));
    const int32_t x1 = int32_t(getU32(buf.data() + 8)), y1 = int32_t(getU32(buf.data() + 12));
    LumoFrameData *fd = hr.getFrameData();
    if (x0 < 0 || y0 < 0 || x1 < x0 || y1 < y0) return false;
    if (fd && (x1 > fd->img_width || y1 > fd->img_height)) return false;
    LumoSequenceData *sd = hooks->getSequenceData(0, 0);
    RegionDoneCallback *out = sd ? sd->imageOutput : nullptr;
    if (!out) return true;
    OutputRegion *region = out->newOutputRegion(0);
    if (!region) return true;
    const bool ok = region->setBuffer(buf.data(), int64_t(buf.size())) == 1;
    if (ok) {
      out->regionDone(region, 0);
      out->updateRect(x0, y0, x1, y1);
    }
    out->deleteOutputRegion(region, 0);
    return ok;
  }

  void run(SlaveLink &l) {
    if (sendScene(l)) {
      HookRenderer hr(hooks);
      std::vector<unsigned char> payload;
      for (;;) {
        uint16_t type = 0;
        const ReadResult r = readFrame(l.fd, settings.maxFrameBytes, settings.receiveTimeoutMs, stop, type, payload);
        if (r != ReadResult::ok) {
          if (r != ReadResult::stopped) warn(l, readResultText(r));
          break;
        }
        LumoSequenceData *sd = hooks->getSequenceData(0, 0);
        RegionDoneCallback *out = sd ? sd->imageOutput : nullptr;
        if (type == kImageBegin && payload.size() == 4) {
          hr.frame = int32_t(getU32(payload.data()));
          if (out) out->imageBegin(&hr);
        } else if (type == kRegion) {
          if (!deliverRegion(hr, payload)) {
            warn(l, "a region did not fit the image");
            break;
          }
        } else if (type == kImageEnd && payload.empty()) {
          if (out) out->imageEnd(&hr);
        } else if (type == kJobDone && payload.size() == 4) {
          if (getU32(payload.data()) != 1) warn(l, "the slave could not render the job");
          break;
        } else {
          warn(l, "unexpected frame");
          break;
        }
      }
    }
    ::shutdown(l.fd, SHUT_RDWR);
    std::lock_guard<std::mutex> lock(doneMutex);
    --running;
    doneCv.notify_all();
  }
};

std::mutex clientMutex;
std::unique_ptr<Client> client;

} // namespace

ErrorCode initClient(LumoPluginRenderer *renderer, LumoDistributedRenderer *hooks, int port,
                     ProgressCallback *progress) {
  std::lock_guard<std::mutex> lock(clientMutex);
  if (client) return ErrorCode("initClient", 1, "the distributed render client is already running");
  if (!hooks) return ErrorCode("initClient", 2, "no distributed render hooks");
  auto c = std::make_unique<Client>();
  c->renderer = renderer;
  c->hooks = hooks;
  c->progress = progress;
  c->settings = currentDRSettings();
  if (c->settings.hosts.empty()) return ErrorCode("initClient", 3, "no render hosts are listed");
  for (const std::string &h : c->settings.hosts) {
    SlaveLink l;
    if (!splitHost(h, port, l.host, l.port)) {
      if (progress) progress->msgWarning("Distributed render client: bad host entry %s\n", h.c_str());
      continue;
    }
    l.fd = connectTo(l.host, l.port);
    if (l.fd < 0) {
      if (progress) progress->msgWarning("Distributed render client: cannot reach %s\n", h.c_str());
      continue;
    }
    c->links.push_back(std::move(l));
  }
  if (c->links.empty()) return ErrorCode("initClient", 4, "no render host could be reached");
  Client *raw = c.get();
  raw->running = int(raw->links.size());
  for (SlaveLink &l : raw->links) l.thread = std::thread([raw, &l] { raw->run(l); });
  client = std::move(c);
  return ErrorCode();
}

ErrorCode doneClient() {
  std::unique_ptr<Client> c;
  {
    std::lock_guard<std::mutex> lock(clientMutex);
    c = std::move(client);
  }
  if (!c) return ErrorCode();
  c->stop.store(true);
  for (SlaveLink &l : c->links) ::shutdown(l.fd, SHUT_RDWR);
  for (SlaveLink &l : c->links) {
    if (l.thread.joinable()) l.thread.join();
    ::close(l.fd);
  }
  return ErrorCode();
}

int waitClientJobs(int timeoutMs) {
  Client *c = nullptr;
  {
    std::lock_guard<std::mutex> lock(clientMutex);
    c = client.get();
  }
  if (!c) return 1;
  std::unique_lock<std::mutex> lock(c->doneMutex);
  return c->doneCv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [c] { return c->running == 0; }) ? 1 : 0;
}

} // namespace LUtils
