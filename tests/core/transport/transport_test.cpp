// The distributed transport over loopback: scene transfer and hook order, a
// render shared with a slave, the allow-list, hostile frames and peers that
// hold on without sending, the client's hosts and the hooks' defaults.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/src/transport/wire_frame.h"
#include "lumo/distributed_task.h"
#include "lumo/dr_settings.h"
#include "lumo/render_interfaces.h"
#include "lumo/transport.h"
#include "tests/core/transport/dr_hooks.h"
#include "tests/core/transport/loopback_fixtures.h"
#include "tests/support/render_fixtures.h"

using namespace LUtils;
using namespace dr_hooks;
using render_fixtures::RecordingProgress;
using render_fixtures::RenderSetup;
using namespace loopback_fixtures;

namespace {

// Forwards to a target and records the host of every region; the first
// region of this machine (host 0) waits until `open` (at most 10 s), so that
// a slave takes part in the image.
class GateReceiver : public RegionDoneCallback {
public:
  explicit GateReceiver(RegionDoneCallback *t) : target(t) {}
  void imageBegin(LumoRenderer *r) override { target->imageBegin(r); }
  void imageEnd(LumoRenderer *r) override { target->imageEnd(r); }
  OutputRegion *newOutputRegion(int w) override { return target->newOutputRegion(w); }
  void deleteOutputRegion(OutputRegion *r, int w) override { target->deleteOutputRegion(r, w); }
  RegionDoneCallback *regionDone(OutputRegion *r, int host) override {
    if (host > 0 && renderer && ip.empty()) {
      ip = renderer->getHostIP(host);
      hostName = renderer->getHostName(host);
      localIp = renderer->getHostIP(0);
    }
    {
      std::unique_lock<std::mutex> lock(mutex);
      hosts.push_back(host);
      if (host > 0 && openOnRemote) gate = true;
      cv.notify_all();
      if (host == 0) cv.wait_for(lock, std::chrono::seconds(10), [this] { return gate; });
    }
    target->regionDone(r, host);
    return this;
  }
  void updateRect(int x0, int y0, int x1, int y1) override { target->updateRect(x0, y0, x1, y1); }
  void open() {
    std::lock_guard<std::mutex> lock(mutex);
    gate = true;
    cv.notify_all();
  }
  int count(bool remote) {
    std::lock_guard<std::mutex> lock(mutex);
    int n = 0;
    for (int h : hosts) n += remote ? h > 0 : h == 0;
    return n;
  }
  RegionDoneCallback *target;
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<int> hosts;
  bool gate = false;
  bool openOnRemote = true;
  LumoPluginRenderer *renderer = nullptr;
  std::string ip, hostName, localIp;
};

// A job's scene as a client sends it: its size (three bytes, of frame 0),
// the bytes "abc" and the scene's end.
void sendSceneOfThreeBytes(int fd) {
  std::string size;
  put32(size, 3);
  put32(size, 0);
  sendFrame(fd, 1, size);
  sendFrame(fd, 2, "abc");
  sendFrame(fd, 3, "");
}

void expectSameImage(RenderSetup &a, RenderSetup &b, int w, int h) {
  ASSERT_EQ(b.vfb->getWidth(), w);
  ASSERT_EQ(b.vfb->getHeight(), h);
  for (int alias : {126, 124})
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        Color p, q;
        ASSERT_TRUE(a.vfb->getPixel(alias, x, y, p));
        ASSERT_TRUE(b.vfb->getPixel(alias, x, y, q));
        ASSERT_EQ(p.r, q.r) << alias << " " << x << "," << y;
        ASSERT_EQ(p.g, q.g);
        ASSERT_EQ(p.b, q.b);
      }
}

} // namespace

TEST(Transport, SceneArrivesWholeAndSlaveHooksRunInJobOrder) {
  LumoSequenceData sd;
  LumoFrameData fd;
  SlaveHooks slave(&sd, &fd);
  ServerScope server(nullptr, &slave, loopbackSettings());
  ASSERT_GT(server.port, 0);
  const std::string scene = randomBytes(100 * 1024 + 7);
  RenderSetup clientSide(9, 7, 4, 1);
  ClientHooks client(scene, nullptr, nullptr);
  ASSERT_TRUE(renderWithSlave(clientSide, client, server.port));
  EXPECT_EQ(slave.received(), scene);
  EXPECT_EQ(slave.log(), (std::vector<std::string>{"newSceneStream(0)", "setScene", "getSequenceData", "getFrameData",
                                                   "doneScene", "deleteSceneStream(0)"}));
  EXPECT_EQ(slave.markerInFrame.load(), 1);
  EXPECT_EQ(sd.slaveMarker, 0);
  EXPECT_EQ(client.made.load(), 1);
  EXPECT_EQ(client.openStreams.load(), 0);
  // Without a slave render the client's threads did every bucket.
  EXPECT_EQ(clientSide.renderer.bucketsDone(), 6);
}

