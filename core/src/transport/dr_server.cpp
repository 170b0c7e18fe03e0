// The render server: accepts allowed clients and runs one job at a time.
// Each connection's thread reads the client's frames; a job's own thread
// receives the scene through the hooks, runs the slave's sequence, renders
// the buckets the client hands out and sends the finished regions back.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/src/transport/bucket_queue.h"
#include "core/src/transport/wire_frame.h"
#include "lumo/distributed_task.h"
#include "lumo/dr_settings.h"
#include "lumo/plugin_renderer.h"
#include "lumo/region_done_callback.h"
#include "lumo/transport.h"
#include "utils/memory/allocation_failure.h"
#include "utils/messages/progress_callback.h"
#include "utils/streams/pstream.h"

namespace LUtils {

using namespace transport;

namespace {

// How often a waiting thread looks whether the server stops.
constexpr auto kStopPoll = std::chrono::milliseconds(100);
// Connections served at once; one job runs at a time anyway.
constexpr size_t kMaxConnections = 32;

struct Connection {
  int fd = -1;
  std::string peer;
  std::thread thread;
  std::atomic<bool> finished{false};
  std::mutex sendMutex;
  // A frame not sent whole breaks the stream: the connection closes.
  bool send(uint16_t type, const void *p, uint32_t n) {
    std::lock_guard<std::mutex> lock(sendMutex);
    if (writeFrame(fd, type, p, n)) return true;
    ::shutdown(fd, SHUT_RDWR);
    return false;
  }
};

// Forwards to the slave's own image output and sends each finished region
// to the client. Render threads call it.
class RegionSender : public RegionDoneCallback {
public:
  RegionSender(RegionDoneCallback *t, Connection *c, uint32_t max, std::atomic<int> &n)
      : target(t), conn(c), maxFrame(max), sent(n) {}
  void imageBegin(LumoRenderer *r) override { target->imageBegin(r); }
  void imageEnd(LumoRenderer *r) override { target->imageEnd(r); }
  OutputRegion *newOutputRegion(int w) override { return target->newOutputRegion(w); }
  void deleteOutputRegion(OutputRegion *r, int w) override { target->deleteOutputRegion(r, w); }
  RegionDoneCallback *regionDone(OutputRegion *r, int w) override {
    target->regionDone(r, w);
    const int64_t size = r ? r->getBuffer(nullptr, 0) : 0;
    if (size > 0 && size <= int64_t(maxFrame)) {
      std::vector<unsigned char> buf(static_cast<size_t>(size));
      if (r->getBuffer(buf.data(), size) == 1 && conn->send(kRegion, buf.data(), uint32_t(size))) ++sent;
    }
    return this;
  }
  void updateRect(int x0, int y0, int x1, int y1) override { target->updateRect(x0, y0, x1, y1); }

private:
  RegionDoneCallback *target;
  Connection *conn;
  uint32_t maxFrame;
  std::atomic<int> &sent;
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

class Server;

// One job on a slave: the client's events for its thread, the requests its
// render threads wait on, and what the slave's renderer asks of the client.
class SlaveJob : public DistributedLink, public BucketSource {
public:
  SlaveJob(Server &s, Connection &c, PStream *st, bool ok) : server(s), conn(c), stream(st), sceneOk(ok) {}

  Server &server;
  Connection &conn;
  PStream *stream;
  bool sceneOk;
  std::thread thread;
  std::atomic<bool> ended{false};

  struct Event {
    uint16_t type;
    int frame;
  };
  struct Reply {
    bool done = false;
    uint16_t type = 0;
    std::vector<unsigned char> payload;
  };

  // Reader side.
  void post(uint16_t type, int frame) {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back({type, frame});
    changed.notify_all();
  }
  // A reply to one of this job's requests; unknown requests are dropped.
  void answer(uint16_t type, std::vector<unsigned char> &payload) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = pending.find(getU32(payload.data()));
    if (it == pending.end() || it->second->done) return;
    it->second->done = true;
    it->second->type = type;
    it->second->payload.swap(payload);
    changed.notify_all();
  }
  void lose() {
    std::lock_guard<std::mutex> lock(mutex);
    lost = true;
    changed.notify_all();
  }
  bool isLost() {
    std::lock_guard<std::mutex> lock(mutex);
    return lost;
  }

  // Job thread: the next event, or false once the client is gone.
  bool nextEvent(Event &e);
  void run();
  // The job's line in the slave's log: client, image size, buckets sent
  // back, time.
  void logEnd(int ok, double seconds);

