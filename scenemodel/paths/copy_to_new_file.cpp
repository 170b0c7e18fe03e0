// CopyToNewFile: the copy goes to a temporary file first, which is then
// linked (or renamed without replacing) to the first free name.
#include "scenemodel/paths/copy_to_new_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "scenemodel/paths/path_functions.h"
#include "scenemodel/text/text_conversion.h"

namespace TmkLumoCore {

namespace {

constexpr size_t kCopyChunkBytes = 4096;

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor &) = delete;
  FileDescriptor &operator=(const FileDescriptor &) = delete;
  int Get() const { return fd_; }
  // Closes now, reporting whether the close (the last write-back) worked.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

private:
  int fd_;
};

bool WriteAll(int fd, const char *data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

bool CopyContents(int from, int to) {
  std::vector<char> chunk(kCopyChunkBytes);
  for (;;) {
    const ssize_t n = ::read(from, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(to, chunk.data(), size_t(n))) return false;
  }
}

enum class Placed { Linked, Moved, Taken, Failed };

// Gives the temporary file the name, unless something has that name. A
// hard link leaves the temporary in place (the caller removes it); a file
// system without hard links gets a rename that refuses to replace.
Placed PlaceAt(const std::string &temp, const std::string &target) {
  if (::link(temp.c_str(), target.c_str()) == 0) return Placed::Linked;
  if (errno == EEXIST) return Placed::Taken;
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return Placed::Moved;
  return errno == EEXIST ? Placed::Taken : Placed::Failed;
}

} // namespace

bool CopyToNewFile(const std::wstring &source, const std::function<std::wstring(unsigned)> &candidate,
                   unsigned maxCandidates, std::wstring &written) {
  written.clear();
  if (source.empty() || maxCandidates == 0) return false;
  FileDescriptor in(::open(NativePath(source).c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (in.Get() < 0 || ::fstat(in.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;

  const std::filesystem::path first(NativePath(candidate(0)));
  const std::filesystem::path folder = first.has_parent_path() ? first.parent_path() : std::filesystem::path(".");
  std::string temp = (folder / ".copy.XXXXXX").string();
  FileDescriptor out(::mkostemp(temp.data(), O_CLOEXEC));
  if (out.Get() < 0) return false;
  bool ok = ::fchmod(out.Get(), st.st_mode & 0777) == 0 && CopyContents(in.Get(), out.Get()) && ::fsync(out.Get()) == 0;
  ok = out.Close() && ok;
  Placed placed = Placed::Failed;
  for (unsigned i = 0; ok && i < maxCandidates; ++i) {
    const std::string target = NativePath(candidate(i));
    placed = PlaceAt(temp, target);
    if (placed == Placed::Taken) continue;
    if (placed != Placed::Failed) written = Utf8OrAnsiToWide(target);
    break;
  }
  if (placed != Placed::Moved) ::unlink(temp.c_str());
  return !written.empty();
}

} // namespace TmkLumoCore
