// lumo_Settings loaded by the plug-in manager: descriptors and their order,
// every parameter of the camera, output, environment and units types, and the
// set-up hooks writing the front end's sequence and frame data.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "frontend/renderer/sequence_data.h"
#include "lumo/bucket_orders.h"
#include "lumo/sdk.h"
#include "plugins/settings/base/setup_for_projection.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/build_paths.h"
#include "tests/support/recording_progress.h"
#include "tests/support/sanitizer.h"
#include "utils/params/def_params.h"
#include "utils/plugin/plugin_model.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace LUtils;

namespace {

// Keeps the names in the order the library hands its descriptors over. call() answers 0 at the
// descriptor numbered refuseAt, counted from 1, which asks the enumeration to stop there. The
// default of 0 never matches, because a name is stored before the comparison and the size is then
// at least 1.
struct Recorder : EnumPluginDescCallback {
  explicit Recorder(int refuse = 0) : refuseAt(refuse) {}
  int call(PluginDesc *d) override {
    names.push_back(d->getName());
    // The size is compared after the push, so the refused descriptor is recorded too: with
    // refuseAt 1 the recorder ends up holding one name, not none.
    return int(names.size()) != refuseAt;
  }
  int refuseAt;
  std::vector<std::string> names;
};

// An int list whose elements are single frames or [start, end] pairs.
class FrameListParam : public LumoPluginParameter {
public:
  // Each inner vector is one element of the list. One entry makes it a plain frame, while two
  // entries make it an interval, even when both are equal: {3, 3} is a list that must be opened,
  // {3} is not.
  explicit FrameListParam(std::vector<std::vector<int>> e) : elements(std::move(e)) {}
  const char *getName() override { return "frames"; }
  // Counts the level being read. With no list open that is the number of elements; inside one it
  // is the length of that inner vector. For {{1}, {5, 8}, {12}} the count is 3, and after
  // openList(1) it is 2. The index needs the minus one because open is stored one higher than the
  // element it refers to.
  int getCount(double) override { return open ? int(elements[size_t(open - 1)].size()) : int(elements.size()); }
  // Inside an open list everything is an int, since lists nest one level deep here. At the top
  // level the length of the inner vector decides, so a reader has to ask for the type before it
  // chooses between getInt and openList.
  LumoParameterType getType(int i, double) override {
    return !open && elements[size_t(i)].size() != 1 ? paramtype_list : paramtype_int;
  }
  // Opens element i and returns a nonzero handle, or 0 for a plain frame, which leaves the top
  // level current. The handle is i + 1 so that opening element 0 cannot be mistaken for the
  // refusal.
  int openList(int i) override {
    // Counted before the refusal, so trying to open a plain frame counts as well. A reader that
    // does so without a matching closeList makes opens and closes differ at the end.
    opens++;
    if (elements[size_t(i)].size() == 1) return 0;
    open = i + 1;
    return open;
  }
  // Goes straight back to the top level and ignores the argument, which is enough with a single
  // level of nesting. If a reader left a list open, later calls to getCount and getInt would keep
  // answering from that inner list.
  void closeList(int) override {
    closes++;
    open = 0;
  }
  // Reads entry i of the open list, or the first entry of element i at the top level. For {{1},
  // {5, 8}}, getInt(0) gives 1 at the top level, and after openList(1) entries 0 and 1 give 5 and
  // 8. Indexes are not checked, so they must stay below getCount.
  int getInt(int i, double) override { return open ? elements[size_t(open - 1)][size_t(i)] : elements[size_t(i)][0]; }
  std::vector<std::vector<int>> elements;
  // open is 0 at the top level and otherwise one more than the index of the opened element. opens
  // and closes only count calls, and they are public so that a test can compare them after the
  // plug-in has read the list.
  int open = 0, opens = 0, closes = 0;
};

// Every test gets its own manager, host and freshly loaded library, as gtest builds a new fixture
// object per test. Plug-ins come from make(), parameters go in through set(), and the tests then
// call the hooks directly through settingsOf() and lumoOf(), with no renderer in between.
class SettingsLibraryTest : public ::testing::Test {
protected:
  void SetUp() override {
    manager = newDefaultPluginManager();
    lib = manager->loadLibrary((LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_Settings.so").c_str(), &host, nullptr);
    // A fatal failure in SetUp keeps the test body from running, so the tests may use lib and the
    // plug-ins without checking that the library was loaded. TearDown still runs in that case.
    ASSERT_NE(lib, nullptr);
  }
  void TearDown() override {
    // The plug-ins go first, while the library that holds their code is still loaded; after
    // unloadAll their destructors could no longer be called. The manager itself is deleted last
    // because each step before it goes through it. The parameters in owned outlast all of this,
    // since they are freed with the fixture object after TearDown.
    for (Plugin *p : plugins) manager->deletePlugin(p);
    manager->deleteAll();
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
  }
  // The fixture keeps the plug-in and TearDown deletes it, so callers must not. It therefore lives
  // to the end of the test, which matters where a sequence record still points at something the
  // plug-in owns. A null result is passed on to the caller and is not stored for deletion.
  Plugin *make(const char *type) {
    Plugin *p = manager->newPlugin(type, &host, 0);
    if (p) plugins.push_back(p);
    return p;
  }
  // The static_cast checks nothing at run time: the interface id passed to newInterface has to be
  // the one that belongs to the type being cast to. A null result stays null through the cast. The
  // same holds for lumoOf below.
  static RenderSettingsInterface *settingsOf(Plugin *p) {
    return static_cast<RenderSettingsInterface *>(p->newInterface(EXT_RENDER_SETTINGS));
  }
  static LumoPluginInterface *lumoOf(Plugin *p) {
    return static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN));
  }
  // Hands a new parameter to the plug-in. The assertion sits in a helper, so a refusal marks the
  // test as failed and returns from here only; the caller carries on with its next statement.
  void set(Plugin *p, LumoPluginParameter *param) {
    // Ownership is taken before the call, so the parameter is freed even when the plug-in refuses
    // it. It stays alive until the fixture goes, which lets the hooks read it at any later point
    // of the test.
    owned.emplace_back(param);
    ASSERT_EQ(lumoOf(p)->setParameter(param), 1) << param->getName();
  }
  // Given to the manager when the library is loaded, when a plug-in is made and when everything is
  // unloaded. The tests also ask it for the parameter descriptions of a type, which it finds by
  // plug-in id.
  LumoPluginHost host;
  PluginManager *manager = nullptr;
  PluginLibDesc *lib = nullptr;
  std::vector<Plugin *> plugins;
  // Holds what set() was given. It is separate from plugins because the two are released at
  // different times: the plug-ins in TearDown, the parameters afterwards with the fixture.
  std::vector<std::unique_ptr<LumoPluginParameter>> owned;
};

// The library's types in the order they are built, with their plug-in ids.
const struct {
  const char *name;
  // The host finds a type's parameter description under this same number, so a wrong id would
  // break both the descriptor lookup and the parameter lookup.
  uint64_t id;
} kSettingsTypes[] = {
    {"SettingsCamera", 2005092101},
    {"SettingsCameraDof", 2005092117},
    {"SettingsCaustics", 2005061700},
    {"SettingsColorMapping", 2006031300},
    {"SettingsDefaultDisplacement", 2006051202},
    {"SettingsEnvironment", 2005022401},
    {"SettingsGI", 2004121221},
    {"SettingsImageSampler", 2004121210},
    {"SettingsIrradianceMap", 2004121301},
    {"SettingsLightCache", 2004121303},
    {"SettingsMotionBlur", 2005091901},
    {"SettingsOptions", 2005112301},
    {"SettingsOutput", 2005052502},
    {"SettingsPhotonMap", 2005041200},
    {"SettingsDMCGI", 2004121302},
    {"SettingsDMCSampler", 2005041201},
    {"SettingsRaycaster", 2005052801},
    {"SettingsRegionsGenerator", 2006051201},
    {"SettingsUnitsInfo", 2007041202},
};

// Checks the order of the descriptors first and then each descriptor on its own. The expected
// count comes from the table, so a type added to the library needs a row in kSettingsTypes, at the
// place where it is built, or the count and the order both fail.
TEST_F(SettingsLibraryTest, LibraryListsItsTypesLastBuiltFirst) {
  EXPECT_STREQ(lib->getName(), "Settings");
  EXPECT_STREQ(lib->getDescription(), "Settings for Lumo");
  Recorder all;
  const int n = int(std::size(kSettingsTypes));
  EXPECT_EQ(lib->enumPluginDescs(&all), n);
  std::vector<std::string> lastFirst;
  // Walks the table backwards because the enumeration starts with the type built last:
  // SettingsUnitsInfo comes first and SettingsCamera last.
  for (int i = n - 1; i >= 0; --i) lastFirst.push_back(kSettingsTypes[i].name);
  EXPECT_EQ(all.names, lastFirst);
  Recorder first(1);
  // The returned count includes the descriptor at which the callback refused, so stopping at the
  // very first one gives 1 and not 0.
  EXPECT_EQ(lib->enumPluginDescs(&first), 1);
  EXPECT_EQ(first.names, std::vector<std::string>{"SettingsUnitsInfo"});
  // Without a callback the descriptors are only counted, and the answer is the same as for a full
  // walk.
  EXPECT_EQ(lib->enumPluginDescs(nullptr), n);

  for (const auto &c : kSettingsTypes) {
    PluginDesc *d = manager->findPluginDescByName(c.name);
    ASSERT_NE(d, nullptr) << c.name;
    EXPECT_EQ(d->getPluginID(), c.id) << c.name;
    EXPECT_TRUE(d->supportsInterface(EXT_RENDER_SETTINGS)) << c.name;
    EXPECT_TRUE(d->supportsInterface(EXT_LUMO_PLUGIN)) << c.name;
    // Sets bit 32 on top of a known id. Ids are 64 bits wide, and a comparison that cut them to 32
    // bits would lose that bit and answer yes, so this must be refused although the lower half
    // matches.
    EXPECT_FALSE(d->supportsInterface(EXT_RENDER_SETTINGS | (uint64_t(1) << 32))) << c.name;
    // Holds for SettingsCamera as well, although a camera plug-in does hand out that interface
    // when asked through newInterface. Code looking for the projection set-up therefore has to ask
    // the instance and cannot rely on the descriptor.
    EXPECT_FALSE(d->supportsInterface(EXT_LUMO_SETUP_FOR_PROJECTION)) << c.name;
    Plugin *p = make(c.name);
    ASSERT_NE(p, nullptr) << c.name;
    ASSERT_NE(settingsOf(p), nullptr) << c.name;
    // The cast turns the plug-in into the base pointer that getPlugin returns, so both sides point
    // at the same subobject even if the base does not sit at the start of the class.
    EXPECT_EQ(settingsOf(p)->getPlugin(), static_cast<PluginBase *>(p)) << c.name;
  }
}

// One expected parameter description. Rows are compared by position within their type as well as
// by name, so their order is part of what is checked.
struct ParamRow {
  const char *type;
  const char *name;
  int kind;
  // Scalars use the first number, colors and vectors all three. Entries left out are zero.
  // Strings, textures and objects carry a {0} that is not read. Floats are written as doubles here
  // and narrowed at the comparison.
  double value[3];
  // Null and an empty text are different answers for the help and the hints; textOr keeps them
  // apart when they are compared.
  const char *help;
  const char *hints;
  // The count the description must report. It is -1 in every row but the one for the frames list
  // of SettingsOutput, where it is 0 and also means that the default has no element to read.
  int count = -1;
};

// The rows of one type must stand together and follow the order in which the type declares its
// parameters, because the test counts positions from the start of each block. The order of the
// blocks is free, except that SettingsUnitsInfo has to stay last: its number of parameters is
// checked after the loop by a fixed id.
const ParamRow kRows[] = {
    {"SettingsCamera",
     "type",
     paramtype_int,
     {0},
     "Camera type: 0 - default, 1 - spherical, 2 - cylindrical point, 3 - cylindrical ortho, 4 - box, 5 - fish-eye, "
     "6 - warped spherical, 7 - orthogonal, 8 - pinhole",
     nullptr},
    {"SettingsCamera", "height", paramtype_float, {400}, "Height of the cylindrical (ortho) camera", nullptr},
    {"SettingsCamera",
     "dist",
     paramtype_float,
     {2},
     "Applies only to fish-eye camera. Controls distance to the sphere center",
     nullptr},
    {"SettingsCamera", "fov", paramtype_float, {0.7853982}, "Field of view", nullptr},
    {"SettingsCamera", "auto_fit", paramtype_bool, {1}, "The auto-fit option of the fish-eye camera", nullptr},
    {"SettingsCamera",
     "curve",
     paramtype_float,
     {1},
     "Controls the way the rendered images is warped. Applies only to fish-eye camera",
     nullptr},
    {"SettingsCamera",
     "dont_affect_settings",
     paramtype_bool,
     {0},
     "This is here so we can suppress a SettingsCamera node from affecting the main LumoRenderer sequence and "
     "frame data.",
     nullptr},
    {"SettingsCameraDof", "on", paramtype_bool, {0}, nullptr, nullptr},
    {"SettingsCameraDof", "aperture", paramtype_float, {5}, nullptr, nullptr},
    {"SettingsCameraDof", "center_bias", paramtype_float, {0}, nullptr, nullptr},
    {"SettingsCameraDof", "focal_dist", paramtype_float, {200}, nullptr, nullptr},
    {"SettingsCameraDof", "sides_on", paramtype_bool, {0}, nullptr, nullptr},
    {"SettingsCameraDof", "sides_num", paramtype_int, {5}, nullptr, nullptr},
    {"SettingsCameraDof", "rotation", paramtype_float, {0}, nullptr, nullptr},
    {"SettingsCameraDof", "anisotropy", paramtype_float, {0}, nullptr, nullptr},
    {"SettingsCameraDof", "subdivs", paramtype_int, {8}, nullptr, nullptr},
    {"SettingsOutput", "img_width", paramtype_int, {640}, "Output image width", "displayName=(Image width)"},
    {"SettingsOutput", "img_height", paramtype_int, {480}, "Output image height", "displayName=(Image height)"},
    {"SettingsOutput",
     "img_pixelAspect",
     paramtype_float,
     {1},
     "Output image pixel aspect",
     "displayName=(Pixel aspect)"},
    {"SettingsOutput",
     "img_file",
     paramtype_string,
     {0},
     "Output image file - Note, if you are rendering to a tiled file format see img_rawFilePath",
     "displayName=(File name)"},
    {"SettingsOutput", "img_dir", paramtype_string, {0}, "Output image dir", "displayName=(Dir name)"},
    {"SettingsOutput",
     "img_file_needFrameNumber",
     paramtype_bool,
     {0},
     "If true, the frame number is added to the image file name",
     nullptr},
    {"SettingsOutput",
     "img_separateAlpha",
     paramtype_bool,
     {0},
     "If true, the alpha channel will be written to a separate file",
     nullptr},
    {"SettingsOutput",
     "img_rawFile",
     paramtype_bool,
     {0},
     "If true, Lumo will render to a tiled file format (.lmimg or .exr). This is automatically turned on for file "
     "formats that only support tiled writing (like .lmimg)",
     nullptr},
    {"SettingsOutput",
     "lmimg_file",
     paramtype_string,
     {0},
     "Output file if you choose to render to a tiled format like lmimg or exr",
     nullptr},
    {"SettingsOutput",
     "img_rawFileVFB",
     paramtype_int,
     {1},
     "If writing to a tiled file format, specifies whether a memory VFB window should be displayed (0 - no memory "
     "VFB, 1 - full memory VFB, 2 - preview)",
     nullptr},
    {"SettingsOutput",
     "anim_start",
     paramtype_double,
     {0},
     "Start of animation range",
     "displayName=(Start animation)"},
    {"SettingsOutput", "anim_end", paramtype_double, {1}, "End of animation range", "displayName=(End animation)"},
    {"SettingsOutput",
     "frame_start",
     paramtype_int,
     {0},
     "The frame number at the start of the animation range",
     "displayName=(Frame start)"},
    {"SettingsOutput",
     "frames_per_second",
     paramtype_float,
     {1},
     "Number of frames per unit time",
     "displayName=(Frames per unit time)"},
    {"SettingsOutput",
     "frames",
     paramtype_int,
     {0},
     "List of frames to be rendered. May contain intervals in the form of lists with start and end frame",
     nullptr,
     0},
    {"SettingsOutput",
     "rgn_left",
     paramtype_float,
     {0},
     "Image output region left coord",
     "displayName=(Image output region left coord)"},
    {"SettingsOutput",
     "rgn_width",
     paramtype_float,
     {640},
     "Image output region width",
     "displayName=(Image output region width)"},
    {"SettingsOutput",
     "rgn_top",
     paramtype_float,
     {0},
     "Image output region top coord",
     "displayName=(Image output region top coord)"},
    {"SettingsOutput",
     "rgn_height",
     paramtype_float,
     {480},
     "Image output region height",
     "displayName=(Image output region height)"},
    {"SettingsOutput", "bmp_width", paramtype_int, {640}, "Output bitmap width", "displayName=(Bitmap width)"},
    {"SettingsOutput", "bmp_height", paramtype_int, {480}, "Output bitmap height", "displayName=(Bitmap height)"},
    {"SettingsOutput",
     "r_left",
     paramtype_int,
     {0},
     "Bitmap output region left coord",
     "displayName=(Bitmap output region left coord)"},
    {"SettingsOutput",
     "r_width",
     paramtype_int,
     {640},
     "Bitmap output region width",
     "displayName=(Bitmap output region width)"},
    {"SettingsOutput",
     "r_top",
     paramtype_int,
     {0},
     "Bitmap output region top coord",
     "displayName=(Bitmap output region top coord)"},
    {"SettingsOutput",
     "r_height",
     paramtype_int,
     {480},
     "Bitmap output region height",
     "displayName=(Bitmap output region height)"},
    {"SettingsEnvironment", "use_bg", paramtype_bool, {1}, "Whether or not to set background information", nullptr},
    {"SettingsEnvironment", "bg_color", paramtype_color, {0, 0, 0}, "Environment color", nullptr},
    {"SettingsEnvironment", "bg_tex", paramtype_texture, {0}, "Environment map", nullptr},
    {"SettingsEnvironment", "bg_mult", paramtype_float, {1}, "Environment multiplier", nullptr},
    {"SettingsEnvironment", "use_gi", paramtype_bool, {1}, "Whether or not to set gi information", nullptr},
    {"SettingsEnvironment", "gi_color", paramtype_color, {0, 0, 0}, "GI (skylight) color", nullptr},
    {"SettingsEnvironment", "gi_tex", paramtype_texture, {0}, "GI (skylight) map", nullptr},
    {"SettingsEnvironment", "gi_mult", paramtype_float, {1}, "GI (skylight)  multiplier", nullptr},
    {"SettingsEnvironment",
     "use_reflect",
     paramtype_bool,
     {0},
     "Whether or not to override the reflection environment ( by default this will just be the background "
     "information )",
     nullptr},
    {"SettingsEnvironment", "reflect_color", paramtype_color, {0, 0, 0}, "Reflection color", nullptr},
    {"SettingsEnvironment", "reflect_tex", paramtype_texture, {0}, "Reflection map", nullptr},
    {"SettingsEnvironment", "reflect_mult", paramtype_float, {1}, "Reflection multiplier", nullptr},
    {"SettingsEnvironment",
     "use_refract",
     paramtype_bool,
     {0},
     "Whether or not to override the refraction environment ( by default we use the background information )",
     nullptr},
    {"SettingsEnvironment", "refract_color", paramtype_color, {0, 0, 0}, "Refraction color", nullptr},
    {"SettingsEnvironment", "refract_tex", paramtype_texture, {0}, "Refraction map", nullptr},
    {"SettingsEnvironment", "refract_mult", paramtype_float, {1}, "Refraction  multiplier", nullptr},
    {"SettingsEnvironment", "environment_volume", paramtype_object, {0}, nullptr, nullptr},
    {"SettingsImageSampler",
     "type",
     paramtype_int,
     {0},
     nullptr,
     "enum=(0:Fixed rate; 1:Adaptive DMC; 2:Adaptive subdivision;), displayName=(Sampler Type)"},
    {"SettingsImageSampler", "fixed_subdivs", paramtype_int, {1}, nullptr, "enable=(::type=0), displayName=(Subdivs)"},
    {"SettingsImageSampler",
     "dmc_minSubdivs",
     paramtype_int,
     {1},
     nullptr,
     "enable=(::type=1), displayName=(Min subdivs)"},
    {"SettingsImageSampler",
     "dmc_maxSubdivs",
     paramtype_int,
     {4},
     nullptr,
     "enable=(::type=1), displayName=(Max subdivs)"},
    {"SettingsImageSampler",
     "dmc_threshold",
     paramtype_float,
     {0.01},
     nullptr,
     "enable=(::type=1), displayName=(Threshold)"},
    {"SettingsImageSampler",
     "dmc_show_samples",
     paramtype_bool,
     {0},
     nullptr,
     "enable=(::type=1), displayName=(Show samples)"},
    {"SettingsImageSampler",
     "subdivision_minRate",
     paramtype_int,
     {-1},
     nullptr,
     "enable=(::type=2), displayName=(Min rate)"},
    {"SettingsImageSampler",
     "subdivision_maxRate",
     paramtype_int,
     {2},
     nullptr,
     "enable=(::type=2), displayName=(Max rate)"},
    {"SettingsImageSampler",
     "subdivision_jitter",
     paramtype_bool,
     {1},
     nullptr,
     "enable=(::type=2), displayName=(Jitter)"},
    {"SettingsImageSampler",
     "subdivision_threshold",
     paramtype_float,
     {0.15},
     nullptr,
     "enable=(::type=2), displayName=(Threshold)"},
    {"SettingsImageSampler",
     "subdivision_edges",
     paramtype_bool,
     {0},
     nullptr,
     "enable=(::type=2), displayName=(Edges)"},
    {"SettingsImageSampler",
     "subdivision_normals",
     paramtype_bool,
     {0},
     nullptr,
     "enable=(::type=2), displayName=(Normals)"},
    {"SettingsImageSampler",
     "subdivision_normals_threshold",
     paramtype_float,
     {0.1},
     nullptr,
     "enable=(::type=2), displayName=(Normals threshold)"},
    {"SettingsImageSampler",
     "subdivision_show_samples",
     paramtype_bool,
     {0},
     nullptr,
     "enable=(::type=2), displayName=(Show samples)"},
    {"SettingsDMCSampler", "time_dependent", paramtype_bool, {0}, nullptr, "displayName=(Time dependent)"},
    {"SettingsDMCSampler", "adaptive_amount", paramtype_float, {0.85}, nullptr, "displayName=(Adaptive amount)"},
    {"SettingsDMCSampler", "adaptive_threshold", paramtype_float, {0.005}, nullptr, "displayName=(Adaptive threshold)"},
    {"SettingsDMCSampler", "adaptive_min_samples", paramtype_int, {8}, nullptr, "displayName=(Adaptive min samples)"},
    {"SettingsDMCSampler", "subdivs_mult", paramtype_float, {1}, nullptr, "displayName=(Subdivs multiplier)"},
    {"SettingsDMCSampler",
     "path_sampler_type",
     paramtype_int,
     {2},
     nullptr,
     "displayName=(Path sampler type); enum=(0: Legacy; 1: Latin super cube; 2: Schlick)"},
    {"SettingsColorMapping",
     "type",
     paramtype_int,
     {0},
     nullptr,
     "enum=(0: Linear; 1: Exponential; 2: HSV exponential; 3: Intensity exponential; 4: Gamma correction; 5: "
     "Intensity gamma; 6: Reinhard)"},
    {"SettingsColorMapping", "affect_background", paramtype_bool, {1}, nullptr, nullptr},
    {"SettingsColorMapping", "dark_mult", paramtype_float, {1}, nullptr, nullptr},
    {"SettingsColorMapping", "bright_mult", paramtype_float, {1}, nullptr, nullptr},
    {"SettingsColorMapping", "gamma", paramtype_float, {1}, nullptr, nullptr},
    {"SettingsColorMapping", "subpixel_mapping", paramtype_bool, {0}, nullptr, nullptr},
    {"SettingsColorMapping", "clamp_output", paramtype_bool, {0}, nullptr, nullptr},
    {"SettingsColorMapping",
     "clamp_level",
     paramtype_float,
     {1},
     "The level at which colors will be clamped if clamping is on",
     nullptr},
    {"SettingsColorMapping", "adaptation_only", paramtype_bool, {0}, nullptr, nullptr},
    {"SettingsColorMapping", "linearWorkflow", paramtype_bool, {0}, "true to enforce linear workflow", nullptr},
    {"SettingsOptions", "geom_displacement", paramtype_bool, {1}, nullptr, nullptr},
    {"SettingsOptions", "geom_doHidden", paramtype_bool, {1}, nullptr, nullptr},
    {"SettingsOptions", "light_doLights", paramtype_bool, {1}, nullptr, nullptr},
    {"SettingsOptions", "light_doDefaultLights", paramtype_bool, {1}, nullptr, nullptr},
    {"SettingsOptions", "light_doHiddenLights", paramtype_bool, {1}, nullptr, nullptr},
    {"SettingsOptions", "light_doShadows", paramtype_bool, {1}, nullptr, nullptr},
    {"SettingsOptions", "light_onlyGI", paramtype_bool, {0}, nullptr, nullptr},
    {"SettingsOptions", "gi_dontRenderImage", paramtype_bool, {0}, "Don't render final image", nullptr},
    {"SettingsOptions", "mtl_reflectionRefraction", paramtype_bool, {1}, nullptr, nullptr},
    {"SettingsOptions", "mtl_limitDepth", paramtype_bool, {0}, "Limit max depth", nullptr},
    {"SettingsOptions", "mtl_maxDepth", paramtype_int, {5}, "Max. ray depth for reflections and refractions", nullptr},
    {"SettingsOptions", "mtl_doMaps", paramtype_bool, {1}, nullptr, nullptr},
    {"SettingsOptions", "mtl_filterMaps", paramtype_bool, {1}, nullptr, nullptr},
    {"SettingsOptions",
     "mtl_filterMapsForSecondaryRays",
     paramtype_bool,
     {1},
     "false to turn off filtering for glossy and GI rays",
     nullptr},
    {"SettingsOptions", "mtl_transpMaxLevels", paramtype_int, {50}, "Max. transparency levels", nullptr},
    {"SettingsOptions", "mtl_transpCutoff", paramtype_float, {0.001}, "Transparency cutoff", nullptr},
    {"SettingsOptions", "mtl_override_on", paramtype_bool, {0}, "Override material", nullptr},
    {"SettingsOptions", "mtl_glossy", paramtype_bool, {1}, "Glossy effects", nullptr},
    {"SettingsOptions",
     "geom_backfaceCull",
     paramtype_bool,
     {0},
     "If true, back faces will be invisible to camera and shadow rays",
     nullptr},
    {"SettingsOptions", "ray_bias", paramtype_float, {0}, "Secondary ray bias", nullptr},
    {"SettingsOptions", "misc_lowThreadPriority", paramtype_bool, {0}, nullptr, nullptr},
    {"SettingsRaycaster", "maxLevels", paramtype_int, {60}, "Max. tree depth", nullptr},
    {"SettingsRaycaster", "minLeafSize", paramtype_float, {0}, "Min. voxel size", nullptr},
    {"SettingsRaycaster",
     "faceLevelCoef",
     paramtype_float,
     {2},
     "Balance coefficient between depth and faces per voxel",
     nullptr},
    {"SettingsRaycaster", "dynMemLimit", paramtype_int, {500}, "Limit for dynamic geometry, in megabytes", nullptr},
    {"SettingsRaycaster", "optLevel", paramtype_int, {0}, "Optimization level (must be 0)", nullptr},
    {"SettingsDefaultDisplacement", "override_on", paramtype_bool, {1}, nullptr, nullptr},
    {"SettingsDefaultDisplacement", "edgeLength", paramtype_float, {4}, "Max. height", nullptr},
    {"SettingsDefaultDisplacement", "viewDependent", paramtype_bool, {1}, nullptr, nullptr},
    {"SettingsDefaultDisplacement", "maxSubdivs", paramtype_int, {256}, nullptr, nullptr},
    {"SettingsDefaultDisplacement", "tightBounds", paramtype_bool, {1}, nullptr, nullptr},
    {"SettingsDefaultDisplacement", "amount", paramtype_float, {1}, nullptr, nullptr},
    {"SettingsDefaultDisplacement", "relative", paramtype_bool, {0}, nullptr, nullptr},
    {"SettingsMotionBlur", "on", paramtype_bool, {0}, nullptr, nullptr},
    {"SettingsMotionBlur", "geom_samples", paramtype_int, {2}, nullptr, nullptr},
    {"SettingsMotionBlur", "low_samples", paramtype_int, {1}, nullptr, nullptr},
    {"SettingsMotionBlur", "duration", paramtype_float, {1}, nullptr, nullptr},
    {"SettingsMotionBlur", "subdivs", paramtype_int, {6}, nullptr, nullptr},
    {"SettingsMotionBlur", "bias", paramtype_float, {0}, nullptr, nullptr},
    {"SettingsMotionBlur", "interval_center", paramtype_float, {0.5}, nullptr, nullptr},
    {"SettingsGI", "on", paramtype_bool, {0}, nullptr, "displayName=(On)"},
    {"SettingsGI",
     "refract_caustics",
     paramtype_bool,
     {1},
     nullptr,
     "enable=(::on!=0), displayName=(Refractive Caustics)"},
    {"SettingsGI",
     "reflect_caustics",
     paramtype_bool,
     {0},
     nullptr,
     "enable=(::on!=0), displayName=(Reflective Caustics)"},
    {"SettingsGI", "saturation", paramtype_float, {1}, nullptr, "enable=(::on!=0), displayName=(Saturation)"},
    {"SettingsGI", "contrast", paramtype_float, {1}, nullptr, "enable=(::on!=0), displayName=(Contrast)"},
    {"SettingsGI", "contrast_base", paramtype_float, {0.5}, nullptr, "enable=(::on!=0), displayName=(Contrast Base)"},
    {"SettingsGI",
     "primary_engine",
     paramtype_int,
     {0},
     nullptr,
     "enum=(0:Irradiance Map; 1:Photon Map; 2:Brute force; 3:Light Cache;), enable=(::on!=0), displayName=(Primary "
     "Engine)"},
    {"SettingsGI",
     "primary_multiplier",
     paramtype_float,
     {1},
     nullptr,
     "enable=(::on!=0), displayName=(Primary Multiplier), minValue=(0.0), maxValue=(1.0), spinStep=(0.05)"},
    {"SettingsGI",
     "secondary_engine",
     paramtype_int,
     {2},
     nullptr,
     "enum=(0:None; 1:Photon Map; 2:Brute force; 3:Light Cache;), enable=(::on!=0), displayName=(Secondary Engine)"},
    {"SettingsGI",
     "secondary_multiplier",
     paramtype_float,
     {1},
     nullptr,
     "enable=(::on!=0, ::secondary_engine!=0), displayName=(Secondary Multiplier), minValue=(0.0), maxValue=(1.0), "
     "spinStep=(0.05)"},
    {"SettingsGI",
     "save_maps_per_frame",
     paramtype_bool,
     {0},
     "Whether maps should be saved per frame or at the end of rendering",
     nullptr},
    {"SettingsGI", "ao_on", paramtype_bool, {0}, "Whether Ambient Occlusion should be on or off", nullptr},
    {"SettingsGI", "ao_radius", paramtype_float, {10}, "Radius of ambient occlusion effect", nullptr},
    {"SettingsGI",
     "ao_amount",
     paramtype_float,
     {0.8},
     "Amount of Ambient occlusion 0.0 is no occlusion, 1.0 is full occlusion",
     nullptr},
    {"SettingsGI", "ao_subdivs", paramtype_int, {8}, "Number of ambient occlusion subdivisions", nullptr},
    {"SettingsDMCGI", "subdivs", paramtype_int, {8}, nullptr, "displayName=(Subdivs)"},
    {"SettingsDMCGI", "depth", paramtype_int, {3}, nullptr, "displayName=(Depth)"},
    {"SettingsPhotonMap", "bounces", paramtype_int, {10}, nullptr, "displayName=(Bounces)"},
    {"SettingsPhotonMap", "max_photons", paramtype_int, {30}, nullptr, "displayName=(Max photons)"},
    {"SettingsPhotonMap", "prefilter", paramtype_bool, {0}, nullptr, "displayName=(Prefilter)"},
    {"SettingsPhotonMap",
     "prefilter_samples",
     paramtype_int,
     {10},
     nullptr,
     "enable=(::prefilter=1), displayName=(Prefilter samples)"},
    {"SettingsPhotonMap", "mode", paramtype_int, {0}, nullptr, "enum=(0:New map; 1:From file), displayName=(Mode)"},
    {"SettingsPhotonMap", "file", paramtype_string, {0}, nullptr, "enable=(::mode=1), displayName=(File)"},
    {"SettingsPhotonMap", "auto_search_distance", paramtype_bool, {1}, nullptr, "displayName=(Auto search distance)"},
    {"SettingsPhotonMap",
     "search_distance",
     paramtype_float,
     {1e18},
     nullptr,
     "enable=(::auto_search_distance!=1), displayName=(Search distance)"},
    {"SettingsPhotonMap", "convex_hull_estimate", paramtype_bool, {0}, nullptr, "displayName=(Convex hull estimate)"},
    {"SettingsPhotonMap", "dont_delete", paramtype_bool, {1}, nullptr, "displayName=(Don't delete)"},
    {"SettingsPhotonMap", "auto_save", paramtype_bool, {0}, nullptr, "displayName=(Auto save)"},
    {"SettingsPhotonMap", "auto_save_file", paramtype_string, {0}, nullptr, "enable=(::auto_save=1)"},
    {"SettingsPhotonMap", "store_direct_light", paramtype_bool, {1}, nullptr, "displayName=(Store direct light)"},
    {"SettingsPhotonMap", "multiplier", paramtype_float, {1}, nullptr, "displayName=(Multiplier)"},
    {"SettingsPhotonMap", "max_density", paramtype_float, {0}, nullptr, "displayName=(Max density)"},
    {"SettingsPhotonMap", "retrace_corners", paramtype_float, {0}, nullptr, "displayName=(Retrace corners)"},
    {"SettingsPhotonMap",
     "retrace_bounces",
     paramtype_int,
     {10},
     nullptr,
     "enable=(::retrace_corners>0.0), displayName=(Retrace bounces)"},
    {"SettingsPhotonMap", "show_calc_phase", paramtype_bool, {0}, nullptr, nullptr},
    {"SettingsCaustics", "on", paramtype_bool, {1}, nullptr, nullptr},
    {"SettingsCaustics", "max_photons", paramtype_int, {30}, nullptr, "enable=(::on=1)"},
    {"SettingsCaustics", "search_distance", paramtype_float, {1e18}, nullptr, "enable=(::on=1)"},
    {"SettingsCaustics", "max_density", paramtype_float, {0}, nullptr, "enable=(::on=1)"},
    {"SettingsCaustics", "multiplier", paramtype_float, {1}, nullptr, "enable=(::on=1)"},
    {"SettingsCaustics", "mode", paramtype_int, {0}, nullptr, "enable=(::on=1), enum=(0:New map; 1: From file)"},
    {"SettingsCaustics", "file", paramtype_string, {0}, nullptr, "enable=(::on=1, ::mode=1)"},
    {"SettingsCaustics", "dont_delete", paramtype_bool, {1}, nullptr, "enable=(::on=1)"},
    {"SettingsCaustics", "auto_save", paramtype_bool, {0}, nullptr, "enable=(::on=1)"},
    {"SettingsCaustics", "auto_save_file", paramtype_string, {0}, nullptr, "enable=(::on=1, ::auto_save=1)"},
    {"SettingsCaustics", "show_calc_phase", paramtype_bool, {0}, nullptr, nullptr},
    {"SettingsIrradianceMap", "min_rate", paramtype_int, {-3}, nullptr, "displayName=(Min rate)"},
    {"SettingsIrradianceMap", "max_rate", paramtype_int, {0}, nullptr, "displayName=(Max rate)"},
    {"SettingsIrradianceMap", "subdivs", paramtype_int, {50}, nullptr, "displayName=(Subdivs)"},
    {"SettingsIrradianceMap", "interp_samples", paramtype_int, {20}, nullptr, "displayName=(Interp. samples)"},
    {"SettingsIrradianceMap",
     "calc_interp_samples",
     paramtype_int,
     {15},
     nullptr,
     "displayName=(Calc. interp. samples)"},
    {"SettingsIrradianceMap", "interp_frames", paramtype_int, {2}, nullptr, "displayName=(Interp. frames)"},
    {"SettingsIrradianceMap", "color_threshold", paramtype_float, {0.3}, nullptr, "displayName=(Color threshold)"},
    {"SettingsIrradianceMap", "normal_threshold", paramtype_float, {0.1}, nullptr, "displayName=(Normal threshold)"},
    {"SettingsIrradianceMap",
     "distance_threshold",
     paramtype_float,
     {0.1},
     nullptr,
     "displayName=(Distance threshold)"},
    {"SettingsIrradianceMap", "detail_enhancement", paramtype_bool, {0}, nullptr, "displayName=(Detail enhancement)"},
    {"SettingsIrradianceMap",
     "detail_radius",
     paramtype_float,
     {60},
     nullptr,
     "displayName=(Detail radius [px]);enable=(::detail_enhancement=1)"},
    {"SettingsIrradianceMap",
     "detail_subdivs_mult",
     paramtype_float,
     {60},
     nullptr,
     "displayName=(Detail subdivs mult);enable=(::detail_enhancement=1)"},
    {"SettingsIrradianceMap",
     "detail_scale",
     paramtype_int,
     {0},
     nullptr,
     "displayName=(Detail scale);enable=(::detail_enhancement=1);enum=(0:Screen; 1:World)"},
    {"SettingsIrradianceMap", "randomize_samples", paramtype_int, {1}, nullptr, "displayName=(Randomize samples)"},
    {"SettingsIrradianceMap",
     "interpolation_mode",
     paramtype_int,
     {1},
     nullptr,
     "enum=(0:Weighted average; 1:Least-squares fit; 2:Local Delaunay triangulation; 3:Least-squares with Voronoi "
     "weights), displayName=(Interpolation mode)"},
    {"SettingsIrradianceMap",
     "lookup_mode",
     paramtype_int,
     {3},
     nullptr,
     "enum=(0:Nearest (draft); 1:Quad-balanced (good); 2:Overlapping (very good/fast); 3:Density-based (best)), "
     "displayName=(Lookup mode)"},
    {"SettingsIrradianceMap",
     "mode",
     paramtype_int,
     {0},
     nullptr,
     "enum=(0:Single frame; 1:Multiframe incremental; 2:From file; 3:Add to current map; 4:Incremental add to "
     "current map; 5:Bucket mode), displayName=(Mode)"},
    {"SettingsIrradianceMap", "dont_delete", paramtype_bool, {1}, nullptr, "displayName=(Don't delete)"},
    {"SettingsIrradianceMap", "file", paramtype_string, {0}, nullptr, "enable=(::mode=2), displayName=(File)"},
    {"SettingsIrradianceMap", "show_samples", paramtype_bool, {0}, nullptr, "displayName=(Show samples)"},
    {"SettingsIrradianceMap", "show_calc_phase", paramtype_bool, {1}, nullptr, "displayName=(Show calc phase)"},
    {"SettingsIrradianceMap",
     "show_direct_light",
     paramtype_bool,
     {0},
     nullptr,
     "enable=(::show_calc_phase=1), displayName=(Show direct light)"},
    {"SettingsIrradianceMap", "multiple_views", paramtype_bool, {0}, nullptr, "displayName=(Use camera path)"},
    {"SettingsIrradianceMap", "multipass", paramtype_bool, {1}, nullptr, "displayName=(Multipass)"},
    {"SettingsIrradianceMap",
     "check_sample_visibility",
     paramtype_bool,
     {0},
     nullptr,
     "displayName=(Check sample visibility)"},
    {"SettingsIrradianceMap", "auto_save", paramtype_bool, {0}, nullptr, "displayName=(Auto save)"},
    {"SettingsIrradianceMap",
     "auto_save_file",
     paramtype_string,
     {0},
     nullptr,
     "enable=(::auto_save=1), displayName=(Auto save file)"},
    {"SettingsLightCache", "subdivs", paramtype_int, {500}, nullptr, "displayName=(Subdivs)"},
    {"SettingsLightCache", "sample_size", paramtype_float, {0.02}, nullptr, "displayName=(Sample size)"},
    {"SettingsLightCache",
     "filter_type",
     paramtype_int,
     {1},
     "0 - no filter; 1 - nearest; 2 - fixed",
     "enum=(0:None; 1:Nearest; 2:Fixed), displayName=(Filter type), enable=(::mode!=3)"},
    {"SettingsLightCache",
     "filter_samples",
     paramtype_int,
     {5},
     nullptr,
     "enable=(::filter_type=1, ::mode!=3), displayName=(Filter samples)"},
    {"SettingsLightCache",
     "filter_size",
     paramtype_float,
     {0.06},
     nullptr,
     "enable=(::filter_type=2, ::mode!=3), displayName=(Filter size)"},
    {"SettingsLightCache", "prefilter", paramtype_bool, {0}, nullptr, "displayName=(Prefilter), enable=(::mode!=3)"},
    {"SettingsLightCache",
     "prefilter_samples",
     paramtype_int,
     {10},
     nullptr,
     "enable=(::prefilter!=0, ::mode!=3), displayName=(Prefilter samples)"},
    {"SettingsLightCache", "depth", paramtype_int, {100}, nullptr, "displayName=(Depth)"},
    {"SettingsLightCache",
     "show_calc_phase",
     paramtype_bool,
     {1},
     nullptr,
     "displayName=(Show calc. phase), enable=(::mode!=3)"},
    {"SettingsLightCache", "store_direct_light", paramtype_bool, {1}, nullptr, "displayName=(Store direct light)"},
    {"SettingsLightCache", "world_scale", paramtype_bool, {0}, nullptr, "displayName=(World scale)"},
    {"SettingsLightCache",
     "mode",
     paramtype_int,
     {0},
     nullptr,
     "enum=(0:Single frame; 1:Fly-through; 2:From File; 3:Progressive path tracing), displayName=(Mode)"},
    {"SettingsLightCache", "file", paramtype_string, {0}, nullptr, "enable=(::mode=2), displayName=(File)"},
    {"SettingsLightCache", "dont_delete", paramtype_bool, {1}, nullptr, "displayName=(Don't delete)"},
    {"SettingsLightCache", "auto_save", paramtype_bool, {1}, nullptr, "displayName=(Auto save)"},
    {"SettingsLightCache",
     "auto_save_file",
     paramtype_string,
     {0},
     nullptr,
     "enable=(::auto_save=1), displayName=(Auto save file)"},
    {"SettingsLightCache", "num_passes", paramtype_int, {4}, nullptr, "displayName=(Number of passes)"},
    {"SettingsLightCache", "use_for_glossy_rays", paramtype_bool, {0}, nullptr, "displayName=(Use for glossy rays)"},
    {"SettingsLightCache", "adaptive_sampling", paramtype_bool, {0}, nullptr, "displayName=(Adaptive sampling)"},
    {"SettingsLightCache", "multiple_views", paramtype_bool, {0}, nullptr, "displayName=(Use camera path)"},
    {"SettingsLightCache",
     "min_paths_per_sample",
     paramtype_int,
     {16},
     "min required stored gi paths before sample can be used for light calculations",
     nullptr},
    {"SettingsLightCache",
     "adaptive_dirs_only",
     paramtype_bool,
     {0},
     "true if adaptive tracing should be used for modifying GI rays only, without using color from the light cache",
     nullptr},
    {"SettingsRegionsGenerator", "xc", paramtype_int, {48}, "Max. width", nullptr},
    {"SettingsRegionsGenerator", "yc", paramtype_int, {48}, "Max. height", nullptr},
    {"SettingsRegionsGenerator",
     "xymeans",
     paramtype_int,
     {0},
     "Size in pixels or number of regions",
     "displayName=(Size in pixels or number of regions); enum=(0: Size in pixels; 1: Number of regions)"},
    {"SettingsRegionsGenerator",
     "seqtype",
     paramtype_int,
     {4},
     "Sequence type",
     "enum=(0: Top-Bottom; 1: Left-Right; 2: Checker; 3: Spiral; 4: Triangulation; 5: Hilbert curve)"},
    {"SettingsRegionsGenerator", "reverse", paramtype_bool, {0}, nullptr, nullptr},
    {"SettingsUnitsInfo",
     "meters_scale",
     paramtype_float,
     {1},
     "The number by which a 3d distance must be multiplied to covert it into meters.",
     nullptr},
    {"SettingsUnitsInfo",
     "photometric_scale",
     paramtype_float,
     {0.001},
     "The number by which the power of photometric lights should be scaled when rendering.",
     nullptr},
    {"SettingsUnitsInfo", "scene_upDir", paramtype_vector, {0, 0, 1}, "The 'up' direction for the scene.", nullptr},
};

// Makes a text that may be null comparable and printable. The quotes tell a missing text, shown as
// null, from a text that reads null, shown as "null". Building a std::string straight from a null
// pointer would be undefined behaviour.
std::string textOr(const char *s) { return s ? "\"" + std::string(s) + "\"" : "null"; }

// Walks the table once, with index as the position the current row must have inside its type.
// Three things are checked together: each row is found at that position, its description and
// default match, and the type has no parameters beyond the rows listed for it.
TEST_F(SettingsLibraryTest, EveryParameterMatchesTheTable) {
  std::string lastType;
  int index = 0;
  for (const ParamRow &row : kRows) {
    SCOPED_TRACE(std::string(row.type) + "." + row.name);
    // A new type name ends the block before it. At that point index equals the number of rows in
    // that block, so a parameter that the type declares and the table lacks shows up as a
    // differing count. On the first row lastType is empty and there is no block to close.
    if (lastType != row.type) {
      if (!lastType.empty()) {
        const uint64_t id = manager->findPluginDescByName(lastType.c_str())->getPluginID();
        EXPECT_EQ(host.getParameterDesc(id)->getNumParams(), index) << lastType;
      }
      lastType = row.type;
      index = 0;
    }
    PluginDesc *d = manager->findPluginDescByName(row.type);
    ASSERT_NE(d, nullptr);
    LumoParameterListDesc *pd = host.getParameterDesc(d->getPluginID());
    ASSERT_NE(pd, nullptr);
    // Fatal, because the reads below all use index and would describe another parameter if the
    // order differed. The first row out of place therefore ends the test; the other checks on a
    // row let the loop go on.
    ASSERT_EQ(pd->findParam(row.name), index);
    EXPECT_EQ(pd->getParamType(index), row.kind);
    EXPECT_EQ(pd->getParamCount(index), row.count);
    EXPECT_EQ(textOr(pd->getParamHelp(index)), textOr(row.help));
    EXPECT_EQ(textOr(pd->getParamHints(index)), textOr(row.hints));
    LumoPluginParameter *def = pd->getParamDefault(index);
    switch (row.kind) {
    case paramtype_int:
    case paramtype_bool:
      ASSERT_NE(def, nullptr);
      // The default of an empty list has no element 0, so its length is checked instead of a
      // value.
      if (row.count == 0) {
        EXPECT_EQ(def->getCount(0.0), 0);
      } else {
        EXPECT_EQ(def->getInt(0, 0.0), int(row.value[0]));
      }
      break;
    case paramtype_float:
      ASSERT_NE(def, nullptr);
      // Both sides are floats. A default such as 0.7853982 or 0.15 has no exact float, so
      // comparing the stored float with the double from the table would fail although the default
      // is right.
      EXPECT_EQ(def->getFloat(0, 0.0), float(row.value[0]));
      break;
    case paramtype_double:
      ASSERT_NE(def, nullptr);
      // Compared without narrowing, since these parameters keep full double precision.
      EXPECT_EQ(def->getDouble(0, 0.0), row.value[0]);
      break;
    case paramtype_color: {
      ASSERT_NE(def, nullptr);
      const Color c = def->getColor(0, 0.0);
      EXPECT_EQ(c.r, float(row.value[0]));
      EXPECT_EQ(c.g, float(row.value[1]));
      EXPECT_EQ(c.b, float(row.value[2]));
      break;
    }
    case paramtype_vector: {
      ASSERT_NE(def, nullptr);
      const Vector v = def->getVector(0, 0.0);
      EXPECT_EQ(v.x, float(row.value[0]));
      EXPECT_EQ(v.y, float(row.value[1]));
      EXPECT_EQ(v.z, float(row.value[2]));
      break;
    }
    case paramtype_string:
      ASSERT_NE(def, nullptr);
      EXPECT_STREQ(def->getString(0, 0.0), "");
      break;
    case paramtype_object:
      // An object parameter has no default but names the interface that whatever is plugged in
      // must offer.
      EXPECT_EQ(def, nullptr);
      EXPECT_EQ(pd->getParamInterfaceId(index), EXT_VOLUMETRIC);
      // Pins the constant itself, so that the line above cannot pass merely because both sides
      // changed together. The value does not fit into 32 bits, hence the ull suffix.
      EXPECT_EQ(EXT_VOLUMETRIC, 137523307536ull);
      break;
    // Of the kinds in the table only textures arrive here. They have no default object, so an
    // unconnected map is null and not an empty one.
    default: EXPECT_EQ(def, nullptr);
    }
    index++;
  }
  // The loop closes a block when the next one begins, which never happens for the last. This does
  // it for SettingsUnitsInfo, whose id is written out here.
  EXPECT_EQ(host.getParameterDesc(2007041202)->getNumParams(), index);
}

// Looks at the interfaces from the side of the instance, where the library test above asked the
// descriptors. The camera and the depth of field type share the base behaviour and differ in one
// point: the projection set-up is offered by the camera alone.
TEST_F(SettingsLibraryTest, InterfacesOfTheBaseAndTheCameraProjection) {
  Plugin *cam = make("SettingsCamera");
  Plugin *dof = make("SettingsCameraDof");
  ASSERT_TRUE(cam && dof);
  for (Plugin *p : {cam, dof}) {
    RenderSettingsInterface *rs = settingsOf(p);
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->getInterfaceID(), 2004287504u);
    // The settings interface has no name and returns null, while the plug-in interface below
    // returns the name of its constant. Code that prints interface names has to allow for the
    // null.
    EXPECT_EQ(rs->getInterfaceName(), nullptr);
    EXPECT_EQ(rs->getPlugin(), static_cast<PluginBase *>(p));
    // The same widened id as in the descriptor check: newInterface too must compare all 64 bits
    // and return null here instead of the settings interface.
    EXPECT_EQ(p->newInterface(EXT_RENDER_SETTINGS | (uint64_t(1) << 32)), nullptr);
    LumoPluginInterface *lp = lumoOf(p);
    ASSERT_NE(lp, nullptr);
    EXPECT_STREQ(lp->getInterfaceName(), "EXT_LUMO_PLUGIN");
    // An unknown name gives null and not some default object, so a caller can use the result to
    // find out whether a parameter exists.
    EXPECT_EQ(lp->getParameter("no_such_parameter"), nullptr);
  }
  PluginInterface *proj = cam->newInterface(EXT_LUMO_SETUP_FOR_PROJECTION);
  ASSERT_NE(proj, nullptr);
  EXPECT_STREQ(proj->getInterfaceName(), "EXT_LUMO_SETUP_FOR_PROJECTION");
  EXPECT_EQ(proj->getPlugin(), static_cast<PluginBase *>(cam));
  EXPECT_EQ(dof->newInterface(EXT_LUMO_SETUP_FOR_PROJECTION), nullptr);