TEST(Transport, EachSequenceIsOneJobAndEveryStreamIsPaired) {
  LumoSequenceData sd;
  LumoFrameData fd;
  SlaveHooks slave(&sd, &fd);
  ServerScope server(nullptr, &slave, loopbackSettings());
  // A second slave that only reads: it takes no bucket and ends what it is
  // asked to end.
  int port = 0;
  const int lfd = listenLoopback(port);
  ASSERT_GE(lfd, 0);
  std::string sceneSeen;
  int jobs = 0;
  std::thread quiet([&] {
    const int fd = acceptWithBound(lfd);
    uint16_t type = 0;
    std::string p;
    while (fd >= 0 && readWholeFrame(fd, type, p)) {
      if (type == 1) sceneSeen.clear();
      if (type == 2) sceneSeen += p;
      if (type == 4) sendFrame(fd, 6, "");
      if (type == 12) {
        std::string ok;
        put32(ok, 1);
        sendFrame(fd, 7, ok);
        ++jobs;
      }
    }
    ::close(fd);
  });
  // Two chunks.
  const std::string scene = randomBytes((1 << 20) + 300);
  ClientHooks client(scene, nullptr, nullptr);
  RenderSetup clientSide(9, 7, 4, 1);
  clientSide.sdata.distributedRenderer = &client;
  LumoDRSettings s = currentDRSettings();
  s.hosts = {"127.0.0.1:" + std::to_string(server.port), "127.0.0.1:" + std::to_string(port)};
  setDRSettings(s);
  ASSERT_FALSE(initClient(&clientSide.renderer, &client, kLumoDRPort, &clientSide.progress).error());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(clientSide.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_EQ(waitClientJobs(20000), 1);
  }
  EXPECT_FALSE(doneClient().error());
  quiet.join();
  ::close(lfd);
  EXPECT_EQ(jobs, 2);
  EXPECT_EQ(sceneSeen, scene);
  EXPECT_EQ(slave.received(), scene);
  EXPECT_EQ(slave.log().size(), 12u);
  // One stream per transfer, every one given back.
  EXPECT_EQ(client.made.load(), 4);
  EXPECT_EQ(client.openStreams.load(), 0);
  EXPECT_EQ(countWarnings(clientSide.progress), 0);
}

TEST(Transport, BucketsSharedWithASlaveGiveTheLocalImage) {
  const int w = 37, h = 23;
  const Color bg(0.25f, 0.5f, 1.5f);
  RenderSetup local(w, h, 8, 2), slaveSide(w, h, 8, 2), clientSide(w, h, 8, 1);
  for (RenderSetup *s : {&local, &slaveSide, &clientSide}) s->fdata.background = bg;
  ASSERT_EQ(local.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));

  SlaveHooks slave(&slaveSide.sdata, &slaveSide.fdata);
  ServerScope server(&slaveSide.renderer, &slave, loopbackSettings());
  ClientHooks client("scene", nullptr, nullptr);
  GateReceiver gate(&clientSide.receiver);
  gate.renderer = &clientSide.renderer;
  clientSide.sdata.imageOutput = &gate;
  ASSERT_TRUE(renderWithSlave(clientSide, client, server.port));

  expectSameImage(local, clientSide, w, h);
  EXPECT_TRUE(getRenderHosts().empty());
  EXPECT_EQ(clientSide.sdata.renderHosts, std::vector<std::string>{"127.0.0.1"});
  EXPECT_TRUE(local.sdata.renderHosts.empty());
  // A slave's region names its host: the output is given its number.
  EXPECT_EQ(gate.ip, "127.0.0.1");
  EXPECT_EQ(gate.hostName, "127.0.0.1");
  EXPECT_EQ(gate.localIp, "127.0.0.1");
  // One queue: every bucket once, some by the slave, some here.
  EXPECT_EQ(clientSide.receiver.done.size(), local.receiver.done.size());
  EXPECT_GE(gate.count(true), 1);
  EXPECT_GE(gate.count(false), 1);
  EXPECT_EQ(clientSide.renderer.bucketsDone(), 15);
  EXPECT_EQ(clientSide.progress.progress.load(), 15);
  EXPECT_EQ(countWarnings(clientSide.progress), 0);
  // The slave rendered only what it was handed.
  EXPECT_EQ(slaveSide.receiver.done.size(), size_t(gate.count(true)));
}

