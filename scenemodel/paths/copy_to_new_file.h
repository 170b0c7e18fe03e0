// Copying a file to a new file that takes the first free name of a series,
// never replacing a file that exists (a backup beside the file it keeps).
#pragma once

#include <functional>
#include <string>

namespace TmkLumoCore {

// Copies the regular file at source into a temporary file in the folder of
// candidate(0) and then links it to the first of candidate(0),
// candidate(1), ... below maxCandidates that no file or folder has; an
// existing file is never written, truncated or replaced. The candidates are
// stored paths ("\" separates too) in that one folder; the copy takes the
// source's permission bits. True with the path given to the file system in
// written; false, leaving no temporary behind, when the source cannot be
// read, the copy cannot be written whole, or every candidate is taken.
bool CopyToNewFile(const std::wstring &source, const std::function<std::wstring(unsigned)> &candidate,
                   unsigned maxCandidates, std::wstring &written);

} // namespace TmkLumoCore
