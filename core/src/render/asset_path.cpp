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
std::string sceneFolderPath, assetFolderPath, boundFolderPath;

bool pathExists(const std::string &p) {
  std::error_code ec;
  return !p.empty() && std::filesystem::exists(std::filesystem::u8path(p), ec);
}

// Links resolved on both sides, so that a link inside the bound that points
// out of it counts as outside.
bool insideBound(const std::string &bound, const std::string &p) {
  if (bound.empty()) return true;
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::canonical(std::filesystem::u8path(bound), ec);
  if (ec) return false;
  const std::filesystem::path file = std::filesystem::weakly_canonical(std::filesystem::u8path(p), ec);
  if (ec) return false;
  auto f = folder.begin(), q = file.begin();
  for (; f != folder.end(); ++f, ++q)
    if (q == file.end() || *f != *q) return false;
  return q != file.end();
}

// A relative path with '/' for every separator; empty for one that is
// absolute or names a drive, or has no folder part (the name alone is looked
// for anyway).
std::string relativeForm(const std::string &given) {
  std::string rel(given);
  for (char &c : rel)
    if (c == '\\') c = '/';
  if (rel.empty() || rel[0] == '/' || rel.find(':') != std::string::npos || rel.find('/') == std::string::npos)
    return std::string();
  return rel;
}

} // namespace

void setAssetSearchFolders(const char *sceneFolder, const char *assetFolder) {
  std::lock_guard<std::mutex> lock(foldersLock);
  sceneFolderPath = sceneFolder ? sceneFolder : "";
  assetFolderPath = assetFolder ? assetFolder : "";
}

void setAssetFolderBound(const char *folder) {
  std::lock_guard<std::mutex> lock(foldersLock);
  boundFolderPath = folder ? folder : "";
}

bool checkAssetPath(char *path, int size, ProgressCallback *callback) {
  return lookUpAssetPath(path, size, callback) == AssetLookup::Found;
}

AssetLookup lookUpAssetPath(char *path, int size, ProgressCallback *callback, AssetSearch search) {
  if (!path || size <= 0) return AssetLookup::Missing;
  bool refused = false;
  const size_t len = strnlen(path, size_t(size));
  // An unterminated buffer is never read past its end.
  const std::string given(path, len);
  if (len < size_t(size)) {
    std::string folders[2], bound;
    {
      std::lock_guard<std::mutex> lock(foldersLock);
      folders[0] = sceneFolderPath;
      folders[1] = assetFolderPath;
      bound = boundFolderPath;
    }
    if (pathExists(given)) {
      if (insideBound(bound, given)) return AssetLookup::Found;
      refused = true;
      if (callback) callback->msgWarning("The file \"%s\" is outside the job's folder and is not read", given.c_str());
    }
    if (search == AssetSearch::AsGiven && bound.empty()) return AssetLookup::Missing;
    const size_t cut = given.find_last_of("\\/");
    const std::string name = cut == std::string::npos ? given : given.substr(cut + 1);
    for (const std::string &tail : {relativeForm(given), name}) {
      for (const std::string &folder : folders) {
        if (tail.empty() || folder.empty()) continue;
        const std::string candidate = (std::filesystem::u8path(folder) / std::filesystem::u8path(tail)).u8string();
        if (candidate.size() < size_t(size) && pathExists(candidate) && insideBound(bound, candidate)) {
          std::memcpy(path, candidate.c_str(), candidate.size() + 1);
          return AssetLookup::Found;
        }
      }
    }
  }
  if (callback) callback->msgWarning("Cannot find the file \"%s\"", given.c_str());
  return refused ? AssetLookup::Refused : AssetLookup::Missing;
}

} // namespace LUtils
