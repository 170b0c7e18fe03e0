// Fragment and FragmentManager: the core's record of one image sample and the
// object that hands such records out. Image-output targets implement both.
#pragma once

#include "utils/math/color.h"
#include "utils/plugin/plugin_base.h"

namespace LUtils {

class ColorTransform;

// The value kinds of Fragment::getValue, setValue and valuePointer.
enum FragmentValueKind {
  fragmentColor = 1,
  fragmentTransparency = 3,
  // A colour the image adds to the sample's colour: the background a matte
  // surface shows in its place.
  fragmentAdded = 4,
  fragmentDepth = 5,
  fragmentRenderID = 6,
  fragmentNormal = 7,
  fragmentBackground = 8,
  fragmentCameraDepth = 9,
  fragmentVelocity = 10,
};

// One sample of a pixel, as the core's render threads produce it. Fragments
// of one pixel are chained through `next` in a FragmentList; the manager that
// made a fragment owns it and takes it back with deleteFragment. A fragment
// is used by one thread at a time. The core calls these operations by slot:
// their order never changes.
class Fragment {
public:
  // Link to the next fragment of the same pixel list; the manager clears it
  // when it hands the fragment out.
  Fragment *next = nullptr;

  virtual int getTag() = 0;
  virtual void setTag(int tag) = 0;
  // Adds other into this fragment: mode 0 a sum weighted by `weight`, any
  // other mode layers other behind this one.
  virtual void accumulate(Fragment *other, const Color &weight, int mode) = 0;
  virtual void scale(const Color &factor, int mode) = 0;
  virtual void setColor(const Color &colour) = 0;
  // Copies the data part of a channel (by channel index) to out.
  virtual void readChannelData(int channel, void *out) = 0;
  virtual void setChannelValue(int channel, const void *value) = 0;
  // Address of a channel's data part, or null.
  virtual void *channelData(int channel) = 0;
  // Value access by kind: 1 colour, 2 and 4 further colours, 3 transparency,
  // 5 depth (float), 6 render id (int), 7 normal, 8 a further colour, 9
  // camera-space depth (float), 10 screen motion (vector); other kinds name
  // the data part of the channel with that alias.
  virtual void getValue(int /*kind*/, void * /*out*/) {}
  virtual void setValue(int /*kind*/, const void * /*value*/) {}
  virtual void *valuePointer(int /*kind*/) { return nullptr; }
  // Clears the sample; full non-zero makes it an opaque, unweighted start.
  virtual void reset(int full) = 0;
  // Applies a colour transform (may be null) with its two arguments.
  virtual void filter(ColorTransform * /*transform*/, int /*mode*/, double /*a*/, double /*b*/) {}
  // The colour and the coverage of the sample.
  virtual void totals(AColor *out) = 0;

  // Writes a colour into the channel of that index (a render channel's index
  // in the sequence's output channels).
  void setIndexedChannel(int channel, const Color &colour) { setChannelValue(channel, &colour); }

protected:
  // Fragments are destroyed only by the manager that made them.
  ~Fragment() = default;
};

// Hands out fragments and takes them back. A PluginBase whose two further
// operations follow the five of PluginBase in this order.
class FragmentManager : public PluginBase {
public:
  virtual Fragment *newFragment() = 0;
  virtual void deleteFragment(Fragment *fragment) = 0;
};

} // namespace LUtils
