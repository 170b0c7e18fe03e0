// FileList and the sorted, fnmatch-filtered directory listing behind it.
#include "utils/containers/file_list.h"

#include <dirent.h>
#include <fnmatch.h>

#include <algorithm>
#include <cstring>

namespace LUtils {

void splitMask(const std::string &mask, std::string &folder, std::string &pattern) {
  size_t cut = mask.find_last_of("/\\");
  if (cut == std::string::npos) {
    folder.clear();
    pattern = mask;
  } else {
    folder = mask.substr(0, cut + 1);
    pattern = mask.substr(cut + 1);
  }
}

bool listMatchingFiles(const std::string &folder, const std::string &pattern, std::vector<std::string> &names) {
  names.clear();
  std::string dir = folder.empty() ? std::string(".") : folder;
  std::replace(dir.begin(), dir.end(), '\\', '/');
  DIR *d = opendir(dir.c_str());
  if (!d) return false;
  bool matched = false;
  while (dirent *e = readdir(d)) {
    const char *name = e->d_name;
    // Without flags, "*" also matches names that begin with a dot.
    if (fnmatch(pattern.c_str(), name, 0) != 0) continue;
    matched = true;
    // For "*" in an empty folder both dot entries have already set matched, so init returns 1 with
    // num 0.
    if (name[0] == '.' && (name[1] == 0 || name[1] == '.')) continue;
    names.emplace_back(name);
  }
  closedir(d);
  // Byte-wise order, so that "the last one loaded" does not depend on the file system.
  std::sort(names.begin(), names.end());
  return matched;
}

int FileList::init(const char *mask) {
  // Comes before the checks, so a failed init leaves an empty list, not the old one.
  freeMem();
  if (!mask) return 0;
  std::string folder, pattern;
  splitMask(mask, folder, pattern);
  std::vector<std::string> names;
  if (!listMatchingFiles(folder, pattern, names)) return 0;
  paths = new char *[names.size() ? names.size() : 1];
  for (const std::string &n : names) {
    std::string full = folder + n;
    char *p = new char[full.size() + 1];
    memcpy(p, full.c_str(), full.size() + 1);
    paths[num++] = p;
  }
  return 1;
}

const char *FileList::next() {
  if (!paths || cursor >= num) return nullptr;
  return paths[cursor++];
}

const char *FileList::item(int i) const {
  if (!paths || i < 0 || i >= num) return nullptr;
  return paths[i];
}

void FileList::freeMem() {
  for (int i = 0; i < num; i++) delete[] paths[i];
  delete[] paths;
  paths = nullptr;
  num = 0;
  cursor = 0;
}

} // namespace LUtils
