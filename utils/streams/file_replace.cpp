// Whole-file replacement through a temporary beside the target.
#include "utils/streams/file_replace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace LUtils {

namespace {

// The kernel's own limit of links followed in one path.
constexpr int kMaxLinks = 40;
// Names tried for the temporary before giving up.
constexpr int kTemporaryTries = 64;

std::string folderOf(const std::string &path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// path with the symbolic links of its last part followed (the folders may be
// links themselves; they lead to the same place either way). Empty when the
// links loop or cannot be read.
std::string followLinks(std::string path) {
  for (int i = 0; i <= kMaxLinks; ++i) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> to(size_t(st.st_size > 0 ? st.st_size : 255) + 2);
    const ssize_t n = ::readlink(path.c_str(), to.data(), to.size() - 1);
    if (n <= 0 || size_t(n) >= to.size() - 1) return std::string();
    const std::string link(to.data(), size_t(n));
    path = link[0] == '/' ? link : folderOf(path) + "/" + link;
  }
  return std::string();
}

std::string randomSuffix() {
  unsigned char bytes[6];
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
    static unsigned counter = 0;
    const unsigned v = unsigned(::getpid()) * 2654435761u + ++counter;
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(v >> (i * 5));
  }
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s;
  for (unsigned char b : bytes) s += alphabet[b % 36];
  return s;
}

} // namespace

FileReplacement::FileReplacement(const std::string &path) {
  if (path.empty() || path.back() == '/') {
    fail("no file name");
    return;
  }
  target_ = followLinks(path);
  if (target_.empty()) {
    fail("the file's symbolic links cannot be followed");
    return;
  }
  struct stat st;
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    fail("the target is not a regular file");
    return;
  }
  // A new file is made as any would be (0666 less the umask, which the
  // kernel applies); a replaced one starts private and takes the target's
  // mode before anything is written.
  const mode_t createMode = exists ? 0600 : 0666;
  for (int i = 0; i < kTemporaryTries && fd_ < 0; ++i) {
    temp_ = target_ + ".tmp-" + randomSuffix();
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, createMode);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    temp_.clear();
    fail("cannot create a temporary file beside the target");
    return;
  }
  if (exists) {
    // The group may be kept where the user belongs to it; the owner only by
    // the superuser. Neither is an error.
    if (::fchown(fd_, uid_t(-1), st.st_gid) != 0) errno = 0;
    if (::fchmod(fd_, st.st_mode & 07777) != 0) fail("cannot give the temporary file the target's mode");
  }
}

FileReplacement::~FileReplacement() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

void FileReplacement::fail(const char *what) {
  if (!failed_) error_ = what;
  failed_ = true;
}

bool FileReplacement::write(const void *data, size_t size) {
  if (failed_ || fd_ < 0) return false;
  const char *p = static_cast<const char *>(data);
  while (size > 0) {
    const ssize_t w = ::write(fd_, p, size);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      fail(errno == ENOSPC ? "the disk is full" : "cannot write the temporary file");
      return false;
    }
    p += w;
    size -= size_t(w);
  }
  return true;
}

bool FileReplacement::commit() {
  if (fd_ < 0) {
    fail("no temporary file");
    return false;
  }
  if (!failed_ && ::fsync(fd_) != 0) fail(errno == ENOSPC ? "the disk is full" : "cannot flush the temporary file");
  if (::close(fd_) != 0) fail("cannot close the temporary file");
  fd_ = -1;
  if (!failed_ && std::rename(temp_.c_str(), target_.c_str()) != 0) fail("cannot rename the temporary over the target");
  if (failed_) return false;
  temp_.clear();
  // The rename itself reaches the disk with the folder.
  const int folder = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    if (::fsync(folder) != 0) errno = 0;
    ::close(folder);
  }
  return true;
}

class ReplacementStream::Buffer : public std::streambuf {
public:
  explicit Buffer(FileReplacement &file) : file_(file) { setp(bytes_, bytes_ + sizeof bytes_); }
  bool drain() {
    const size_t n = size_t(pptr() - pbase());
    setp(bytes_, bytes_ + sizeof bytes_);
    return n == 0 || file_.write(bytes_, n);
  }

protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  int sync() override { return drain() ? 0 : -1; }

private:
  FileReplacement &file_;
  char bytes_[1 << 16];
};

ReplacementStream::ReplacementStream(FileReplacement &file)
    : std::ostream(nullptr), buffer_(new Buffer(file)), file_(file) {
  rdbuf(buffer_.get());
  if (!file.isOpen()) setstate(std::ios::badbit);
}

ReplacementStream::~ReplacementStream() { rdbuf(nullptr); }

bool ReplacementStream::commit() {
  if (!buffer_->drain()) setstate(std::ios::badbit);
  return good() && file_.commit();
}

bool replaceFileContents(const std::string &path, const void *data, size_t size) {
  if (!data && size) return false;
  FileReplacement file(path);
  return file.write(data, size) && file.commit();
}

} // namespace LUtils