  // Without its own setupFrameData a type leaves the frame alone.
  TmkLumoCore::FrameData fd;
  // Taken from the fresh record before the call, so the check needs no knowledge of what the
  // default field of view is.
  const float fov = fd.fov;
  settingsOf(make("SettingsUnitsInfo"))->setupFrameData(&fd);
  EXPECT_EQ(fd.fov, fov);
}

// Runs the same camera twice, with dont_affect_settings off and on. The flag must silence
// setupSequenceData and setupFrameData, while the projection hooks go on delivering the values in
// both runs. A caller that needs this camera's projection can thus get it even when the camera is
// kept out of the main render.
TEST_F(SettingsLibraryTest, CameraHonoursDontAffectSettingsOnlyInTheRenderHooks) {
  for (int suppress : {0, 1}) {
    SCOPED_TRACE(suppress);
    Plugin *cam = make("SettingsCamera");
    set(cam, new DefIntParam("type", 5));
    set(cam, new DefRealParam("height", 12.5));
    set(cam, new DefRealParam("dist", 3.0));
    set(cam, new DefRealParam("curve", 0.5));
    set(cam, new DefIntParam("auto_fit", 0));
    set(cam, new DefRealParam("fov", 1.25));
    set(cam, new DefIntParam("dont_affect_settings", suppress));
    TmkLumoCore::SequenceData sd(nullptr);
    TmkLumoCore::FrameData fd;
    // An untouched record to compare with. With the flag set, the frame must still equal a freshly
    // built one, whatever its defaults are.
    const TmkLumoCore::FrameData before;
    settingsOf(cam)->setupSequenceData(&sd);
    // Stands between the sequence hook and the frame hook, and is called with null. The camera has
    // to accept that, and the values set above must still reach the frame afterwards.
    lumoOf(cam)->frameBegin(nullptr);
    settingsOf(cam)->setupFrameData(&fd);
    if (suppress) {
      // The parameter was set to 5, so a 0 here shows that the sequence hook left the record's own
      // value in place.
      EXPECT_EQ(sd.params.camera_type, 0);
      EXPECT_EQ(fd.height, before.height);
      EXPECT_EQ(fd.fov, before.fov);
      EXPECT_EQ(fd.auto_fit, before.auto_fit);
    } else {
      EXPECT_EQ(sd.params.camera_type, 5);
      EXPECT_EQ(fd.height, 12.5f);
      EXPECT_EQ(fd.dist, 3.0f);
      EXPECT_EQ(fd.curve, 0.5f);
      EXPECT_EQ(fd.auto_fit, 0);
      EXPECT_EQ(fd.fov, 1.25f);
    }
    // Asked for in both runs, outside the branch above. The records are new, so the values found
    // in them come from these two calls and not from the settings hooks.
    auto *proj = static_cast<LumoSetupForProjectionInterface *>(cam->newInterface(EXT_LUMO_SETUP_FOR_PROJECTION));
    LumoSequenceData rs;
    LumoFrameData rf;
    proj->setupSequence(&rs);
    proj->setupFrame(&rf);
    // Type 5 must arrive with the flag on as well as off; this is where the projection hooks
    // differ from the settings hooks.
    EXPECT_EQ(rs.params.camera_type, 5);
    EXPECT_EQ(rf.height, 12.5f);
    EXPECT_EQ(rf.dist, 3.0f);
    EXPECT_EQ(rf.fov, 1.25f);
  }
}

