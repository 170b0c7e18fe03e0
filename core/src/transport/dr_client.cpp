// The distributed client: one connection and thread per slave of the host
// list. A sequence of the client's renderer is a job on every slave: the
// scene goes to each one, then each image's buckets are shared between the
// client's render threads and the slaves through one queue; the slaves'
// regions reach the client's image output, and their render-data requests
// go to the client's distributed tasks.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/src/transport/bucket_queue.h"
#include "core/src/transport/wire_frame.h"
#include "lumo/distributed_task.h"
#include "lumo/dr_settings.h"
#include "lumo/plugin_renderer.h"
#include "lumo/region_done_callback.h"
#include "lumo/transport.h"
#include "utils/messages/progress_callback.h"
#include "utils/streams/pstream.h"

namespace LUtils {

using namespace transport;

namespace {

constexpr uint32_t kChunkBytes = 1u << 20;
constexpr int kConnectTimeoutMs = 5000;

enum class LinkState { idle, sending, running, ending };

struct SlaveLink {
  int host = 0; // 1 and up, in host-list order
  std::string name;
  std::string address;
  int port = 0;
  int fd = -1;
  std::thread thread;
  std::mutex sendMutex;
  unsigned char requester[kRequesterBytes] = {0};
  // Under the client's mutex.
  LinkState state = LinkState::idle;
  bool wanted = false;    // a sequence began: start a job
  bool endWanted = false; // the sequence ended while the scene was sent
  bool imageOpen = false; // the image was begun on the slave, not yet ended
  bool alive = true;
  uint64_t jobSequence = 0;
  // Buckets of the current image whose region arrived (link thread only).
  std::set<int> delivered;
  // When the last frame went out, for the keep-alives of a quiet job.
  std::atomic<int64_t> lastSendMs{0};

  // A frame that could not be sent whole leaves the stream broken: the link
  // closes (its thread notices).
  bool send(uint16_t type, const void *p, uint32_t n) {
    std::lock_guard<std::mutex> lock(sendMutex);
    lastSendMs.store(nowMs());
    if (writeFrame(fd, type, p, n)) return true;
    ::shutdown(fd, SHUT_RDWR);
    return false;
  }
  static int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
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

// The slave as a render-data requester: its IPv4 address and port as the
// socket has them (network order), two zero bytes. An IPv6 peer gives its
// last four address bytes (never all zero for a remote peer).
void requesterOf(int fd, unsigned char *out) {
  std::memset(out, 0, kRequesterBytes);
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getpeername(fd, reinterpret_cast<sockaddr *>(&ss), &len) != 0) return;
  if (ss.ss_family == AF_INET) {
    const auto *a = reinterpret_cast<const sockaddr_in *>(&ss);
    std::memcpy(out, &a->sin_addr, 4);
    std::memcpy(out + 4, &a->sin_port, 2);
  } else if (ss.ss_family == AF_INET6) {
    const auto *a = reinterpret_cast<const sockaddr_in6 *>(&ss);
    std::memcpy(out, reinterpret_cast<const unsigned char *>(&a->sin6_addr) + 12, 4);
    std::memcpy(out + 4, &a->sin6_port, 2);
  }
  if (!out[0] && !out[1] && !out[2] && !out[3]) out[3] = 1;
}

class Client : public DistributedLink {
public:
  LumoPluginRenderer *renderer = nullptr;
  LumoDistributedRenderer *hooks = nullptr;
  ProgressCallback *progress = nullptr;
  LumoDRSettings settings;
  std::list<SlaveLink> links;
  std::atomic<bool> stop{false};

  // The sequence and image in progress, under mutex.
  std::mutex mutex;
  std::condition_variable changed;
  LumoPluginRenderer *active = nullptr;
  bool sequenceOn = false;
  uint64_t sequence = 0;
  BucketQueue *queue = nullptr;
  int frame = 0;
  bool imageOn = false;

  void warn(const SlaveLink &l, const char *what) {
    if (progress) progress->msgWarning("Distributed render client: host %s: %s\n", l.name.c_str(), what);
  }

  SlaveLink *linkOf(int host) {
    for (SlaveLink &l : links)
      if (l.host == host) return &l;
    return nullptr;
  }

  // --- The renderer's side (its sequence thread).

