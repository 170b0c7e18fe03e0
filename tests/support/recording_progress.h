// RecordingProgress: a ProgressCallback for tests that keeps every DumpMsg as
// (level, format, text). Compiled once, in lumo_test_support.
#pragma once

#include <string>
#include <vector>

#include "utils/messages/progress_callback.h"

// One DumpMsg call. Both strings are owned copies, so a record stays valid after the caller's
// format pointer and the formatting buffer are gone.
struct RecordedMessage {
  int first;
  int level;
  std::string format;
  std::string text;
};

class RecordingProgress : public LUtils::ProgressCallback {
public:
  std::vector<RecordedMessage> messages;
  // Also supplies most int results: the third counted call returns 3, whichever operation it is.
  // GetTotal and GetProgress therefore don't give back what was set.
  int calls = 0; // every operation other than DumpMsg

  int Init() override { return ++calls; }
  int Done() override { return ++calls; }
  int SetTotal(int) override { return ++calls; }
  int GetTotal() override { return ++calls; }
  int SetProgress(int) override { return ++calls; }
  int GetProgress() override { return ++calls; }
  void SetMainTitle(const char *) override { ++calls; }
  void SetProgTitle(const char *) override { ++calls; }
  // The comma operator counts the call and then yields 0, so code polling for an abort carries on,
  // even after SetAbort.
  int CheckForAbort() override { return ++calls, 0; }
  int GetAbort() override { return ++calls, 0; }
  int SetAbort(int) override { return ++calls; }
  int DoesMessageProcessing() override { return ++calls, 0; }
  int ProcessMessages() override { return ++calls; }
  int GetPause() override { return ++calls, 0; }
  void SetPause(int) override { ++calls; }
  void DumpMsg(int first, int level, const char *format, ...) override;
  void DisableDump() override { ++calls; }
  void EnableDump() override { ++calls; }
  void IncMsgIndent() override { ++calls; }
  void DecMsgIndent() override { ++calls; }
  void ClearException() override { ++calls; }
  void SetException(int, const char *) override { ++calls; }

  // The texts at one level, in order.
  std::vector<std::string> at(int level) const;
};
