// Small file helpers the tests share.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

namespace LumoTest {

// The whole file as bytes; empty when it cannot be read.
inline std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// What call() gives while a file may grow to `bytes` at most, with SIGXFSZ
// ignored, so that a write beyond fails (EFBIG) rather than ending the
// process; the limit and the signal's handling are restored afterwards. A
// write that fails part way is made this way: the tests run as root, so a
// folder's permissions stop nothing.
template <class F> auto underFileSizeLimit(rlim_t bytes, F call) {
  rlimit was{};
  ::getrlimit(RLIMIT_FSIZE, &was);
  rlimit small = was;
  small.rlim_cur = bytes;
  void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &small);
  auto result = call();
  ::setrlimit(RLIMIT_FSIZE, &was);
  std::signal(SIGXFSZ, handler);
  return result;
}

} // namespace LumoTest
