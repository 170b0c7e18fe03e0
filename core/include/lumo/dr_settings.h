// LumoDRSettings: who may use a render server, which slaves a client uses and
// the size caps and time limits of the distributed transport; read from
// lumo/distributed.conf in the user's configuration folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace LUtils {

// The port render slaves listen on and clients connect to by default.
constexpr int kLumoDRPort = 20211;

struct LumoDRSettings {
  // Client addresses a server serves (numeric IPv4 or IPv6); any other peer
  // is closed before a hook runs.
  std::vector<std::string> allowedClients{"127.0.0.1", "::1"};
  // Address the server listens on; empty: loopback, or every interface
  // when the allow-list names an address from elsewhere.
  std::string listenAddress;
  // The slaves of a client, "host" or "host:port" (port: initClient's).
  std::vector<std::string> hosts;
  // The port a render slave listens on (its --port option wins).
  int port = kLumoDRPort;
  // Largest payload of one frame, bytes.
  uint32_t maxFrameBytes = 64u << 20;
  // Largest scene stream, bytes.
  uint64_t maxSceneBytes = uint64_t(16) << 30;
  // A frame that stops arriving for this long, or a job in progress that
  // hears nothing from its client for this long, closes its connection, ms.
  // A client keeps its jobs alive meanwhile.
  int receiveTimeoutMs = 30000;
  // A frame must arrive whole within the receive time-out plus its length
  // at this rate, bytes per second: a peer that trickles its bytes cannot
  // hold a connection.
  uint32_t minReceiveRate = 65536;
  // A connection without a job closes when its client has sent nothing for
  // this long, ms; the client connects again for its next job.
  int idleTimeoutMs = 60000;
  // Connections one address may hold at once: a peer cannot take every
  // place of the server (32) with idle connections.
  int maxConnectionsPerAddress = 4;
  // Once the client's own threads have nothing left to render, a slave has
  // this long to deliver what it holds of the image; then the client gives
  // the slave up and renders its buckets itself, ms.
  int slaveFinishTimeoutMs = 120000;
};

// Lines "allow = addr", "listen = addr", "host = host[:port]", "port = n",
// "max_frame_bytes = n", "max_scene_bytes = n", "receive_timeout_ms = n",
// "min_receive_rate = n", "idle_timeout_ms = n", "max_connections_per_address
// = n", "slave_finish_timeout_ms = n"; '#' starts a comment. The first allow
// line replaces the default list. False when the file cannot be read
// (settings unchanged) or a line is malformed (the good lines apply); faults,
// when given, gets one "PATH:LINE: ..." text per malformed line.
bool readDRSettings(const char *path, LumoDRSettings &settings, std::vector<std::string> *faults = nullptr);
// $XDG_CONFIG_HOME (else ~/.config) + "/lumo/distributed.conf".
std::string drSettingsPath();

// What initServer and initClient use: the in-process settings when set, else
// the settings file, else the defaults. Thread-safe.
LumoDRSettings currentDRSettings();
// Installs in-process settings (tests, programs that configure themselves).
void setDRSettings(const LumoDRSettings &settings);
// Back to the file and the defaults.
void clearDRSettings();

} // namespace LUtils
