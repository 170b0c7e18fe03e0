// Replacing a file's contents whole or not at all.
#pragma once

#include <cstddef>
#include <string>

namespace LUtils {

// Writes `size` bytes to a temporary file in path's folder and renames it
// over path once written and flushed: a reader sees the old file or the new
// one, never a part. An existing file keeps its mode; a new one is private
// to the user. False on any failure, with path as it was and no temporary
// left behind.
bool replaceFileContents(const std::string &path, const void *data, size_t size);

} // namespace LUtils
