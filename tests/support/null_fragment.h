// NullFragment: a sample record that keeps nothing, for tests that override
// only the operations they watch.
#pragma once

#include "lumo/fragment_manager.h"

namespace LUtils {

class NullFragment : public Fragment {
public:
  int getTag() override { return 0; }
  void setTag(int) override {}
  void accumulate(Fragment *, const Color &, int) override {}
  void scale(const Color &, int) override {}
  void setColor(const Color &) override {}
  void readChannelData(int, void *) override {}
  void setChannelValue(int, const void *) override {}
  void *channelData(int) override { return nullptr; }
  void reset(int) override {}
  void totals(AColor *) override {}
};

} // namespace LUtils
