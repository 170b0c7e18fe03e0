// ErrorCode: a shared chain of error records.
#include "utils/messages/error_code.h"

#include <cstring>

#include "utils/containers/string_ops.h"

namespace LUtils {

namespace {
// Drops one holder of rec; the last holder deletes it and then lets go of the
// rest of the chain, which copies may still share.
void releaseRecord(ErrorRecord *rec) {
  // Stops at the first record that still has a holder. If A leads to B and a copy also holds B,
  // releasing A deletes it, lowers B from 2 to 1 and leaves B and everything older in place.
  while (rec && --rec->refCount <= 0) {
    ErrorRecord *next = rec->next;
    delete rec;
    rec = next;
  }
}

ErrorRecord *newRecord(const char *source, int code, const char *format, va_list args, int *length) {
  ErrorRecord *rec = new ErrorRecord();
  // Only the pointer is stored, so the string must outlive every chain that holds this record.
  rec->source = source;
  rec->code = code;
  *length = safeVsnprintf(rec->text, sizeof rec->text, format, args);
  return rec;
}

// Appends text without passing size - 1 characters.
void appendBounded(char *buffer, int size, const char *text) {
  // buffer must already hold a terminated string, which is why getText empties it before the first
  // append.
  int used = int(strlen(buffer));
  copyString(buffer + used, text, size - used);
}
} // namespace

ErrorCode::ErrorCode(const char *source, int code, const char *format, ...) {
  va_list args;
  va_start(args, format);
  addErrorV(source, code, format, args);
  va_end(args);
}

ErrorCode::ErrorCode(ErrorCode &previous, const char *source, int code, const char *format, ...) {
  // The hold moves from previous to this value, so no count changes; it must be in place before
  // addErrorV links the new record to first.
  first = previous.first;
  previous.first = nullptr;
  va_list args;
  va_start(args, format);
  addErrorV(source, code, format, args);
  va_end(args);
}

ErrorCode::ErrorCode(const ErrorCode &o) : first(o.first) {
  if (first) first->refCount++;
}

ErrorCode &ErrorCode::operator=(const ErrorCode &o) {
  // Equal fronts mean the same chain, which also covers self-assignment.
  if (first != o.first) {
    ErrorRecord *incoming = o.first;
    // Counted before clear(), because the incoming record may sit further down this value's own
    // chain and would otherwise be deleted with it.
    if (incoming) incoming->refCount++;
    clear();
    first = incoming;
  }
  return *this;
}

ErrorCode &ErrorCode::operator=(ErrorCode &&o) noexcept {
  if (this != &o) {
    clear();
    first = o.first;
    o.first = nullptr;
  }
  return *this;
}

void ErrorCode::clear() {
  releaseRecord(first);
  first = nullptr;
}

int ErrorCode::addError(const char *source, int code, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = addErrorV(source, code, format, args);
  va_end(args);
  return n;
}

int ErrorCode::addErrorV(const char *source, int code, const char *format, va_list args) {
  int n = 0;
  ErrorRecord *rec = newRecord(source, code, format, args, &n);
  // This value's hold on the old front passes to the new record.
  rec->next = first;
  first = rec;
  return n;
}

void ErrorCode::getText(char *buffer, int size) const {
  // With no room even for the terminator, buffer is left untouched.
  if (size <= 0) return;
  if (!first) {
    copyString(buffer, "No error", size);
    return;
  }
  buffer[0] = 0;
  for (const ErrorRecord *rec = first; rec; rec = rec->next) {
    if (rec->source) {
      appendBounded(buffer, size, "[");
      appendBounded(buffer, size, rec->source);
      appendBounded(buffer, size, "] ");
    }
    // A record "bad index" from "Mesh" in front of "load failed" without a source gives "[Mesh]
    // bad index", then "load failed" on the next line.
    appendBounded(buffer, size, rec->text);
    if (rec->next) appendBounded(buffer, size, "\n");
  }
}

int ErrorCode::getCode(int index) const {
  const ErrorRecord *rec = first;
  for (int i = 0; rec && i < index; i++) rec = rec->next;
  // A negative index skips the loop and leaves rec at the newest record, so it is tested here to
  // give 0.
  return rec && index >= 0 ? rec->code : 0;
}

} // namespace LUtils
