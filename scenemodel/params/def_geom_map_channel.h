// DefGeomMapChannel: the mapping channels of a mesh as one parameter that the
// renderer core walks as a nested list, and as a stored record.
//
// Reading: with nothing open, getCount is the number of channels. openList(i)
// on an empty stack makes channel position i current; further opens push the
// part: 1 the texture vertices, 2 the faces. getCount follows the part on top
// of the stack; getInt is the current channel's number; getVectorList and
// getIntList give the current channel's lists. A current position that is no
// channel, or a list it lacks, reads 0 and empty lists.
//
// Record (version 0.1): the name, the channel count, each channel's record.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scenemodel/params/geom_map_channel.h"
#include "utils/params/plugin_parameter.h"

namespace TmkLumoCore {

class DefGeomMapChannel : public LUtils::LumoPluginParameter, public TormakSerializable {
public:
  // The handle every openList returns.
  static constexpr int kListHandle = int(0xDEAFBABEu);

  explicit DefGeomMapChannel(const char *name);

  // Appends; returns the channel's position.
  int addChannel(std::shared_ptr<GeomMapChannel> channel);
  // The channel at a position, or empty.
  std::shared_ptr<GeomMapChannel> getChannel(unsigned position) const;
  // The first channel with that channel number, or empty.
  std::shared_ptr<GeomMapChannel> findChannel(int channel) const;
  size_t channelCount() const { return channels_.size(); }

  const char *getName() override { return name_.c_str(); }
  int getCount(double time) override;
  int openList(int i) override;
  void closeList(int handle) override;
  int getInt(int i, double time) override;
  LUtils::VectorList getVectorList(double time) override;
  LUtils::IntList getIntList(double time) override;
  // Removes every channel, the open lists and the name.
  virtual void clear();

  bool Serialize(QuickArchive &archive) override;
  // A channel count that the bytes left cannot hold fails at once; a failed
  // read keeps the channels read so far.
  bool Deserialize(QuickArchive &archive) override;

private:
  GeomMapChannel *current() const;

  std::vector<std::shared_ptr<GeomMapChannel>> channels_;
  std::vector<int> openLists_;
  int currentChannel_ = -1;
  std::string name_;
};

} // namespace TmkLumoCore
