// lumo_SettingsRenderChannels loaded by the plug-in manager: the descriptor
// and parameters, the channel names to callbacks in their order, the shared
// Z-depth range, the warning without an output-channel list and the list
// emptied at render end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frontend/renderer/sequence_data.h"
#include "lumo/region_channel_callback.h"
#include "lumo/sdk.h"
#include "tests/support/build_paths.h"
#include "tests/support/channel_render_scene.h"
#include "tests/support/param_rows.h"
#include "tests/support/recording_progress.h"
#include "utils/params/def_params.h"
#include "utils/params/list_params.h"
#include "utils/plugin/plugin_model.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace LUtils;

namespace {

// The value needs 64 bits: 46 * 2^32 is 197568495616, which leaves 3340625687 for the low half.
// Kept in a 32-bit type it would lose the half that the descriptor test checks.
constexpr uint64_t kChannelSettingsId = 200909121303ULL;

// The 34 channels by name, with their aliases.
const std::vector<std::pair<std::string, int>> kKnownChannels = {
    {"Atmosphere", 100},
    {"Diffuse", 101},
    {"Reflection", 102},
    {"Refraction", 103},
    {"Self-illumination", 104},
    {"Shadow", 105},
    {"Specular", 106},
    {"Lighting", 107},
    {"GI", 108},
    {"Caustics", 109},
    {"Raw GI", 110},
    {"Raw Light", 111},
    {"Raw Shadow", 112},
    {"Velocity", 113},
    {"RenderID", 114},
    {"Material ID", 115},
    {"Node ID", 116},
    {"ZDepth", 117},
    {"Reflection Filter", 118},
    {"Raw Reflection", 119},
    {"Refraction Filter", 120},
    {"Raw Refraction", 121},
    {"Real Color", 122},
    {"Normals", 123},
    {"Background", 124},
    {"Alpha", 125},
    {"RGB color", 126},
    {"Wire Color", 127},
    {"Matte Shadow", 128},
    {"Total Light", 129},
    {"Raw Total Light", 130},
    {"Bump Normal", 131},
    {"Sample Rate", 132},
    {"SSS2", 133},
};

// The cast to unsigned char matters because tolower is undefined for a negative char. The string
// is taken by value, so the caller's copy keeps its case.
std::string lowered(std::string s) {
  for (char &c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Gives each test its own manager, host and sequence data. A test creates an instance, hands it
// parameters, runs setupSequenceData and then reads the resulting list back through channels() or
// aliases().
class ChannelSettingsTest : public ::testing::Test {
protected:
  // A failed load ends SetUp at the assertion; gtest then skips the test body but still runs
  // TearDown.
  void SetUp() override {
    manager = newDefaultPluginManager();
    lib = manager->loadLibrary((LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_SettingsRenderChannels.so").c_str(), &host,
                               nullptr);
    ASSERT_NE(lib, nullptr);
    sdata.progress = &progress;
  }
  void TearDown() override {
    // Instances go first because their code lives in the library that the next call unloads; the
    // manager is needed for both steps and so goes last.
    manager->deleteAll();
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
  }
  Plugin *make() { return manager->newPlugin("SettingsRenderChannels", &host, 0); }
  // The cast is unchecked, so the interface id asked for has to match the type returned. The
  // result is used without a null test.
  static LumoPluginInterface *lumoOf(Plugin *p) {
    return static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN));
  }
  static RenderSettingsInterface *settingsOf(Plugin *p) {
    return static_cast<RenderSettingsInterface *>(p->newInterface(EXT_RENDER_SETTINGS));
  }
  void set(Plugin *p, LumoPluginParameter *param) {
    // The fixture takes ownership before the call, so the parameter is freed even when the
    // assertion fails. The assertion returns from this helper only, not from the calling test.
    owned.emplace_back(param);
    ASSERT_EQ(lumoOf(p)->setParameter(param), 1) << param->getName();
  }
  // Setting a list again replaces the earlier one: in ListGrowsByItsStep the second set-up adds
  // just the one new name. A null entry is passed on as it is.
  void setNames(Plugin *p, const std::vector<const char *> &names) {
    auto *list = new DefStringListParam("channel_names");
    for (const char *n : names) list->addString(n);
    set(p, list);
  }
  // Returns a copy of the pointers in list order, so the result stays usable after the list itself
  // has been emptied.
  std::vector<RegionChannelCallback *> channels() const {
    std::vector<RegionChannelCallback *> out;
    const SequenceDataOutputChannels &record = sdata;
    for (int i = 0; i < record.channels.count(); ++i) out.push_back(record.channels[i]);
    return out;
  }
  // Keeps list order, so comparing with an expected vector checks the order and the absence of
  // duplicates as well as the members.
  std::vector<int> aliases() const {
    std::vector<int> out;
    for (RegionChannelCallback *cb : channels()) out.push_back(cb->getAlias());
    return out;
  }

  LumoPluginHost host;
  PluginManager *manager = nullptr;
  PluginLibDesc *lib = nullptr;
  TmkLumoCore::SequenceData sdata{nullptr};
  RecordingProgress progress;
  // Holds the parameters until the fixture is destroyed. That comes after TearDown has deleted the
  // instances, so an instance never outlives a parameter it was given.
  std::vector<std::unique_ptr<LumoPluginParameter>> owned;
};

TEST_F(ChannelSettingsTest, DescriptorAndParameters) {
  EXPECT_STREQ(lib->getName(), "SettingsRenderChannels");
  EXPECT_STREQ(lib->getDescription(), "This plugin will let you specify which render channels to utilize");
  // One descriptor in the library, so the lookup by name below has a single candidate.
  EXPECT_EQ(lib->enumPluginDescs(nullptr), 1);
  PluginDesc *d = manager->findPluginDescByName("SettingsRenderChannels");
  ASSERT_NE(d, nullptr);
  // Wider than 32 bits: the high half is 46.
  EXPECT_EQ(d->getPluginID(), kChannelSettingsId);
  EXPECT_EQ(d->getPluginID() >> 32, 46u);
  EXPECT_TRUE(d->supportsInterface(EXT_RENDER_SETTINGS));
  EXPECT_TRUE(d->supportsInterface(EXT_LUMO_PLUGIN));
  // Sets a bit above the low 32. A comparison that cut interface ids down to 32 bits would take
  // this for the render settings interface and wrongly answer yes.
  EXPECT_FALSE(d->supportsInterface(EXT_RENDER_SETTINGS | (uint64_t(1) << 32)));
  EXPECT_FALSE(d->supportsInterface(EXT_RENDER_CHANNEL));
  using param_rows::Row;
  // The defaults in these rows, 0.001, 1500 and no clamping, are the ones
  // ZDepthRangeIsSharedAndTheLastWins relies on for its second instance. Change them together.
  param_rows::expectRows(
      host, kChannelSettingsId,
      {Row{"channel_names",
           paramtype_string,
           0,
           {},
           nullptr,
           "A list of strings that represent render channel names. There are too many to list here - see "
           "pixelbuffer for the list of RegionChannelAlias items that are available for the vfb",
           nullptr},
       Row{"zdepth_black", paramtype_float, -1, {0.001f}, nullptr, "Where the black color starts in zdepth", nullptr},
       Row{"zdepth_white", paramtype_float, -1, {1500}, nullptr, "Where the white color starts in zdepth", nullptr},
       Row{"zdepth_clamp",
           paramtype_bool,
           -1,
           {0},
           nullptr,
           "whether we should clamp between near and far or allow outliers",
           nullptr}});
}

// Names compare without regard to ASCII case; the three leading channels
// come first, then the rest in case-insensitive order, each once; unknown
// names are left out, each with a warning naming the closest known one.
TEST_F(ChannelSettingsTest, NamesGiveTheirCallbacksInOrder) {
  Plugin *p = make();
  ASSERT_NE(p, nullptr);
  // "diffuse" and "Diffuse" fold into one callback, and the null entry gives neither a callback
  // nor a warning. Seven entries therefore leave three callbacks and two messages.
  setNames(p, {"diffuse", "RGB COLOR", "Diffuse", "bogus", "ZDepth", "Raw Ligth", nullptr});
  settingsOf(p)->setupSequenceData(&sdata);
  EXPECT_EQ(aliases(), (std::vector<int>{126, 117, 101}));
  const std::vector<RegionChannelCallback *> cbs = channels();
  ASSERT_EQ(cbs.size(), 3u);
  EXPECT_STREQ(cbs[0]->getName(), "RGB color");
  EXPECT_STREQ(cbs[1]->getName(), "ZDepth");
  EXPECT_STREQ(cbs[2]->getName(), "Diffuse");
  // The warnings follow the order of the input names, not the sorted order of the callbacks.
  // "bogus" is close to no known name and gets no suggestion, while the swapped letters of "Raw
  // Ligth" lead to "Raw Light".
  std::vector<std::string> texts;
  for (const auto &m : progress.messages) texts.push_back(m.text);
  // An instance without a name: the message leaves its part out.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "SettingsRenderChannels, parameter channel_names: no render channel \"bogus\"; it is left out",
                       "SettingsRenderChannels, parameter channel_names: no render channel \"Raw Ligth\"; it is left "
                       "out; did you mean Raw Light?"}));
}

