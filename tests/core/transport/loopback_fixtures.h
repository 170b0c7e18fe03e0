// What the loopback tests of the transport share: random payloads, settings
// that keep everything on this machine, a server on a free port, a client
// started on it and a frame rendered with a slave.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "lumo/dr_settings.h"
#include "lumo/transport.h"
#include "tests/core/transport/dr_hooks.h"
#include "tests/support/render_fixtures.h"

namespace loopback_fixtures {

using namespace LUtils;
using namespace dr_hooks;
using render_fixtures::RecordingProgress;
using render_fixtures::RenderSetup;

constexpr uint32_t kMagic = 0x52444D4Cu;

std::string randomBytes(size_t n) {
  std::mt19937 gen(20211);
  std::string s(n, '\0');
  for (char &c : s) c = char(gen() & 0xff);
  return s;
}

LumoDRSettings loopbackSettings() {
  LumoDRSettings s;
  s.listenAddress = "127.0.0.1";
  s.receiveTimeoutMs = 5000;
  // Every peer of these tests is this one address.
  s.maxConnectionsPerAddress = 32;
  return s;
}

int countWarnings(RecordingProgress &p) {
  std::lock_guard<std::mutex> lock(p.mutex);
  int n = 0;
  for (auto &m : p.messages) n += m.level == MSG_WARNING;
  return n;
}

// A server on a free loopback port, stopped at the end of the scope.
struct ServerScope {
  RecordingProgress progress;
  int port = 0;
  ServerScope(LumoPluginRenderer *renderer, LumoDistributedRenderer *hooks, const LumoDRSettings &s) {
    setDRSettings(s);
    ErrorCode e = initServer(renderer, hooks, 0, &progress);
    EXPECT_FALSE(e.error());
    port = drServerPort();
  }
  ~ServerScope() {
    EXPECT_FALSE(doneServer().error());
    clearDRSettings();
  }
};

// Starts the client on the server at port for the client renderer.
bool startClient(LumoDistributedRenderer &hooks, int port, RecordingProgress &progress, LumoPluginRenderer *renderer) {
  LumoDRSettings s = currentDRSettings();
  s.hosts = {"127.0.0.1:" + std::to_string(port)};
  setDRSettings(s);
  return !initClient(renderer, &hooks, kLumoDRPort, &progress).error();
}

// The client renders one frame of `client` with the slave at port; true when
// the slaves' jobs ended in time.
bool renderWithSlave(RenderSetup &client, ClientHooks &hooks, int port) {
  client.sdata.distributedRenderer = &hooks;
  if (!startClient(hooks, port, client.progress, &client.renderer)) return false;
  const std::vector<int> steps = client.renderOneFrame();
  EXPECT_EQ(steps, (std::vector<int>{1, 1, 1, 1, 1}));
  const int ended = waitClientJobs(20000);
  EXPECT_FALSE(doneClient().error());
  return ended == 1;
}

} // namespace loopback_fixtures
