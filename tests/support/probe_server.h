// A probe program's commands, served to a Python suite from one started
// process. Started with the single argument --serve, the program reads
// requests from stdin and runs each in a child forked from the untouched
// server, so every command still starts from the program's fresh state, exits
// through exit() (static destructors, stdio flushing and the leak check run as
// for a program of its own) and has a stdin, stdout and stderr of its own; a
// suite of a hundred commands pays the start-up of the program and its
// libraries once. Python's side is tests/support/probe_server.py.
//
// Request:  "<argc> <len arg 1> ... <len arg argc> <stdin length> <seconds> <address-space limit>
//            <file-size limit> <envc> <len env 1> ... <len env envc>\n" (one line),
//           then the argument bytes, the stdin bytes and the environment
//           entries, back to back. A limit of 0 leaves the address space or
//           the file size as it is; under a file-size limit a write past it
//           fails instead of raising SIGXFSZ. An environment entry
//           "NAME=value" sets the variable for the command, "NAME" alone
//           removes it.
// Response: "<status> <stdout length> <stderr length>\n", stdout, stderr.
//           The status is the exit code, or minus the signal that ended the
//           command.
// Without --serve the program runs its command as it always did. A program
// whose start-up is worth sharing (an embedded interpreter, say) does it
// before calling Serve itself (see Serving); every command then starts from
// that state.
#pragma once

#include <dlfcn.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace probeserver {

// The server uses no stdio or iostream of its own: a forked command starts
// with empty stream buffers and finds its stdin at the start of its input.

// Repeats a read or write until all n bytes have gone.
template <class Bytes, class Step> bool Whole(Bytes at, size_t n, Step step) {
  while (n > 0) {
    const ssize_t done = step(at, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    at += done;
    n -= static_cast<size_t>(done);
  }
  return true;
}

inline bool ReadExactly(int fd, char *to, size_t n) {
  return Whole(to, n, [fd](char *at, size_t left) { return ::read(fd, at, left); });
}

inline bool WriteAll(int fd, const char *from, size_t n) {
  return Whole(from, n, [fd](const char *at, size_t left) { return ::write(fd, at, left); });
}

inline bool ReadLine(int fd, std::string &line) {
  line.clear();
  char c;
  while (ReadExactly(fd, &c, 1)) {
    if (c == '\n') return true;
    line += c;
  }
  return false;
}

inline std::string Contents(int fd) {
  std::string text(static_cast<size_t>(::lseek(fd, 0, SEEK_END)), '\0');
  ::lseek(fd, 0, SEEK_SET);
  if (!ReadExactly(fd, text.data(), text.size())) text.clear();
  return text;
}

// In the sanitizer tree each command's exit runs the leak check, which reads
// the runtime's large zero-filled tables (every program of that tree maps
// them at start, utils/system/sanitizer_start.c) and builds its working
// memory, the lists and stacks of the runtime's internal allocator. Run once
// here, it leaves that memory mapped in the server and so in every forked
// command, which takes some 180 page faults fewer at its exit (300 instead of
// 480 for a short command). Any leak this early check finds is reported on
// the server's stderr.
inline void MapLeakCheckTables() {
  using Check = int (*)();
  if (const auto check = reinterpret_cast<Check>(::dlsym(RTLD_DEFAULT, "__lsan_do_recoverable_leak_check")))
    check();
}

template <class Run> int Serve(const char *program, Run run) {
  MapLeakCheckTables();
  std::string header;
  while (ReadLine(0, header)) {
    std::istringstream fields(header);
    size_t argc = 0;
    fields >> argc;
    std::vector<size_t> lengths(argc);
    for (size_t &n : lengths) fields >> n;
    size_t input_length = 0, envc = 0;
    unsigned seconds = 0;
    unsigned long long limit = 0, file_limit = 0;
    fields >> input_length >> seconds >> limit >> file_limit >> envc;
    std::vector<size_t> env_lengths(envc);
    for (size_t &n : env_lengths) fields >> n;
    if (!fields) return 2;
    std::vector<std::string> args{program};
    for (size_t n : lengths) {
      args.emplace_back(n, '\0');
      if (!ReadExactly(0, args.back().data(), n)) return 2;
    }
    std::string input(input_length, '\0');
    if (!ReadExactly(0, input.data(), input.size())) return 2;
    std::vector<std::string> env;
    for (size_t n : env_lengths) {
      env.emplace_back(n, '\0');
      if (!ReadExactly(0, env.back().data(), n)) return 2;
    }
    const int in = ::memfd_create("probe-stdin", 0), out = ::memfd_create("probe-stdout", 0),
              err = ::memfd_create("probe-stderr", 0);
    if (in < 0 || out < 0 || err < 0 || !WriteAll(in, input.data(), input.size())) return 3;
    ::lseek(in, 0, SEEK_SET);
    const pid_t child = ::fork();
    if (child < 0) return 3;
    if (child == 0) {
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      for (int fd : {in, out, err}) ::close(fd);
      if (limit > 0) {
        const rlimit space{limit, limit};
        ::setrlimit(RLIMIT_AS, &space);
      }
      if (file_limit > 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{file_limit, file_limit};
        ::setrlimit(RLIMIT_FSIZE, &size);
      }
      for (const std::string &entry : env) {
        const size_t equals = entry.find('=');
        if (equals == std::string::npos)
          ::unsetenv(entry.c_str());
        else
          ::setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
      }
      if (seconds > 0) ::alarm(seconds);
      std::vector<char *> argv;
      for (std::string &a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      std::exit(run(static_cast<int>(args.size()), argv.data()));
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    const std::string stdout_text = Contents(out), stderr_text = Contents(err);
    for (int fd : {in, out, err}) ::close(fd);
    const std::string reply = std::to_string(code) + " " + std::to_string(stdout_text.size()) + " " +
                              std::to_string(stderr_text.size()) + "\n" + stdout_text + stderr_text;
    if (!WriteAll(1, reply.data(), reply.size())) return 4;
  }
  return 0;
}

// Whether the program was started as a server.
inline bool Serving(int argc, char **argv) { return argc == 2 && std::strcmp(argv[1], "--serve") == 0; }

// The probe's main: `return probeserver::Main(argc, argv, Probe);` with
// Probe the program's former main.

template <class Run> int Main(int argc, char **argv, Run run) {
  if (Serving(argc, argv)) return Serve(argv[0], run);
  return run(argc, argv);
}

} // namespace probeserver