TEST_F(ChannelSettingsTest, EveryKnownNameInMixedCase) {
  Plugin *p = make();
  ASSERT_NE(p, nullptr);
  std::vector<std::string> mixed;
  for (const auto &c : kKnownChannels) {
    std::string n = c.first;
    // Raises the letters at even positions, so "Diffuse" becomes "DiFfUsE". Matching has to ignore
    // case in the middle of a word too.
    for (size_t i = 0; i < n.size(); i += 2) n[i] = char(std::toupper(static_cast<unsigned char>(n[i])));
    mixed.push_back(n);
  }
  // Pointers are taken only once mixed is complete. Growing that vector moves its strings, which
  // could leave earlier c_str() results dangling.
  std::vector<const char *> names;
  // The names go in backwards, so the expected order cannot come from simply keeping the input
  // order.
  for (auto it = mixed.rbegin(); it != mixed.rend(); ++it) names.push_back(it->c_str());
  setNames(p, names);
  settingsOf(p)->setupSequenceData(&sdata);

  // Holds the 31 channels left after the three leading ones, which are put in front by hand below.
  std::vector<std::pair<std::string, int>> rest;
  for (const auto &c : kKnownChannels)
    if (c.first != "RGB color" && c.first != "Alpha" && c.first != "ZDepth") rest.push_back(c);
  // Case folding changes the result: "Sample Rate" comes before "SSS2" here, whereas a plain byte
  // comparison would put "SSS2" first because 'S' is less than 'a'.
  std::sort(rest.begin(), rest.end(), [](const auto &a, const auto &b) { return lowered(a.first) < lowered(b.first); });
  std::vector<int> want{126, 125, 117};
  for (const auto &c : rest) want.push_back(c.second);
  EXPECT_EQ(aliases(), want);
  // Each name's callback reports that name, except velocity's own.
  for (RegionChannelCallback *cb : channels()) {
    // Looks the callback up by alias, since the name is what is being tested. The assertion below
    // protects the dereference of known.
    const auto known = std::find_if(kKnownChannels.begin(), kKnownChannels.end(),
                                    [&](const auto &c) { return c.second == cb->getAlias(); });
    ASSERT_NE(known, kKnownChannels.end());
    EXPECT_EQ(std::string(cb->getName()), cb->getAlias() == 113 ? "velocity" : known->first);
  }
}