// A slave that takes two buckets of the image and then either hangs up,
// is given up by the renderer (hostFailed), sends a region it was not given
// or one whose size does not match its header, or goes silent (holding its
// buckets, or none and never ending the image, until the slave time limit):
// either way its buckets are rendered here and the image is whole.
TEST(Transport, ALostSlavesBucketsAreRenderedByTheClient) {
  enum class Loss { hangsUp, hostFailed, foreignRegion, paddedRegion, goesSilent };
  struct Case {
    Loss loss;
    size_t held;
    const char *warning; // the client's first warning, when it matters
  } cases[] = {
      {Loss::hangsUp, 2, nullptr},
      {Loss::hostFailed, 2, nullptr},
      {Loss::foreignRegion, 2, nullptr},
      {Loss::paddedRegion, 2, nullptr},
      {Loss::goesSilent, 2, "its buckets were not finished in time; they are rendered here"},
      {Loss::goesSilent, 0, "it did not end the image in time"},
  };
  LumoDRSettings s = loopbackSettings();
  s.slaveFinishTimeoutMs = 300;
  for (const Case &c : cases) {
    const Loss loss = c.loss;
    SCOPED_TRACE(int(loss) * 10 + int(c.held));
    setDRSettings(s);
    const int w = 30, h = 20;
    RenderSetup local(w, h, 10, 1), clientSide(w, h, 10, 1);
    ASSERT_EQ(local.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
    int port = 0;
    const int lfd = listenLoopback(port);
    ASSERT_GE(lfd, 0);
    GateReceiver gate(&clientSide.receiver);
    gate.openOnRemote = false;
    clientSide.sdata.imageOutput = &gate;
    if (c.held == 0) gate.open();
    std::vector<std::string> taken;
    std::thread fake([&] {
      const int fd = acceptWithBound(lfd);
      uint16_t type = 0;
      std::string p;
      while (fd >= 0 && readWholeFrame(fd, type, p) && type != 4) {
      }
      for (uint32_t i = 0; i < c.held; ++i) {
        std::string id;
        put32(id, i + 7);
        sendFrame(fd, 8, id);
      }
      while (taken.size() < c.held && readWholeFrame(fd, type, p))
        if (type == 9) taken.push_back(p);
      if (loss == Loss::hangsUp) {
        ::close(fd);
      } else if (loss == Loss::hostFailed) {
        clientSide.renderer.hostFailed(1);
      } else if (loss == Loss::foreignRegion) {
        std::string region;
        for (uint32_t v : {0u, 0u, 1u, 1u, 0u}) put32(region, v);
        sendFrame(fd, 5, region);
      } else if (loss == Loss::paddedRegion) {
        // Its own bucket, but the buffer does not match its header.
        std::string region = taken[0].substr(8, 16);
        put32(region, 0);
        put32(region, 0);
        sendFrame(fd, 5, region);
      }
      gate.open();
      // The client closes the link; the socket goes at the end.
      while (loss != Loss::hangsUp && readWholeFrame(fd, type, p)) {
      }
      if (loss != Loss::hangsUp) ::close(fd);
    });
    ClientHooks client("scene", nullptr, nullptr);
    const auto began = std::chrono::steady_clock::now();
    const bool ended = renderWithSlave(clientSide, client, port);
    fake.join();
    ::close(lfd);
    EXPECT_TRUE(ended);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    ASSERT_EQ(taken.size(), c.held);
    if (c.held) {
      EXPECT_EQ(get32(taken[0], 0), 7u);
      EXPECT_EQ(get32(taken[1], 0), 8u);
    }
    expectSameImage(local, clientSide, w, h);
    EXPECT_EQ(gate.count(true), 0);
    EXPECT_EQ(clientSide.renderer.bucketsDone(), 6);
    EXPECT_EQ(client.openStreams.load(), 0);
    if (c.warning) {
      std::lock_guard<std::mutex> lock(clientSide.progress.mutex);
      auto first = std::find_if(clientSide.progress.messages.begin(), clientSide.progress.messages.end(),
                                [](const auto &m) { return m.level == MSG_WARNING; });
      ASSERT_NE(first, clientSide.progress.messages.end());
      EXPECT_EQ(first->text, std::string("Distributed render client: host 127.0.0.1: ") + c.warning + "\n");
    }
  }
  clearDRSettings();
}

TEST(Transport, PeerOutsideTheAllowListIsClosedBeforeAnyHookWithOneWarning) {
  LumoSequenceData sd;
  LumoFrameData fd;
  SlaveHooks slave(&sd, &fd);
  LumoDRSettings s = loopbackSettings();
  s.allowedClients = {"192.0.2.1"};
  {
    ServerScope server(nullptr, &slave, s);
    const int fd1 = connectLoopback(server.port);
    ASSERT_GE(fd1, 0);
    const std::string begin = frame(kMagic, 1, 1, 8, std::string(8, '\0'));
    ::send(fd1, begin.data(), begin.size(), MSG_NOSIGNAL);
    EXPECT_TRUE(peerCloses(fd1));
    ::close(fd1);
    ASSERT_FALSE(doneServer().error());
    EXPECT_EQ(countWarnings(server.progress), 1);
  }
  EXPECT_TRUE(slave.log().empty());
}

TEST(Transport, ConnectionsBeyondTheCapAreRefusedWithAWarning) {
  LumoSequenceData sd;
  LumoFrameData fd;
  SlaveHooks slave(&sd, &fd);
  ServerScope server(nullptr, &slave, loopbackSettings());
  std::vector<int> idle;
  for (int i = 0; i < 32; ++i) idle.push_back(connectLoopback(server.port));
  const int extra = connectLoopback(server.port);
  ASSERT_GE(extra, 0);
  EXPECT_TRUE(peerCloses(extra));
  ::close(extra);
  // The first ones stay open while they send nothing.
  char c;
  for (int fd : idle) {
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::recv(fd, &c, 1, MSG_DONTWAIT), -1);
    EXPECT_EQ(errno, EAGAIN);
  }
  EXPECT_EQ(countWarnings(server.progress), 1);
  for (int fd : idle) ::close(fd);
  EXPECT_TRUE(slave.log().empty());
}