  void beginSequence(LumoPluginRenderer *r) {
    std::lock_guard<std::mutex> lock(mutex);
    if (LumoSequenceData *sd = r->getSequenceData()) {
      sd->renderHosts.clear();
      for (SlaveLink &l : links)
        if (l.alive) sd->renderHosts.push_back(l.address);
    }
    active = r;
    sequenceOn = true;
    ++sequence;
    for (SlaveLink &l : links)
      if (l.alive) l.wanted = true;
    changed.notify_all();
  }

  void sequenceEnd(LumoPluginRenderer *) override {
    std::lock_guard<std::mutex> lock(mutex);
    sequenceOn = false;
    for (SlaveLink &l : links) {
      l.wanted = false;
      if (!l.alive || l.jobSequence != sequence) continue;
      if (l.state == LinkState::running) {
        l.send(kJobEnd, nullptr, 0);
        l.state = LinkState::ending;
      } else if (l.state == LinkState::sending) {
        l.endWanted = true;
      }
    }
    changed.notify_all();
  }

  void imageBegin(LumoPluginRenderer *, BucketQueue *q, int f) override {
    std::unique_lock<std::mutex> lock(mutex);
    // Every slave of the sequence takes part: the scenes still on their way
    // are sent first (the slaves load them while the image renders).
    changed.wait(lock, [this] {
      for (SlaveLink &l : links)
        if (l.alive && (l.wanted || (l.jobSequence == sequence && l.state == LinkState::sending))) return false;
      return true;
    });
    queue = q;
    frame = f;
    imageOn = true;
    if (q) {
      q->lateAfterMs = settings.slaveFinishTimeoutMs;
      q->onSlavesLate = [this, q] { giveUpLateSlaves(q); };
    }
    for (SlaveLink &l : links)
      if (l.alive && l.state == LinkState::running && l.jobSequence == sequence) openImage(l);
  }

  // The local threads have had nothing to render for the slaves' time
  // limit: every slave still holding buckets is given up, and its buckets
  // come back for the local threads.
  void giveUpLateSlaves(BucketQueue *q) {
    std::lock_guard<std::mutex> lock(mutex);
    if (q != queue) return;
    for (SlaveLink &l : links)
      if (l.imageOpen && q->holds(l.host)) {
        warn(l, "its buckets were not finished in time; they are rendered here");
        q->requeue(l.host);
        ::shutdown(l.fd, SHUT_RDWR);
      }
  }

  void imageEnd(LumoPluginRenderer *r) override {
    std::unique_lock<std::mutex> lock(mutex);
    imageOn = false;
    // Each slave that took part reports its image done (or is lost). The
    // local threads are done by now: a slave gets the time limit to report,
    // then it is given up; after an abort the slaves still at work are
    // given up at once.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings.slaveFinishTimeoutMs);
    bool late = false;
    for (;;) {
      bool open = false;
      for (SlaveLink &l : links) open = open || l.imageOpen;
      if (!open) break;
      const bool aborted = r && (r->wasAborted() || r->stopRequested());
      if (!late && !aborted && std::chrono::steady_clock::now() >= limit) {
        late = true;
        for (SlaveLink &l : links)
          if (l.imageOpen) warn(l, "it did not end the image in time");
      }
      if (aborted || late)
        for (SlaveLink &l : links)
          if (l.imageOpen) ::shutdown(l.fd, SHUT_RDWR);
      changed.wait_for(lock, std::chrono::milliseconds(100));
    }
    queue = nullptr;
  }

  void hostFailed(int host) override {
    std::lock_guard<std::mutex> lock(mutex);
    SlaveLink *l = linkOf(host);
    if (!l) return;
    if (l->imageOpen && queue) queue->requeue(host);
    // Its thread notices and ends the link.
    ::shutdown(l->fd, SHUT_RDWR);
  }

  std::string hostIP(int host) override {
    if (host == 0) return "127.0.0.1";
    SlaveLink *l = linkOf(host);
    return l ? l->address : "";
  }
  std::string hostName(int host) override {
    if (host == 0) return "localhost";
    SlaveLink *l = linkOf(host);
    return l ? l->name : "";
  }

  // Under mutex.
  void openImage(SlaveLink &l) {
    unsigned char p[4];
    putU32(p, uint32_t(frame));
    l.delivered.clear();
    if (l.send(kImageBegin, p, 4)) l.imageOpen = true;
  }