TEST_F(ChannelSettingsTest, NeighbouringNamesAreDifferentCallbacks) {
  Plugin *p = make();
  ASSERT_NE(p, nullptr);
  setNames(p, {"Raw Refraction", "Refraction Filter"});
  settingsOf(p)->setupSequenceData(&sdata);
  const std::vector<RegionChannelCallback *> cbs = channels();
  ASSERT_EQ(cbs.size(), 2u);
  // Compares the objects as well as the aliases, so two names served by one shared callback would
  // be caught.
  EXPECT_NE(cbs[0], cbs[1]);
  // "raw refraction" sorts before "refraction filter".
  EXPECT_EQ(aliases(), (std::vector<int>{121, 120}));
}

// The Z-depth callback takes the settings' range: camera depth -15 in
// [10, 20] is 0.5. It is shared: a later set-up's range is the one in force.
TEST_F(ChannelSettingsTest, ZDepthRangeIsSharedAndTheLastWins) {
  Plugin *first = make();
  Plugin *second = make();
  ASSERT_TRUE(first && second);
  setNames(first, {"ZDepth"});
  set(first, new DefRealParam("zdepth_black", 10.0));
  set(first, new DefRealParam("zdepth_white", 20.0));
  set(first, new DefIntParam("zdepth_clamp", 1));
  // The range parameters reach the callback during set-up, so they have to be set before this
  // call.
  settingsOf(first)->setupSequenceData(&sdata);
  ASSERT_EQ(aliases(), (std::vector<int>{117}));
  RegionChannelCallback *depth = channels()[0];
  float src = -15.0f, out = -1.0f;
  // The sign is dropped first: (15 - 10) / (20 - 10) is 0.5. Depth 30 further down would give 2
  // and is clamped to 1.
  depth->convertValue(&out, &src);
  EXPECT_FLOAT_EQ(out, 0.5f);
  src = -30.0f;
  depth->convertValue(&out, &src);
  EXPECT_EQ(out, 1.0f);

  // A second sequence data has a list of its own, so finding the same pointer in it shows that the
  // callback belongs to neither list nor instance.
  TmkLumoCore::SequenceData other(nullptr);
  setNames(second, {"zdepth"});
  settingsOf(second)->setupSequenceData(&other);
  const SequenceDataOutputChannels &otherList = other;
  ASSERT_EQ(otherList.channels.count(), 1);
  EXPECT_EQ(otherList.channels[0], depth);
  // The second's defaults, black 0.001, white 1500, no clamp, now hold for both.
  src = -3000.0f;
  depth->convertValue(&out, &src);
  // About 2.0, which is above 1 and so also shows that clamping is now off. The default is the
  // float 0.001f, hence the widening from float instead of a double literal.
  EXPECT_FLOAT_EQ(out, float((3000.0 - double(0.001f)) / (1500.0 - double(0.001f))));
}

