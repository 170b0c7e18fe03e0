// LMFragment: the sample record of LMRegionData. Colours are linear and in
// single precision; the record's data part holds the channels' own values.
#pragma once

#include "lumo/color_filter.h"
#include "lumo/fragment_manager.h"
#include "utils/math/vector.h"

namespace LUtils {

class LMRegionData;

class LMFragment : public Fragment {
public:
  // Value kinds of getValue, setValue and valuePointer.
  enum Kind {
    kindColor = 1,
    kindValue2 = 2,
    kindTransparency = 3,
    kindAdded = 4,
    kindDepth = 5,
    kindRenderId = 6,
    kindNormal = 7,
    kindValue8 = 8,
    kindCameraDepth = 9,
    kindVelocity = 10,
  };

  LMFragment() = default;
  ~LMFragment() = default;

  int getTag() override { return tag; }
  void setTag(int t) override { tag = t; }
  void accumulate(Fragment *other, const Color &weight, int mode) override;
  void scale(const Color &factor, int mode) override;
  void setColor(const Color &colour) override;
  void readChannelData(int channel, void *out) override;
  void setChannelValue(int channel, const void *value) override;
  void *channelData(int channel) override;
  void getValue(int kind, void *out) override;
  void setValue(int kind, const void *value) override;
  void *valuePointer(int kind) override;
  void reset(int full) override;
  void filter(ColorTransform *transform, int mode, double a, double b) override;
  void totals(AColor *out) override;

  // The transform applied to c / factor, multiplied back by factor;
  // components whose factor is within 1e-12 of 0 are not divided.
  static Color applyWeighted(ColorTransform *transform, const Color &c, const Color &factor, double a, double b);

  int tag = 0;
  int accumulated = 0;
  LMRegionData *owner = nullptr;
  Color colour{0.0f};
  Color value2{0.0f};
  Color value4{0.0f};
  Color value3{0.0f};
  Color value8{0.0f};
  int renderId = -1;
  Vector normal{0.0f, 0.0f, 0.0f};
  float depth = 0.0f;
  float cameraDepth = 0.0f;
  Vector velocity{0.0f, 0.0f, 0.0f};
  float weight = 0.0f;
  unsigned char *data = nullptr;  // record in the owner's data pool, or null
  LMFragment *nextFree = nullptr; // link of the owner's free list

private:
  // Field of kinds 1 to 10, or null.
  void *field(int kind);
  // Data part of the last channel with that alias and a data part, or null.
  unsigned char *aliasData(int alias);
  bool hasData() const;
};

} // namespace LUtils
