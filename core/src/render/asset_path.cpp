// Asset lookup: file names stored with another machine's folders (drive
// letters, backslashes) are found again beside the scene or in the asset folder.
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include "lumo/geometry/render_services.h"
#include "utils/messages/progress_callback.h"

namespace LUtils {

namespace {

std::mutex foldersLock;
std::string sceneFolderPath, assetFolderPath;

bool pathExists(const std::string &p) {
  std::error_code ec;
  return !p.empty() && std::filesystem::exists(std::filesystem::u8path(p), ec);
}

} // namespace

void setAssetSearchFolders(const char *sceneFolder, const char *assetFolder) {
  std::lock_guard<std::mutex> lock(foldersLock);
  sceneFolderPath = sceneFolder ? sceneFolder : "";
  assetFolderPath = assetFolder ? assetFolder : "";
}

bool checkAssetPath(char *path, int size, ProgressCallback *callback) {
  if (!path || size <= 0) return false;
  const size_t len = strnlen(path, size_t(size));
  // An unterminated buffer is never read past its end.
  const std::string given(path, len);
  if (len < size_t(size)) {
    if (pathExists(given)) return true;
    const size_t cut = given.find_last_of("\\/");
    const std::string name = cut == std::string::npos ? given : given.substr(cut + 1);
    std::string folders[2];
    {
      std::lock_guard<std::mutex> lock(foldersLock);
      folders[0] = sceneFolderPath;
      folders[1] = assetFolderPath;
    }
    for (const std::string &folder : folders) {
      if (name.empty() || folder.empty()) continue;
      const std::string candidate = (std::filesystem::u8path(folder) / std::filesystem::u8path(name)).u8string();
      if (candidate.size() < size_t(size) && pathExists(candidate)) {
        std::memcpy(path, candidate.c_str(), candidate.size() + 1);
        return true;
      }
    }
  }
  if (callback) callback->msgWarning("Cannot find the file \"%s\"", given.c_str());
  return false;
}

} // namespace LUtils
