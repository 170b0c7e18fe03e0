// The channel record of a matte surface's own trace: it keeps only the
// reflection and refraction channels the base material's rays write, so
// that the matte can lay them over the background; and the manager that
// hands out a fixed number of such records to nested traces.
#pragma once

#include "lumo/fragment_manager.h"
#include "lumo/lumo_context.h"
#include "utils/math/color.h"

namespace LUtils {

class MatteFragment final : public Fragment, public LumoChannelWriter {
public:
  int getTag() override { return tag; }
  void setTag(int t) override { tag = t; }
  // Another matte record's channels times weight (other records add nothing).
  void accumulate(Fragment *other, const Color &weight, int mode) override;
  void scale(const Color &factor, int mode) override;
  void setColor(const Color &) override {}
  void readChannelData(int, void *) override {}
  void setChannelValue(int, const void *) override {}
  void *channelData(int) override { return nullptr; }
  // The reflection or refraction channel; other kinds are not kept.
  void getValue(int kind, void *out) override;
  // Adds to the reflection or refraction channel.
  void setValue(int kind, const void *value) override;
  void *valuePointer(int kind) override;
  void reset(int) override { reflection = refraction = Color(0.0f); }
  void filter(ColorTransform *, int, double, double) override {}
  void totals(AColor *out) override;

  void writeColor(int alias, const Color &value) override { setValue(alias, &value); }
  void writeFloat(int, float) override {}

  Color reflection{0.0f};
  Color refraction{0.0f};
  int tag = 0;
};

// Ten matte records, handed out in order; none after the tenth.
class MatteFragmentManager final : public FragmentManager {
public:
  static constexpr int capacity = 10;
  Fragment *newFragment() override;
  // Gives the last handed-out record back.
  void deleteFragment(Fragment *fragment) override;
  int inUse() const { return used; }

private:
  MatteFragment fragments[capacity];
  int used = 0;
};

} // namespace LUtils
