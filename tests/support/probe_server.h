// A probe program's commands, served to a Python suite from one started
// process. Started with the single argument --serve, the program reads
// requests from stdin and runs each in a child forked from the untouched
// server, so every command still starts from the program's fresh state, exits
// through exit() (static destructors, stdio flushing and the leak check run as
// for a program of its own, the command's dead frames cleared first as when a
// main returns) and has a stdin, stdout and stderr of its own; a
// suite of a hundred commands pays the start-up of the program and its
// libraries once. Python's side is tests/support/probe_server.py.
//
// A program may let some of its commands run in the server itself (see
// Serve): those that leave nothing behind in the process (no global, locale,
// signal handler or registry changed, no early exit) and whose request needs
// nothing only a child gives (no limit, no environment change). Such a
// command skips the fork, the child's page faults and the leak check at the
// child's exit, most of a short command's cost in the sanitizer tree, and
// still has streams of its own and the same reply. A leak of it is reported
// by the server's own leak check at its exit, which the suites' fixture
// (probe_server.serving) fails on; a fault or a timeout ends the server,
// which the Python side reports.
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

#include <stdio_ext.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/dead_frames.h"

namespace probeserver {

// The server uses no stdio or iostream of its own: a forked command starts
// with empty stream buffers and finds its stdin at the start of its input. A
// command run in the server leaves them empty again (RunHere).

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

// The server's own stderr while a command runs in it, -1 otherwise.
inline int &ServerStderr() {
  static int fd = -1;
  return fd;
}

// Ends a command run in the server that takes the server with it (a
// sanitizer's report, an uncaught exception): what the command wrote to its
// stderr, the report among it, goes to the server's, which the Python side
// shows when the server ends, and stderr is the server's again for what
// follows.
inline void HandBackStderr() {
  if (ServerStderr() < 0) return;
  const std::string text = Contents(2);
  ::dup2(ServerStderr(), 2);
  ServerStderr() = -1;
  WriteAll(2, text.data(), text.size());
}

inline void SetDeathCallback(void (*callback)()) {
  using Set = void (*)(void (*)());
  if (const auto set = reinterpret_cast<Set>(::dlsym(RTLD_DEFAULT, "__sanitizer_set_death_callback"))) set(callback);
}

// Runs a command in this process with fds 0, 1 and 2 on the command's own
// files, and leaves the standard streams as a fresh process has them: what it
// wrote flushed to its files, what it left unread of its input dropped, the
// streams' states and formats back as they were. Returns its exit status as
// exit() would have passed it on. A command still running after the seconds
// ends the server (SIGALRM).
template <class Run> int RunHere(Run &run, std::vector<char *> &argv, const int (&files)[3], unsigned seconds) {
  std::ios *const streams[] = {&std::cin, &std::cout, &std::cerr, &std::clog};
  std::ios formats[4] = {std::ios(nullptr), std::ios(nullptr), std::ios(nullptr), std::ios(nullptr)};
  for (int i = 0; i < 4; ++i) formats[i].copyfmt(*streams[i]);
  int server[3];
  for (int fd = 0; fd < 3; ++fd) {
    server[fd] = ::dup(fd);
    ::dup2(files[fd], fd);
  }
  ServerStderr() = server[2];
  SetDeathCallback(HandBackStderr);
  static std::terminate_handler next;
  next = std::set_terminate([] {
    HandBackStderr();
    next();
  });
  if (seconds > 0) ::alarm(seconds);
  const int code = run(static_cast<int>(argv.size()) - 1, argv.data());
  ::alarm(0);
  // The server's leak check at its exit then sees what the command holds,
  // not what its frames left (LumoTest::forgetDeadFrames).
  LumoTest::forgetDeadFrames();
  std::set_terminate(next);
  SetDeathCallback(nullptr);
  ServerStderr() = -1;
  for (std::ostream *stream : {&std::cout, &std::cerr, &std::clog}) stream->flush();
  std::fflush(stdout);
  std::fflush(stderr);
  __fpurge(stdin);
  for (FILE *file : {stdin, stdout, stderr}) std::clearerr(file);
  for (int i = 0; i < 4; ++i) {
    streams[i]->clear();
    streams[i]->copyfmt(formats[i]);
  }
  for (int fd = 0; fd < 3; ++fd) {
    ::dup2(server[fd], fd);
    ::close(server[fd]);
  }
  return code & 0xFF;
}

// Which commands of the program may run in the server (see the top): none.
struct NoneHere {
  bool operator()(int, char **) const { return false; }
};

// Every command of the program may: none of them changes the process.
struct AllHere {
  bool operator()(int, char **) const { return true; }
};

// Whether the process state the commands share is as the server started:
// nothing to check.
struct NothingShared {
  bool operator()() const { return true; }
};

// Serves the requests on stdin. here(argc, argv) says which commands may run
// in the server when their request asks for no limit and no environment;
// intact() whether such a command has left the state the commands share as
// it found it. When one has not, the server says so on its stderr and ends
// (status 5), before any other command can see the change.
template <class Run, class Here = NoneHere, class Intact = NothingShared>
int Serve(const char *program, Run run, Here here = Here(), Intact intact = Intact()) {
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
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int code = 0;
    if (limit == 0 && file_limit == 0 && env.empty() && here(static_cast<int>(args.size()), argv.data())) {
      code = RunHere(run, argv, {in, out, err}, seconds);
      if (!intact()) {
        std::string said = "probe server: the command";
        for (size_t i = 1; i < args.size(); ++i) said += " " + args[i];
        said += " changed the state the commands share\n";
        WriteAll(2, said.data(), said.size());
        return 5;
      }
    } else {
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
        const int exit_code = run(static_cast<int>(args.size()), argv.data());
        LumoTest::forgetDeadFrames();
        std::exit(exit_code);
      }
      int status = 0;
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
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
// Probe the program's former main, or Main(argc, argv, Probe, Here, Intact)
// for a program some of whose commands may run in the server (see Serve).

template <class Run, class Here = NoneHere, class Intact = NothingShared>
int Main(int argc, char **argv, Run run, Here here = Here(), Intact intact = Intact()) {
  if (Serving(argc, argv)) return Serve(argv[0], run, here, intact);
  return run(argc, argv);
}

} // namespace probeserver