// The settings are split between two records. The switch, subdivisions, center bias, sides and
// anisotropy go to the sequence, while focal distance, aperture and rotation go to the frame. Both
// hooks therefore have to run before the depth of field is complete.
TEST_F(SettingsLibraryTest, DepthOfFieldGoesToSequenceAndFrame) {
  Plugin *dof = make("SettingsCameraDof");
  set(dof, new DefIntParam("on", 1));
  set(dof, new DefIntParam("subdivs", 12));
  set(dof, new DefRealParam("center_bias", 0.25));
  set(dof, new DefIntParam("sides_on", 1));
  set(dof, new DefIntParam("sides_num", 7));
  set(dof, new DefRealParam("anisotropy", -0.5));
  set(dof, new DefRealParam("focal_dist", 150.0));
  set(dof, new DefRealParam("rotation", 0.75));
  TmkLumoCore::SequenceData sd(nullptr);
  TmkLumoCore::FrameData fd;
  settingsOf(dof)->setupSequenceData(&sd);
  settingsOf(dof)->setupFrameData(&fd);
  EXPECT_EQ(sd.params.dof.on, 1);
  EXPECT_EQ(sd.params.dof.subdivs, 12);
  EXPECT_EQ(sd.params.dof.center_bias, 0.25f);
  EXPECT_EQ(sd.params.dof.sides_on, 1);
  EXPECT_EQ(sd.params.dof.sides_num, 7);
  EXPECT_EQ(sd.params.dof.anisotropy, -0.5f);
  EXPECT_EQ(fd.focal_dist, 150.0f);
  // Not set above, so this is the parameter's default of 5 from the table: the frame hook also
  // writes parameters that nobody has set.
  EXPECT_EQ(fd.aperture, 5.0f);
  EXPECT_EQ(fd.dof_rotation, 0.75f);
}

