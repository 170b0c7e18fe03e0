// File-name helpers: separators, identifiers, extensions and frame numbers.
// Both '/' and '\\' count as separators. Every function that takes a size
// writes at most size - 1 characters and always terminates (size > 0).
#pragma once

namespace LUtils {

// In place: of every run of separators only the last one stays.
void collapseSeparators(char *path);

// Copies text to out, replacing every character that is not an ASCII letter
// or digit by '_'; returns the length. out needs strlen(text) + 1 bytes.
int makeIdentifier(const char *text, char *out);

// Writes name with insert placed before its extension (the part from the last
// dot that follows the last separator). Without an extension the insert is
// appended. With addDot a dot goes between the stem and the insert.
void insertBeforeExtension(const char *name, const char *insert, char *out, int size, bool addDot);

// Writes a file name for a frame: every '#' of the pattern becomes the frame
// number zero-padded to padWidth digits; a pattern without '#' gets the
// number before its extension (insertBeforeExtension). padWidth <= 0 only
// removes the '#' characters.
void fillFramePattern(const char *pattern, int padWidth, int frame, char *out, int size, bool addDot);

} // namespace LUtils