TEST(Transport, HostileFramesCloseOnlyTheirConnection) {
  LumoSequenceData sd;
  LumoFrameData fd;
  SlaveHooks slave(&sd, &fd);
  ServerScope server(nullptr, &slave, loopbackSettings());
  std::string begin8;
  begin8.assign(8, '\0');
  begin8[0] = 100;
  struct Case {
    const char *name;
    std::string bytes;
    bool halfClose; // the peer stops sending; else the server must act on the header alone
  } cases[] = {
      {"bad magic", frame(0x12345678u, 1, 2, 4, "abcd"), false},
      {"length 2^31", frame(kMagic, 1, 2, 0x80000000u, ""), false},
      {"over the cap by one", frame(kMagic, 1, 2, (64u << 20) + 1, ""), false},
      {"unknown type", frame(kMagic, 1, 99, 0, ""), false},
      {"bad version", frame(kMagic, 7, 2, 0, ""), false},
      {"chunk before a scene", frame(kMagic, 1, 2, 3, "abc"), false},
      {"scene over its cap", frame(kMagic, 1, 1, 8, std::string("\0\0\0\0\0\0\0\x10", 8)), false},
      {"truncated header", frame(kMagic, 1, 2, 4, "").substr(0, 7), true},
      {"truncated payload", frame(kMagic, 1, 1, 8, "abc"), true},
  };
  for (const Case &c : cases) {
    const int fd1 = connectLoopback(server.port);
    ASSERT_GE(fd1, 0) << c.name;
    ::send(fd1, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL);
    if (c.halfClose) ::shutdown(fd1, SHUT_WR);
    EXPECT_TRUE(peerCloses(fd1)) << c.name;
    ::close(fd1);
  }
  EXPECT_TRUE(slave.log().empty());

  // A job cut off after part of its scene still ends on the slave.
  const int fd2 = connectLoopback(server.port);
  const std::string cut = frame(kMagic, 1, 1, 8, begin8) + frame(kMagic, 1, 2, 10, "0123456789");
  ::send(fd2, cut.data(), cut.size(), MSG_NOSIGNAL);
  ::shutdown(fd2, SHUT_WR);
  EXPECT_TRUE(peerCloses(fd2));
  ::close(fd2);
  EXPECT_EQ(slave.log(), (std::vector<std::string>{"newSceneStream(0)", "doneScene", "deleteSceneStream(0)"}));

  // The next client is served.
  ClientHooks client(randomBytes(5000), nullptr, nullptr);
  RenderSetup clientSide(4, 4, 4, 1);
  ASSERT_TRUE(renderWithSlave(clientSide, client, server.port));
  EXPECT_EQ(slave.received(), client.scene);
}

// A slave that takes a bucket and then goes quiet holds an aborted image no
// longer than the abort: the client gives it up.
TEST(Transport, AnAbortGivesUpASlaveStillAtWork) {
  int port = 0;
  const int lfd = listenLoopback(port);
  ASSERT_GE(lfd, 0);
  RenderSetup clientSide(30, 20, 10, 1);
  GateReceiver gate(&clientSide.receiver);
  gate.openOnRemote = false;
  clientSide.sdata.imageOutput = &gate;
  std::atomic<bool> tookOne{false};
  std::thread fake([&] {
    const int fd = acceptWithBound(lfd);
    uint16_t type = 0;
    std::string p;
    while (fd >= 0 && readWholeFrame(fd, type, p) && type != 4) {
    }
    std::string id;
    put32(id, 1);
    sendFrame(fd, 8, id);
    while (!tookOne && readWholeFrame(fd, type, p)) tookOne = type == 9;
    // The user aborts while the slave still holds its bucket.
    clientSide.progress.abortNow = true;
    gate.open();
    while (readWholeFrame(fd, type, p)) {
    }
    ::close(fd);
  });
  ClientHooks client("scene", nullptr, nullptr);
  clientSide.sdata.distributedRenderer = &client;
  ASSERT_TRUE(startClient(client, port, clientSide.progress, &clientSide.renderer));
  EXPECT_EQ(clientSide.renderer.beginSequence(&clientSide.sdata), 1);
  EXPECT_EQ(clientSide.renderer.beginFrame(&clientSide.fdata), 1);
  LumoImageData image;
  EXPECT_EQ(clientSide.renderer.renderImage(&image), 0);
  clientSide.renderer.endFrame();
  clientSide.renderer.endSequence();
  EXPECT_FALSE(doneClient().error());
  fake.join();
  ::close(lfd);
  clearDRSettings();
  EXPECT_TRUE(tookOne.load());
  EXPECT_LT(clientSide.renderer.bucketsDone(), 6);
}

