// The file names of channel images beside the main image.
#include <gtest/gtest.h>

#include "frontend/basic/channel_files.h"

using LUtils::VFBChannelInfo;
using TmkLumoCore::channelFilePaths;

namespace {

TEST(ChannelFiles, TheChannelNameGoesBeforeTheExtension) {
  const struct {
    const char *main;
    std::vector<VFBChannelInfo> channels;
    std::vector<std::string> want;
  } cases[] = {
      {"out.png", {{101, "Diffuse", 3}, {111, "Raw Light", 3}}, {"out.Diffuse.png", "out.Raw Light.png"}},
      {"/r/v1.2/frame0003.exr", {{117, "ZDepth", 1}}, {"/r/v1.2/frame0003.ZDepth.exr"}},
      // No extension: the name goes after; a dot in a folder is no extension.
      {"/r/v1.2/out", {{117, "ZDepth", 1}}, {"/r/v1.2/out.ZDepth"}},
      {".hidden", {{125, "Alpha", 3}}, {".hidden.Alpha"}},
      // A name never leaves the folder, and an empty one is the alias's.
      {"a.png",
       {{1000, "../../etc/x", 3}, {1001, "", 3}, {1002, "Wüst", 3}},
       {"a.______etc_x.png", "a.channel1001.png", "a.W__st.png"}},
      // A name that comes again gets its alias.
      {"a.png", {{1000, "Color", 3}, {1001, "Color", 3}}, {"a.Color.png", "a.Color.1001.png"}},
  };
  for (const auto &c : cases) EXPECT_EQ(channelFilePaths(c.main, c.channels), c.want) << c.main;
}

} // namespace
