// RenderChannel: how an image-output region stores one render channel.
// The core supplies one object per output channel; the region reads its
// description, asks it for default pixels and lets it write each finished
// pixel. Fragments keep a small data part per channel, which the channel
// alone interprets. Called from the render thread that owns the region.
#pragma once

#include "utils/math/color.h"

namespace LUtils {

class ColorTransform;
class Fragment;

// Channel data types (bytes per pixel): 1 float (4), 2 colour (12),
// 3 two floats (8), 4 packed integer (4), 5 normal vector (12).
enum RenderChannelType {
  channelFloat = 1,
  channelColor = 2,
  channelVec2 = 3,
  channelPacked = 4,
  channelNormal = 5,
};

// Bytes per pixel of a channel data type (RenderChannelType); 0 for others.
inline int channelTypeSize(int type) {
  switch (type) {
  case channelFloat: return 4;
  case channelColor: return 12;
  case channelVec2: return 8;
  case channelPacked: return 4;
  case channelNormal: return 12;
  default: return 0;
  }
}

// The frame buffer's channel numbers, the aliases of the render channels: the
// one list of them, by the names the render-channel settings give them,
// numbered consecutively from 100 in the settings' order.
enum RenderChannelAlias : int {
  aliasAtmosphere = 100,
  aliasDiffuse,
  aliasReflection,
  aliasRefraction,
  aliasSelfIllumination,
  aliasShadow,
  aliasSpecular,
  aliasLighting,
  aliasGI,
  aliasCaustics,
  aliasRawGI,
  aliasRawLight,
  aliasRawShadow,
  aliasVelocity,
  aliasRenderID,
  aliasMaterialID,
  aliasNodeID,
  aliasZDepth,
  aliasReflectionFilter,
  aliasRawReflection,
  aliasRefractionFilter,
  aliasRawRefraction,
  aliasRealColor,
  aliasNormals,
  aliasBackground,
  aliasAlpha,
  aliasRGBColor,
  aliasWireColor,
  aliasMatteShadow,
  aliasTotalLight,
  aliasRawTotalLight,
  aliasBumpNormal,
  aliasSampleRate,
  aliasSSS2,
};

// Flag bits of getFlags.
enum RenderChannelFlags {
  channelNoFragmentData = 1, // fragments carry no data part for the channel
  channelNoStore = 2,        // the region keeps no pixels; writeSample gets null
};

class RenderChannel {
public:
  virtual int getType() = 0;
  virtual int getAlias() = 0;
  virtual const char *getName() = 0;
  virtual int getFlags() = 0;
  // Fills `count` pixels of a fresh block with the channel's default.
  virtual void initPixels(void *block, int count) = 0;
  // Writes image pixel (x, y) from the chosen sample and the pixel's tagged
  // sample; pixel is null for a channel without store.
  virtual void writeSample(int x, int y, void *pixel, Fragment *chosen, Fragment *tagged, float weight,
                           int channelIndex) = 0;

  // Operations on a fragment's data part for this channel. The defaults do
  // nothing, for channels that keep no data in fragments.
  virtual void resetData(void * /*data*/, int /*full*/) {}
  virtual void setDataValue(void * /*data*/, const void * /*value*/) {}
  virtual void accumulateData(void * /*data*/, const void * /*other*/, const Color & /*weight*/, int /*mode*/) {}
  virtual void scaleData(void * /*data*/, const Color & /*factor*/, int /*mode*/) {}
  virtual void setDataColor(void * /*data*/, const Color & /*colour*/) {}
  virtual void filterData(void * /*data*/, ColorTransform * /*transform*/, int /*mode*/, double /*a*/, double /*b*/) {}
  virtual Color readDataColor(const void * /*data*/) { return Color(0.0f); }

protected:
  ~RenderChannel() = default;
};

} // namespace LUtils
