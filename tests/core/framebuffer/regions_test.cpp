// Region pixel buffers: flat buffer, pixel read-out, samples into pixels,
// fragment pools and channel stores.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "core/src/framebuffer/lm_region_data.h"
#include "core/src/framebuffer/pixel_format.h"
#include "tests/core/framebuffer/test_channels.h"
#include "utils/messages/debug.h"

using namespace LUtils;
using namespace LUtils::testing_channels;

namespace {

// A failed ASSERT returns from the test at once, so regions are held by an owning pointer that
// deletes them on that way out too.
struct RegionDeleter {
  void operator()(LMRegionData *r) const { delete r; }
};
using RegionPtr = std::unique_ptr<LMRegionData, RegionDeleter>;

// The far corner is exclusive: rect(10, 20, 12, 22) covers x 10 and 11 and y 20 and 21, four
// pixels.
RegionInfo rect(int x0, int y0, int x1, int y1) {
  RegionInfo info;
  info.x0 = x0;
  info.y0 = y0;
  info.x1 = x1;
  info.y1 = y1;
  return info;
}

// A 2 x 2 region at (10, 20) with a colour channel and a float channel.
struct TwoChannelRegion {
  // The channels are declared before the region on purpose. Members are destroyed in reverse
  // order, so the region goes first, while the channels it was given still exist.
  RecordingChannel colour{channelColor, 126, "RGB color"};
  RecordingChannel depth{channelFloat, 117, "ZDepth"};
  RegionPtr region{new LMRegionData};

