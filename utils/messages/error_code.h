// ErrorCode: the error value that core functions return by value, a chain of
// error records (newest first); an empty chain means success.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace LUtils {

// One record of a chain; shared by the ErrorCode copies that hold it.
struct ErrorRecord {
  const char *source = nullptr; // not owned, may be null
  char text[512] = {};          // at most 511 characters, always terminated
  int32_t code = 0;
  ErrorRecord *next = nullptr; // the next, older record
  int32_t refCount = 1;        // holders of this record
};

// Copies share the chain. Records are released from the front: a record whose
// count drops to 0 is deleted after releasing its next. Not shared between
// threads.
class ErrorCode {
public:
  ErrorCode() = default;
  // One record; the text is formatted from format (empty when null).
  ErrorCode(const char *source, int code, const char *format, ...) __attribute__((format(printf, 4, 5)));
  // Takes over previous's chain (leaving previous empty) and puts a new record
  // in front of it.
  ErrorCode(ErrorCode &previous, const char *source, int code, const char *format, ...)
      __attribute__((format(printf, 5, 6)));
  ErrorCode(const ErrorCode &o);
  ErrorCode(ErrorCode &&o) noexcept : first(o.first) { o.first = nullptr; }
  ErrorCode &operator=(const ErrorCode &o);
  ErrorCode &operator=(ErrorCode &&o) noexcept;
  ~ErrorCode() { clear(); }

  // Puts a new record in front; returns the formatted length (negative when
  // the text was cut).
  int addError(const char *source, int code, const char *format, ...) __attribute__((format(printf, 4, 5)));
  int addErrorV(const char *source, int code, const char *format, va_list args);
  // The chain as text: "No error" when empty, else per record "[source] "
  // (when it has one) and its text, "\n" between records; bounded by size.
  void getText(char *buffer, int size) const;
  // Code of record index (0 is the newest), 0 past the end.
  int getCode(int index) const;
  bool error() const { return first != nullptr; }
  // Releases the chain; the value means success again.
  void clear();
  const ErrorRecord *records() const { return first; }

private:
  ErrorRecord *first = nullptr;
};

} // namespace LUtils
