// The scene model's parameters as the renderer core walks them: open/close
// tables of the mapping channels, the multi-material list and the plug-in
// pairs; the string list; ownership of the lists a channel makes.
#include <gtest/gtest.h>

#include <memory>

#include "scenemodel/params/def_geom_map_channel.h"
#include "scenemodel/params/def_multi_mtl_param.h"
#include "scenemodel/params/def_plugin_pair_list_param.h"
#include "scenemodel/params/def_string_list_param.h"
#include "scenemodel/params/geom_map_channel.h"
#include "utils/params/mtl_multi_param.h"

using namespace TmkLumoCore;
using LUtils::PluginBase;
using LUtils::Vector;

namespace {

// One step of a walk: an open (arg = index) or a close (arg = handle), and
// what the parameter answers afterwards.
enum Op { Open, Close, None };
// Steps run in order against one parameter, so a row's expected values depend on the rows before
// it. A None step changes nothing and only reads the count.
struct Step {
  Op op;
  int arg;
  int expectHandle; // of an open
  int count;
};

// Each face adds three entries to the index list, so two faces are counted as 6.
std::shared_ptr<GeomMapChannel> channelWith(int number, int verts, int faces) {
  auto c = std::make_shared<GeomMapChannel>(number);
  for (int i = 0; i < verts; ++i) c->addTVert(Vector(float(i), 0, 0));
  for (int i = 0; i < faces; ++i) c->addFace(i, i + 1, i + 2);
  return c;
}

} // namespace

TEST(DefGeomMapChannelTest, OpenCloseTable) {
  DefGeomMapChannel param("map");
  param.addChannel(channelWith(11, 4, 2));
  param.addChannel(channelWith(12, 1, 1));
  // The same handle comes back at both levels and also for positions that do not exist, so a
  // caller cannot tell from it whether anything was found.
  const int H = DefGeomMapChannel::kListHandle;
  // The first open picks a channel by position, the second a part of it: 1 for vertices, 2 for
  // faces. A missing channel or part still goes on the stack with a count of 0, so it needs its
  // own close to get back.
  const Step steps[] = {
      {None, 0, 0, 2},                    // the channel count
      {Open, 0, H, 0},                    // channel 0 current, part 0 on top
      {Open, 1, H, 4},                    // its texture vertices
      {Close, H, 0, 0}, {Open, 2, H, 6},  // its face entries
      {Close, H, 0, 0}, {Open, 9, H, 0},  // an unknown part
      {Close, H, 0, 0}, {Close, H, 0, 2}, // back at the top
      {Close, H, 0, 2},                   // closing an empty stack does nothing
      {Open, 5, H, 0},                    // no channel at position 5
      {Open, 1, H, 0},
  };
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    const Step &s = steps[i];
    if (s.op == Open) EXPECT_EQ(param.openList(s.arg), s.expectHandle) << "step " << i;
    else if (s.op == Close) param.closeList(s.arg);
    EXPECT_EQ(param.getCount(0.0), s.count) << "step " << i;
  }
  // Position 5 is current: every read is empty.
  EXPECT_EQ(param.getInt(0, 0.0), 0);
  EXPECT_EQ(param.getVectorList(0.0).size(), 0);
  EXPECT_EQ(param.getIntList(0.0).size(), 0);

  DefGeomMapChannel second("map");
  second.addChannel(channelWith(11, 4, 2));
  second.addChannel(channelWith(12, 3, 1));
  second.openList(1);
  // With a channel current, getInt gives its channel number, even for index 7.
  EXPECT_EQ(second.getInt(7, 0.0), 12);
  // The vertex and face lists can be read as soon as a channel is current, without opening a part:
  // 3 vertices, and 3 indices for the one face.
  EXPECT_EQ(second.getVectorList(0.0).size(), 3);
  EXPECT_EQ(second.getIntList(0.0).size(), 3);
  EXPECT_EQ(second.getType(0, 0.0), LUtils::paramtype_unspecified);
  // findChannel searches by channel number and getChannel goes by position; both give null when
  // there is no match.
  EXPECT_EQ(second.findChannel(11), second.getChannel(0));
  EXPECT_EQ(second.findChannel(99), nullptr);
  EXPECT_EQ(second.getChannel(2), nullptr);
  second.clear();
  EXPECT_EQ(second.getCount(0.0), 0);
  EXPECT_STREQ(second.getName(), "");
}