// First the frames list, which is expanded from single frames and intervals into a flat array,
// then the flags and file names. Each case uses a new plug-in and a new sequence, so nothing
// carries over from one to the next.
TEST_F(SettingsLibraryTest, OutputFrameListsAndFlags) {
  // An interval includes both ends, so {1}, {5, 8}, {12} becomes 1, 5, 6, 7, 8, 12. A reversed one
  // such as {8, 5} adds nothing, and a list that ends up empty leaves the record alone. Repeats
  // and order are kept as given. The smallest int is written as -2147483647 - 1 because the
  // literal 2147483648 does not fit an int.
  const struct {
    std::vector<std::vector<int>> frames;
    std::vector<int> expected; // empty: the previous list stays
  } cases[] = {
      {{{1}, {5, 8}, {12}}, {1, 5, 6, 7, 8, 12}},
      {{{8, 5}}, {}},
      {{}, {}},
      {{{3, 3}, {0}}, {3, 0}},
      // An interval ending at the largest frame number ends there.
      {{{2147483646, 2147483647}, {7}}, {2147483646, 2147483647, 7}},
      {{{-2147483647 - 1, -2147483647}}, {-2147483647 - 1, -2147483647}},
  };
  for (const auto &c : cases) {
    Plugin *out = make("SettingsOutput");
    // The raw pointer is kept for the counters read at the end; set() takes over ownership, so it
    // must not be deleted here.
    auto *frames = new FrameListParam(c.frames);
    set(out, frames);
    TmkLumoCore::SequenceData sd(nullptr);
    auto *opts = static_cast<SequenceDataOutputOptions *>(sd.newInterface(EXT_SDATA_OUTPUT_OPTIONS));
    ASSERT_NE(opts, nullptr);
    // The record owns its array and it comes from new[], so the old one is released before another
    // is put in. The frames 41 and 42 occur in no case, which makes a list that was left alone
    // easy to tell from one that was written.
    delete[] opts->frames;
    opts->frames = new int32_t[2]{41, 42};
    opts->frameCount = 2;
    settingsOf(out)->setupSequenceData(&sd);
    // An empty expectation stands for the list put in above, not for a list with no frames.
    const std::vector<int> want = c.expected.empty() ? std::vector<int>{41, 42} : c.expected;
    EXPECT_EQ(std::vector<int>(opts->frames, opts->frames + opts->frameCount), want);
    // Every openList must be matched by a closeList, for reversed intervals and for those at the
    // ends of the int range too.
    EXPECT_EQ(frames->opens, frames->closes);
  }

  // Two bits of the flags come from parameters. Bit 2 is set when the alpha is not written
  // separately, bit 4 when the frame number is wanted. So 0, 0 gives 2, then 1, 1 gives 4, and 0,
  // 1 gives 6.
  const struct {
    int separateAlpha, needFrameNumber, rawFile;
    // With img_rawFile on, the plain file name is dropped although img_file is still set to
    // beauty.png; the directory is kept in all three cases.
    const char *expectedFile;
    int expectedFlags;
  } flagCases[] = {
      {0, 0, 0, "beauty.png", 2},
      {1, 1, 0, "beauty.png", 4},
      {0, 1, 1, "", 6},
  };
  for (const auto &c : flagCases) {
    Plugin *out = make("SettingsOutput");
    set(out, new DefIntParam("img_separateAlpha", c.separateAlpha));
    set(out, new DefIntParam("img_file_needFrameNumber", c.needFrameNumber));
    set(out, new DefIntParam("img_rawFile", c.rawFile));
    set(out, new DefStringParam("img_file", "beauty.png"));
    set(out, new DefStringParam("img_dir", "/tmp/out"));
    set(out, new DefIntParam("img_width", 320));
    set(out, new DefRealParam("anim_end", 4.0));
    TmkLumoCore::SequenceData sd(nullptr);
    auto *opts = static_cast<SequenceDataOutputOptions *>(sd.newInterface(EXT_SDATA_OUTPUT_OPTIONS));
    // Both bits start out set, so the hook has to clear them and not merely add to them. Bit 1
    // belongs to neither parameter and must survive: the first case ends with 2 | 1, which is 3.
    opts->outputFlags = 2 | 4 | 1;
    settingsOf(out)->setupSequenceData(&sd);
    EXPECT_STREQ(opts->fileName, c.expectedFile);
    EXPECT_STREQ(opts->filePath, "/tmp/out");
    EXPECT_EQ(opts->outputFlags, c.expectedFlags | 1);
    EXPECT_EQ(opts->tiledFile, c.rawFile);
    // The default of img_rawFileVFB is passed on even when img_rawFile is off.
    EXPECT_EQ(opts->tiledFrameBufferMode, 1);
    EXPECT_EQ(opts->width, 320);
    EXPECT_EQ(opts->framesPerSecond, 1.0f);
    // The animation range goes to the sequence itself, not to the output options record that takes
    // the other values checked here.
    EXPECT_EQ(sd.endTime, 4.0);
  }
}

