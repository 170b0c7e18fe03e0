// Mapping channels (MapChannel) and the nested list parameter that hands
// them to geometry plug-ins (MapChannelParam).
#pragma once

#include "utils/containers/table.h"
#include "utils/math/math.h"
#include "utils/params/plugin_parameter.h"

namespace LUtils {

// One mapping channel: its vertices (UVW coordinates), its faces (vertex
// indexes, three per triangle) and its channel number. Copies copy both
// tables element by element.
struct MapChannel {
  Table<Vector> verts{100};
  Table<int> faces{100};
  int idx = 0;
};

// The channels as a nested list: a list of channels, each a list of three
// parts: 0 the channel number (an int), 1 the vertices (a list of vectors),
// 2 the faces (a list of ints). A reader enters channel c with openList(c),
// then part p with openList(p), and reads by depth:
//
//   depth 0: getCount = channels, getType = paramtype_list
//   depth 1: getCount = 3, getType = paramtype_list, getInt = idx of c
//   depth 2: getCount = -1 (p 0), vertices (p 1), faces (p 2), else channels;
//            getType(i) by i (0, 2: int; 1: vector); getInt = idx of c;
//            p 1: getVector(i), getVectorList; p 2: getIntList
//   deeper:  getCount = channels, getType = paramtype_unspecified
//
// An open channel that is not a valid position reads as an empty channel.
// One reader at a time: openList and closeList change the parameter itself.
// The name pointer is kept as given.
class MapChannelParam : public LumoPluginParameter {
public:
  explicit MapChannelParam(const char *name) : name_(name) {}
  MapChannelParam(const MapChannelParam &) = delete;
  MapChannelParam &operator=(const MapChannelParam &) = delete;

  // Appends a copy of ch.
  void addChannel(const MapChannel &ch) { channels_.append(ch); }
  // The first channel (in insertion order) with that channel number, or
  // null. Valid until the next addChannel.
  MapChannel *getChannel(int idx);

  const char *getName() override { return name_; }
  // At depth 0 selects the channel, at depth 1 the part; returns the new depth.
  int openList(int i) override;
  void closeList(int) override { depth_--; }
  int getCount(double) override;
  LumoParameterType getType(int i, double) override;
  int getInt(int, double) override;
  Vector getVector(int i, double) override;
  VectorList getVectorList(double) override;
  IntList getIntList(double) override;

private:
  // The open channel, or null when it is not a valid position.
  MapChannel *openChannel();

  const char *name_;
  Table<MapChannel> channels_{100};
  int openChannel_ = 0;
  int openPart_ = 0;
  int depth_ = 0;
};

} // namespace LUtils
