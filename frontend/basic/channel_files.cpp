// Channel image files beside the main image: their names and their writing.
#include "frontend/basic/channel_files.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace TmkLumoCore {

namespace {

// Gives each render channel of a frame buffer a file path derived from the main image's path and
// saves it there. saveChannelFiles reads the channel records, channelFilePaths turns them into
// paths using the cleaned names, and path i is then saved with channel i, so records and paths
// must keep the same order.
std::string safeName(const LUtils::VFBChannelInfo &c) {
  std::string out;
  for (unsigned char ch : c.name) {
    const bool keep = std::isalnum(ch) || ch == ' ' || ch == '-' || ch == '_' || ch == '+' || ch == '(' || ch == ')' ||
                      ch == ',' || ch == '=';
    // Works byte by byte, so a character that takes two bytes in UTF-8 becomes two underscores.
    out += keep && ch < 0x80 ? char(ch) : '_';
  }
  // An empty name would give "out..png"; with alias 7 it becomes "out.channel7.png".
  return out.empty() ? "channel" + std::to_string(c.alias) : out;
}

} // namespace

std::vector<std::string> channelFilePaths(const std::string &mainPath,
                                          const std::vector<LUtils::VFBChannelInfo> &channels) {
  const size_t slash = mainPath.find_last_of('/');
  const size_t dot = mainPath.find_last_of('.');
  // A dot that starts the file's name begins no extension.
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  // For "a.b/out" the dot is at 1 and the name starts at 4, so the folder's dot is not taken for
  // an extension.
  const bool hasExt = dot != std::string::npos && dot > start;
  const std::string stem = hasExt ? mainPath.substr(0, dot) : mainPath;
  const std::string ext = hasExt ? mainPath.substr(dot) : "";
  std::vector<std::string> paths;
  std::set<std::string> taken;
  for (const LUtils::VFBChannelInfo &c : channels) {
    std::string name = safeName(c);
    // safeName turns dots into underscores, so a name with the alias added after a dot cannot
    // equal a later channel's plain name.
    if (!taken.insert(name).second) {
      name += "." + std::to_string(c.alias);
      taken.insert(name);
    }
    paths.push_back(stem + "." + name + ext);
  }
  return paths;
}

std::vector<ChannelFileFailure> saveChannelFiles(LUtils::LumoVFB &vfb, const std::string &mainPath,
                                                 const LUtils::ImageWriteOptions &options) {
  // A negative count would turn into a huge size_t, hence the clamp to zero.
  std::vector<LUtils::VFBChannelInfo> channels(size_t(std::max(0, vfb.getChannelCount())));
  for (size_t i = 0; i < channels.size(); ++i) vfb.getChannelInfo(int(i), channels[i]);
  const std::vector<std::string> paths = channelFilePaths(mainPath, channels);
  std::vector<ChannelFileFailure> failed;
  for (size_t i = 0; i < paths.size(); ++i) {
    std::string error;
    if (!vfb.saveChannelFile(int(i), paths[i].c_str(), options, error)) failed.push_back({paths[i], error});
  }
  return failed;
}

} // namespace TmkLumoCore