// A client that hands the slave buckets outside its image, answers a request
// never made or sends garbage mid-job: the slave closes that connection,
// the job still ends with doneScene and deleteSceneStream, and the server
// serves the next client.
TEST(Transport, AHostileClientMidJobClosesOnlyItsConnection) {
  RenderSetup slaveSide(16, 16, 8, 1);
  SlaveHooks slave(&slaveSide.sdata, &slaveSide.fdata);
  ServerScope server(&slaveSide.renderer, &slave, loopbackSettings());
  auto bucket = [](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    std::string p;
    for (uint32_t v : {0u, 0u, x0, y0, x1, y1}) put32(p, v);
    return p;
  };
  struct Case {
    const char *name;
    uint16_t type;
    std::string payload;
  } cases[] = {
      {"bucket past the image", 9, bucket(8, 8, 17, 16)},
      {"empty bucket", 9, bucket(8, 8, 8, 16)},
      {"negative bucket", 9, bucket(0xfffffff8u, 0, 8, 8)},
      {"short bucket", 9, std::string(10, '\0')},
      {"unknown frame mid-job", 2, "abc"},
  };
  size_t calls = 0;
  for (const Case &c : cases) {
    // A job that renders: its scene and first frame sent, the slave's first
    // bucket request read. The slave is free only once the last job's end
    // is through, a moment after its hooks heard of it: a job it refuses
    // as busy is begun again on a new connection.
    int fd = -1;
    uint16_t type = 0;
    std::string p;
    bool asked = false;
    for (int attempt = 0; attempt < 100 && !asked; ++attempt) {
      if (fd >= 0) {
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      fd = connectLoopback(server.port);
      ASSERT_GE(fd, 0) << c.name;
      sendSceneOfThreeBytes(fd);
      std::string frameIndex;
      put32(frameIndex, 0);
      sendFrame(fd, 4, frameIndex);
      while (!asked && readWholeFrame(fd, type, p) && type != LUtils::transport::kBusy) asked = type == 8;
    }
    ASSERT_TRUE(asked) << c.name;
    if (c.type == 9) {
      // The slave's first bucket request gets the bad answer under its id.
      std::string answer = c.payload;
      if (answer.size() >= 4) answer.replace(0, 4, p.substr(0, 4));
      sendFrame(fd, 9, answer);
    } else {
      sendFrame(fd, c.type, c.payload);
    }
    EXPECT_TRUE(peerCloses(fd)) << c.name;
    ::close(fd);
    // The job ends on the slave's own threads.
    slave.waitForCalls(calls + 6);
    const std::vector<std::string> log = slave.log();
    ASSERT_EQ(log.size(), calls + 6) << c.name;
    EXPECT_EQ(log[calls + 4], "doneScene") << c.name;
    EXPECT_EQ(log[calls + 5], "deleteSceneStream(0)") << c.name;
    calls = log.size();
  }
  EXPECT_EQ(slaveSide.receiver.done.size(), 0u);
  ClientHooks client("next", nullptr, nullptr);
  RenderSetup clientSide(4, 4, 4, 1);
  ASSERT_TRUE(renderWithSlave(clientSide, client, server.port));
  EXPECT_EQ(slave.received(), "next");
}

TEST(Transport, ClientFramesAreLittleEndianAndStreamsArePairedWhenTheSlaveLeaves) {
  // A fake slave: reads the client's first frame header, then hangs up.
  int port = 0;
  const int lfd = listenLoopback(port);
  ASSERT_GE(lfd, 0);

  ClientHooks client(randomBytes(3 << 20), nullptr, nullptr);
  RenderSetup clientSide(8, 8, 4, 1);
  clientSide.sdata.distributedRenderer = &client;
  RecordingProgress &progress = clientSide.progress;
  LumoDRSettings s = loopbackSettings();
  s.hosts = {"127.0.0.1:" + std::to_string(port)};
  setDRSettings(s);
  ASSERT_FALSE(initClient(&clientSide.renderer, &client, kLumoDRPort, &progress).error());
  // Nothing is sent before a render begins.
  ASSERT_EQ(clientSide.renderer.beginSequence(&clientSide.sdata), 1);
  const int cfd = ::accept(lfd, nullptr, nullptr);
  ASSERT_GE(cfd, 0);
  unsigned char h[20];
  size_t got = 0;
  while (got < sizeof h) {
    const ssize_t r = ::recv(cfd, h + got, sizeof h - got, 0);
    ASSERT_GT(r, 0);
    got += size_t(r);
  }
  EXPECT_EQ(std::string(reinterpret_cast<char *>(h), 4), "LMDR");
  EXPECT_EQ(h[4] | (h[5] << 8), 1); // version
  EXPECT_EQ(h[6] | (h[7] << 8), 1); // scene begin
  EXPECT_EQ(h[8] | (h[9] << 8) | (h[10] << 16) | (h[11] << 24), 8);
  uint64_t total = 0;
  for (int i = 7; i >= 0; --i) total = (total << 8) | h[12 + i];
  EXPECT_EQ(total, uint64_t(3) << 20);
  ::close(cfd);
  ::close(lfd);
  // The render goes on here alone.
  ASSERT_EQ(clientSide.renderer.beginFrame(&clientSide.fdata), 1);
  LumoImageData image;
  EXPECT_EQ(clientSide.renderer.renderImage(&image), 1);
  clientSide.renderer.endFrame();
  clientSide.renderer.endSequence();
  EXPECT_EQ(clientSide.renderer.bucketsDone(), 4);
  EXPECT_EQ(waitClientJobs(20000), 1);
  EXPECT_FALSE(doneClient().error());
  clearDRSettings();
  EXPECT_EQ(client.made.load(), 1);
  EXPECT_EQ(client.openStreams.load(), 0);
  EXPECT_GE(countWarnings(progress), 1);
}

TEST(Transport, StartFailuresAreReportedAsErrors) {
  LumoDRSettings s = loopbackSettings();
  setDRSettings(s);
  ClientHooks client("x", nullptr, nullptr);
  RecordingProgress progress;
  EXPECT_TRUE(initClient(nullptr, &client, kLumoDRPort, &progress).error()); // no hosts
  EXPECT_TRUE(initServer(nullptr, nullptr, 0, &progress).error());           // no hooks
  LumoSequenceData sd;
  LumoFrameData fd;
  SlaveHooks slave(&sd, &fd);
  ASSERT_FALSE(initServer(nullptr, &slave, 0, &progress).error());
  EXPECT_TRUE(initServer(nullptr, &slave, 0, &progress).error()); // already running
  EXPECT_FALSE(doneServer().error());
  EXPECT_FALSE(doneServer().error()); // nothing left to stop
  EXPECT_FALSE(doneClient().error());
  clearDRSettings();
}

TEST(DistributedRenderer, InterfaceDefaultsForFrameCountAndCurrentFrame) {
  LumoSequenceData sd;
  LumoFrameData fd;
  SlaveHooks hooks(&sd, &fd);
  LumoDistributedRenderer &r = hooks;
  int out = -5;
  EXPECT_EQ(r.getFrameCount(nullptr, 0), 4);
  EXPECT_EQ(r.getFrameCount(&out, 0), 1);
  EXPECT_EQ(out, 1);
  out = -5;
  EXPECT_EQ(r.getCurrentFrame(nullptr, 0), 4);
  EXPECT_EQ(r.getCurrentFrame(&out, 0), 1);
  EXPECT_EQ(out, -5);
}

TEST(RenderHosts, TheClientsSlavesByAddress) {
  int port = 0;
  const int lfd = listenLoopback(port);
  ASSERT_GE(lfd, 0);
  ClientHooks client("x", nullptr, nullptr);
  RecordingProgress progress;
  LumoDRSettings s = loopbackSettings();
  s.hosts = {"localhost:1", "127.0.0.1:" + std::to_string(port)};
  setDRSettings(s);
  ASSERT_FALSE(initClient(nullptr, &client, kLumoDRPort, &progress).error());
  EXPECT_EQ(getRenderHosts(), std::vector<std::string>{"127.0.0.1"});
  EXPECT_FALSE(doneClient().error());
  EXPECT_TRUE(getRenderHosts().empty());
  ::close(lfd);
  clearDRSettings();
  EXPECT_EQ(client.made.load(), 0);
}

namespace {

// A connected pair of loopback stream sockets: [0] reads, [1] writes.
struct SocketPair {
  int fd[2] = {-1, -1};
  SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0); }
  ~SocketPair() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  void send(const std::string &bytes) {
    ASSERT_EQ(::send(fd[1], bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  }
  void closeWriter() {
    ::close(fd[1]);
    fd[1] = -1;
  }
};

// Sends bytes one at a time, `gapMs` apart, from its own thread; a trickling
// peer is made of nothing but time, so this one waits between its bytes.
class Trickle {
public:
  Trickle(int fd, std::string bytes, int gapMs)
      : thread([this, fd, bytes, gapMs] {
          std::unique_lock<std::mutex> lock(mutex);
          for (char c : bytes) {
            if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1) return;
            if (stopped.wait_for(lock, std::chrono::milliseconds(gapMs), [this] { return stop; })) return;
          }
        }) {}
  ~Trickle() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    stopped.notify_all();
    thread.join();
  }

private:
  std::mutex mutex;
  std::condition_variable stopped;
  bool stop = false;
  std::thread thread;
};

