// The front end's progress callbacks: SimplifiedProgressCallback keeps the
// counters and flags and formats messages into indented single lines;
// OStreamProgressCallback writes the lines to a stream;
// BufferedUIProgressCallback reports progress about twenty times per total.
#pragma once

#include <ostream>
#include <string>

#include "utils/messages/progress_callback.h"

namespace TmkLumoCore {

// Called from render and worker threads at once while the owner reads and
// sets the flags: every counter and flag is one aligned 32-bit word written
// whole, and no lock is taken.
class SimplifiedProgressCallback : public LUtils::ProgressCallback {
public:
  SimplifiedProgressCallback() = default;
  virtual ~SimplifiedProgressCallback() = default;

  int Init() override { return 1; }
  int Done() override { return 1; }
  int SetTotal(int n) override { return total = n; }
  int GetTotal() override { return total; }
  int SetProgress(int n) override { return progress = n; }
  int GetProgress() override { return progress; }
  void SetMainTitle(const char *) override {}
  void SetProgTitle(const char *) override {}
  int CheckForAbort() override { return GetAbort(); }
  int GetAbort() override { return abortFlag; }
  int SetAbort(int flag) override { return abortFlag = flag; }
  int DoesMessageProcessing() override { return 0; }
  int ProcessMessages() override { return 0; }
  int GetPause() override { return 0; }
  void SetPause(int) override {}
  // Prints into 1,024 bytes (at most 1,023 characters, longer text is cut),
  // drops both integers and hands the text to WriteLine.
  void DumpMsg(int unused, int level, const char *format, ...) override __attribute__((format(printf, 4, 5)));
  void DisableDump() override {}
  void EnableDump() override {}
  void IncMsgIndent() override { ++indent; }
  void DecMsgIndent() override { --indent; }
  void ClearException() override {}
  void SetException(int, const char *) override {}

  virtual int GetDone() { return doneFlag; }
  virtual void SetDone(int flag) { doneFlag = flag; }
  virtual void WriteLine(const char *text) = 0;
  // One tab per indent level; none at zero or below.
  virtual std::string MakeIndent();
  // The text on one line: empty for empty or all-white-space text; else
  // from one character before the first non-space character (or from the
  // start), line feeds and carriage returns turned into spaces, and a line
  // feed appended.
  virtual std::string FormatLine(const char *text);

  // A caller's text as a message: always the argument of "%s", never a
  // format of its own.
  void dumpText(int unused, int level, const char *text) { DumpMsg(unused, level, "%s", text ? text : ""); }

protected:
  int total = 0;
  int progress = 0;
  int abortFlag = 0;
  int doneFlag = 0;
  int indent = 0;
};

// Writes each line, indented and formatted, to a stream it does not own.
class OStreamProgressCallback : public SimplifiedProgressCallback {
public:
  explicit OStreamProgressCallback(std::ostream *out) : stream(out) {}
  void WriteLine(const char *text) override;

protected:
  std::ostream *stream;
};

// Reports progress only after it advanced by total x 0.05 since the last
// report, and always when it reaches the total.
class BufferedUIProgressCallback : public SimplifiedProgressCallback {
public:
  int SetTotal(int n) override;
  int SetProgress(int n) override;
  virtual void OnProgressTotalChanged(int total) = 0;
  virtual void OnProgressUpdate(int progress) = 0;

protected:
  int lastReported = 0;
  float step = 0.0f;
};

} // namespace TmkLumoCore