TEST_F(ChannelSettingsTest, RenderEndEmptiesTheList) {
  Plugin *p = make();
  ASSERT_NE(p, nullptr);
  setNames(p, {"Alpha", "Normals", "RenderID"});
  settingsOf(p)->setupSequenceData(&sdata);
  // Alpha leads as one of the three front channels; "normals" then sorts before "renderid".
  EXPECT_EQ(aliases(), (std::vector<int>{125, 123, 114}));
  const SequenceDataOutputChannels &record = sdata;
  // Taken before the render end, to show that emptying resets the count and keeps the storage.
  const int capacity = record.channels.capacity();
  // The argument is null, so the plug-in has to reach the list through what it kept from
  // setupSequenceData.
  lumoOf(p)->renderEnd(nullptr);
  EXPECT_EQ(record.channels.count(), 0);
  EXPECT_EQ(record.channels.capacity(), capacity);
  // A second render end has no list to empty.
  SequenceDataOutputChannels &writable = sdata;
  // A marker entry added after the first render end. It has to survive the second, because the
  // plug-in must not touch a list it has already let go of.
  writable.channels.append(nullptr);
  lumoOf(p)->renderEnd(nullptr);
  EXPECT_EQ(record.channels.count(), 1);
}

TEST_F(ChannelSettingsTest, WithoutAnOutputChannelListOnlyAWarning) {
  Plugin *p = make();
  ASSERT_NE(p, nullptr);
  setNames(p, {"Diffuse"});
  // The plain type has no output-channel list. Its progress is still unset here, so the first
  // set-up has nowhere to send its warning and must cope with that.
  LumoSequenceData plain;
  settingsOf(p)->setupSequenceData(&plain);
  EXPECT_TRUE(progress.messages.empty());
  plain.progress = &progress;
  settingsOf(p)->setupSequenceData(&plain);
  ASSERT_EQ(progress.messages.size(), 1u);
  EXPECT_EQ(progress.messages[0].level, MSG_WARNING);
  EXPECT_EQ(progress.messages[0].text, "Missing Render Channel interface-  VFB render channels will not be available");
  // Null sequence data, then a render end with no list from any set-up. Nothing is checked
  // afterwards: the calls just have to return.
  settingsOf(p)->setupSequenceData(nullptr);
  lumoOf(p)->renderEnd(nullptr);
}

TEST_F(ChannelSettingsTest, WithoutNamesNothingIsAppended) {
  Plugin *p = make();
  ASSERT_NE(p, nullptr);
  // No channel_names parameter has been set at all here; the second half sets one that holds no
  // strings. Both cases leave the list empty.
  settingsOf(p)->setupSequenceData(&sdata);
  EXPECT_TRUE(channels().empty());
  setNames(p, {});
  settingsOf(p)->setupSequenceData(&sdata);
  EXPECT_TRUE(channels().empty());
}

// The list grows by its step: the fifth callback of a step-4 list makes room
// for eight.
TEST_F(ChannelSettingsTest, ListGrowsByItsStep) {
  Plugin *p = make();
  ASSERT_NE(p, nullptr);
  SequenceDataOutputChannels &record = sdata;
  // Sets the growth step before anything is appended. Four callbacks fill the first block exactly,
  // so the capacity is still 4 after the first set-up.
  record.channels.init(4);
  setNames(p, {"Atmosphere", "Diffuse", "Reflection", "Refraction"});
  settingsOf(p)->setupSequenceData(&sdata);
  EXPECT_EQ(record.channels.count(), 4);
  EXPECT_EQ(record.channels.capacity(), 4);
  // There is no render end in between, so the next set-up appends to the four entries already
  // there: 4 + 1 is 5, and the capacity goes from 4 to 8.
  setNames(p, {"Shadow"});
  settingsOf(p)->setupSequenceData(&sdata);
  EXPECT_EQ(record.channels.count(), 5);
  EXPECT_EQ(record.channels.capacity(), 8);
}

