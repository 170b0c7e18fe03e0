// The files of a render's channel images, written beside its main image.
#pragma once

#include <string>
#include <vector>

#include "lumo/lumo_vfb.h"

namespace TmkLumoCore {

// One path per channel: the main file's name with the channel's name before
// the extension ("out.png" and "Raw Light" give "out.Raw Light.png"; a main
// file without an extension gets the name after it). Characters of a
// channel name other than letters, digits, blanks and "-_+(),=" become "_",
// so that a name never reaches another folder; a name that comes again gets
// its channel's alias after it ("out.Color.1001.png").
std::vector<std::string> channelFilePaths(const std::string &mainPath,
                                          const std::vector<LUtils::VFBChannelInfo> &channels);

// A channel file that could not be written, and why.
struct ChannelFileFailure {
  std::string path, error;
};

// Saves every render channel of vfb beside the main image at mainPath, in
// its format with these options, each file on its own; the ones that failed.
std::vector<ChannelFileFailure> saveChannelFiles(LUtils::LumoVFB &vfb, const std::string &mainPath,
                                                 const LUtils::ImageWriteOptions &options);

} // namespace TmkLumoCore
