// Conversions between integers and text, and the text of an elapsed time.
// Every function writes into a caller's buffer and returns that buffer.
// Numbers are written in the classic "C" form whatever the process locale.
#pragma once

#include <cstdint>

namespace LUtils {

// Decimal digits of v, at least one ("0" for zero). buf needs 21 bytes.
char *uint64ToText(uint64_t v, char *buf);
// As uint64ToText with a leading '-' for negative values. buf needs 21 bytes.
char *int64ToText(int64_t v, char *buf);

// Digits of value in the given base from "0123456789ABCDEF", most significant
// first, at most size - 1 characters, always terminated when size > 0.
// A base outside 2..16 gives the empty string; the value 0 gives the empty
// string too (no digit is produced for it). A minus sign is written only in
// base 10; other bases show the magnitude.
char *int64ToTextBase(int64_t value, char *buf, int base, unsigned size);
char *int32ToTextBase(int32_t value, char *buf, int base, int size);

// Leading white space, an optional sign, then nothing but decimal digits;
// anything else (trailing blanks included) or a null text gives 0.
// Too many digits wrap around in two's complement.
int64_t textToInt64(const char *text);
int32_t textToInt32(const char *text);

// Writes "%ih %im %.1fs" for a time in milliseconds; buf needs 40 bytes.
char *formatElapsedTime(int milliseconds, char *buf);

} // namespace LUtils