TEST(DefMultiMtlParamTest, OpenCloseTable) {
  PluginBase m1, m2;
  DefMultiMtlParam param("mtls");
  // A null material or a negative id is refused and adds nothing, which leaves -1 free to mean "no
  // id" when reading.
  EXPECT_FALSE(param.add(nullptr, 3));
  EXPECT_FALSE(param.add(&m1, -1));
  EXPECT_TRUE(param.add(&m1, 3));
  EXPECT_TRUE(param.add(&m2, 8));
  EXPECT_EQ(param.getCount(0.0), 2);
  EXPECT_EQ(param.getInt(0, 0.0), -1); // no entry open
  EXPECT_EQ(param.getObject(1, 0.0), nullptr);

  // Opening an entry exposes two values: its id at index 0 through getInt and its material at
  // index 1 through getObject. Asking for either at the other index gives -1 or null.
  EXPECT_EQ(param.openList(0), DefMultiMtlParam::kTopHandle);
  EXPECT_EQ(param.getCount(0.0), 2);
  EXPECT_EQ(param.getInt(0, 0.0), 3);
  EXPECT_EQ(param.getInt(1, 0.0), -1);
  const char *name = "untouched";
  EXPECT_EQ(param.getObject(1, 0.0, &name), &m1);
  // getObject does not write to the name argument, so a caller must initialise it.
  EXPECT_STREQ(name, "untouched");
  EXPECT_EQ(param.getObject(0, 0.0), nullptr);
  // Opening a value inside the entry goes one level deeper, where the count is -1. Closing it
  // returns to entry 0, whose id 3 can be read again.
  EXPECT_EQ(param.openList(1), 0);
  EXPECT_EQ(param.getCount(0.0), -1);
  param.closeList(0);
  EXPECT_EQ(param.getInt(0, 0.0), 3);
  param.closeList(DefMultiMtlParam::kTopHandle);
  EXPECT_EQ(param.getInt(0, 0.0), -1);
  EXPECT_EQ(param.getCount(0.0), 2);

  // A missing entry is opened all the same and returns the usual handle; only the reads show that
  // nothing is there.
  EXPECT_EQ(param.openList(5), DefMultiMtlParam::kTopHandle); // no entry 5
  EXPECT_EQ(param.getInt(0, 0.0), -1);
  EXPECT_EQ(param.getObject(1, 0.0), nullptr);

  // The utility library's multi-material list answers 0 off an entry; the
  // scene model's answers -1, and both stay so.
  LUtils::DefMtlMultiParam utilsList("mtls");
  utilsList.materials.append(&m1);
  utilsList.ids.append(3);
  EXPECT_EQ(utilsList.getInt(0, 0.0), 0);
}

TEST(DefPluginPairListParamTest, OpenCloseTableAndFind) {
  PluginBase a, b;
  DefPluginPairListParam param("pairs");
  param.add("Diffuse", &a);
  param.add("bump", &b);
  // Names match without regard to case but have to match in full, so "diffuse2" does not find
  // "Diffuse".
  EXPECT_EQ(param.find("DIFFUSE"), &a);
  EXPECT_EQ(param.find("Bump"), &b);
  EXPECT_EQ(param.find("diffuse2"), nullptr);
  ASSERT_NE(param.get(1), nullptr);
  EXPECT_EQ(param.get(1)->first, "bump");
  EXPECT_EQ(param.get(2), nullptr);

  using LUtils::paramtype_list;
  using LUtils::paramtype_object;
  using LUtils::paramtype_string;
  using LUtils::paramtype_unspecified;
  EXPECT_EQ(param.getCount(0.0), 2);
  EXPECT_EQ(param.getType(0, 0.0), paramtype_list);
  EXPECT_EQ(param.getString(0, 0.0), nullptr);
  // The handle tells the level, not the index: opening pair 1 gives 1, opening a value inside it
  // gives 0, and the missing pair 7 further down gives 1 again.
  EXPECT_EQ(param.openList(1), 1);
  EXPECT_EQ(param.getCount(0.0), 2);
  EXPECT_EQ(param.getType(0, 0.0), paramtype_string);
  EXPECT_EQ(param.getType(1, 0.0), paramtype_object);
  EXPECT_EQ(param.getType(2, 0.0), paramtype_unspecified);
  EXPECT_STREQ(param.getString(0, 0.0), "bump");
  EXPECT_EQ(param.getString(1, 0.0), nullptr);
  EXPECT_EQ(param.getObject(1, 0.0), &b);
  EXPECT_EQ(param.getObject(0, 0.0), nullptr);
  EXPECT_EQ(param.openList(0), 0);
  EXPECT_EQ(param.getCount(0.0), -1);
  EXPECT_EQ(param.getType(0, 0.0), paramtype_unspecified);
  EXPECT_EQ(param.getObject(1, 0.0), nullptr);
  // Two levels are open at this point, so it takes two closes before the count is that of the
  // pairs again.
  param.closeList(0);
  param.closeList(0);
  EXPECT_EQ(param.getCount(0.0), 2);
  EXPECT_EQ(param.openList(7), 1); // no pair 7
  EXPECT_EQ(param.getString(0, 0.0), nullptr);
  EXPECT_EQ(param.getObject(1, 0.0), nullptr);
}

