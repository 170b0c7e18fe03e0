// Commands that end in a memory fault the sanitizers must report, and two
// that must end cleanly, run on their own, forked by the probe server or, with
// the last argument "here", in the server itself: the check that what the
// sanitizer tree does to make its processes cheaper (the start-up hook, the
// server's early leak check, the commands run in the server) hides none of
// the reports. The command "echo" checks that a command run in the server
// still has streams of its own:
//   echo CODE     prints the id of its parent process, then the first line
//                 of stdin through iostream and stdio (its length in hex,
//                 then the line), writes "error" to stderr, leaves the rest
//                 of stdin unread and exits with CODE
//   hang          waits for a signal
//   allocate SIZE "1" when SIZE bytes could be allocated, else "0"
//   change        changes the state the commands share (a global the
//                 server checks after each command run in it)
#include "tests/support/dead_frames.h"
#include "tests/support/probe_server.h"
#include "tests/support/sanitizer.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// Reachable to the end from a global: the leak check must not count it.
void *held = nullptr;

// The state the commands share: changed by the command "change" alone.
int changed = 0;

// Test code is not instrumented; the faults go through the runtime's
// interceptors of memset and memcpy, with sizes the compiler cannot see.
int Probe(int argc, char **argv) {
  if (argc < 2) return 2;
  const std::string command = argv[1];
  const size_t size = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 16;
  if (command == "allocate") {
    void *block = std::malloc(size);
    std::printf("%d\n", block != nullptr);
    std::free(block);
    return 0;
  }
  if (command == "hang") {
    ::pause();
    return 0;
  }
  if (command == "change") {
    changed = 1;
    return 0;
  }
  if (command == "echo") {
    std::string line;
    std::getline(std::cin, line);
    std::cout << ::getppid() << "\n" << std::hex << line.size() << " ";
    std::printf("%s\n", line.c_str());
    std::fprintf(stderr, "error");
    return static_cast<int>(size);
  }
  if (command == "sanitized") {
    std::printf("%d\n", LumoTest::underAddressSanitizer() ? 1 : 0);
    return 0;
  }
  char *block = static_cast<char *>(std::malloc(size));
  std::memset(block, 1, size);
  if (command == "clean") {
    std::free(block);
  } else if (command == "held") {
    held = block;
  } else if (command == "leak") {
    std::free(block);
    LumoTest::leakLeavingCopies(size);
  } else if (command == "overflow") {
    std::memset(block, 2, size + 1);
    std::free(block);
  } else if (command == "use-after-free") {
    char *volatile freed = block;
    std::free(block);
    char copy[64];
    std::memcpy(copy, freed, size < sizeof copy ? size : sizeof copy);
    std::printf("%d\n", copy[0]);
  } else {
    return 2;
  }
  return 0;
}

bool Here(int argc, char **argv) { return argc == 4 && std::strcmp(argv[3], "here") == 0; }

} // namespace

bool Unchanged() { return changed == 0; }

int main(int argc, char **argv) { return probeserver::Main(argc, argv, Probe, Here, Unchanged); }