  // The order matters: the channels give the bytes per pixel and the rectangle gives the pixel
  // count, and fill() writes through stores that exist only after prepareStores().
  TwoChannelRegion() {
    RenderChannel *list[] = {&colour, &depth};
    region->setChannels(list, 2);
    const RegionInfo info = rect(10, 20, 12, 22);
    region->setRegionInfo(&info);
    region->prepareStores();
  }
  // Gives the four pixels different values, so that a shifted or swapped copy shows up. With base
  // 1.5, pixel 2 gets the colour (3.5, 2.0, -1.5) and the depth 17. Needs both stores to be
  // prepared.
  void fill(float base) {
    for (int i = 0; i < 4; ++i) {
      const float c[3] = {base + i, base + 0.25f * i, -base};
      std::memcpy(region->channelRecord(0)->store->pixel(i), c, 12);
      const float d = base * 10 + i;
      std::memcpy(region->channelRecord(1)->store->pixel(i), &d, 4);
    }
  }
  // Asks twice: a call with a null buffer returns the bytes needed, and a call with a buffer of
  // that size fills it and returns 1. The check is an EXPECT because gtest's ASSERT macros only
  // work in functions that return void.
  std::vector<unsigned char> buffer() {
    std::vector<unsigned char> b(size_t(region->getBuffer(nullptr, 0)));
    EXPECT_EQ(region->getBuffer(b.data(), int64_t(b.size())), 1);
    return b;
  }
};

// Puts a 32-bit word together from four bytes, lowest byte first. The bytes are widened to
// unsigned before the shift, so a high byte of 128 or more does not overflow a signed int. The
// caller must make sure that at + 3 lies inside the buffer.
int32_t word(const std::vector<unsigned char> &b, size_t at) {
  return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

// The inverse of word(). Shifting the unsigned form keeps negative values well defined, and the
// narrowing to uint8_t keeps just the lowest eight bits of each shift.
void putWord(std::vector<unsigned char> &b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
}

} // namespace

TEST(RegionBuffer, RoundTripIsByteIdentical) {
  TwoChannelRegion a;
  a.fill(1.5f);
  // 92 bytes are a header of five words (x0, y0, x1, y1, channel count: 20 bytes), then a type
  // word and the pixels for each channel: 4 + 4 * 12 = 52 for the colour and 4 + 4 * 4 = 20 for
  // the float.
  EXPECT_EQ(a.region->getBuffer(nullptr, 0), 92);
  const std::vector<unsigned char> bytes = a.buffer();
  ASSERT_EQ(bytes.size(), 92u);
  EXPECT_EQ(word(bytes, 0), 10);
  EXPECT_EQ(word(bytes, 12), 22);
  EXPECT_EQ(word(bytes, 16), 2);
  EXPECT_EQ(word(bytes, 20), channelColor);
  // The second channel's type word comes after the header, the first type word and 48 bytes of
  // colour pixels, at offset 72.
  EXPECT_EQ(word(bytes, 20 + 4 + 48), channelFloat);

  TwoChannelRegion b; // same channels, its own contents
  // Different contents beforehand make sure that the equality below comes from setBuffer() and not
  // from equal starting values.
  b.fill(-7.0f);
  ASSERT_EQ(b.region->setBuffer(bytes.data(), int64_t(bytes.size())), 1);
  EXPECT_EQ(b.buffer(), bytes);
}

TEST(RegionBuffer, RefusedBuffersLeaveTheRegionAsItWas) {
  TwoChannelRegion source;
  source.fill(2.0f);
  const std::vector<unsigned char> good = source.buffer();

  {
    DebugCapture capture;
    // One byte less than the 92 needed, to hit the limit exactly.
    std::vector<unsigned char> small(91);
    EXPECT_EQ(source.region->getBuffer(small.data(), 91), 0);
    EXPECT_EQ(capture.text(), "[LMRegionData::getBuffer] buffer not large enough\n");
  }

  std::vector<unsigned char> huge = good;
  // Offsets 8 and 12 hold x1 and y1. The rectangle becomes 10^6 pixels wide and high, so its 10^12
  // pixels no longer fit a 32-bit count, while the buffer still has 92 bytes.
  putWord(huge, 8, 10 + 1000000);
  putWord(huge, 12, 20 + 1000000);
  std::vector<unsigned char> inverted = good;
  // With x0 = 10 this makes the width -1.
  putWord(inverted, 8, 9);
  // A rectangle of nearly 2^31 pixels whose buffer brings none of them: the
  // first type differs, or no channel is stored at all.
  std::vector<unsigned char> wide(61, 0);
  // x0 and y0 stay 0 from the zero fill, so the area is 46340 * 46340 = 2147395600, just below
  // 2^31 = 2147483648. The pixel count itself still fits an int, but multiplied by a pixel size it
  // does not.
  putWord(wide, 8, 46340);
  putWord(wide, 12, 46340);
  putWord(wide, 16, 2);
  // The target's first channel is a colour channel, so this type ends the matching before any
  // pixel is read.
  putWord(wide, 20, channelNormal);
  // Just the 20 header bytes, with the channel count set to 0 below.
  std::vector<unsigned char> bare(wide.begin(), wide.begin() + 20);
  putWord(bare, 16, 0);
  const struct {
    const char *what;
    std::vector<unsigned char> bytes;
    // Kept apart from the vector's own size, so that a case can announce fewer bytes than it
    // holds: 91 of 92, or 19 of the 20 header bytes.
    int64_t size;
  } cases[] = {
      {"one byte short", good, int64_t(good.size()) - 1},
      {"10^6 x 10^6 pixels", huge, int64_t(huge.size())},
      {"x1 below x0", inverted, int64_t(inverted.size())},
      {"header only partly there", good, 19},
      {"46340 x 46340 pixels, first type differs", wide, int64_t(wide.size())},
      {"46340 x 46340 pixels, no channel stored", bare, int64_t(bare.size())},
  };
  // A new target for each case keeps one case from hiding the damage of another. The comparison
  // covers the header as well, so a refused buffer may change neither the rectangle nor the
  // pixels.
  for (const auto &c : cases) {
    TwoChannelRegion target;
    target.fill(5.0f);
    const std::vector<unsigned char> before = target.buffer();
    EXPECT_EQ(target.region->setBuffer(c.bytes.data(), c.size), 0) << c.what;
    EXPECT_EQ(target.buffer(), before) << c.what;
  }

  // A region without stores yet takes a buffer that brings every channel.
  RecordingChannel colour(channelColor, 126, "RGB color"), depth(channelFloat, 117, "ZDepth");
  RenderChannel *list[] = {&colour, &depth};
  // Neither setRegionInfo() nor prepareStores() is called here. The rectangle and the stores have
  // to come from the buffer, which the read-back below proves byte by byte.
  RegionPtr fresh(new LMRegionData);
  fresh->setChannels(list, 2);
  ASSERT_EQ(fresh->setBuffer(good.data(), int64_t(good.size())), 1);
  std::vector<unsigned char> back(good.size());
  ASSERT_EQ(fresh->getBuffer(back.data(), int64_t(back.size())), 1);
  EXPECT_EQ(back, good);
}

TEST(RegionBuffer, StopsAtTheFirstDifferingTypeAndCountsStorelessChannels) {
  TwoChannelRegion source;
  source.fill(3.0f);
  std::vector<unsigned char> bytes = source.buffer();
  putWord(bytes, 20 + 4 + 48, channelNormal); // the float channel's type

  TwoChannelRegion target;
  target.fill(9.0f);
  std::vector<unsigned char> before = target.buffer();
  // A differing type is not a failure: the call still returns 1, after taking over the channels
  // that come before it.
  ASSERT_EQ(target.region->setBuffer(bytes.data(), int64_t(bytes.size())), 1);
  std::vector<unsigned char> after = target.buffer();
  // The colour channel came over, the float channel kept its pixels.
  EXPECT_TRUE(std::equal(after.begin() + 24, after.begin() + 72, bytes.begin() + 24));
  // Offset 72 is where the float channel's record starts, so this compares its type word together
  // with its 16 pixel bytes.
  EXPECT_TRUE(std::equal(after.begin() + 72, after.end(), before.begin() + 72));

  // A channel without a store still counts its pixels in the needed size,
  // though only its type word is written.
  RecordingChannel noStore(channelColor, 4, "no store", channelNoStore);
  target.region->addChannel(&noStore);
  // 92 bytes as before, 4 for the type word and 4 pixels * 12 bytes, 144 in all.
  EXPECT_EQ(target.region->getBuffer(nullptr, 0), 92 + 4 + 4 * 12);
}

TEST(RegionPixels, RefusesRectanglesOutsideTheRegionAndBadRequests) {
  TwoChannelRegion r; // width 2, height 2
  unsigned char buf[64];
  // Each rectangle lists the origin, then x1 and y1, then width and height. Two by two pixels in
  // RGB8 need 4 * 3 = 12 bytes, so a size of 12 is accepted and 11 refused. The other refused
  // cases pass 64, which leaves the rectangle or the channel index as the only reason for the
  // refusal.
  const struct {
    const char *what;
    int channel;
    PixelRect rect;
    int64_t size;
    int expected;
  } cases[] = {
      {"whole region", 0, {0, 0, 2, 2, 2, 2}, 12, 1},
      {"x + w beyond the width", 0, {1, 0, 2, 2, 2, 2}, 64, 0},
      {"y + h beyond the height", 0, {0, 1, 2, 2, 2, 2}, 64, 0},
      {"x1 beyond the width", 0, {0, 0, 3, 2, 1, 1}, 64, 0},
      {"negative width", 0, {0, 0, 2, 2, -1, 1}, 64, 0},
      {"negative origin", 0, {-1, 0, 1, 1, 1, 1}, 64, 0},
      {"buffer one byte short", 0, {0, 0, 2, 2, 2, 2}, 11, 0},
      {"bad channel", 2, {0, 0, 2, 2, 2, 2}, 64, 0},
      {"negative channel", -1, {0, 0, 2, 2, 2, 2}, 64, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(r.region->getPixels(c.channel, -1, c.rect, pixelRGB8, c.size, buf, false, 0, nullptr), c.expected)
        << c.what;

  RecordingChannel noStore(channelColor, 4, "no store", channelNoStore);
  r.region->addChannel(&noStore);
  // The stores are dropped and prepared anew with the third channel in the list. That channel
  // still gets none because of its flag, so the same request that works for channel 0 returns 0
  // for it.
  r.region->freeStores();
  r.region->prepareStores();
  EXPECT_EQ(r.region->getPixels(2, -1, {0, 0, 2, 2, 2, 2}, pixelRGB8, 64, buf, false, 0, nullptr), 0);
}

// The first two channels share the type channelColor, so the type alone does not decide about
// filtering: the second, with alias 125 and the name Alpha, must come out unfiltered, as must the
// float channel.
TEST(RegionPixels, ColourFiltersApplyToColourChannelsExceptAlpha) {
  RecordingChannel colour(channelColor, 126, "RGB color", 0, 0.25f);
  RecordingChannel alpha(channelColor, 125, "Alpha", 0, 0.25f);
  RecordingChannel grey(channelFloat, 117, "ZDepth", 0, 0.25f);
  RegionPtr region(new LMRegionData);
  RenderChannel *list[] = {&colour, &alpha, &grey};
  region->setChannels(list, 3);
  const RegionInfo info = rect(0, 0, 3, 2);
  region->setRegionInfo(&info);
  region->prepareStores();

  for (int c = 0; c < 3; ++c) {
    ScaleFilter twice(2.0f);
    // The list is passed with a count of 2 although its second entry is null, so the read-out has
    // to skip empty entries.
    ColorFilter *filters[] = {&twice, nullptr};
    unsigned char buf[18];
    ASSERT_EQ(region->getPixels(c, -1, {0, 0, 3, 2, 3, 2}, pixelRGB8, 18, buf, false, 2, filters), 1);
    const bool filtered = c == 0;
    EXPECT_EQ(twice.begins, filtered ? 1 : 0);
    // One call for each of the 3 * 2 pixels, between a single begin and a single end.
    EXPECT_EQ(twice.applies, filtered ? 6 : 0);
    EXPECT_EQ(twice.ends, filtered ? 1 : 0);
    // All stores are pre-filled with 0.25, which reads out as 64. Doubled to 0.5 it reads out as
    // 128.
    EXPECT_EQ(buf[0], filtered ? 128 : 64) << c;
  }
}

TEST(RegionPixels, AnswersOnlyItsInterfaceId) {
  RegionPtr region(new LMRegionData);
  // The region must start at a multiple of 128 bytes even when made by a plain new.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(region.get()) % 128, 0u);
  PluginInterface *pb = region->newInterface(2005120901);
  ASSERT_NE(pb, nullptr);
  EXPECT_STREQ(pb->getInterfaceName(), "EXT_PIXEL_BUFFER_INTERFACE");
  // The cast matters: with several base classes, the PluginBase part can have another address than
  // the region itself.
  EXPECT_EQ(pb->getPlugin(), static_cast<PluginBase *>(region.get()));
  // The lower 32 bits equal the accepted id. Comparing the id after cutting it to 32 bits would
  // wrongly accept this one.
  EXPECT_EQ(region->newInterface((uint64_t(1) << 32) | 2005120901u), nullptr);
  EXPECT_EQ(region->newInterface(EXT_LUMO_PLUGIN), nullptr);
}

namespace {

// A 4 x 1 region at (100, 50) with a colour and a float channel, fed by
// fragment lists of its own.
struct SampleRegion {
  // As in TwoChannelRegion, the channels come first so that they outlive the region.
  RecordingChannel colour{channelColor, 126, "RGB color"};
  RecordingChannel depth{channelFloat, 117, "ZDepth"};
  RegionPtr region{new LMRegionData};

  SampleRegion() {
    RenderChannel *list[] = {&colour, &depth};
    region->setChannels(list, 2);
    // Four pixels in one row: image x 100 to 103 map to store pixels 0 to 3.
    const RegionInfo info = rect(100, 50, 104, 51);
    region->setRegionInfo(&info);
    region->prepareStores();
  }
  // Adding a tag that the list already has returns the existing fragment, so a second call with
  // the same tag just replaces its weight. The list must still have its manager: findOrAdd()
  // returns null without one, and the weight is written unchecked.
  LMFragment *add(FragmentList &list, int tag, float weight) {
    LMFragment *f = static_cast<LMFragment *>(list.findOrAdd(tag));
    f->weight = weight;
    return f;
  }
};

} // namespace

TEST(RegionSamples, PutFragmentChoosesTheHeaviestAndNeedsATaggedFragment) {
  SampleRegion s;
  FragmentList list(s.region.get());
  s.add(list, 1, 0.5f);
  // The list holds a normal sample but none with tag -2, so nothing may reach the channels.
  EXPECT_EQ(s.region->putFragment(101, 50, &list), 0);
  EXPECT_TRUE(s.colour.samples.empty());

  LMFragment *first = s.add(list, 2, 0.75f);
  s.add(list, 3, 0.75f);                      // a tie: the earlier stays
  s.add(list, -3, 9.0f);                      // never chosen
  LMFragment *tagged = s.add(list, -2, 5.0f); // tagged, never chosen
  first->colour = Color(0.1f, 0.2f, 0.3f);
  // The candidates are tags 1, 2 and 3 with weights 0.5, 0.75 and 0.75. The heavier fragments with
  // tags -3 and -2 do not compete, so tag 2 wins and its own weight, 0.75, is passed on rather
  // than a sum.
  ASSERT_EQ(s.region->putFragment(102, 50, &list), 1);
  ASSERT_EQ(s.colour.samples.size(), 1u);
  const auto &sample = s.colour.samples[0];
  EXPECT_EQ(sample.chosen, first);
  EXPECT_EQ(sample.tagged, tagged);
  EXPECT_FLOAT_EQ(sample.weight, 0.75f);
  EXPECT_EQ(sample.x, 102);
  // Channels are written from the last record to the first.
  EXPECT_EQ(s.depth.samples[0].index, 1);
  EXPECT_EQ(sample.index, 0);
  Color stored;
  // Image x 102 less the region's x0 of 100 is store pixel 2.
  std::memcpy(&stored, s.region->channelRecord(0)->store->pixel(2), 12);
  EXPECT_EQ(stored, Color(0.1f, 0.2f, 0.3f));
  // A pixel outside the region (100..103 x 50) writes nothing.
  EXPECT_EQ(s.region->putFragment(104, 50, &list), 0);
  // The row above the region. In the other refused call x = 104 is the exclusive right edge.
  EXPECT_EQ(s.region->putFragment(101, 49, &list), 0);
  EXPECT_EQ(s.colour.samples.size(), 1u);
  // Giving the fragments back has to bring the region's count to 0, as the five tags added above
  // are all this list took.
  list.release();
  EXPECT_EQ(s.region->fragmentsInUse(), 0);
}

TEST(RegionSamples, NeedsMoreSamplesTable) {
  const struct {
    const char *what;
    // Switches for the three checks, each case turning on at most one, so that a result of 1 can
    // come from that check alone.
    int ids, normals, depths;
    int idA, idB;
    Vector nA, nB;
    float dA, dB;
    // Passed to needsMoreSamples(). It weakens the normal check: the same 90 degree step asks for
    // more samples at weight 1 but not at 0.2.
    float weight;
    int expected;
  } cases[] = {
      {"render ids differ", 1, 0, 0, 3, 4, {0, 0, 1}, {0, 0, 1}, 0, 0, 1, 1},
      {"same ids", 1, 0, 0, 3, 3, {0, 0, 1}, {0, 0, 1}, 0, 0, 1, 0},
      {"ids differ, check off", 0, 0, 0, 3, 4, {0, 0, 1}, {0, 0, 1}, 0, 0, 1, 0},
      {"normals 90 degrees apart", 0, 1, 0, 0, 0, {1, 0, 0}, {0, 1, 0}, 0, 0, 1, 1},
      {"normals 90 degrees, light weight", 0, 1, 0, 0, 0, {1, 0, 0}, {0, 1, 0}, 0, 0, 0.2f, 0},
      {"opposite normals clamp to d = 0", 0, 1, 0, 0, 0, {1, 0, 0}, {-1, 0, 0}, 0, 0, 1, 1},
      {"equal normals", 0, 1, 0, 0, 0, {0, 1, 0}, {0, 1, 0}, 0, 0, 1, 0},
      {"a zero normal", 0, 1, 0, 0, 0, {0, 0, 0}, {0, 1, 0}, 0, 0, 1, 0},
      {"depth step above", 0, 0, 1, 0, 0, {0, 0, 1}, {0, 0, 1}, 1.0f, 3.5f, 1, 1},
      {"depth step below", 0, 0, 1, 0, 0, {0, 0, 1}, {0, 0, 1}, 1.0f, 2.5f, 1, 0},
  };
  for (const auto &c : cases) {
    SampleRegion s;
    // The last two arguments are limits, 0.5 for normals and 2.0 for depth. Depths 1.0 and 3.5
    // differ by 2.5 and exceed the limit, while 1.0 and 2.5 differ by 1.5 and do not. The settings
    // live in the region, hence a new one for each case.
    s.region->setDifferenceChecks(c.ids, c.normals, c.depths, 0.5f, 2.0f);
    FragmentList a(s.region.get()), b(s.region.get());
    // The comparison looks at the fragments tagged -2, so the test values have to go into those.
    LMFragment *fa = s.add(a, -2, 1.0f), *fb = s.add(b, -2, 1.0f);
    fa->renderId = c.idA;
    fb->renderId = c.idB;
    fa->normal = c.nA;
    fb->normal = c.nB;
    fa->depth = c.dA;
    fb->depth = c.dB;
    EXPECT_EQ(s.region->needsMoreSamples(&a, 1, &b, 1, c.weight), c.expected) << c.what;
  }

  // A list without a tagged fragment gets one.
  SampleRegion s;
  FragmentList a(s.region.get()), b(s.region.get());
  s.add(a, 7, 1.0f);
  // The call changes its arguments: list a gets a tag -2 fragment after its tag 7, and the empty
  // list b gets one as its first entry.
  EXPECT_EQ(s.region->needsMoreSamples(&a, 1, &b, 1, 1.0f), 0);
  ASSERT_NE(a.first->next, nullptr);
  EXPECT_EQ(a.first->next->getTag(), -2);
  EXPECT_EQ(b.first->getTag(), -2);
}

TEST(RegionSamples, FragmentResetAccumulateAndFilter) {
  SampleRegion s;
  FragmentList list(s.region.get());
  LMFragment *f = static_cast<LMFragment *>(list.findOrAdd(1));
  // The argument picks the starting state. With 1 the fragment starts with weight 1 and with
  // value3 and value8 at one. With 0, checked further down, the weight and value3 are zero, which
  // is what a sum has to start from.
  f->reset(1);
  EXPECT_EQ(f->value3, Color(1.0f));
  EXPECT_EQ(f->value8, Color(1.0f));
  EXPECT_EQ(f->normal, Vector(0, 0, 0));
  EXPECT_EQ(f->renderId, -1);
  EXPECT_FLOAT_EQ(f->depth, -1e18f);
  EXPECT_FLOAT_EQ(f->weight, 1.0f);
  EXPECT_EQ(f->colour, Color(0.0f));
  f->reset(0);
  EXPECT_EQ(f->value3, Color(0.0f));
  EXPECT_FLOAT_EQ(f->weight, 0.0f);

  // Weighted sum (mode 0).
  LMFragment *g = static_cast<LMFragment *>(list.findOrAdd(2));
  g->colour = Color(1.0f, 2.0f, 4.0f);
  g->depth = 3.0f;
  g->renderId = 9;
  // Each colour component has its own weight: 1 * 0.5, 2 * 0.25 and 4 * 0.75. The depth is a
  // single number, so it uses their mean: 3 * 0.5 = 1.5. The render id is taken over unscaled,
  // since a weighted id would name something else.
  f->accumulate(g, Color(0.5f, 0.25f, 0.75f), 0);
  EXPECT_EQ(f->colour, Color(0.5f, 0.5f, 3.0f));
  EXPECT_FLOAT_EQ(f->depth, 1.5f); // mean of the weights is 0.5
  EXPECT_EQ(f->renderId, 9);

  // Layering (mode 1): the sample behind shows through the transparency.
  f->reset(0);
  f->colour = Color(0.1f);
  f->value3 = Color(0.5f);
  g->value3 = Color(0.5f);
  g->colour = Color(0.4f);
  // f is in front: 0.1 + 0.5 * 0.4 = 0.3. The transparencies multiply, 0.5 * 0.5 = 0.25.
  f->accumulate(g, Color(1.0f), 1);
  EXPECT_FLOAT_EQ(f->colour.r, 0.3f);
  EXPECT_FLOAT_EQ(f->value3.r, 0.25f);
  EXPECT_FLOAT_EQ(f->depth, 3.0f);

  // A transform works on the colour as if it were opaque, then covers it.
  SquareTransform square(0), squareAll(1);
  f->reset(0);
  f->colour = Color(0.2f, 0.2f, 0.2f);
  // The factor f is 1 - value3, clamped to 0..1, so -1 gives 1 and not 2.
  f->value3 = Color(0.5f, 1.0f, -1.0f); // f = 0.5, 0, 1
  f->value4 = Color(0.3f);
  // Red is divided by f, squared and multiplied by f again: 0.2 / 0.5 = 0.4, then 0.16, then 0.08.
  // Green has f = 0 and must give 0 instead of a division by zero. Blue is opaque: 0.2 * 0.2 =
  // 0.04.
  f->filter(&square, 0, 0, 0);
  EXPECT_FLOAT_EQ(f->colour.r, 0.08f);
  EXPECT_FLOAT_EQ(f->colour.g, 0.0f);
  EXPECT_FLOAT_EQ(f->colour.b, 0.04f);
  EXPECT_FLOAT_EQ(f->value4.r, 0.3f);
  f->colour = Color(0.2f);
  // This transform claims the added part, so it gets colour and value4 as one sum, and value4 is
  // cleared to keep it from counting twice. value3 is still 0.5 for red, so 0.25 also shows that
  // the division by f is left out here; with it the result would be 0.5.
  f->filter(&squareAll, 0, 0, 0);
  EXPECT_FLOAT_EQ(f->colour.r, 0.25f); // (0.2 + 0.3)^2
  EXPECT_EQ(f->value4, Color(0.0f));
}

TEST(RegionSamples, PoolsAreReusedAfterAReset) {
  SampleRegion s;
  FragmentList list(s.region.get());
  std::set<Fragment *> fragments;
  std::set<void *> records;
  // The first pass records the addresses, and the later passes must be served from the same ones.
  // Only membership is checked, so the order in which the pool hands them out is free.
  for (int pass = 0; pass < 3; ++pass) {
    for (int i = 0; i < 1500; ++i) {
      LMFragment *f = static_cast<LMFragment *>(s.region->newFragment());
      ASSERT_NE(f->data, nullptr);
      if (pass == 0) {
        fragments.insert(f);
        records.insert(f->data);
      } else {
        EXPECT_EQ(fragments.count(f), 1u);
        EXPECT_EQ(records.count(f->data), 1u);
      }
    }
    EXPECT_EQ(s.region->fragmentsInUse(), 1500);
    // Takes back all fragments at once, without visiting lists. Pointers from the finished pass
    // must not be used afterwards, as the next pass gets the same memory again.
    s.region->resetFragments();
    EXPECT_EQ(s.region->fragmentsInUse(), 0);
  }
  // Sets drop duplicates, so 1500 entries prove that no fragment, and below no data record, was
  // handed out twice within the first pass.
  EXPECT_EQ(fragments.size(), 1500u);
  EXPECT_EQ(records.size(), 1500u);
}

TEST(FragmentListTest, FindOrAddAppendsAndNeedsAManager) {
  SampleRegion s;
  FragmentList list(s.region.get());
  Fragment *a = list.findOrAdd(5);
  // getFragment() adds a missing tag too, which the count of 2 below confirms.
  Fragment *b = list.getFragment(6);
  EXPECT_EQ(list.findOrAdd(5), a);
  EXPECT_EQ(list.first, a);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(s.region->fragmentsInUse(), 2);
  list.clear();
  EXPECT_EQ(s.region->fragmentsInUse(), 0);
  EXPECT_EQ(list.first, nullptr);
  // clear() also detaches the list from its manager, so it can no longer get new fragments and
  // answers null.
  EXPECT_EQ(list.findOrAdd(5), nullptr);
}

TEST(ChannelStoreTest, BlockSizesAndTheFactorOfFourRule) {
  // Block sizes here stay between 64 bytes and 32 MiB (33554432) and are cut to whole pixels. Two
  // pixels of 12 bytes need 24, which is raised to 64 and cut to 60. At the upper end 33554432
  // becomes 33554424 = 2796202 * 12, and 10^7 pixels then take 4 blocks. No pixels means no
  // blocks, though a block size is still set.
  const struct {
    int64_t pixels;
    int bytes;
    int64_t blockBytes;
    int blocks;
  } cases[] = {
      {10, 12, 120, 1}, {2, 12, 60, 1}, {0, 4, 64, 0}, {10000000, 4, 33554432, 2}, {10000000, 12, 33554424, 4},
  };
  for (const auto &c : cases) {
    ChannelStore s;
    ASSERT_TRUE(s.resize(c.pixels, c.bytes));
    EXPECT_EQ(s.bytesPerBlock(), c.blockBytes) << c.pixels << " x " << c.bytes;
    EXPECT_EQ(s.blockCount(), c.blocks) << c.pixels << " x " << c.bytes;
    EXPECT_EQ(s.pixelsPerBlock(), c.blockBytes / c.bytes);
  }

  ChannelStore s;
  ASSERT_TRUE(s.resize(100, 12)); // blocks of 1200 bytes
  unsigned char *first = s.block(0);
  // Exactly four times the block size still counts as within the limit, so the block and its
  // address stay and three more of 1200 bytes join it.
  ASSERT_TRUE(s.resize(400, 12)); // 4800 bytes: within four times, kept
  EXPECT_EQ(s.block(0), first);
  EXPECT_EQ(s.bytesPerBlock(), 1200);
  EXPECT_EQ(s.blockCount(), 4);
  // 20400 is above 4 * 1200 = 4800, so the layout is built anew with one large block. Block
  // pointers taken earlier are not to be used from here on.
  ASSERT_TRUE(s.resize(1700, 12)); // 20400 bytes: more than four times
  EXPECT_EQ(s.bytesPerBlock(), 20400);
  EXPECT_EQ(s.blockCount(), 1);
}

// Pixel addresses and runs against the block layout: pixel i in block
// i / pixelsPerBlock at (i mod pixelsPerBlock) * bytesPerPixel; a run only
// when its pixels share a block.
TEST(ChannelStoreTest, PixelsAndRunsFollowTheBlocks) {
  ChannelStore s;
  ASSERT_TRUE(s.resize(100, 12));
  // Resizing in two steps is what gives several small blocks: 350 * 12 = 4200 bytes is within four
  // times 1200. Asking for 350 pixels at once would give a single block. The fourth block is only
  // half used.
  ASSERT_TRUE(s.resize(350, 12)); // blocks of 100 pixels kept, four of them
  ASSERT_EQ(s.pixelsPerBlock(), 100);
  ASSERT_EQ(s.blockCount(), 4);
  int wrong = 0;
  // Counts the mismatches so that a broken layout gives one failure rather than up to 350.
  for (int64_t i = 0; i < 350; ++i) wrong += s.pixel(i) != s.block(int(i / 100)) + (i % 100) * 12;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(s.pixel(-1), nullptr);
  EXPECT_EQ(s.pixel(350), nullptr);
  // Pixels 99 and 100 lie in different blocks, so {99, 2} has no run. {300, 51} would fit its
  // block of 100 but ends past pixel 349, so the store's pixel count limits a run as well. A
  // negative start or an empty run gives null.
  const struct {
    int64_t first, count;
    bool run;
  } runs[] = {{0, 100, true},  {0, 101, false},  {99, 1, true},  {99, 2, false}, {100, 100, true},
              {300, 50, true}, {300, 51, false}, {349, 1, true}, {-1, 2, false}, {5, 0, false}};
  for (const auto &r : runs)
    EXPECT_EQ(s.run(r.first, r.count), r.run ? s.pixel(r.first) : nullptr) << r.first << " " << r.count;
}

TEST(RegionChannels, RecordsOffsetsNamesAndMarks) {
  RecordingChannel colour(channelColor, 126, "RGB color", 0, 0.5f);
  RecordingChannel noData(channelFloat, 117, "ZDepth", channelNoFragmentData);
  RecordingChannel packed(channelPacked, 114, "RenderID");
  RegionPtr region(new LMRegionData);
  RenderChannel *list[] = {&colour, &noData, &packed};
  region->setChannels(list, 3);
  EXPECT_EQ(region->channelRecord(1)->dataSize, 0);
  // The second channel has no fragment data and takes no room, so the packed channel follows
  // directly after the colour's 12 bytes. The total is 12 + 4 = 16.
  EXPECT_EQ(region->channelRecord(2)->dataOffset, 12);
  EXPECT_EQ(region->dataSize(), 16);
  // Names are compared without regard to case; the channel is called RenderID.
  EXPECT_EQ(region->findChannelByName("renderid"), 2);
  EXPECT_EQ(region->findChannel(117), 1);
  EXPECT_EQ(region->findChannel(1), -1);
  EXPECT_EQ(region->channelsMatch(list, 3), 1);
  // A null entry matches whatever channel stands at its place, but setChannelNames() below has no
  // name to take from it and writes a placeholder.
  RenderChannel *partial[] = {nullptr, &noData, &packed};
  EXPECT_EQ(region->channelsMatch(partial, 3), 1);
  region->setChannelNames(partial, 3);
  EXPECT_STREQ(region->channelRecord(0)->name, "Unknown channel");

  const RegionInfo info = rect(0, 0, 4, 2);
  region->setRegionInfo(&info);
  region->prepareStores();
  // The rectangle reaches beyond the region on the left, right and bottom, so it has to be
  // clipped. Mark 1 turns pixel 0 black and leaves pixel 1 at its fill of 0.5, which the next mark
  // builds on.
  region->markRegion(-5, 0, 9, 9, 1);
  Color c0, c1;
  std::memcpy(&c0, region->channelRecord(0)->store->pixel(0), 12);
  std::memcpy(&c1, region->channelRecord(0)->store->pixel(1), 12);
  EXPECT_EQ(c0, Color(0.0f));
  EXPECT_EQ(c1, Color(0.5f));
  // Covers just pixel (1, 0). Red and green fall from 0.5 to 0.25 while blue rises to 0.75, so
  // this mark tints what is stored instead of replacing it.
  region->markRegion(1, 0, 2, 1, 4);
  std::memcpy(&c1, region->channelRecord(0)->store->pixel(1), 12);
  EXPECT_EQ(c1, Color(0.25f, 0.25f, 0.75f));
}

TEST(RegionChannels, CopyFromTakesTheOverlapAndClearRestoresDefaults) {
  // The fill values differ, -1 and 0, so that pixels of a that must stay untouched can be told
  // from any copied out of b.
  RecordingChannel ca(channelFloat, 1, "v", 0, -1.0f), cb(channelFloat, 1, "v", 0, 0.0f);
  RegionPtr a(new LMRegionData), b(new LMRegionData);
  RenderChannel *la[] = {&ca}, *lb[] = {&cb};
  a->setChannels(la, 1);
  b->setChannels(lb, 1);
  // The regions share just x 2 to 3 at y 1. Each has its own origin, so the same image pixel has a
  // different index in the two stores.
  const RegionInfo ia = rect(0, 0, 4, 2), ib = rect(2, 1, 6, 3);
  a->setRegionInfo(&ia);
  b->setRegionInfo(&ib);
  a->prepareStores();
  b->prepareStores();
  for (int i = 0; i < 8; ++i) {
    const float v = float(10 + i);
    std::memcpy(b->channelRecord(0)->store->pixel(i), &v, 4);
  }
  a->copyFrom(*b);
  // Image pixels (2, 1) and (3, 1) are b's pixels 0 and 1 and a's 6 and 7.
  const float expected[8] = {-1, -1, -1, -1, -1, -1, 10, 11};
  for (int i = 0; i < 8; ++i) {
    float v;
    std::memcpy(&v, a->channelRecord(0)->store->pixel(i), 4);
    EXPECT_FLOAT_EQ(v, expected[i]) << i;
  }
  // Pixel 7 held the copied 11. Clearing must bring back the channel's own fill of -1, not zero.
  a->clearChannels();
  float v;
  std::memcpy(&v, a->channelRecord(0)->store->pixel(7), 4);
  EXPECT_FLOAT_EQ(v, -1.0f);
}

// Without a data part of its own the depth channel's alias reads the
// sample's depth (4 bytes, nothing more), for callbacks that read by alias;
// other aliases without one read nothing.
// The depth alias names the camera-space depth (the ray's distance stays in
// kind 5), the velocity alias the screen motion.
TEST(RegionSamples, DepthAndVelocityAliasesReadTheirFieldsWithoutADataPart) {
  // This fragment stands alone, without region or data record, so the aliases can only be answered
  // from its own fields.
  LMFragment f;
  f.depth = -17.0f;
  f.cameraDepth = -15.0f;
  f.velocity = Vector(2.0f, -3.0f, 0.5f);
  // The sevens are markers: a read that writes more than its own bytes would change them.
  float read[4] = {0.0f, 7.0f, 7.0f, 7.0f};
  f.getValue(117, read);
  EXPECT_EQ(read[0], -15.0f);
  EXPECT_EQ(read[1], 7.0f);
  f.getValue(113, read);
  EXPECT_EQ(read[0], 2.0f);
  EXPECT_EQ(read[1], -3.0f);
  EXPECT_EQ(read[2], 0.5f);
  EXPECT_EQ(read[3], 7.0f);
  float depth = 0.0f;
  // The kind and the alias 117 give different depths: the kind reads depth (-17), the alias reads
  // cameraDepth (-15).
  f.getValue(LMFragment::kindDepth, &depth);
  EXPECT_EQ(depth, -17.0f);
  float other = 5.0f;
  // Nothing is written for this alias, so the caller's value stays. Callers therefore need to set
  // a default first.
  f.getValue(101, &other);
  EXPECT_EQ(other, 5.0f);
}

TEST(RegionSamples, ValueKindsAndChannelData) {
  SampleRegion s; // colour channel (alias 126) and float channel (alias 117)
  FragmentList list(s.region.get());
  LMFragment *f = static_cast<LMFragment *>(list.findOrAdd(1));
  const Color c(0.25f, 0.5f, 0.75f);
  const float depth = 4.0f, value = 2.5f;
  const int id = 42;
  // Values pass as untyped pointers, so the caller must match the type to the kind: a Color here,
  // a float for the depth and an int for the render id.
  f->setValue(LMFragment::kindAdded, &c);
  f->setValue(LMFragment::kindDepth, &depth);
  f->setValue(LMFragment::kindRenderId, &id);
  EXPECT_EQ(f->value4, c);
  EXPECT_FLOAT_EQ(f->depth, 4.0f);
  EXPECT_EQ(f->renderId, 42);
  EXPECT_EQ(f->valuePointer(LMFragment::kindNormal), &f->normal);

  // Kinds beyond 8 name a channel's data part by its alias.
  f->setValue(117, &value);
  // Alias 117 belongs to the second channel, so its value goes into data part 1 and leaves the
  // fragment's own depth of 4.0 alone.
  EXPECT_EQ(f->valuePointer(117), f->channelData(1));
  float read = 0.0f;
  f->readChannelData(1, &read);
  EXPECT_FLOAT_EQ(read, 2.5f);
  f->getValue(117, &read);
  EXPECT_FLOAT_EQ(read, 2.5f);
  EXPECT_EQ(f->valuePointer(999), nullptr);
  // The region has two channels, so 2 is the first index out of range and gives null.
  EXPECT_EQ(f->channelData(2), nullptr);
  EXPECT_EQ(static_cast<unsigned char *>(f->channelData(1)) - static_cast<unsigned char *>(f->channelData(0)), 12);

  // Totals: colour plus the added part; alpha from value 2 and the data parts.
  f->colour = Color(0.5f);
  f->value2 = Color(0.3f);
  AColor t;
  f->totals(&t);
  // The added part is the (0.25, 0.5, 0.75) set through kindAdded at the start. The sum is not
  // clamped, as blue reaches 1.25.
  EXPECT_EQ(t.color, Color(0.75f, 1.0f, 1.25f));
  EXPECT_FLOAT_EQ(t.alpha, 0.3f + 0.0f + 2.5f); // the colour channel adds 0 to alpha, the float channel 2.5
}