// The table is made once, whichever set-up asks first: two at once on two
// threads see the same callbacks.
TEST_F(ChannelSettingsTest, FirstLookupsOnTwoThreadsShareOneTable) {
  Plugin *a = make();
  Plugin *b = make();
  ASSERT_TRUE(a && b);
  // The two lists name the same channels in opposite order. Sorting puts Diffuse first in both, so
  // the entries can be compared index by index.
  setNames(a, {"Diffuse", "Specular"});
  setNames(b, {"Specular", "Diffuse"});
  TmkLumoCore::SequenceData other(nullptr);
  // Each thread works on its own instance and its own sequence data, which leaves the callback
  // table as what they share. The results are read only after both joins.
  std::thread ta([&] { settingsOf(a)->setupSequenceData(&sdata); });
  std::thread tb([&] { settingsOf(b)->setupSequenceData(&other); });
  ta.join();
  tb.join();
  const SequenceDataOutputChannels &mine = sdata, &theirs = other;
  ASSERT_EQ(mine.channels.count(), 2);
  ASSERT_EQ(theirs.channels.count(), 2);
  EXPECT_EQ(mine.channels[0], theirs.channels[0]);
  EXPECT_EQ(mine.channels[1], theirs.channels[1]);
}

// Through the core: a plane at depth 15 seen with the Z-depth range [10, 20]
// is 0.5 in every pixel (its camera-space depth is 15 everywhere) and fully
// covered.
TEST(ChannelSettingsRender, PlaneAtDepthFifteen) {
  channel_scene::ChannelScene s(9, 5, {"SettingsRenderChannels"});
  s.addPlane(0.0f, 15.0f, 100.0f, 100.0f, 1);
  // The spellings differ in case from the known names, so matching without regard to case is
  // exercised through a whole render too.
  Plugin *settings = s.askFor({"zdepth", "ALPHA"});
  s.set(settings, new DefRealParam("zdepth_black", 10.0));
  s.set(settings, new DefRealParam("zdepth_white", 20.0));
  s.set(settings, new DefIntParam("zdepth_clamp", 1));
  EXPECT_EQ(s.render(), (std::vector<int>{1, 1, 1, 1, 1}));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) {
      // (15 - 10) / (20 - 10) is 0.5. Depth is allowed a small rounding error, while the coverage
      // below has to be exactly 1.
      EXPECT_NEAR(s.pixel(aliasZDepth, x, y).r, 0.5f, 1e-5f) << x << " " << y;
      EXPECT_EQ(s.pixel(aliasAlpha, x, y), Color(1.0f)) << x << " " << y;
    }
  // The list is empty again after the render.
  const SequenceDataOutputChannels &record = s.sdata;
  // Nothing in this test calls renderEnd itself, so the emptying has to come from the render.
  EXPECT_EQ(record.channels.count(), 0);
}

// Through the core: the render id and normal of what each pixel sees; -1
// and no normal where it sees nothing.
TEST(ChannelSettingsRender, RenderIdsAndNormalsWhereHit) {
  channel_scene::ChannelScene s(9, 3, {"SettingsRenderChannels"});
  s.addPlane(0.0f, 15.0f, 3.0f, 10.0f, 1);
  s.askFor({"RenderID", "normals"});
  EXPECT_EQ(s.render(), (std::vector<int>{1, 1, 1, 1, 1}));
  // The test does not fix the id's value. It reads the one at the centre pixel, asks that it is
  // not negative, and expects the same id across the plane.
  const float id = s.pixel(aliasRenderID, 4, 1).r;
  EXPECT_GE(id, 0.0f);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 9; ++x) {
      // The plane fills columns 3 to 5 of the nine, in all three rows. The columns on either side
      // check the values for a miss.
      const bool onPlane = x >= 3 && x < 6;
      EXPECT_EQ(s.pixel(aliasRenderID, x, y).r, onPlane ? id : -1.0f) << x << " " << y;
      const Color n = s.pixel(aliasNormals, x, y);
      EXPECT_EQ(n, onPlane ? Color(0.0f, 0.0f, 1.0f) : Color(0.0f)) << x << " " << y;
    }
}

} // namespace