// Intervals whose frames an int cannot count, or memory could not hold, from
// a scene file: the record keeps its list and the render is told why.
TEST_F(SettingsLibraryTest, OutputIgnoresAFramesListTooLongToRender) {
  // The frames are 2147483648, 4294967296, 16777218 and 16777218. The first is one more than an
  // int can count, the second would wrap to 0 in 32 bits. In the last two no single interval is
  // longer than the cap of 16777216; only the sum is, 8388609 + 8388609 in the final one, so the
  // total has to be checked across elements.
  const std::vector<std::vector<int>> lists[] = {
      {{0, 2147483647}},
      {{-2147483647 - 1, 2147483647}},
      {{1, 2}, {0, 16777215}},
      {{0, 1 << 23}, {0, 1 << 23}},
  };
  for (const auto &frames : lists) {
    Plugin *out = make("SettingsOutput");
    set(out, new FrameListParam(frames));
    RecordingProgress progress;
    TmkLumoCore::SequenceData sd(nullptr);
    // Has to be in place before the hook runs, since the message goes to the sequence's progress
    // callback.
    sd.progress = &progress;
    auto *opts = static_cast<SequenceDataOutputOptions *>(sd.newInterface(EXT_SDATA_OUTPUT_OPTIONS));
    ASSERT_NE(opts, nullptr);
    settingsOf(out)->setupSequenceData(&sd);
    // A new sequence starts with the single frame 0. Finding exactly that shows that nothing of
    // the refused list was stored, not even the interval {1, 2} that comes before the long one.
    EXPECT_EQ(std::vector<int>(opts->frames, opts->frames + opts->frameCount), std::vector<int>{0});
    // The whole list is compared, so the message must come exactly once, however many intervals
    // the list has.
    EXPECT_EQ(progress.at(19998),
              std::vector<std::string>{
                  "[SettingsOutput] The frames list names more frames than can be rendered; it is ignored.\n"});
  }
  // The longest list that is kept.
  Plugin *out = make("SettingsOutput");
  set(out, new FrameListParam({{1, 16777215}, {9}}));
  TmkLumoCore::SequenceData sd(nullptr);
  auto *opts = static_cast<SequenceDataOutputOptions *>(sd.newInterface(EXT_SDATA_OUTPUT_OPTIONS));
  settingsOf(out)->setupSequenceData(&sd);
  // The interval gives 16777215 frames and the single frame one more, which is 16777216, exactly
  // the cap. One frame further is refused, so the limit itself is still allowed. The last two
  // entries show that the end of the interval and the element after it were both stored.
  ASSERT_EQ(opts->frameCount, 16777216);
  EXPECT_EQ(opts->frames[16777214], 16777215);
  EXPECT_EQ(opts->frames[16777215], 9);
}

