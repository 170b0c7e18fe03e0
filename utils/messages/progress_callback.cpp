// Default bodies of ProgressCallback's message operations.
#include "utils/messages/progress_callback.h"

#include <cstdarg>

#include "utils/containers/string_ops.h"
#include "utils/messages/error_code.h"
#include "utils/messages/message_format.h"

namespace LUtils {

// Formats the caller's arguments and hands the finished text on as "%s", so a
// '%' that the arguments brought in is never interpreted again.
#define LUMO_FORWARD_FORMATTED(level)                                                                                  \
  char buf[kMessageBufferSize];                                                                                        \
  va_list args;                                                                                                        \
  va_start(args, format);                                                                                              \
  safeVsnprintf(buf, sizeof buf, format, args);                                                                        \
  va_end(args);                                                                                                        \
  DumpMsg(0, level, "%s", buf)

// A null text still sends a message, an empty one. The text travels as the argument of "%s", so
// "50% done" arrives as written, and it skips the 512-byte buffer that the formatting operations
// below use.
void ProgressCallback::msgText(const char *text) { DumpMsg(0, MSG_INFO, "%s", text ? text : ""); }

// The macro reads the parameter by its name, format, and starts the argument list from it, so that
// name must stay. With "%d%%" and 50, buf holds "50%", which DumpMsg receives as plain data.
void ProgressCallback::msgDebug(const char *format, ...) { LUMO_FORWARD_FORMATTED(MSG_DEBUG); }

void ProgressCallback::msgWarning(const char *format, ...) { LUMO_FORWARD_FORMATTED(MSG_WARNING); }

void ProgressCallback::msgError(const char *format, ...) { LUMO_FORWARD_FORMATTED(MSG_ERROR); }

void ProgressCallback::msgInfo(const char *format, ...) { LUMO_FORWARD_FORMATTED(MSG_INFO); }

#undef LUMO_FORWARD_FORMATTED

void ProgressCallback::msgErrorRecord(const ErrorCode *error) {
  char buf[kMessageBufferSize];
  // A null error does not suppress the record: a default-constructed ErrorCode supplies the text.
  // That temporary may die at the end of its statement because the text is already in buf.
  if (error) error->getText(buf, sizeof buf);
  else ErrorCode().getText(buf, sizeof buf);
  DumpMsg(0, MSG_ERROR_RECORD, "%s", buf);
}

} // namespace LUtils