// A slave's hooks without a renderer: the server takes jobs, renders none.
struct RenderlessSlave {
  LumoSequenceData sd;
  LumoFrameData fd;
  SlaveHooks hooks{&sd, &fd};
};

transport::FrameLimits shortLimits(int receiveMs, uint32_t minRate) {
  transport::FrameLimits l;
  l.receiveMs = receiveMs;
  l.minRate = minRate;
  l.startMs = 2000;
  return l;
}

} // namespace

// A header announcing the largest payload allocates only for the bytes that
// came after it.
TEST(WireFrame, PayloadMemoryFollowsTheBytesThatArrive) {
  struct Case {
    uint32_t announced, sent;
    transport::ReadResult result;
  } cases[] = {
      {64u << 20, 0, transport::ReadResult::closed},
      {64u << 20, 100, transport::ReadResult::closed},
      {64u << 20, 200000, transport::ReadResult::closed},
      {300000, 300000, transport::ReadResult::ok},
  };
  for (const Case &c : cases) {
    SocketPair s;
    const std::string body = randomBytes(c.sent);
    std::thread writer([&] {
      s.send(frame(kMagic, 1, 2, c.announced, body));
      s.closeWriter();
    });
    std::atomic<bool> stop{false};
    uint16_t type = 0;
    std::vector<unsigned char> payload;
    transport::FrameLimits limits = shortLimits(2000, 1);
    EXPECT_EQ(transport::readFrame(s.fd[0], limits, stop, type, payload), c.result) << c.sent;
    writer.join();
    // Each piece is at most as large as all that came before it.
    EXPECT_LE(payload.capacity(), std::max<size_t>(64u << 10, 2 * size_t(c.sent))) << c.sent;
    if (c.result == transport::ReadResult::ok) {
      EXPECT_EQ(std::string(payload.begin(), payload.end()), body);
    }
  }
}

