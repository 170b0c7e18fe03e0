// ies_probe: IESProfile for the Python tests, which read the same files with
// a reader of their own.
//   ies_probe dump <file>   the process takes its locale from the
//       environment, loads the file and prints the numeric locale before and
//       after, the error text and the whole profile, floats as their bits
//   ies_probe eval <file> <mode>   intensities for the directions "x y z" on
//       stdin, one line each, as float bits
// With --serve alone, the commands come from stdin (tests/support/probe_server.h);
// eval, which leaves the process as it found it, runs in the server itself.
#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "plugins/lights/LightIES/ies_profile.h"
#include "tests/support/probe_server.h"

using LumoTextures::IESProfile;

namespace {

uint32_t bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

void list(const char *name, const std::vector<float> &v) {
  std::printf("%s %zu", name, v.size());
  for (float f : v) std::printf(" %08x", unsigned(bits(f)));
  std::printf("\n");
}

int dump(const char *path) {
  std::setlocale(LC_ALL, "");
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  IESProfile p;
  const LUtils::ErrorCode error = p.load(path);
  const std::string after = std::setlocale(LC_NUMERIC, nullptr);
  char text[512];
  error.getText(text, sizeof text);
  std::printf("locale %s %s\nerror %s\n", before.c_str(), after.c_str(), text);
  std::printf("type %d\nshape %d\nunit %d\nmirror %d %d %d\n", p.type, p.shape, p.unit, int(p.mirrorX), int(p.mirrorY),
              int(p.backHalf));
  std::printf("size %08x %08x %08x\nlumens %08x\n", unsigned(bits(p.width)), unsigned(bits(p.length)),
              unsigned(bits(p.height)), unsigned(bits(p.totalLumens)));
  list("vertical", p.vAngles);
  list("horizontal", p.hAngles);
  list("candela", p.candela);
  std::printf("missing %d %d %d\n", p.missing.vertical, p.missing.horizontal, p.missing.candela);
  return 0;
}

int eval(const char *path, int mode) {
  IESProfile p;
  const LUtils::ErrorCode error = p.load(path);
  if (error.error()) return 2;
  std::string line;
  while (std::getline(std::cin, line)) {
    float d[3] = {0.0f, 0.0f, 0.0f};
    const char *s = line.data(), *e = line.data() + line.size();
    for (float &c : d) {
      while (s < e && *s == ' ') ++s;
      s = std::from_chars(s, e, c).ptr;
    }
    const float i = p.intensity(LUtils::Vector(d[0], d[1], d[2]), IESProfile::Mode(mode));
    std::printf("%08x\n", unsigned(bits(i)));
  }
  return 0;
}

int Probe(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "dump") == 0) return dump(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "eval") == 0) return eval(argv[2], std::atoi(argv[3]));
  std::fprintf(stderr, "usage: ies_probe dump <file> | eval <file> <mode>\n");
  return 1;
}

// Not dump, which takes the locale from the environment.
bool Here(int argc, char **argv) { return argc == 4 && std::strcmp(argv[1], "eval") == 0; }

} // namespace

int main(int argc, char **argv) { return probeserver::Main(argc, argv, Probe, Here); }