  // --- The link threads.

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
        ok = l.send(kSceneBegin, p, 8);
        std::vector<unsigned char> chunk(std::min<uint32_t>(kChunkBytes, settings.maxFrameBytes));
        uint64_t sent = 0;
        while (ok && sent < uint64_t(size) && !stop.load()) {
          uint32_t got = 0;
          const uint32_t want = uint32_t(std::min<uint64_t>(chunk.size(), uint64_t(size) - sent));
          if (stream->read(chunk.data(), want, &got) != 0 || got == 0) {
            ok = false;
            break;
          }
          ok = l.send(kSceneChunk, chunk.data(), got);
          sent += got;
        }
        ok = ok && sent == uint64_t(size) && l.send(kSceneEnd, nullptr, 0);
      }
      stream->close();
    }
    hooks->deleteSceneStream(stream, 1, 0);
    if (!ok) warn(l, "the scene could not be sent");
    return ok;
  }

  // A slave's region as its flat buffer: it must be a bucket the slave
  // holds in the image being rendered before the output sees it.
  bool deliverRegion(SlaveLink &l, BucketQueue *q, LumoPluginRenderer *r, const std::vector<unsigned char> &buf) {
    if (buf.size() < 20 || !q || !r) return false;
    BucketRect rect;
    rect.x0 = int32_t(getU32(buf.data()));
    rect.y0 = int32_t(getU32(buf.data() + 4));
    rect.x1 = int32_t(getU32(buf.data() + 8));
    rect.y1 = int32_t(getU32(buf.data() + 12));
    const int index = q->heldIndex(l.host, rect);
    if (index < 0) return false;
    LumoSequenceData *sd = r->getSequenceData();
    RegionDoneCallback *out = sd ? sd->imageOutput : nullptr;
    if (out) {
      OutputRegion *region = out->newOutputRegion(l.host);
      if (!region) return true;
      // The buffer is exactly what its header implies for the output's
      // region: no short or padded regions reach the image.
      const bool ok = region->setBuffer(buf.data(), int64_t(buf.size())) == 1 &&
                      region->getBuffer(nullptr, 0) == int64_t(buf.size());
      if (ok) {
        out->regionDone(region, l.host);
        out->updateRect(rect.x0, rect.y0, rect.x1, rect.y1);
      }
      out->deleteOutputRegion(region, l.host);
      if (!ok) return false;
    }
    l.delivered.insert(index);
    return true;
  }

  void serveRenderData(SlaveLink &l, LumoPluginRenderer *r, const std::vector<unsigned char> &p) {
    const uint32_t request = getU32(p.data());
    void *data = nullptr;
    int size = 0;
    int result = kRenderDataLater;
    if (r)
      result = r->getRenderData(l.requester, int32_t(getU32(p.data() + 4)), int32_t(getU32(p.data() + 8)),
                                int32_t(getU32(p.data() + 12)), int32_t(getU32(p.data() + 16)), &data, &size);
    if (result == kRenderDataReady && uint64_t(size) + 8 > settings.maxFrameBytes) {
      warn(l, "render data larger than a frame");
      result = kRenderDataFailed;
    }
    const uint32_t n = result == kRenderDataReady ? uint32_t(size) : 0;
    std::vector<unsigned char> reply(8 + size_t(n));
    putU32(reply.data(), request);
    putU32(reply.data() + 4, uint32_t(result));
    if (n) std::memcpy(reply.data() + 8, data, n);
    std::free(data);
    l.send(kDataReply, reply.data(), uint32_t(reply.size()));
  }

  // The link's job is over: it is idle from now on in the same hold of the
  // lock, so that no image opens on it until its next job (an image opened
  // between a job's end and the link's idle state was never read, and the
  // client's image end waited on it for ever), and the buckets it holds go
  // back to the queue.
  void endJob(SlaveLink &l) {
    std::lock_guard<std::mutex> lock(mutex);
    if (l.imageOpen && queue) queue->requeue(l.host);
    l.imageOpen = false;
    l.state = LinkState::idle;
    changed.notify_all();
  }

  // One job's frames from the slave until it reports the job done; false
  // when the link must close.
  bool readJob(SlaveLink &l) {
    std::vector<unsigned char> p;
    FrameLimits limits;
    limits.maxPayload = settings.maxFrameBytes;
    limits.receiveMs = settings.receiveTimeoutMs;
    limits.minRate = settings.minReceiveRate;
    // The slave closes a job that hears nothing for its receive time-out;
    // a quiet stretch (the slave renders, the next frame is set up) is
    // bridged with keep-alives.
    const int keepAliveMs = std::max(1, settings.receiveTimeoutMs / 4);
    limits.startMs = std::min(keepAliveMs, 250);
    for (;;) {
      uint16_t type = 0;
      const ReadResult rr = readFrame(l.fd, limits, stop, type, p);
      if (rr == ReadResult::quiet) {
        if (SlaveLink::nowMs() - l.lastSendMs.load() >= keepAliveMs) {
          unsigned char ping[4];
          putU32(ping, kKeepAlive);
          l.send(kNoBucket, ping, 4);
        }
        continue;
      }
      if (rr != ReadResult::ok) {
        if (rr != ReadResult::stopped) warn(l, readResultText(rr));
        return false;
      }
      // What the image and sequence are now; the queue stays valid while
      // this link's image is open, which only this thread ends.
      BucketQueue *q = nullptr;
      LumoPluginRenderer *r = nullptr;
      bool open = false;
      {
        std::lock_guard<std::mutex> lock(mutex);
        open = l.imageOpen;
        q = open ? queue : nullptr;
        r = active;
      }
      const char *fault = nullptr;
      if (type == kBucketRequest && p.size() == 4) {
        BucketRect b;
        int index = -1;
        bool given = false;
        {
          std::lock_guard<std::mutex> lock(mutex);
          given = l.imageOpen && imageOn && queue && queue->takeFor(l.host, b, index);
        }
        if (given) {
          unsigned char out[24];
          std::memcpy(out, p.data(), 4);
          putU32(out + 4, uint32_t(index));
          putU32(out + 8, uint32_t(b.x0));
          putU32(out + 12, uint32_t(b.y0));
          putU32(out + 16, uint32_t(b.x1));
          putU32(out + 20, uint32_t(b.y1));
          l.send(kBucket, out, 24);
        } else {
          l.send(kNoBucket, p.data(), 4);
        }
      } else if (type == kRegion) {
        if (!open || !deliverRegion(l, q, r, p)) fault = "a region that is not one of its buckets";
      } else if (type == kBucketDone && p.size() == 4) {
        const int index = int32_t(getU32(p.data()));
        // A bucket whose region never arrived stays with the slave and goes
        // back to the queue when its image ends.
        if (!open) fault = "a bucket outside an image";
        else if (l.delivered.erase(index)) q->finishFor(l.host, index);
      } else if (type == kImageEnd && p.empty()) {
        if (!open) {
          fault = "an image end outside an image";
        } else {
          std::lock_guard<std::mutex> lock(mutex);
          if (queue) queue->requeue(l.host);
          l.imageOpen = false;
          changed.notify_all();
        }
      } else if (type == kDataRequest && p.size() == 20) {
        serveRenderData(l, r, p);
      } else if (type == kDataPush && p.size() >= 16) {
        const int32_t count = int32_t(getU32(p.data() + 4));
        if (count < 0 || uint64_t(p.size() - 16) != uint64_t(count) * kRenderDataItemBytes) fault = "bad render data";
        else if (r)
          r->setRenderData(int32_t(getU32(p.data())), count, int32_t(getU32(p.data() + 8)),
                           int32_t(getU32(p.data() + 12)), p.data() + 16, int(p.size() - 16));
      } else if (type == kBusy && p.empty()) {
        // The slave serves another client: this job ends unrendered there, and
        // the link offers the slave the next sequence again.
        warn(l, "it is busy with another client's job; its part of the image is rendered here");
        endJob(l);
        return true;
      } else if (type == kJobDone && p.size() == 4) {
        if (getU32(p.data()) != 1) warn(l, "the slave could not render the job");
        endJob(l);
        return true;
      } else {
        fault = "unexpected frame";
      }
      if (fault) {
        warn(l, fault);
        return false;
      }
    }
  }

  // A server closes a connection that stays without a job for its idle
  // limit: before a job the link connects again when it finds its
  // connection closed. False when that fails.
  bool reconnectIfClosed(SlaveLink &l) {
    pollfd pfd{l.fd, POLLIN, 0};
    if (::poll(&pfd, 1, 0) == 0) return true;
    const int fd = connectTo(l.name, l.port);
    if (fd < 0) {
      warn(l, "cannot connect again");
      return false;
    }
    keepAlive(fd, settings.receiveTimeoutMs);
    std::lock_guard<std::mutex> lock(mutex);
    std::lock_guard<std::mutex> sending(l.sendMutex);
    ::close(l.fd);
    l.fd = fd;
    requesterOf(fd, l.requester);
    return true;
  }

  void run(SlaveLink &l) {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return stop.load() || l.wanted; });
        if (stop.load()) break;
      }
      if (!reconnectIfClosed(l)) break;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (stop.load()) break;
        // The sequence may have ended meanwhile.
        if (!l.wanted) continue;
        l.wanted = false;
        l.endWanted = false;
        l.state = LinkState::sending;
        l.jobSequence = sequence;
      }
      const bool sent = sendScene(l);
      {
        std::lock_guard<std::mutex> lock(mutex);
        changed.notify_all();
        if (!sent) break;
        l.state = LinkState::running;
        const bool current = sequenceOn && l.jobSequence == sequence && !l.endWanted;
        if (current && imageOn) openImage(l);
        if (!current) {
          l.send(kJobEnd, nullptr, 0);
          l.state = LinkState::ending;
        }
      }
      if (!readJob(l)) break;
    }
    std::lock_guard<std::mutex> lock(mutex);
    // A lost slave's buckets go back to the queue.
    if (l.imageOpen && queue) queue->requeue(l.host);
    l.imageOpen = false;
    l.alive = false;
    l.wanted = false;
    l.state = LinkState::idle;
    ::shutdown(l.fd, SHUT_RDWR);
    changed.notify_all();
  }

  bool jobsEnded() {
    for (SlaveLink &l : links)
      if (l.alive && (l.state != LinkState::idle || l.wanted)) return false;
    return true;
  }
};

