// ConsoleProgress: a ProgressCallback that prints messages to the console
// (debug lines only when asked) and otherwise does nothing.
#pragma once

#include <cstdarg>
#include <cstdio>

#include "utils/messages/progress_callback.h"

// Passes messages to the console through DumpMsg and SetMainTitle and keeps the total and progress
// only to hand them back. It never reports an abort or a pause, and SetAbort drops the request, so
// work that uses it cannot be cancelled through it.
class ConsoleProgress : public LUtils::ProgressCallback {
public:
  explicit ConsoleProgress(bool showDebug = false) : debug(showDebug) {}

  int Init() override { return 1; }
  int Done() override { return 1; }
  int SetTotal(int t) override { return total = t; }
  int GetTotal() override { return total; }
  int SetProgress(int p) override { return progress = p; }
  int GetProgress() override { return progress; }
  void SetMainTitle(const char *title) override { std::printf("== %s\n", title ? title : ""); }
  void SetProgTitle(const char *) override {}
  int CheckForAbort() override { return 0; }
  int GetAbort() override { return 0; }
  int SetAbort(int) override { return 0; }
  int DoesMessageProcessing() override { return 0; }
  int ProcessMessages() override { return 0; }
  int GetPause() override { return 0; }
  void SetPause(int) override {}
  void DumpMsg(int, int level, const char *format, ...) override {
    // Any level from MSG_DEBUG up counts as debug output and needs the flag.
    if (level >= LUtils::MSG_DEBUG && !debug) return;
    // Errors and warnings go to stderr, so they stay visible when stdout is redirected.
    FILE *out = level == LUtils::MSG_ERROR || level == LUtils::MSG_WARNING ? stderr : stdout;
    if (level == LUtils::MSG_ERROR) std::fputs("error: ", out);
    if (level == LUtils::MSG_WARNING) std::fputs("warning: ", out);
    va_list args;
    va_start(args, format);
    // No line end is added, so the format must bring its own.
    std::vfprintf(out, format, args);
    va_end(args);
    // Flushed per message, so text without a line end shows at once.
    std::fflush(out);
  }
  void DisableDump() override {}
  void EnableDump() override {}
  void IncMsgIndent() override {}
  void DecMsgIndent() override {}
  void ClearException() override {}
  void SetException(int, const char *) override {}

private:
  bool debug;
  int total = 0, progress = 0;
};
