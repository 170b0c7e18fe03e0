// Driver for the Python locale test: takes the locale from the environment,
// loads a shader with the kit and prints, one per line, a number through the
// C library, the process's numeric locale before and after the load, the
// load status and the bit patterns of the channels asked on the command line
// (bits, so that printing itself reads no locale).
//   dte_locale_driver <component folder> <shader file> <channel>...
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "standins/dtkit/dte_kit.h"

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  if (!std::setlocale(LC_ALL, "")) return 3;
  std::printf("libc %.2f\n", 1.5);
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  if (!dte::initEngine() || !dte::addComponentFolder(argv[1])) return 4;
  dte::finishRegistration();
  dte::DTE_Instance *instance = dte::createInstance(1, 0);
  if (!instance) return 5;
  instance->Load(argv[2]);
  std::printf("numeric %s %s\n", before.c_str(), std::setlocale(LC_NUMERIC, nullptr));
  std::printf("status %d\n", instance->status());
  for (int i = 3; i < argc; ++i) {
    dte::EvalInput in;
    in.setChannel(std::atoi(argv[i]));
    float out[3];
    instance->Evaluate(in, nullptr, 0, out);
    uint32_t bits[3];
    std::memcpy(bits, out, sizeof bits);
    std::printf("channel %s %08x %08x %08x\n", argv[i], unsigned(bits[0]), unsigned(bits[1]), unsigned(bits[2]));
  }
  dte::destroyInstance(instance);
  return 0;
}