  std::atomic<int> regionsSent{0};
  int width = 0, height = 0;

  // BucketSource (the slave's render threads).
  bool take(BucketRect &b, int &index) override;
  void finished(int index) override {
    unsigned char p[4];
    putU32(p, uint32_t(index));
    conn.send(kBucketDone, p, 4);
  }

  // DistributedLink (the slave's renderer).
  BucketSource *slaveBuckets() override { return this; }
  int remoteRenderData(const unsigned char *, int taskId, int dataIndex, int reserved, int frame, void **buffer,
                       int *size) override {
    unsigned char p[20];
    putU32(p + 4, uint32_t(taskId));
    putU32(p + 8, uint32_t(dataIndex));
    putU32(p + 12, uint32_t(reserved));
    putU32(p + 16, uint32_t(frame));
    Reply reply;
    if (!request(kDataRequest, p, 20, reply)) return kRenderDataFailed;
    if (reply.type != kDataReply || reply.payload.size() < 8) return protocolFault(), kRenderDataFailed;
    const int result = int32_t(getU32(reply.payload.data() + 4));
    const size_t n = reply.payload.size() - 8;
    if (result != kRenderDataReady) return n ? (protocolFault(), kRenderDataFailed) : result;
    void *data = std::malloc(n ? n : 1);
    if (!data) return kRenderDataFailed;
    if (n) std::memcpy(data, reply.payload.data() + 8, n);
    *buffer = data;
    *size = int(n);
    return kRenderDataReady;
  }
  int remoteSetRenderData(int taskId, int count, int restart, int epoch, const void *items, int bytes) override {
    std::vector<unsigned char> p(16 + size_t(bytes));
    putU32(p.data(), uint32_t(taskId));
    putU32(p.data() + 4, uint32_t(count));
    putU32(p.data() + 8, uint32_t(restart));
    putU32(p.data() + 12, uint32_t(epoch));
    if (bytes) std::memcpy(p.data() + 16, items, size_t(bytes));
    if (p.size() > maxFrame()) return 1;
    return conn.send(kDataPush, p.data(), uint32_t(p.size())) ? 0 : 1;
  }

private:
  uint32_t maxFrame() const;
  bool stopping() const;
  // Sends a request (its id in the first four bytes) and waits for its
  // reply; false when the client went away first.
  bool request(uint16_t type, unsigned char *p, uint32_t n, Reply &reply) {
    std::unique_lock<std::mutex> lock(mutex);
    if (lost) return false;
    const uint32_t id = nextRequest++;
    putU32(p, id);
    pending[id] = &reply;
    lock.unlock();
    const bool sent = conn.send(type, p, n);
    lock.lock();
    while (sent && !reply.done && !lost && !stopping()) changed.wait_for(lock, kStopPoll);
    pending.erase(id);
    return reply.done;
  }
  // The client broke the protocol: the connection closes, the job ends.
  bool protocolFault() {
    ::shutdown(conn.fd, SHUT_RDWR);
    lose();
    return false;
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Event> events;
  std::map<uint32_t, Reply *> pending;
  uint32_t nextRequest = 1;
  bool lost = false;
};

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
  // One job at a time per server: a client that begins a scene meanwhile is
  // told at once that the slave is busy.
  std::mutex busyMutex;
  bool busy = false;
  std::mutex clientMutex;
  std::string clientIP;

  bool allowed(const std::string &peer) const {
    for (const std::string &a : settings.allowedClients)
      if (sameAddress(a, peer)) return true;
    return false;
  }

  void reapFinished() {
    std::lock_guard<std::mutex> lock(connMutex);
    reapFinishedLocked();
  }

