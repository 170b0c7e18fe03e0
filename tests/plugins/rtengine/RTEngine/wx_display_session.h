// The display the wx tests run on: an Xvfb the test starts on a display
// number the server picks, Qt's application with the GUI handler on the
// test's thread (kept by the core as its handler), and Qt's event loop,
// which serves the wx windows' GTK events too. The X tools (xwininfo,
// xdotool) run against that server.
#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "frontend/genwnd_qt/qt_gui_handler.h"
#include "lumo/lumo_init.h"

namespace wxdisplay {

// An Xvfb on a display number it picks itself, as DISPLAY for this process
// and the tools it starts. It never resets: by default an X server resets
// when its last client leaves and drops the connections still being set up
// then, so that with the X tools coming and going, the first connection of
// this process (GTK's, when wx starts on an engine's run) would now and then
// fail, and the window with it.
class XvfbServer {
public:
  XvfbServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      // The server goes with the test, however the test ends.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      close(fds[0]);
      char fd[16];
      std::snprintf(fd, sizeof fd, "%d", fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd, "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset",
             (char *)nullptr);
      _exit(127);
    }
    close(fds[1]);
    char buf[32] = {};
    ssize_t n = 0, got = 0;
    while (got < ssize_t(sizeof buf) - 1 && (n = read(fds[0], buf + got, sizeof buf - 1 - size_t(got))) > 0) {
      got += n;
      if (std::strchr(buf, '\n')) break;
    }
    close(fds[0]);
    if (got <= 0) return;
    display = ":" + std::string(buf, std::strcspn(buf, "\n"));
    setenv("DISPLAY", display.c_str(), 1);
  }
  ~XvfbServer() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  std::string display;
  pid_t pid = -1;
};

inline std::string runTool(const std::string &command) {
  std::string out;
  if (FILE *p = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

inline int fieldOf(const std::string &text, const char *name) {
  const size_t at = text.find(name);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + std::strlen(name));
}

// Runs Qt's event loop (and so GTK's events) until the condition holds, at
// most about seconds long, however long the condition takes to ask (an X
// tool it runs): a bound for a stuck test, never a pass condition.
inline bool serveUntil(const std::function<bool()> &done, int seconds = 60) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return done();
}

// An Xvfb, then Qt's application with the GUI handler on this thread: one
// for the process, as wx starts once (the server ends with the process).
// The core does not keep the handler: a test that runs the engine through
// the core hands it over for its own time with CoreGuiHandler, so that the
// tests after it see a core without one.
struct WxDisplaySession {
  static WxDisplaySession &shared() {
    static auto *session = new WxDisplaySession;
    return *session;
  }
  WxDisplaySession() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (server.display.empty()) return;
    app = std::make_unique<QApplication>(argc, argv);
    // The handler learns this thread as its GUI thread.
    initialised = QtGuiHandler::instance().InitGuiThread(0);
  }
  bool ready() const { return initialised; }
  XvfbServer server;
  int argc = 1;
  char name[12] = "rtengine_wx";
  char *argv[2] = {name, nullptr};
  std::unique_ptr<QApplication> app;
  bool initialised = false;
};

// The core keeps the session's GUI handler (for the engine's own window)
// while this lives; the core must not be started when it is made.
struct CoreGuiHandler {
  CoreGuiHandler() { LUtils::lumoInit(0, &QtGuiHandler::instance()); }
  ~CoreGuiHandler() { LUtils::lumoDone(); }
  CoreGuiHandler(const CoreGuiHandler &) = delete;
  CoreGuiHandler &operator=(const CoreGuiHandler &) = delete;
};

} // namespace wxdisplay