std::mutex clientMutex;
std::unique_ptr<Client> client;

} // namespace

DistributedLink *transport::beginClientSequence(LumoPluginRenderer *renderer) {
  std::lock_guard<std::mutex> lock(clientMutex);
  if (!client || (client->renderer && client->renderer != renderer)) return nullptr;
  client->beginSequence(renderer);
  return client.get();
}

ErrorCode initClient(LumoPluginRenderer *renderer, LumoDistributedRenderer *hooks, int port,
                     ProgressCallback *progress, const std::vector<std::string> *hosts) {
  std::lock_guard<std::mutex> lock(clientMutex);
  if (client) return ErrorCode("initClient", 1, "the distributed render client is already running");
  if (!hooks) return ErrorCode("initClient", 2, "no distributed render hooks");
  auto c = std::make_unique<Client>();
  c->renderer = renderer;
  c->hooks = hooks;
  c->progress = progress;
  c->settings = currentDRSettings();
  if (hosts) c->settings.hosts = *hosts;
  if (c->settings.hosts.empty()) return ErrorCode("initClient", 3, "no render hosts are listed");
  int host = 0;
  for (const std::string &h : c->settings.hosts) {
    ++host;
    std::string name;
    int p = 0;
    if (!splitHost(h, port, name, p)) {
      if (progress) progress->msgWarning("Distributed render client: bad host entry %s\n", h.c_str());
      continue;
    }
    const int fd = connectTo(name, p);
    if (fd < 0) {
      if (progress) progress->msgWarning("Distributed render client: cannot reach %s\n", h.c_str());
      continue;
    }
    c->links.emplace_back();
    SlaveLink &l = c->links.back();
    l.host = host;
    l.name = name;
    l.port = p;
    l.fd = fd;
    l.address = peerAddress(fd);
    keepAlive(fd, c->settings.receiveTimeoutMs);
    requesterOf(fd, l.requester);
  }
  if (c->links.empty()) return ErrorCode("initClient", 4, "no render host could be reached");
  Client *raw = c.get();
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
  {
    std::lock_guard<std::mutex> lock(c->mutex);
    c->stop.store(true);
    c->changed.notify_all();
    // Under the lock: a link may be connecting again.
    for (SlaveLink &l : c->links) ::shutdown(l.fd, SHUT_RDWR);
  }
  for (SlaveLink &l : c->links) {
    if (l.thread.joinable()) l.thread.join();
    ::close(l.fd);
  }
  return ErrorCode();
}

std::vector<std::string> getRenderHosts() {
  std::lock_guard<std::mutex> lock(clientMutex);
  std::vector<std::string> hosts;
  if (client)
    for (SlaveLink &l : client->links) hosts.push_back(l.address);
  return hosts;
}

int waitClientJobs(int timeoutMs) {
  Client *c = nullptr;
  {
    std::lock_guard<std::mutex> lock(clientMutex);
    c = client.get();
  }
  if (!c) return 1;
  std::unique_lock<std::mutex> lock(c->mutex);
  return c->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [c] { return c->jobsEnded(); }) ? 1 : 0;
}

} // namespace LUtils