// A frame has a deadline from its first byte: a pause within the receive
// time-out does not restart it, so a peer that trickles is cut off, while
// the same trickle at the minimum rate gets through.
TEST(WireFrame, AFrameArrivesWholeWithinItsDeadlineOrTimesOut) {
  struct Case {
    const char *name;
    bool trickleHeader;
    uint32_t minRate;
    transport::ReadResult result;
  } cases[] = {
      {"header trickled past the time-out", true, 1000000, transport::ReadResult::timedOut},
      {"payload slower than the minimum rate", false, 200, transport::ReadResult::timedOut},
      {"payload at the minimum rate", false, 20, transport::ReadResult::ok},
  };
  for (const Case &c : cases) {
    SocketPair s;
    const std::string body(16, 'p');
    const std::string whole = frame(kMagic, 1, 2, uint32_t(body.size()), body);
    // Bytes 20 ms apart: well within the 150 ms a pause may last.
    if (!c.trickleHeader) s.send(whole.substr(0, 12));
    const auto began = std::chrono::steady_clock::now();
    transport::ReadResult r;
    uint16_t type = 0;
    std::vector<unsigned char> payload;
    {
      Trickle t(s.fd[1], c.trickleHeader ? whole : body, 20);
      std::atomic<bool> stop{false};
      r = transport::readFrame(s.fd[0], shortLimits(150, c.minRate), stop, type, payload);
    }
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_EQ(r, c.result) << c.name;
    EXPECT_LT(took, std::chrono::milliseconds(1500)) << c.name;
  }
}

// A server cannot be made to allocate the payloads that the headers of all
// its connections announce; it serves the next client afterwards.
TEST(Transport, MaximumSizeHeadersOnEveryConnectionAllocateOnlyWhatArrives) {
  RenderlessSlave slave;
  ServerScope server(nullptr, &slave.hooks, loopbackSettings());
  std::vector<int> peers;
  const std::string header = frame(kMagic, 1, 2, 64u << 20, "");
  for (int i = 0; i < 32; ++i) {
    peers.push_back(connectLoopback(server.port));
    ASSERT_GE(peers.back(), 0);
    ::send(peers.back(), header.data(), header.size(), MSG_NOSIGNAL);
  }
  // The server closes each connection once its peer has stopped sending; the
  // client comes after, so that it finds a place free.
  for (int f : peers) {
    ::shutdown(f, SHUT_WR);
    EXPECT_TRUE(peerCloses(f));
    ::close(f);
  }
  ClientHooks client(randomBytes(3000), nullptr, nullptr);
  RenderSetup clientSide(4, 4, 4, 1);
  ASSERT_TRUE(renderWithSlave(clientSide, client, server.port));
  EXPECT_EQ(slave.hooks.received(), client.scene);
}

// A client that begins a job and then goes silent loses it after the
// receive time-out: the job ends on the slave and the next client is
// served.
TEST(Transport, ASilentClientLosesItsJob) {
  RenderSetup slaveSide(8, 8, 8, 1);
  SlaveHooks slave(&slaveSide.sdata, &slaveSide.fdata);
  LumoDRSettings s = loopbackSettings();
  s.receiveTimeoutMs = 300;
  ServerScope server(&slaveSide.renderer, &slave, s);
  std::string begin;
  put32(begin, 3);
  put32(begin, 0);
  const std::string begun = frame(kMagic, 1, 1, 8, begin);
  const std::string sent = begun + frame(kMagic, 1, 2, 3, "abc") + frame(kMagic, 1, 3, 0, "");
  struct Case {
    const char *name;
    std::string bytes;
    size_t calls;
  } cases[] = {
      {"scene begun", begun, 3},
      {"scene sent, no image begun", sent, 5},
  };
  size_t calls = 0;
  for (const Case &c : cases) {
    const int quiet = connectLoopback(server.port);
    ASSERT_GE(quiet, 0) << c.name;
    ::send(quiet, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_TRUE(peerCloses(quiet)) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(3)) << c.name;
    ::close(quiet);
    slave.waitForCalls(calls + c.calls);
    const std::vector<std::string> log = slave.log();
    ASSERT_EQ(log.size(), calls + c.calls) << c.name;
    EXPECT_EQ(log[calls + c.calls - 2], "doneScene") << c.name;
    EXPECT_EQ(log.back(), "deleteSceneStream(0)") << c.name;
    calls = log.size();
  }
  ClientHooks client("next", nullptr, nullptr);
  RenderSetup clientSide(4, 4, 4, 1);
  ASSERT_TRUE(renderWithSlave(clientSide, client, server.port));
  EXPECT_EQ(slave.received(), "next");
  EXPECT_EQ(countWarnings(server.progress), 2);
}

// Whether the server closes fd within ms milliseconds.
bool peerClosesWithin(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, ms) <= 0) return false;
  char c;
  const ssize_t r = ::recv(fd, &c, 1, MSG_DONTWAIT);
  return r == 0 || (r < 0 && errno == ECONNRESET);
}