TEST(DefStringListParamTest, WideTextsBecomeUtf8) {
  DefStringListParam param("names", {L"plain", L"caf\u00e9"});
  param.add(std::string("third"));
  // This character lies beyond U+FFFF, so it is two units where wchar_t has 16 bits and one where
  // it has 32. Either way it must become a single four-byte UTF-8 sequence.
  param.add(std::wstring(L"\U0001F600"));
  EXPECT_EQ(param.getCount(0.0), 4);
  EXPECT_STREQ(param.getString(1, 0.0), "caf\xc3\xa9");
  EXPECT_STREQ(param.getString(3, 0.0), "\xf0\x9f\x98\x80");
  EXPECT_EQ(param.getString(4, 0.0), nullptr);
  EXPECT_EQ(param.getString(-1, 0.0), nullptr);
  // Opening an element makes it a single value: the count turns to -1 while its type and text stay
  // readable at index 0. Closing brings back the count of 4.
  EXPECT_EQ(param.openList(0), 0);
  EXPECT_EQ(param.getCount(0.0), -1);
  EXPECT_EQ(param.getType(0, 0.0), LUtils::paramtype_string);
  EXPECT_STREQ(param.getString(0, 0.0), "plain");
  param.closeList(0);
  EXPECT_EQ(param.getCount(0.0), 4);
}

TEST(GeomMapChannelTest, OwnsOnlyTheListsItMakesAndClonesDeep) {
  // Declared outside the block so that it is still there to be checked after the channel has been
  // destroyed.
  DefSerialIntListParam faces("mine");
  {
    // A list passed in is used as it is and stays the caller's; a null one makes the channel
    // create its own, named "tverts".
    GeomMapChannel channel(2, &faces, nullptr);
    channel.addFace(4, 5, 6);
    channel.addTVert(Vector(1, 2, 3));
    EXPECT_EQ(channel.faces(), &faces);
    EXPECT_STREQ(channel.tverts()->getName(), "tverts");

    // The clone makes both lists itself and copies the contents, so its faces are named "faces",
    // not "mine", and later changes to the original do not reach it.
    std::shared_ptr<GeomMapChannel> clone = channel.Clone();
    EXPECT_EQ(clone->channel(), 2);
    EXPECT_NE(clone->faces(), &faces);
    EXPECT_STREQ(clone->faces()->getName(), "faces");
    ASSERT_EQ(clone->faces()->count(), 3);
    EXPECT_EQ(clone->faces()->at(2), 6);
    ASSERT_EQ(clone->tverts()->count(), 1);
    EXPECT_EQ(clone->tverts()->at(0), Vector(1, 2, 3));
    // Added after cloning: the original now has 6 indices, while the clone keeps its 3.
    channel.addFace(7, 8, 9);
    EXPECT_EQ(clone->faces()->count(), 3);
  }
  // The caller's list outlives the channel.
  EXPECT_EQ(faces.count(), 6);
  // Index 5 is the last entry of the second face, as the list now reads 4, 5, 6, 7, 8, 9.
  EXPECT_EQ(faces.getInt(5, 0.0), 9);
}
