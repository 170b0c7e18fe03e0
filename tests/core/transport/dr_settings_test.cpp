// The distributed-render settings file: its lines replace the defaults, bad
// lines leave them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "lumo/dr_settings.h"

using namespace LUtils;

// Writes small settings files to the temporary directory, parses them and compares the resulting
// struct with what the text should give. The first test goes through the XDG_CONFIG_HOME lookup,
// then feeds single lines straight to readDRSettings; the second checks the port range and the
// exact fault messages. Each ofstream sits in its own block so that the file is flushed and closed
// before it is read. The process id in the paths keeps parallel runs apart.
TEST(DRSettings, FileLinesReplaceTheDefaults) {
  const std::string dir = ::testing::TempDir() + "drsettings_" + std::to_string(::getpid());
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "/lumo'").c_str()), 0);
  const std::string path = dir + "/lumo/distributed.conf";
  {
    std::ofstream f(path);
    f << "# render farm\nallow = 10.0.0.5\nallow=::1\nhost = slave1:20300 \nhost = 10.0.0.9\n"
         "max_frame_bytes = 1024\nmax_scene_bytes = 99999999999\nreceive_timeout_ms = 250\nlisten = 127.0.0.1\n"
         "min_receive_rate = 1000\nidle_timeout_ms = 90000\nslave_finish_timeout_ms = 700\n"
         "max_connections_per_address = 9\n";
  }
  ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  EXPECT_EQ(drSettingsPath(), path);
  // Read while XDG_CONFIG_HOME still points at the temporary directory. The result is held by
  // value, so the checks can run after the variable is gone.
  const LumoDRSettings s = currentDRSettings();
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(s.allowedClients, (std::vector<std::string>{"10.0.0.5", "::1"}));
  EXPECT_EQ(s.hosts, (std::vector<std::string>{"slave1:20300", "10.0.0.9"}));
  EXPECT_EQ(s.maxFrameBytes, 1024u);
  // This value does not fit in 32 bits, so it also shows that the scene limit is wider than the
  // frame limit.
  EXPECT_EQ(s.maxSceneBytes, 99999999999ull);
  EXPECT_EQ(s.receiveTimeoutMs, 250);
  EXPECT_EQ(s.listenAddress, "127.0.0.1");
  EXPECT_EQ(s.minReceiveRate, 1000u);
  EXPECT_EQ(s.idleTimeoutMs, 90000);
  EXPECT_EQ(s.slaveFinishTimeoutMs, 700);
  EXPECT_EQ(s.maxConnectionsPerAddress, 9);
  // What a farm keeps unless it says otherwise.
  const LumoDRSettings defaults;
  EXPECT_EQ(defaults.receiveTimeoutMs, 30000);
  EXPECT_EQ(defaults.minReceiveRate, 65536u);
  EXPECT_EQ(defaults.idleTimeoutMs, 60000);
  EXPECT_EQ(defaults.maxConnectionsPerAddress, 4);
  EXPECT_EQ(defaults.slaveFinishTimeoutMs, 120000);

  // Several cases sit just past a limit: 4294967296 is one more than 32 bits hold, and 86400001 is
  // one millisecond over a day. Blank and comment lines alone are a good file.
  struct Case {
    const char *text;
    bool good;
  } cases[] = {{"max_frame_bytes = -1\n", false},
               {"max_frame_bytes = 4294967296\n", false},
               {"no equals sign\n", false},
               {"colour = red\n", false},
               {"max_frame_bytes = 0\n", false},
               {"\n  # only a comment\n", true},
               {"min_receive_rate = 0\n", false},
               {"idle_timeout_ms = 86400001\n", false},
               {"max_connections_per_address = 0\n", false},
               {"slave_finish_timeout_ms = x\n", false}};
  for (const Case &c : cases) {
    {
      std::ofstream f(path);
      f << c.text;
    }
    LumoDRSettings t;
    EXPECT_EQ(readDRSettings(path.c_str(), t), c.good) << c.text;
    // A rejected value leaves the default of 67108864 bytes rather than a wrapped or partial
    // number. t is new in each pass, so nothing carries over.
    EXPECT_EQ(t.maxFrameBytes, 64u << 20) << c.text;
    EXPECT_EQ(t.allowedClients, (std::vector<std::string>{"127.0.0.1", "::1"}));
  }
  LumoDRSettings t;
  EXPECT_FALSE(readDRSettings((dir + "/missing.conf").c_str(), t));
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(DRSettings, PortLineAndFaultsNameTheirLine) {
  const std::string path = ::testing::TempDir() + "drport_" + std::to_string(::getpid()) + ".conf";
  struct Case {
    const char *text;
    int port;
    std::vector<std::string> faults;
  } cases[] = {
      {"port = 20300\n", 20300, {}},
      {"port = 65535\n", 65535, {}},
      {"# a farm\nport = 0\n", kLumoDRPort, {":2: bad value \"0\" for port"}},
      {"port = 65536\n", kLumoDRPort, {":1: bad value \"65536\" for port"}},
      {"port = -3\nprot = 20300\n", kLumoDRPort,
       {":1: bad value \"-3\" for port", ":2: unknown setting \"prot\""}},
      {"allow 10.0.0.1\n", kLumoDRPort, {":1: not a \"name = value\" line"}},
  };
  for (const Case &c : cases) {
    {
      // Opening truncates the file, so each case sees only its own text.
      std::ofstream f(path);
      f << c.text;
    }
    LumoDRSettings s;
    std::vector<std::string> faults;
    EXPECT_EQ(readDRSettings(path.c_str(), s, &faults), c.faults.empty()) << c.text;
    EXPECT_EQ(s.port, c.port) << c.text;
    std::vector<std::string> expected;
    for (const std::string &f : c.faults) expected.push_back(path + f);
    EXPECT_EQ(faults, expected) << c.text;
  }
  // Compares with a literal, so changing the default port fails here even though the cases above
  // use the constant.
  EXPECT_EQ(LumoDRSettings().port, 20211);
  std::remove(path.c_str());
}