// One address holds at most its share of the places: with the default of 4,
// a fifth connection from it is refused with a warning while the four stay,
// and a place comes free when one of them closes.
TEST(Transport, OneAddressHoldsAtMostItsShareOfTheConnections) {
  RenderlessSlave slave;
  LumoDRSettings s = loopbackSettings();
  s.maxConnectionsPerAddress = LumoDRSettings().maxConnectionsPerAddress;
  ASSERT_EQ(s.maxConnectionsPerAddress, 4);
  ServerScope server(nullptr, &slave.hooks, s);
  std::vector<int> held;
  for (int i = 0; i < 4; ++i) held.push_back(connectLoopback(server.port));
  const int fifth = connectLoopback(server.port);
  EXPECT_TRUE(peerCloses(fifth));
  ::close(fifth);
  EXPECT_EQ(server.progress.waitForLevel(MSG_WARNING, 1, 5000), 1);
  bool named = false;
  for (const auto &m : server.progress.messages)
    named |= m.text.find("too many connections from that address") != std::string::npos;
  EXPECT_TRUE(named);
  ::close(held.back());
  held.pop_back();
  // The closed one's place is taken again once its end is seen.
  int again = -1;
  for (int tries = 0; tries < 100; ++tries) {
    again = connectLoopback(server.port);
    if (!peerClosesWithin(again, 50)) break;
    ::close(again);
    again = -1;
  }
  EXPECT_GE(again, 0);
  if (again >= 0) ::close(again);
  for (int f : held) ::close(f);
}

// Connections without a job close after the idle limit, so that idle peers
// cannot hold every place; a client whose connection was closed so connects
// again for its next job.
TEST(Transport, IdleConnectionsCloseAndAClientConnectsAgain) {
  RenderlessSlave slave;
  LumoDRSettings s = loopbackSettings();
  s.idleTimeoutMs = 200;
  ServerScope server(nullptr, &slave.hooks, s);
  ClientHooks client("after the idle limit", nullptr, nullptr);
  RenderSetup clientSide(4, 4, 4, 1);
  clientSide.sdata.distributedRenderer = &client;
  ASSERT_TRUE(startClient(client, server.port, clientSide.progress, &clientSide.renderer));
  std::vector<int> idle;
  for (int i = 0; i < 31; ++i) idle.push_back(connectLoopback(server.port));
  const int extra = connectLoopback(server.port);
  EXPECT_TRUE(peerCloses(extra));
  ::close(extra);
  for (int f : idle) {
    EXPECT_TRUE(peerCloses(f));
    ::close(f);
  }
  // The client's own connection was closed as well.
  EXPECT_EQ(server.progress.waitForLevel(MSG_INFO, 32, 5000), 32);
  EXPECT_EQ(clientSide.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_EQ(waitClientJobs(20000), 1);
  EXPECT_FALSE(doneClient().error());
  EXPECT_EQ(slave.hooks.received(), client.scene);
  EXPECT_EQ(countWarnings(clientSide.progress), 0);
}

namespace {

// A slave whose first setScene holds its job until released.
class HoldingSlave : public SlaveHooks {
public:
  using SlaveHooks::SlaveHooks;
  void setScene(PStream *stream) override {
    SlaveHooks::setScene(stream);
    std::unique_lock<std::mutex> lock(holdMutex);
    if (holds++ == 0) released.wait_for(lock, std::chrono::seconds(30), [this] { return open; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(holdMutex);
    open = true;
    released.notify_all();
  }
  std::mutex holdMutex;
  std::condition_variable released;
  int holds = 0;
  bool open = false;
};

bool anyMessage(RecordingProgress &p, const std::string &part) {
  std::lock_guard<std::mutex> lock(p.mutex);
  for (auto &m : p.messages)
    if (m.text.find(part) != std::string::npos) return true;
  return false;
}

} // namespace

// One job at a time: a client that begins a scene while another client's job
// runs is told at once, renders its image alone, and is served once the
// slave is free, on the same connection.
TEST(Transport, ASecondClientIsRefusedAtOnceWhileTheSlaveIsBusy) {
  LumoSequenceData sd;
  LumoFrameData fd;
  HoldingSlave slave(&sd, &fd);
  LumoDRSettings settings = loopbackSettings();
  // Without the refusal the client would wait this long for the slave.
  settings.slaveFinishTimeoutMs = 600000;
  ServerScope server(nullptr, &slave, settings);
  const int first = connectLoopback(server.port);
  ASSERT_GE(first, 0);
  sendSceneOfThreeBytes(first);
  slave.waitForCalls(2);
  ASSERT_EQ(slave.log(), (std::vector<std::string>{"newSceneStream(0)", "setScene"}));

  ClientHooks client(randomBytes(3000), nullptr, nullptr);
  RenderSetup clientSide(9, 7, 4, 1);
  clientSide.sdata.distributedRenderer = &client;
  ASSERT_TRUE(startClient(client, server.port, clientSide.progress, &clientSide.renderer));
  EXPECT_EQ(clientSide.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_EQ(waitClientJobs(20000), 1);
  EXPECT_EQ(clientSide.renderer.bucketsDone(), 6);
  EXPECT_TRUE(anyMessage(clientSide.progress, "busy with another client's job")) << "the client says why";
  EXPECT_TRUE(anyMessage(server.progress, "refused a job from 127.0.0.1: busy with a job from 127.0.0.1"));
  EXPECT_EQ(slave.log().size(), 2u) << "the refused job touched no hook";

  // The first job ends; the same client's next sequence is served.
  slave.release();
  ::close(first);
  slave.waitForCalls(4);
  EXPECT_EQ(clientSide.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_EQ(waitClientJobs(20000), 1);
  EXPECT_FALSE(doneClient().error());
  EXPECT_EQ(slave.received(), client.scene);
  EXPECT_EQ(client.openStreams.load(), 0);
}