  // Under connMutex.
  void reapFinishedLocked() {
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

  // The open connections of one peer address, under connMutex.
  int connectionsFrom(const std::string &peer) const {
    int n = 0;
    for (const auto &c : connections) n += !c->finished.load() && c->peer == peer;
    return n;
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
        // The warning goes out before the peer sees its connection close.
        if (!allowed(peer)) {
          if (progress)
            progress->msgWarning("Distributed render server: refused a connection from %s, not in the allowed list\n",
                                 peer.empty() ? "an unknown address" : peer.c_str());
          ::close(fd);
          continue;
        }
        std::lock_guard<std::mutex> lock(connMutex);
        // A connection whose peer has gone holds no place, even before the
        // next round of the loop takes it away.
        if (connections.size() >= kMaxConnections) reapFinishedLocked();
        if (connections.size() >= kMaxConnections) {
          if (progress)
            progress->msgWarning("Distributed render server: refused a connection from %s, too many connections\n",
                                 peer.c_str());
          ::close(fd);
          continue;
        }
        if (connectionsFrom(peer) >= settings.maxConnectionsPerAddress) {
          if (progress)
            progress->msgWarning(
                "Distributed render server: refused a connection from %s, too many connections from that address\n",
                peer.c_str());
          ::close(fd);
          continue;
        }
        keepAlive(fd, settings.receiveTimeoutMs);
        if (!admit(fd, peer)) {
          if (progress)
            progress->msgWarning(
                "Distributed render server: refused a connection from %s, no memory or thread for it\n", peer.c_str());
          ::close(fd);
        }
      }
    }
  }

  // A connection and its thread, under connMutex; false, nothing kept, when
  // either cannot be had.
  bool admit(int fd, const std::string &peer) {
    Connection *c = nullptr;
    try {
      auto conn = std::make_unique<Connection>();
      conn->fd = fd;
      conn->peer = peer;
      c = conn.get();
      connections.push_back(std::move(conn));
      c->thread = std::thread([this, c] {
        serve(*c);
        c->finished.store(true);
      });
      return true;
    } catch (const std::exception &) {
      if (c && !connections.empty() && connections.back().get() == c) connections.pop_back();
      return false;
    }
  }

  void warn(const Connection &c, const char *what) {
    if (progress)
      progress->msgWarning("Distributed render server: closed the connection from %s: %s\n", c.peer.c_str(), what);
  }

  // Takes the server for the peer's job when it is free; else false, with
  // the address of the client it serves in holder.
  bool tryClaim(const std::string &peer, std::string &holder) {
    std::lock_guard<std::mutex> lock(busyMutex);
    std::lock_guard<std::mutex> l2(clientMutex);
    if (busy) {
      holder = clientIP;
      return false;
    }
    busy = true;
    clientIP = peer;
    return true;
  }

  // The end of every job begun, whatever happened: the hooks let the
  // program remove the job's files, and the server is free again.
  void endJob(PStream *stream) {
    hooks->doneScene();
    hooks->deleteSceneStream(stream, 0, 0);
    {
      std::lock_guard<std::mutex> lock(clientMutex);
      clientIP.clear();
    }
    std::lock_guard<std::mutex> lock(busyMutex);
    busy = false;
  }

