// ProgressCallback: the interface through which the core, the plug-in manager
// and the thread manager report progress and messages and poll for abort.
#pragma once

namespace LUtils {

class ErrorCode;

// Message levels, the second argument of DumpMsg.
enum MessageLevel {
  MSG_ERROR_RECORD = 0, // text of an error chain
  MSG_ERROR = 9998,
  MSG_WARNING = 19998,
  MSG_INFO = 20000,
  MSG_THREADS = 30000, // thread set-up and completion lines
  MSG_DEBUG = 39998,
};

// Implemented by the front end; called from the caller's thread only. The
// virtual operations keep exactly this order: separately built code calls them
// by position. The defaults of the formatting operations print into 512 bytes
// (at most 511 characters, "C" locale) and pass the text on through
// DumpMsg(0, level, "%s", text), so a '%' in the text is never read twice.
// Not deleted through this interface: the destructor is protected.
class ProgressCallback {
public:
  virtual int Init() = 0;
  virtual int Done() = 0;
  virtual int SetTotal(int total) = 0;
  virtual int GetTotal() = 0;
  virtual int SetProgress(int progress) = 0;
  virtual int GetProgress() = 0;
  virtual void SetMainTitle(const char *title) = 0;
  virtual void SetProgTitle(const char *title) = 0;
  // Non-zero when an abort was requested.
  virtual int CheckForAbort() = 0;
  virtual int GetAbort() = 0;
  virtual int SetAbort(int value) = 0;
  // Non-zero when ProcessMessages should be called while waiting.
  virtual int DoesMessageProcessing() = 0;
  virtual int ProcessMessages() = 0;
  virtual int GetPause() = 0;
  virtual void SetPause(int value) = 0;
  // DumpMsg(0, MSG_INFO, "%s", text).
  virtual void msgText(const char *text);
  virtual void DumpMsg(int unused, int level, const char *format, ...) __attribute__((format(printf, 4, 5))) = 0;
  virtual void DisableDump() = 0;
  virtual void EnableDump() = 0;
  virtual void IncMsgIndent() = 0;
  virtual void DecMsgIndent() = 0;
  virtual void ClearException() = 0;
  virtual void SetException(int unused, const char *text) = 0;
  virtual void reserved1() {}
  virtual void reserved2() {}
  virtual void reserved3(int) {}
  virtual void reserved4() {}
  virtual void msgDebug(const char *format, ...) __attribute__((format(printf, 2, 3)));
  virtual void msgWarning(const char *format, ...) __attribute__((format(printf, 2, 3)));
  // DumpMsg(0, MSG_ERROR_RECORD, "%s", the chain's text).
  virtual void msgErrorRecord(const ErrorCode *error);
  virtual void msgError(const char *format, ...) __attribute__((format(printf, 2, 3)));
  virtual void msgInfo(const char *format, ...) __attribute__((format(printf, 2, 3)));
  virtual void msgNone() {}

protected:
  ProgressCallback() = default;
  ProgressCallback(const ProgressCallback &) = default;
  ProgressCallback &operator=(const ProgressCallback &) = default;
  ~ProgressCallback() = default;
};

} // namespace LUtils