// A list beyond the cap in a process that has little address space beyond
// what it holds: it asks for none of the 8 GB the list would take.
TEST_F(SettingsLibraryTest, OutputFrameListBeyondTheCapAllocatesNothingUnderALimit) {
  if (LumoTest::underAddressSanitizer())
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
  // Made before the fork, so that loading and setting up are not subject to the limit; only the
  // hook itself and the sequence record are. The list has 2000000001 frames of four bytes each.
  Plugin *out = make("SettingsOutput");
  set(out, new FrameListParam({{0, 2000000000}}));
  // A child process takes the limit, since lowering it in the test process would affect every test
  // that runs afterwards.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The limit is 256 shifted by 20 bits, or 268435456 bytes. The child reports through its exit
    // code: 3 if the limit could not be set, 4 without an output record, 1 if the frame list
    // changed and 0 if it was kept. It leaves by _exit so that it does not run the exit handlers
    // and flush the buffers it shares with the parent's copy.
    if (!LumoTest::limitAddressSpace(256u << 20)) _exit(3);
    TmkLumoCore::SequenceData sd(nullptr);
    auto *opts = static_cast<SequenceDataOutputOptions *>(sd.newInterface(EXT_SDATA_OUTPUT_OPTIONS));
    if (!opts) _exit(4);
    settingsOf(out)->setupSequenceData(&sd);
    // One frame is what a new sequence holds, so a count of 1 means that the list was refused and
    // the record left as it was.
    _exit(opts->frameCount == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal, for example after an allocation failure that nobody caught, has no
  // exit code. This has to be checked before WEXITSTATUS means anything.
  ASSERT_TRUE(WIFEXITED(status)) << "the child did not survive";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A plain LumoSequenceData does not offer the extra records that the front end's sequence has.
// Settings types that need one must report that and carry on with whatever they can still write.
TEST_F(SettingsLibraryTest, OutputWithoutItsRecordWarnsOnceAndKeepsTheRange) {
  Plugin *out = make("SettingsOutput");
  set(out, new DefRealParam("anim_start", 2.0));
  set(out, new DefRealParam("anim_end", 9.0));
  RecordingProgress progress;
  LumoSequenceData bare;
  bare.progress = &progress;
  settingsOf(out)->setupSequenceData(&bare);
  EXPECT_EQ(progress.at(19998),
            std::vector<std::string>{"[SettingsOutput] Cannot get EXT_SDATA_OUTPUT_OPTIONS interface.\n"});
  // Counts the messages of all levels, where the line above looked at one level only, so a second
  // complaint elsewhere would show.
  EXPECT_EQ(progress.messages.size(), 1u);
  // The range lives in the sequence itself, so it is written although the options record is
  // missing; the hook must not return before that.
  EXPECT_EQ(bare.startTime, 2.0);
  EXPECT_EQ(bare.endTime, 9.0);

  // With no progress callback there is nobody to tell, and the hook must get through that quietly.
  // The callback is then put back and another environment plug-in run, so the one environment
  // message in the final list comes from the second run.
  bare.progress = nullptr;
  settingsOf(make("SettingsEnvironment"))->setupSequenceData(&bare);
  bare.progress = &progress;
  settingsOf(make("SettingsEnvironment"))->setupSequenceData(&bare);
  settingsOf(make("SettingsUnitsInfo"))->setupSequenceData(&bare);
  // The texts are compared in full, prefix included. The environment's prefix reads
  // EnvironmentSettings, unlike its plug-in name SettingsEnvironment, so it cannot be put together
  // from the type name.
  EXPECT_EQ(progress.at(19998),
            (std::vector<std::string>{"[SettingsOutput] Cannot get EXT_SDATA_OUTPUT_OPTIONS interface.\n",
                                      "[EnvironmentSettings] Cannot get EXT_SDATA_BGMAP interface.\n",
                                      "[SettingsUnitsInfo] Cannot get EXT_SDATA_UNITSINFO interface.\n"}));
}

// A size already present in the frame wins over the parameter, and a zero counts as not filled.
// The frame can thus be given its own size in advance, and the settings complete the rest.
TEST_F(SettingsLibraryTest, OutputFillsOnlyEmptyFrameSizes) {
  Plugin *out = make("SettingsOutput");
  set(out, new DefIntParam("img_width", 1024));
  set(out, new DefRealParam("img_pixelAspect", 1.5));
  // A null sequence must be accepted, and the frame hook that follows must still deliver the
  // parameter values.
  settingsOf(out)->setupSequenceData(nullptr);
  LumoFrameData fd;
  fd.img_width = 800;
  // NaN is not equal to zero, so it counts as filled and must be left alone. A test written as not
  // greater than zero would treat it as empty and overwrite it.
  fd.rgn_left = std::nanf("");
  settingsOf(out)->setupFrameData(&fd);
  EXPECT_EQ(fd.img_width, 800);
  // Nothing was put into the height, so the default of 480 arrives, while the width of 800 beside
  // it is kept although the parameter says 1024.
  EXPECT_EQ(fd.img_height, 480);
  // The pixel aspect parameter ends up in the frame under another name, devAspect.
  EXPECT_EQ(fd.devAspect, 1.5f);
  EXPECT_TRUE(std::isnan(fd.rgn_left));
  // This is the region parameter's own default. It follows neither the 800 in the frame nor the
  // 1024 set for the image width.
  EXPECT_EQ(fd.rgn_width, 640.0f);
  EXPECT_EQ(fd.r_height, 480);
  // Emptying the width and running the hook again fills it from the parameter, which shows that
  // the 800 was kept because of its value and not because the hook skips widths.
  fd.img_width = 0;
  settingsOf(out)->setupFrameData(&fd);
  EXPECT_EQ(fd.img_width, 1024);
}

// The four slots behave differently when their switch is off. The GI slot is left as it was, while
// the reflection slot receives the background's values. Refraction is switched on here and takes
// its own color.
TEST_F(SettingsLibraryTest, EnvironmentSlotsAndUnits) {
  Plugin *env = make("SettingsEnvironment");
  set(env, new DefColorParam("bg_color", Color(0.1f, 0.2f, 0.3f)));
  set(env, new DefRealParam("bg_mult", 2.0));
  set(env, new DefIntParam("use_gi", 0));
  set(env, new DefIntParam("use_refract", 1));
  set(env, new DefColorParam("refract_color", Color(0.5f, 0.5f, 0.0f)));
  TmkLumoCore::SequenceData sd(nullptr);
  auto *map = static_cast<SequenceDataBgMap *>(sd.newInterface(EXT_SDATA_BGMAP));
  ASSERT_NE(map, nullptr);
  // Values unlike any default, so that the checks below can tell a slot left alone from one
  // written with the GI parameters, whose defaults are black and 1.
  map->slots[SequenceDataBgMap::GI].color = Color(0.9f, 0.8f, 0.7f);
  map->slots[SequenceDataBgMap::GI].multiplier = 3.0f;
  settingsOf(env)->setupSequenceData(&sd);
  EXPECT_EQ(map->slots[SequenceDataBgMap::Background].color.g, 0.2f);
  EXPECT_EQ(map->slots[SequenceDataBgMap::Background].multiplier, 2.0f);
  // use_reflect is off by default, so this slot must hold the blue of bg_color, 0.3, and not the
  // black of reflect_color.
  EXPECT_EQ(map->slots[SequenceDataBgMap::Reflection].color.b, 0.3f);
  EXPECT_EQ(map->slots[SequenceDataBgMap::Refraction].color.r, 0.5f);
  // Refraction uses its own multiplier, here the default of 1, and not the background's 2: a
  // switched-on slot takes nothing from the background.
  EXPECT_EQ(map->slots[SequenceDataBgMap::Refraction].multiplier, 1.0f);
  EXPECT_EQ(map->slots[SequenceDataBgMap::GI].color.r, 0.9f);
  EXPECT_EQ(map->slots[SequenceDataBgMap::GI].multiplier, 3.0f);

  Plugin *units = make("SettingsUnitsInfo");
  set(units, new DefRealParam("meters_scale", 0.0254));
  set(units, new DefVectorParam("scene_upDir", Vector(0.0f, 1.0f, 0.0f)));
  auto *info = static_cast<SequenceDataUnitsInfo *>(sd.newInterface(EXT_SDATA_UNITSINFO));
  ASSERT_NE(info, nullptr);
  settingsOf(units)->setupSequenceData(&sd);
  // The parameter is a float and the record holds a double. The value passes through float on the
  // way, so the expectation does too: double(0.0254f) differs from 0.0254 in the later digits.
  EXPECT_EQ(info->metersScale, double(0.0254f));
  EXPECT_EQ(info->photometricScale, double(0.001f));
  EXPECT_EQ(info->upDirection.y, 1.0f);
  // The default direction is 0, 0, 1, so the 0 in z shows that the whole vector was replaced and
  // not just the component that became 1.
  EXPECT_EQ(info->upDirection.z, 0.0f);
}

// Reads one field of the render parameters as a number; unsigned fields as
// the int whose bits they hold, so a negative setting reads back as itself.
template <auto Group, auto Field> double paramField(const LumoParams &p) {
  // Follows two member pointers: first the group inside the parameters, then the field inside that
  // group. Both are template arguments, so each instance is a plain function without state and its
  // address can be stored in a table.
  const auto value = p.*Group.*Field;
  // For example -1 stored in an unsigned field is 4294967295; going through int32_t gives -1
  // again, the number in the table row. Without this step negative settings of unsigned fields
  // would compare as huge values.
  if constexpr (std::is_unsigned_v<decltype(value)>) return double(int32_t(value));
  else return double(value);
}
// The counterpart for texts. It returns a std::string of its own, so the result can be compared by
// content and does not depend on the record.
template <auto Group, auto Field> std::string paramText(const LumoParams &p) { return p.*Group.*Field; }
// Gives the address of the reader for one field. The struct name is needed besides the group name
// because a member pointer is written with the type of the group. A misspelt field fails to
// compile instead of reading the wrong place.
#define LUMO_FIELD(group, type, field) paramField<&LumoParams::group, &LumoParams::type::field>
#define LUMO_TEXT(group, type, field) paramText<&LumoParams::group, &LumoParams::type::field>

// A parameter set on its own to a value (most out of their hinted range, the
// booleans away from their defaults) and the field of the sequence's render
// parameters that must receive it (want: the value itself unless given, the
// end of its range where the value lies outside it).
struct TargetRow {
  const char *type;
  const char *param;
  double value;
  // Reads the field from a finished record. The same function is applied to the defaults and to
  // the record under test.
  double (*field)(const LumoParams &);
  // NaN means that the row gives no separate expectation. Zero could not serve as the mark,
  // because some rows do expect a 0 after limiting.
  double want = std::nan("");
};

// Most numbers pass through even when they make no sense, such as a color mapping type of 9.
// Limited are a few counts of subdivisions and samples, where 300 becomes 256 and -2 becomes 1.
// Float values must be exact in binary, like 0.375, since a 0.1 would come back as the nearest
// float and differ. Parameters that do not reach a field of their own, such as dark_mult or
// dmc_show_samples, are tested separately below.
const TargetRow kTargets[] = {
    {"SettingsImageSampler", "type", 1, LUMO_FIELD(image_sampler, ImageSampler, type)},
    {"SettingsImageSampler", "fixed_subdivs", 300, LUMO_FIELD(image_sampler, ImageSampler, fixed_subdivs), 256},
    {"SettingsImageSampler", "dmc_minSubdivs", 70, LUMO_FIELD(image_sampler, ImageSampler, dmc_minSubdivs)},
    {"SettingsImageSampler", "dmc_maxSubdivs", -2, LUMO_FIELD(image_sampler, ImageSampler, dmc_maxSubdivs), 1},
    {"SettingsImageSampler", "dmc_threshold", -0.25, LUMO_FIELD(image_sampler, ImageSampler, dmc_threshold)},
    {"SettingsImageSampler", "subdivision_minRate", 5, LUMO_FIELD(image_sampler, ImageSampler, subdivision_minRate)},
    {"SettingsImageSampler", "subdivision_maxRate", -6, LUMO_FIELD(image_sampler, ImageSampler, subdivision_maxRate)},
    {"SettingsImageSampler", "subdivision_jitter", 0, LUMO_FIELD(image_sampler, ImageSampler, subdivision_jitter)},
    {"SettingsImageSampler", "subdivision_threshold", 2.5,
     LUMO_FIELD(image_sampler, ImageSampler, subdivision_threshold)},
    {"SettingsImageSampler", "subdivision_edges", 1, LUMO_FIELD(image_sampler, ImageSampler, subdivision_edges)},
    {"SettingsImageSampler", "subdivision_normals", 1, LUMO_FIELD(image_sampler, ImageSampler, subdivision_normals)},
    {"SettingsImageSampler", "subdivision_normals_threshold", -1.5,
     LUMO_FIELD(image_sampler, ImageSampler, subdivision_normals_threshold)},
    {"SettingsDMCSampler", "time_dependent", 1, LUMO_FIELD(dmc_sampler, DmcSampler, time_dependent)},
    {"SettingsDMCSampler", "adaptive_amount", 1.5, LUMO_FIELD(dmc_sampler, DmcSampler, adaptive_amount)},
    {"SettingsDMCSampler", "adaptive_threshold", -0.125, LUMO_FIELD(dmc_sampler, DmcSampler, adaptive_threshold)},
    {"SettingsDMCSampler", "adaptive_min_samples", -8, LUMO_FIELD(dmc_sampler, DmcSampler, adaptive_min_samples), 0},
    {"SettingsDMCSampler", "subdivs_mult", 0.5, LUMO_FIELD(dmc_sampler, DmcSampler, subdivs_mult)},
    {"SettingsDMCSampler", "path_sampler_type", 7, LUMO_FIELD(dmc_sampler, DmcSampler, path_sampler_type)},
    {"SettingsColorMapping", "type", 9, LUMO_FIELD(color_mapping, ColorMapping, type)},
    {"SettingsColorMapping", "affect_background", 0, LUMO_FIELD(color_mapping, ColorMapping, affect_background)},
    {"SettingsColorMapping", "gamma", 2.25, LUMO_FIELD(color_mapping, ColorMapping, gamma)},
    {"SettingsColorMapping", "subpixel_mapping", 1, LUMO_FIELD(color_mapping, ColorMapping, subpixel_mapping)},
    {"SettingsColorMapping", "clamp_output", 1, LUMO_FIELD(color_mapping, ColorMapping, clamp_output)},
    {"SettingsColorMapping", "clamp_level", -1, LUMO_FIELD(color_mapping, ColorMapping, clamp_level)},
    {"SettingsColorMapping", "adaptation_only", 1, LUMO_FIELD(color_mapping, ColorMapping, adaptation_only)},
    {"SettingsColorMapping", "linearWorkflow", 1, LUMO_FIELD(color_mapping, ColorMapping, linearWorkflow)},
    {"SettingsOptions", "geom_displacement", 0, LUMO_FIELD(options, Options, geom_displacement)},
    {"SettingsOptions", "geom_doHidden", 0, LUMO_FIELD(options, Options, geom_doHidden)},
    {"SettingsOptions", "light_doLights", 0, LUMO_FIELD(options, Options, light_doLights)},
    {"SettingsOptions", "light_doDefaultLights", 0, LUMO_FIELD(options, Options, light_doDefaultLights)},
    {"SettingsOptions", "light_doHiddenLights", 0, LUMO_FIELD(options, Options, light_doHiddenLights)},
    {"SettingsOptions", "light_doShadows", 0, LUMO_FIELD(options, Options, light_doShadows)},
    {"SettingsOptions", "light_onlyGI", 1, LUMO_FIELD(options, Options, light_onlyGI)},
    {"SettingsOptions", "gi_dontRenderImage", 1, LUMO_FIELD(options, Options, gi_dontRenderImage)},
    {"SettingsOptions", "mtl_reflectionRefraction", 0, LUMO_FIELD(options, Options, mtl_reflectionRefraction)},
    {"SettingsOptions", "mtl_limitDepth", 1, LUMO_FIELD(options, Options, mtl_limitDepth)},
    {"SettingsOptions", "mtl_maxDepth", -4, LUMO_FIELD(options, Options, mtl_maxDepth)},
    {"SettingsOptions", "mtl_doMaps", 0, LUMO_FIELD(options, Options, mtl_doMaps)},
    {"SettingsOptions", "mtl_filterMaps", 0, LUMO_FIELD(options, Options, mtl_filterMaps)},
    {"SettingsOptions", "mtl_filterMapsForSecondaryRays", 0,
     LUMO_FIELD(options, Options, mtl_filterMapsForSecondaryRays)},
    {"SettingsOptions", "mtl_transpMaxLevels", -1, LUMO_FIELD(options, Options, mtl_transpMaxLevels)},
    {"SettingsOptions", "mtl_transpCutoff", 2, LUMO_FIELD(options, Options, mtl_transpCutoff)},
    {"SettingsOptions", "mtl_override_on", 1, LUMO_FIELD(options, Options, mtl_override_on)},
    {"SettingsOptions", "mtl_glossy", 0, LUMO_FIELD(options, Options, mtl_glossy)},
    {"SettingsOptions", "geom_backfaceCull", 1, LUMO_FIELD(options, Options, geom_backfaceCull)},
    {"SettingsOptions", "ray_bias", -0.5, LUMO_FIELD(options, Options, ray_bias)},
    {"SettingsOptions", "misc_lowThreadPriority", 1, LUMO_FIELD(options, Options, misc_lowThreadPriority)},
    {"SettingsRaycaster", "maxLevels", -5, LUMO_FIELD(raycaster, Raycaster, maxLevels)},
    {"SettingsRaycaster", "minLeafSize", 0.25, LUMO_FIELD(raycaster, Raycaster, minLeafSize)},
    {"SettingsRaycaster", "faceLevelCoef", -3, LUMO_FIELD(raycaster, Raycaster, faceLevelCoef)},
    {"SettingsRaycaster", "dynMemLimit", -1, LUMO_FIELD(raycaster, Raycaster, dynMemLimit)},
    {"SettingsRaycaster", "optLevel", 3, LUMO_FIELD(raycaster, Raycaster, optLevel)},
    {"SettingsDefaultDisplacement", "override_on", 0, LUMO_FIELD(displacement, Displacement, override_on)},
    {"SettingsDefaultDisplacement", "edgeLength", -2, LUMO_FIELD(displacement, Displacement, edgeLength)},
    {"SettingsDefaultDisplacement", "viewDependent", 0, LUMO_FIELD(displacement, Displacement, viewDependent)},
    {"SettingsDefaultDisplacement", "maxSubdivs", -256, LUMO_FIELD(displacement, Displacement, maxSubdivs), 1},
    {"SettingsDefaultDisplacement", "tightBounds", 0, LUMO_FIELD(displacement, Displacement, tightBounds)},
    {"SettingsDefaultDisplacement", "amount", 0.125, LUMO_FIELD(displacement, Displacement, amount)},
    {"SettingsDefaultDisplacement", "relative", 1, LUMO_FIELD(displacement, Displacement, relative)},
    {"SettingsMotionBlur", "on", 1, LUMO_FIELD(moblur, Moblur, on)},
    {"SettingsMotionBlur", "geom_samples", -2, LUMO_FIELD(moblur, Moblur, geom_samples)},
    {"SettingsMotionBlur", "low_samples", 9, LUMO_FIELD(moblur, Moblur, low_samples)},
    {"SettingsMotionBlur", "duration", 0.25, LUMO_FIELD(moblur, Moblur, duration)},
    // Both subdivision fields of the group.
    {"SettingsMotionBlur", "subdivs", 10, LUMO_FIELD(moblur, Moblur, subdivs)},
    {"SettingsMotionBlur", "subdivs", 10, LUMO_FIELD(moblur, Moblur, reserved2)},
    {"SettingsMotionBlur", "bias", -1, LUMO_FIELD(moblur, Moblur, bias)},
    {"SettingsMotionBlur", "interval_center", 0.75, LUMO_FIELD(moblur, Moblur, interval_center)},
    {"SettingsGI", "on", 1, LUMO_FIELD(gi, Gi, on)},
    {"SettingsGI", "refract_caustics", 0, LUMO_FIELD(gi, Gi, refract_caustics)},
    {"SettingsGI", "reflect_caustics", 1, LUMO_FIELD(gi, Gi, reflect_caustics)},
    {"SettingsGI", "saturation", 2.5, LUMO_FIELD(gi, Gi, saturation)},
    {"SettingsGI", "contrast", -1, LUMO_FIELD(gi, Gi, contrast)},
    {"SettingsGI", "contrast_base", 0.25, LUMO_FIELD(gi, Gi, contrast_base)},
    {"SettingsGI", "primary_engine", 7, LUMO_FIELD(gi, Gi, primary_engine)},
    {"SettingsGI", "primary_multiplier", -0.5, LUMO_FIELD(gi, Gi, primary_multiplier)},
    {"SettingsGI", "secondary_engine", -1, LUMO_FIELD(gi, Gi, secondary_engine)},
    {"SettingsGI", "secondary_multiplier", 4, LUMO_FIELD(gi, Gi, secondary_multiplier)},
    {"SettingsGI", "ao_on", 1, LUMO_FIELD(gi, Gi, ao_on)},
    {"SettingsGI", "ao_radius", 0.5, LUMO_FIELD(gi, Gi, ao_radius)},
    {"SettingsGI", "ao_amount", -0.25, LUMO_FIELD(gi, Gi, ao_amount)},
    {"SettingsGI", "ao_subdivs", -3, LUMO_FIELD(gi, Gi, ao_subdivs), 0},
    {"SettingsDMCGI", "subdivs", -1, LUMO_FIELD(gi, Gi, dmcgi_subdivs), 0},
    {"SettingsDMCGI", "depth", 30, LUMO_FIELD(gi, Gi, dmcgi_depth)},
    {"SettingsPhotonMap", "bounces", -1, LUMO_FIELD(photon_map, PhotonMap, bounces)},
    {"SettingsPhotonMap", "max_photons", 0, LUMO_FIELD(photon_map, PhotonMap, max_photons)},
    {"SettingsPhotonMap", "prefilter", 1, LUMO_FIELD(photon_map, PhotonMap, prefilter)},
    {"SettingsPhotonMap", "prefilter_samples", -10, LUMO_FIELD(photon_map, PhotonMap, prefilter_samples)},
    {"SettingsPhotonMap", "mode", 7, LUMO_FIELD(photon_map, PhotonMap, mode)},
    {"SettingsPhotonMap", "auto_search_distance", 0, LUMO_FIELD(photon_map, PhotonMap, auto_search_distance)},
    {"SettingsPhotonMap", "search_distance", 2.5, LUMO_FIELD(photon_map, PhotonMap, search_distance)},
    {"SettingsPhotonMap", "convex_hull_estimate", 1, LUMO_FIELD(photon_map, PhotonMap, convex_hull_estimate)},
    {"SettingsPhotonMap", "dont_delete", 0, LUMO_FIELD(photon_map, PhotonMap, dont_delete)},
    {"SettingsPhotonMap", "auto_save", 1, LUMO_FIELD(photon_map, PhotonMap, auto_save)},
    {"SettingsPhotonMap", "store_direct_light", 0, LUMO_FIELD(photon_map, PhotonMap, store_direct_light)},
    {"SettingsPhotonMap", "multiplier", -1.5, LUMO_FIELD(photon_map, PhotonMap, multiplier)},
    {"SettingsPhotonMap", "max_density", 3, LUMO_FIELD(photon_map, PhotonMap, max_density)},
    {"SettingsPhotonMap", "retrace_corners", 0.5, LUMO_FIELD(photon_map, PhotonMap, retrace_corners)},
    {"SettingsPhotonMap", "retrace_bounces", -2, LUMO_FIELD(photon_map, PhotonMap, retrace_bounces)},
    {"SettingsPhotonMap", "show_calc_phase", 1, LUMO_FIELD(photon_map, PhotonMap, show_calc_phase)},
    {"SettingsCaustics", "on", 0, LUMO_FIELD(caustics, Caustics, on)},
    {"SettingsCaustics", "max_photons", -30, LUMO_FIELD(caustics, Caustics, max_photons)},
    {"SettingsCaustics", "search_distance", 0.5, LUMO_FIELD(caustics, Caustics, search_distance)},
    {"SettingsCaustics", "max_density", -1, LUMO_FIELD(caustics, Caustics, max_density)},
    {"SettingsCaustics", "multiplier", 2, LUMO_FIELD(caustics, Caustics, multiplier)},
    {"SettingsCaustics", "mode", 7, LUMO_FIELD(caustics, Caustics, mode)},
    {"SettingsCaustics", "dont_delete", 0, LUMO_FIELD(caustics, Caustics, dont_delete)},
    {"SettingsCaustics", "auto_save", 1, LUMO_FIELD(caustics, Caustics, auto_save)},
    {"SettingsCaustics", "show_calc_phase", 1, LUMO_FIELD(caustics, Caustics, show_calc_phase)},
    {"SettingsIrradianceMap", "min_rate", 3, LUMO_FIELD(irradiance_map, IrradianceMap, min_rate)},
    {"SettingsIrradianceMap", "max_rate", -4, LUMO_FIELD(irradiance_map, IrradianceMap, max_rate)},
    {"SettingsIrradianceMap", "subdivs", -50, LUMO_FIELD(irradiance_map, IrradianceMap, subdivs), 0},
    {"SettingsIrradianceMap", "interp_samples", 0, LUMO_FIELD(irradiance_map, IrradianceMap, interp_samples)},
    {"SettingsIrradianceMap", "calc_interp_samples", -15,
     LUMO_FIELD(irradiance_map, IrradianceMap, calc_interp_samples)},
    {"SettingsIrradianceMap", "interp_frames", 9, LUMO_FIELD(irradiance_map, IrradianceMap, interp_frames)},
    {"SettingsIrradianceMap", "color_threshold", -0.375, LUMO_FIELD(irradiance_map, IrradianceMap, color_threshold)},
    {"SettingsIrradianceMap", "normal_threshold", 1.25, LUMO_FIELD(irradiance_map, IrradianceMap, normal_threshold)},
    {"SettingsIrradianceMap", "distance_threshold", -2, LUMO_FIELD(irradiance_map, IrradianceMap, distance_threshold)},
    {"SettingsIrradianceMap", "detail_enhancement", 1, LUMO_FIELD(irradiance_map, IrradianceMap, detail_enhancement)},
    {"SettingsIrradianceMap", "detail_radius", -60, LUMO_FIELD(irradiance_map, IrradianceMap, detail_radius)},
    {"SettingsIrradianceMap", "detail_subdivs_mult", 0.5,
     LUMO_FIELD(irradiance_map, IrradianceMap, detail_subdivs_mult)},
    {"SettingsIrradianceMap", "detail_scale", 5, LUMO_FIELD(irradiance_map, IrradianceMap, detail_scale)},
    {"SettingsIrradianceMap", "randomize_samples", -1, LUMO_FIELD(irradiance_map, IrradianceMap, randomize_samples)},
    {"SettingsIrradianceMap", "interpolation_mode", 9, LUMO_FIELD(irradiance_map, IrradianceMap, interpolation_mode)},
    {"SettingsIrradianceMap", "lookup_mode", -3, LUMO_FIELD(irradiance_map, IrradianceMap, lookup_mode)},
    {"SettingsIrradianceMap", "mode", 7, LUMO_FIELD(irradiance_map, IrradianceMap, mode)},
    {"SettingsIrradianceMap", "dont_delete", 0, LUMO_FIELD(irradiance_map, IrradianceMap, dont_delete)},
    {"SettingsIrradianceMap", "show_samples", 1, LUMO_FIELD(irradiance_map, IrradianceMap, show_samples)},
    {"SettingsIrradianceMap", "show_calc_phase", 0, LUMO_FIELD(irradiance_map, IrradianceMap, show_calc_phase)},
    {"SettingsIrradianceMap", "show_direct_light", 1, LUMO_FIELD(irradiance_map, IrradianceMap, show_direct_light)},
    {"SettingsIrradianceMap", "multiple_views", 1, LUMO_FIELD(irradiance_map, IrradianceMap, multiple_views)},
    {"SettingsIrradianceMap", "multipass", 0, LUMO_FIELD(irradiance_map, IrradianceMap, multipass)},
    {"SettingsIrradianceMap", "check_sample_visibility", 1,
     LUMO_FIELD(irradiance_map, IrradianceMap, check_sample_visibility)},
    {"SettingsIrradianceMap", "auto_save", 1, LUMO_FIELD(irradiance_map, IrradianceMap, auto_save)},
    {"SettingsLightCache", "subdivs", -500, LUMO_FIELD(light_cache, LightCache, subdivs), 0},
    {"SettingsLightCache", "sample_size", -0.5, LUMO_FIELD(light_cache, LightCache, sample_size)},
    {"SettingsLightCache", "filter_type", 7, LUMO_FIELD(light_cache, LightCache, filter_type)},
    {"SettingsLightCache", "filter_samples", -5, LUMO_FIELD(light_cache, LightCache, filter_samples)},
    {"SettingsLightCache", "filter_size", 1.5, LUMO_FIELD(light_cache, LightCache, filter_size)},
    {"SettingsLightCache", "prefilter", 1, LUMO_FIELD(light_cache, LightCache, prefilter)},
    {"SettingsLightCache", "prefilter_samples", 0, LUMO_FIELD(light_cache, LightCache, prefilter_samples)},
    {"SettingsLightCache", "depth", -100, LUMO_FIELD(light_cache, LightCache, depth)},
    {"SettingsLightCache", "show_calc_phase", 0, LUMO_FIELD(light_cache, LightCache, show_calc_phase)},
    {"SettingsLightCache", "store_direct_light", 0, LUMO_FIELD(light_cache, LightCache, store_direct_light)},
    {"SettingsLightCache", "world_scale", 1, LUMO_FIELD(light_cache, LightCache, world_scale)},
    {"SettingsLightCache", "mode", 7, LUMO_FIELD(light_cache, LightCache, mode)},
    {"SettingsLightCache", "dont_delete", 0, LUMO_FIELD(light_cache, LightCache, dont_delete)},
    {"SettingsLightCache", "auto_save", 0, LUMO_FIELD(light_cache, LightCache, auto_save)},
    {"SettingsLightCache", "num_passes", -4, LUMO_FIELD(light_cache, LightCache, num_passes)},
    {"SettingsLightCache", "use_for_glossy_rays", 1, LUMO_FIELD(light_cache, LightCache, use_for_glossy_rays)},
    {"SettingsLightCache", "adaptive_sampling", 1, LUMO_FIELD(light_cache, LightCache, adaptive_sampling)},
    {"SettingsLightCache", "multiple_views", 1, LUMO_FIELD(light_cache, LightCache, multiple_views)},
    {"SettingsLightCache", "min_paths_per_sample", -16, LUMO_FIELD(light_cache, LightCache, min_paths_per_sample)},
    {"SettingsLightCache", "adaptive_dirs_only", 1, LUMO_FIELD(light_cache, LightCache, adaptive_dirs_only)},
    {"SettingsRegionsGenerator", "xc", -48, LUMO_FIELD(regions, Regions, xc)},
    {"SettingsRegionsGenerator", "yc", 0, LUMO_FIELD(regions, Regions, yc)},
    {"SettingsRegionsGenerator", "xymeans", 7, LUMO_FIELD(regions, Regions, xymeans)},
    {"SettingsRegionsGenerator", "seqtype", 9, LUMO_FIELD(regions, Regions, seqtype)},
    {"SettingsRegionsGenerator", "reverse", 1, LUMO_FIELD(regions, Regions, reverse)},
};

// The string parameters: the text the list holds arrives in the field of
// the same name.
const struct {
  const char *type;
  const char *param;
  // Same shape as the reader in TargetRow but returning a text, which is why the string parameters
  // need a table of their own.
  std::string (*field)(const LumoParams &);
} kTextTargets[] = {
    {"SettingsPhotonMap", "file", LUMO_TEXT(photon_map, PhotonMap, file)},
    {"SettingsPhotonMap", "auto_save_file", LUMO_TEXT(photon_map, PhotonMap, auto_save_file)},
    {"SettingsCaustics", "file", LUMO_TEXT(caustics, Caustics, file)},
    {"SettingsCaustics", "auto_save_file", LUMO_TEXT(caustics, Caustics, auto_save_file)},
    {"SettingsIrradianceMap", "file", LUMO_TEXT(irradiance_map, IrradianceMap, file)},
    {"SettingsIrradianceMap", "auto_save_file", LUMO_TEXT(irradiance_map, IrradianceMap, auto_save_file)},
    {"SettingsLightCache", "file", LUMO_TEXT(light_cache, LightCache, file)},
    {"SettingsLightCache", "auto_save_file", LUMO_TEXT(light_cache, LightCache, auto_save_file)},
};
#undef LUMO_FIELD
#undef LUMO_TEXT

// Each parameter's value set on its own arrives in its field unchanged (a
// boolean as 0 or 1), and no other field of its type's rows moves; with
// nothing set, every field takes the parameter's default.
TEST_F(SettingsLibraryTest, SequenceDataTakesEachValueInItsField) {
  std::map<std::string, std::vector<const TargetRow *>> byType;
  // Groups the rows by type so that all rows of a type can be compared with each other. The
  // pointers lead into the constant table, which outlives the map.
  for (const TargetRow &row : kTargets) byType[row.type].push_back(&row);
  // Pins how many types the table covers, so a misspelt type name or a block lost in an edit is
  // noticed before the loop.
  ASSERT_EQ(byType.size(), 14u);
  for (const auto &[type, rows] : byType) {
    SCOPED_TRACE(type);
    LumoParameterListDesc *pd = host.getParameterDesc(manager->findPluginDescByName(type.c_str())->getPluginID());
    ASSERT_NE(pd, nullptr);
    // The result of a plug-in with nothing set. It serves twice: each field is compared with the
    // described default, and later it is the state in which the other fields must remain.
    LumoSequenceData defaults;
    settingsOf(make(type.c_str()))->setupSequenceData(&defaults);
    for (const TargetRow *row : rows) {
      SCOPED_TRACE(row->param);
      const int index = pd->findParam(row->param);
      ASSERT_GE(index, 0);
      LumoPluginParameter *def = pd->getParamDefault(index);
      // Decides both how the default is read and which kind of parameter is made. The numeric
      // kinds in the table are floats, ints and booleans, and booleans are handled as ints.
      const bool isFloat = pd->getParamType(index) == paramtype_float;
      EXPECT_EQ(row->field(defaults.params), isFloat ? double(def->getFloat(0, 0.0)) : double(def->getInt(0, 0.0)));

      // A new plug-in for each row, so that the values set by earlier rows are gone and exactly
      // one parameter differs from the defaults.
      Plugin *p = make(type.c_str());
      if (isFloat) set(p, new DefRealParam(row->param, row->value));
      else set(p, new DefIntParam(row->param, int(row->value)));
      LumoSequenceData sd;
      settingsOf(p)->setupSequenceData(&sd);
      const double want = std::isnan(row->want) ? row->value : row->want;
      // If the expected number were the default, the next check would pass even when the parameter
      // is ignored. This guards the table: a new row needs a value that differs from the default
      // after limiting.
      EXPECT_NE(row->field(defaults.params), want) << "the value does not show a write";
      EXPECT_EQ(row->field(sd.params), want);
      // Rows with the same parameter are skipped by name, not by position. The subdivs of the
      // motion blur has two rows, for subdivs and for reserved2, and both fields move together
      // when it is set.
      for (const TargetRow *other : rows)
        if (std::string(other->param) != row->param) {
          EXPECT_EQ(other->field(sd.params), other->field(defaults.params)) << other->param;
        }
    }
  }
  for (const auto &t : kTextTargets) {
    SCOPED_TRACE(std::string(t.type) + "." + t.param);
    Plugin *p = make(t.type);
    const std::string text = std::string(t.param) + ".map";
    set(p, new DefStringParam(t.param, text.c_str()));
    LumoSequenceData sd;
    // Puts a text into every file field first. When the row sets auto_save_file, the file field of
    // the same type must lose the old text, which shows that a path nobody set is written as well
    // and does not keep what the record had.
    sd.params.photon_map.file = sd.params.caustics.file = sd.params.irradiance_map.file = sd.params.light_cache.file =
        "old";
    settingsOf(p)->setupSequenceData(&sd);
    EXPECT_EQ(t.field(sd.params), text);
    // Only the other path of the same type is looked at, since the hook has no business in the
    // remaining groups, which still hold the old text.
    for (const auto &other : kTextTargets)
      if (std::string(other.type) == t.type && std::string(other.param) != t.param) {
        EXPECT_EQ(other.field(sd.params), "");
      }
  }
}

// The float nearest 10^18, the default search distance of both photon maps.
TEST_F(SettingsLibraryTest, UnlimitedSearchDistanceIsTheNearestFloat) {
  // Both types describe this default as 1e18, and both must store the very same float.
  for (const char *type : {"SettingsPhotonMap", "SettingsCaustics"}) {
    LumoSequenceData sd;
    // Cleared beforehand, so the number found below must have been written by the hook and cannot
    // be the record's own initial value.
    sd.params.photon_map.search_distance = sd.params.caustics.search_distance = 0.0f;
    settingsOf(make(type))->setupSequenceData(&sd);
    const float d = std::string(type) == "SettingsCaustics" ? sd.params.caustics.search_distance
                                                            : sd.params.photon_map.search_distance;
    // Floats near 10^18 are 2^36, or 68719476736, apart. The nearest one lies 15693250560 below,
    // less than half a step, so the exact value is 999999984306749440. Compared as doubles, a
    // neighbouring float would not pass.
    EXPECT_EQ(double(d), 999999984306749440.0) << type;
    EXPECT_EQ(std::nextafter(d, 0.0f) < 1e18f, true);
  }
}

// Two parameters share one field. The sampler type decides which is used: dmc_show_samples for
// type 1, subdivision_show_samples for type 2, and neither for other types, which give 0.
TEST_F(SettingsLibraryTest, ShowSamplesFollowsTheSamplerType) {
  const struct {
    // Rows with opposite flags, such as 1, 1, 0 and 1, 0, 1, show that the flag of the other
    // sampler is ignored. Types 9 and -1 have both flags on and still expect 0, so an unknown type
    // must not fall through to either.
    int type, dmc, subdivision, want;
  } cases[] = {
      {0, 1, 1, 0}, {1, 1, 0, 1}, {1, 0, 1, 0}, {2, 1, 0, 0}, {2, 0, 1, 1}, {9, 1, 1, 0}, {-1, 1, 1, 0},
  };
  for (const auto &c : cases) {
    Plugin *p = make("SettingsImageSampler");
    set(p, new DefIntParam("type", c.type));
    set(p, new DefIntParam("dmc_show_samples", c.dmc));
    set(p, new DefIntParam("subdivision_show_samples", c.subdivision));
    LumoSequenceData sd;
    // Neither 0 nor 1, so the cases that expect 0 prove that the field is written and not just
    // left alone.
    sd.params.image_sampler.subdivision_show_samples = 5;
    settingsOf(p)->setupSequenceData(&sd);
    // An unknown type is stored as it is; it only switches the samples off.
    EXPECT_EQ(sd.params.image_sampler.type, c.type);
    EXPECT_EQ(sd.params.image_sampler.subdivision_show_samples, c.want) << c.type << c.dmc << c.subdivision;
  }
}

// What each type leaves alone: the fields it has no parameter for, the
// other GI type's part of the shared group; the irradiance map's field that
// it always clears.
TEST_F(SettingsLibraryTest, FieldsOutsideATypeStayAsTheyWere) {
  // One sequence goes through several types in turn, with the watched fields marked as 77
  // beforehand. Whatever is still 77 at the end was touched by none of them.
  LumoSequenceData sd;
  // A reference into the sequence and not a copy, so the checks further down see what the hooks
  // have written in the meantime.
  LumoParams &p = sd.params;
  p.image_sampler.filter_on = p.image_sampler.reserved1 = p.image_sampler.reserved2 = 77;
  p.dmc_sampler.reserved1 = 77.0f;
  p.options.reserved1 = 77;
  p.moblur.reserved1 = p.moblur.reserved4 = p.moblur.reserved5 = p.moblur.reserved6 = p.moblur.reserved8 = 77;
  p.moblur.reserved3 = p.moblur.reserved7 = 77.0f;
  p.gi.dmcgi_subdivs = p.gi.dmcgi_depth = p.gi.save_maps_per_frame = 77;
  p.irradiance_map.reserved1 = 77;
  // Has save_maps_per_frame set to 1, yet the field of that name must keep its 77: the parameter
  // exists, but the sequence hook does not copy it.
  Plugin *gi = make("SettingsGI");
  set(gi, new DefIntParam("save_maps_per_frame", 1));
  for (const char *type : {"SettingsImageSampler", "SettingsDMCSampler", "SettingsOptions", "SettingsMotionBlur"})
    settingsOf(make(type))->setupSequenceData(&sd);
  settingsOf(gi)->setupSequenceData(&sd);
  settingsOf(make("SettingsIrradianceMap"))->setupSequenceData(&sd);
  EXPECT_EQ(p.image_sampler.filter_on, 77);
  EXPECT_EQ(p.image_sampler.reserved1, 77);
  EXPECT_EQ(p.image_sampler.reserved2, 77);
  EXPECT_EQ(p.dmc_sampler.reserved1, 77.0f);
  EXPECT_EQ(p.options.reserved1, 77);
  // The five marks add up to 385, so one check covers all of them; a field reset to 0 or to a
  // default would change the sum.
  EXPECT_EQ(p.moblur.reserved1 + p.moblur.reserved4 + p.moblur.reserved5 + p.moblur.reserved6 + p.moblur.reserved8,
            5 * 77);
  EXPECT_EQ(p.moblur.reserved3 + p.moblur.reserved7, 2 * 77.0f);
  // SettingsGI and SettingsDMCGI share the gi group. The first must leave these two fields to the
  // second, so the order in which the types run does not matter for them.
  EXPECT_EQ(p.gi.dmcgi_subdivs, 77);
  EXPECT_EQ(p.gi.dmcgi_depth, 77);
  EXPECT_EQ(p.gi.save_maps_per_frame, 77);
  // The exception among the marked fields: the irradiance map hook sets this one to 0 although no
  // parameter stands behind it.
  EXPECT_EQ(p.irradiance_map.reserved1, 0);

  // The brute-force type writes only its pair, whatever GI says.
  p.gi.on = 1;
  // None of these is a default: the engine would be 0 and the saturation 1. They must come through
  // the SettingsDMCGI hook unchanged, while its own pair takes its defaults of 8 and 3 in place of
  // the marks.
  p.gi.primary_engine = 3;
  p.gi.saturation = 0.5f;
  settingsOf(make("SettingsDMCGI"))->setupSequenceData(&sd);
  EXPECT_EQ(p.gi.dmcgi_subdivs, 8);
  EXPECT_EQ(p.gi.dmcgi_depth, 3);
  EXPECT_EQ(p.gi.on, 1);
  EXPECT_EQ(p.gi.primary_engine, 3u);
  EXPECT_EQ(p.gi.saturation, 0.5f);
  // GI off still writes its engines and multipliers; caustics default on.
  settingsOf(make("SettingsGI"))->setupSequenceData(&sd);
  settingsOf(make("SettingsCaustics"))->setupSequenceData(&sd);
  EXPECT_EQ(p.gi.on, 0);
  // The engine set to 3 above is replaced by its default, although GI is off: the hook does not
  // stop at the switch, so the record holds consistent engine values either way.
  EXPECT_EQ(p.gi.primary_engine, 0u);
  EXPECT_EQ(p.gi.secondary_engine, 2u);
  EXPECT_EQ(p.caustics.on, 1);
  // Without a sequence nothing is written and nothing fails.
  settingsOf(make("SettingsLightCache"))->setupSequenceData(nullptr);
}

// A float whose value is 1 + t at time t.
class ClockFloatParam : public DefRealParam {
public:
  // The base is given 0.0, but the getters below never return it. A 0 read from this parameter
  // would mean that something other than these getters was used.
  explicit ClockFloatParam(const char *name) : DefRealParam(name, 0.0) {}
  // Both getters follow the clock, so the result is the same whether a reader asks for a float or
  // a double: 1 at time 0 and 6 at time 5.
  float getFloat(int, double t) override { return float(1.0 + t); }
  double getDouble(int, double t) override { return 1.0 + t; }
};

// Gamma goes to the sequence, while the two multipliers go to the frame. The frame hook must read
// them at time 0, no matter at which time the parameter list was last cached.
TEST_F(SettingsLibraryTest, ColorMappingMultipliersReachOnlyTheFrameAtTimeZero) {
  Plugin *cm = make("SettingsColorMapping");
  set(cm, new ClockFloatParam("dark_mult"));
  set(cm, new DefRealParam("bright_mult", 4.0));
  set(cm, new DefRealParam("gamma", 2.2));
  LumoSequenceData sd;
  LumoFrameData fd;
  settingsOf(cm)->setupSequenceData(&sd);
  EXPECT_EQ(sd.params.color_mapping.gamma, 2.2f);
  // The frame has not been passed to a hook yet, so this is its own initial value. It happens to
  // equal what the clock parameter gives at time 0, which is why dark_mult is zeroed further down.
  EXPECT_EQ(fd.dark_mult, 1.0f);
  EXPECT_EQ(fd.bright_mult, 1.0f);
  // Cached at another time in between, the frame still gets time 0's.
  lumoOf(cm)->getParameterList()->cacheParams(5.0);
  settingsOf(cm)->setupFrameData(&fd);
  // The cache was filled for time 5, where dark_mult is 6. A 1 means that the hook read the
  // parameters again at time 0 instead of using what was cached.
  EXPECT_EQ(fd.dark_mult, 1.0f);
  EXPECT_EQ(fd.bright_mult, 4.0f);
  lumoOf(cm)->getParameterList()->cacheParams(5.0);
  // Removes the 1 the frame already held, so the second pass proves that the hook writes the
  // value. The cache is again filled for time 5 first.
  fd.dark_mult = 0.0f;
  settingsOf(cm)->setupFrameData(&fd);
  EXPECT_EQ(fd.dark_mult, 1.0f);
  // A null frame must be accepted without a write, as a null sequence is elsewhere.
  settingsOf(cm)->setupFrameData(nullptr);
}

// The hook does more than copy numbers: it puts a generator object into the sequence that matches
// seqtype. The plug-in keeps that object, and the sequence only points at it.
TEST_F(SettingsLibraryTest, RegionsInstallTheGeneratorOfTheirOrder) {
  Plugin *regions = make("SettingsRegionsGenerator");
  LumoSequenceData sd;
  settingsOf(regions)->setupSequenceData(&sd);
  ASSERT_NE(sd.regionsGenerator, nullptr);
  // Nothing is set, so this is the default order, number 4 in the table.
  EXPECT_EQ(sd.regionsGenerator->getType(), regsGenOrder_triangulation);
  EXPECT_EQ(sd.params.regions.seqtype, 4);
  std::vector<RegsGen *> installed;
  // Goes through the orders from 0 upwards, so position and order agree in installed and
  // installed[regsGenOrder_checker] is the checker. The pointers stay valid because the plug-ins
  // behind them live until TearDown.
  for (int seqtype = 0; seqtype < regsGenOrder_count; ++seqtype) {
    Plugin *p = make("SettingsRegionsGenerator");
    set(p, new DefIntParam("seqtype", seqtype));
    settingsOf(p)->setupSequenceData(&sd);
    ASSERT_NE(sd.regionsGenerator, nullptr);
    EXPECT_EQ(sd.regionsGenerator->getType(), seqtype);
    installed.push_back(sd.regionsGenerator);
    // The same one again: the plug-in keeps its generators.
    settingsOf(p)->setupSequenceData(&sd);
    // A second run must find the same object. A new one per call would leave users of the earlier
    // pointer with a generator that the sequence no longer names.
    EXPECT_EQ(sd.regionsGenerator, installed.back());
  }
  // The installed checker hands out the worked order.
  RegsGen *checker = installed[regsGenOrder_checker];
  // Shows that the installed object really works and does not just report its type. The order has
  // to be generated and then reset before getNext is asked for regions.
  ASSERT_EQ(checker->init(0, 0, 40, 30, 10, 10, 0), 0);
  checker->generateOrder();
  checker->reset(0);
  int index = -1;
  // The comma operator runs the two calls from left to right and keeps the second result; the
  // first region is passed over on purpose. A checker leaves out the direct neighbour at 10, so
  // the second region starts at 20 in the same row.
  const RegsGenRegion *second = (checker->getNext(&index), checker->getNext(&index));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->left, 20);
  EXPECT_EQ(second->top, 0);
  // The described orders run from 0 to 5, so 6 is the first number past the end, with a negative
  // and a far larger one beside it.
  for (int seqtype : {6, -1, 100}) {
    Plugin *p = make("SettingsRegionsGenerator");
    set(p, new DefIntParam("seqtype", seqtype));
    set(p, new DefIntParam("reverse", 1));
    // Puts a valid generator in first, so the null below must have been written. Keeping the old
    // one would leave the sequence with an order that does not belong to its seqtype.
    sd.regionsGenerator = installed[0];
    settingsOf(p)->setupSequenceData(&sd);
    EXPECT_EQ(sd.regionsGenerator, nullptr) << seqtype;
    // The numbers are still copied as given, even though no generator exists for them. Whoever
    // reads the sequence has to be ready for an unknown seqtype together with a null generator.
    EXPECT_EQ(sd.params.regions.seqtype, seqtype);
    EXPECT_EQ(sd.params.regions.reverse, 1);
  }
}

} // namespace