  // One connection: jobs one after another until the client leaves, sends
  // something wrong, is silent during a job for the receive time-out, or
  // begins no job within the idle limit.
  void serve(Connection &c) {
    using Clock = std::chrono::steady_clock;
    std::vector<unsigned char> payload;
    PStream *stream = nullptr;
    // refused: the client's last scene was refused; the frames of that job
    // still on their way are dropped.
    bool receiving = false, sceneOk = true, refused = false;
    uint64_t expected = 0, received = 0;
    std::unique_ptr<SlaveJob> job;
    auto joinJob = [&] {
      if (job && job->thread.joinable()) job->thread.join();
      job.reset();
    };
    FrameLimits limits;
    limits.maxPayload = settings.maxFrameBytes;
    limits.receiveMs = settings.receiveTimeoutMs;
    limits.minRate = settings.minReceiveRate;
    // Waits for a frame in slices, so that the clocks below are looked at.
    limits.startMs = int(kStopPoll.count()) * 2;
    Clock::time_point heard = Clock::now(), idleSince = heard;
    auto frames = [&] {
      for (;;) {
        if (job && job->ended.load()) {
          joinJob();
          idleSince = Clock::now();
        }
        uint16_t type = 0;
        const ReadResult r = readFrame(c.fd, limits, stop, type, payload);
        if (r == ReadResult::quiet) {
          // A job's client keeps it alive; a connection without a job holds
          // a place that other clients may need.
          const Clock::time_point now = Clock::now();
          if ((receiving || job) && now - heard >= std::chrono::milliseconds(settings.receiveTimeoutMs)) {
            warn(c, "nothing received from the client during its job");
            break;
          }
          if (!receiving && !job && now - idleSince >= std::chrono::milliseconds(settings.idleTimeoutMs)) {
            if (progress)
              progress->msgInfo("Distributed render server: closed the idle connection from %s\n", c.peer.c_str());
            break;
          }
          continue;
        }
        if (r != ReadResult::ok) {
          if (r != ReadResult::closed && r != ReadResult::stopped) warn(c, readResultText(r));
          break;
        }
        heard = Clock::now();
        if (type == kNoBucket && payload.size() == 4 && getU32(payload.data()) == kKeepAlive) continue;
        const char *fault = nullptr;
        if (type == kSceneBegin && !receiving && (!job || job->ended.load())) {
          joinJob();
          refused = false;
          if (payload.size() != 8 || getU64(payload.data()) > settings.maxSceneBytes) {
            warn(c, "scene larger than allowed");
            break;
          }
          if (stop.load()) break;
          std::string holder;
          if (!tryClaim(c.peer, holder)) {
            if (progress)
              progress->msgWarning("Distributed render server: refused a job from %s: busy with a job from %s\n",
                                   c.peer.c_str(), holder.c_str());
            refused = true;
            if (!c.send(kBusy, nullptr, 0)) break;
            continue;
          }
          expected = getU64(payload.data());
          received = 0;
          receiving = true;
          sceneOk = true;
          stream = hooks->newSceneStream(0);
          if (!stream || stream->open() != 0) sceneOk = false;
        } else if (refused && !receiving && !job &&
                   (type == kSceneChunk || type == kSceneEnd || type == kImageBegin || type == kJobEnd)) {
          // What the client sent of the refused job before it heard so.
        } else if (type == kSceneChunk && receiving) {
          if (payload.size() > expected - received) {
            fault = "scene longer than announced";
          } else {
            received += payload.size();
            uint32_t written = 0;
            if (sceneOk &&
                (stream->write(payload.data(), uint32_t(payload.size()), &written) != 0 || written != payload.size()))
              sceneOk = false;
          }
        } else if (type == kSceneEnd && receiving && payload.empty()) {
          if (received != expected) {
            fault = "scene shorter than announced";
          } else {
            if (stream) stream->close();
            receiving = false;
            // The job's own thread ends the job from here on; a job that
            // gets no thread ends here.
            try {
              job = std::make_unique<SlaveJob>(*this, c, stream, sceneOk);
              SlaveJob *j = job.get();
              j->thread = std::thread([j] {
                j->run();
                j->ended.store(true);
              });
            } catch (const std::exception &) {
              job.reset();
              endJob(stream);
              fault = "no memory or thread for the job";
            }
            stream = nullptr;
          }
        } else if (type == kImageBegin && job && payload.size() == 4) {
          job->post(kImageBegin, int32_t(getU32(payload.data())));
        } else if (type == kJobEnd && job && payload.empty()) {
          job->post(kJobEnd, 0);
        } else if ((type == kBucket || type == kNoBucket || type == kDataReply) && job && payload.size() >= 4) {
          job->answer(type, payload);
        } else {
          fault = "unexpected frame";
        }
        if (fault) {
          warn(c, fault);
          break;
        }
      }
    };
    // A job the server cannot hold ends with its connection, never the
    // server.
    if (!withinMemory(frames)) warn(c, "not enough memory for the client's job");
    if (receiving) {
      if (stream) stream->close();
      endJob(stream);
    }
    if (job) {
      job->lose();
      joinJob();
    }
    // Closed once the thread is joined, so doneServer never touches a
    // descriptor number that was reused.
    ::shutdown(c.fd, SHUT_RDWR);
  }
};

uint32_t SlaveJob::maxFrame() const { return server.settings.maxFrameBytes; }
bool SlaveJob::stopping() const { return server.stop.load(); }

bool SlaveJob::take(BucketRect &b, int &index) {
  unsigned char p[4];
  Reply reply;
  if (!request(kBucketRequest, p, 4, reply) || reply.type != kBucket) return false;
  if (reply.payload.size() != 24) return protocolFault();
  index = int32_t(getU32(reply.payload.data() + 4));
  b.x0 = int32_t(getU32(reply.payload.data() + 8));
  b.y0 = int32_t(getU32(reply.payload.data() + 12));
  b.x1 = int32_t(getU32(reply.payload.data() + 16));
  b.y1 = int32_t(getU32(reply.payload.data() + 20));
  // Within the image the slave renders.
  LumoFrameData *fd = server.renderer ? server.renderer->getFrameData() : nullptr;
  const int width = fd ? fd->img_width : 0, height = fd ? fd->img_height : 0;
  if (b.x0 < 0 || b.y0 < 0 || b.x1 <= b.x0 || b.y1 <= b.y0 || b.x1 > width || b.y1 > height) return protocolFault();
  return true;
}

bool SlaveJob::nextEvent(Event &e) {
  std::unique_lock<std::mutex> lock(mutex);
  while (events.empty() && !lost && !server.stop.load()) changed.wait_for(lock, kStopPoll);
  if (events.empty()) return false;
  e = events.front();
  events.pop_front();
  return true;
}

// The slave's sequence: the scene to the hooks, the sequence data with the
// slave marker, then one image per image the client begins, until the
// client ends the sequence or goes away.
void SlaveJob::run() {
  const auto started = std::chrono::steady_clock::now();
  LumoDistributedRenderer *hooks = server.hooks;
  LumoPluginRenderer *renderer = server.renderer;
  LumoSequenceData *sd = nullptr;
  bool began = false;
  int ok = sceneOk ? 1 : 0;
  if (sceneOk) {
    hooks->setScene(stream);
    sd = hooks->getSequenceData(0, 0);
    if (!sd) ok = 0;
  }
  if (sd) {
    sd->slaveMarker = 1;
    if (renderer) {
      renderer->setDistributedLink(this);
      began = renderer->beginSequence(sd) == 1;
      if (!began) ok = 0;
    }
  }
  Event e;
  bool asked = false;
  while ((asked = nextEvent(e)) && e.type == kImageBegin) {
    if (sd) {
      int frame = e.frame;
      LumoFrameData *fd = hooks->getFrameData(&frame, 0);
      if (fd) width = fd->img_width, height = fd->img_height;
      RegionDoneCallback *own = sd->imageOutput;
      // Without an output of its own the slave has no regions to send.
      if (renderer && began && fd && own) {
        RegionSender sender(own, &conn, maxFrame(), regionsSent);
        sd->imageOutput = &sender;
        if (renderer->beginFrame(fd) == 1) {
          if (renderer->renderImage(hooks->getImageData()) != 1) ok = 0;
        } else {
          ok = 0;
        }
        renderer->endFrame();
        sd->imageOutput = own;
      } else if (!fd) {
        ok = 0;
      }
    }
    conn.send(kImageEnd, nullptr, 0);
  }
  if (renderer && began) renderer->endSequence();
  if (sd) {
    if (renderer) renderer->setDistributedLink(nullptr);
    sd->slaveMarker = 0;
  }
  server.endJob(stream);
  stream = nullptr;
  const bool lostClient = isLost();
  if (!lostClient) {
    unsigned char p[4];
    putU32(p, uint32_t(ok));
    conn.send(kJobDone, p, 4);
  }
  // A client that ended its sequence may leave before it hears the end.
  const bool cutOff = !asked || e.type != kJobEnd;
  logEnd(cutOff ? -1 : ok, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

void SlaveJob::logEnd(int ok, double seconds) {
  if (!server.progress) return;
  const char *how = server.stop.load() ? "stopped" : ok > 0 ? "rendered" : ok == 0 ? "failed" : "cut off";
  const int buckets = regionsSent.load();
  server.progress->msgInfo("Distributed render server: job from %s %s: %d x %d, %d bucket%s, %.2f s\n",
                           conn.peer.c_str(), how, width, height, buckets, buckets == 1 ? "" : "s", seconds);
}

std::mutex serverMutex;
std::unique_ptr<Server> server;

// A listening socket, or -1 with the reason in errno.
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
    errno = EINVAL;
    return -1;
  }
  if (family == AF_INET) reinterpret_cast<sockaddr_in *>(&ss)->sin_port = htons(uint16_t(port));
  else reinterpret_cast<sockaddr_in6 *>(&ss)->sin6_port = htons(uint16_t(port));
  if (::bind(fd, reinterpret_cast<sockaddr *>(&ss), len) != 0 || ::listen(fd, 64) != 0) {
    const int reason = errno;
    ::close(fd);
    errno = reason;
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
    if (fd < 0) return ErrorCode("initServer", 4, "cannot listen on %s port %d: %s", a.c_str(), port, std::strerror(errno));
    s->listeners.push_back(fd);
  } else {
    const char *any4 = remote ? "0.0.0.0" : "127.0.0.1";
    const int fd4 = openListener(AF_INET, any4, port, bound);
    if (fd4 < 0) return ErrorCode("initServer", 4, "cannot listen on %s port %d: %s", any4, port, std::strerror(errno));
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
