// lumo_Settings loaded by the plug-in manager: descriptors and their order,
// every parameter of the camera, output, environment and units types, and the
// set-up hooks writing the front end's sequence and frame data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lumo/sdk.h"
#include "frontend/renderer/sequence_data.h"
#include "plugins/settings/base/setup_for_projection.h"
#include "tests/support/recording_progress.h"
#include "utils/params/def_params.h"
#include "utils/plugin/plugin_model.h"
#include "utils/pluginmanager/default_plugin_manager.h"
#include "tests/support/build_paths.h"

using namespace LUtils;

namespace {

struct Recorder : EnumPluginDescCallback {
  explicit Recorder(int refuse = 0) : refuseAt(refuse) {}
  int call(PluginDesc *d) override {
    names.push_back(d->getName());
    return int(names.size()) != refuseAt;
  }
  int refuseAt;
  std::vector<std::string> names;
};

// An int list whose elements are single frames or [start, end] pairs.
class FrameListParam : public LumoPluginParameter {
public:
  explicit FrameListParam(std::vector<std::vector<int>> e) : elements(std::move(e)) {}
  const char *getName() override { return "frames"; }
  int getCount(double) override { return open ? int(elements[size_t(open - 1)].size()) : int(elements.size()); }
  LumoParameterType getType(int i, double) override {
    return !open && elements[size_t(i)].size() != 1 ? paramtype_list : paramtype_int;
  }
  int openList(int i) override {
    opens++;
    if (elements[size_t(i)].size() == 1) return 0;
    open = i + 1;
    return open;
  }
  void closeList(int) override {
    closes++;
    open = 0;
  }
  int getInt(int i, double) override {
    return open ? elements[size_t(open - 1)][size_t(i)] : elements[size_t(i)][0];
  }
  std::vector<std::vector<int>> elements;
  int open = 0, opens = 0, closes = 0;
};

class SettingsLibraryTest : public ::testing::Test {
protected:
  void SetUp() override {
    manager = newDefaultPluginManager();
    lib = manager->loadLibrary((LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_Settings.so").c_str(), &host, nullptr);
    ASSERT_NE(lib, nullptr);
  }
  void TearDown() override {
    for (Plugin *p : plugins) manager->deletePlugin(p);
    manager->deleteAll();
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
  }
  Plugin *make(const char *type) {
    Plugin *p = manager->newPlugin(type, &host, 0);
    if (p) plugins.push_back(p);
    return p;
  }
  static RenderSettingsInterface *settingsOf(Plugin *p) {
    return static_cast<RenderSettingsInterface *>(p->newInterface(EXT_RENDER_SETTINGS));
  }
  static LumoPluginInterface *lumoOf(Plugin *p) {
    return static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN));
  }
  void set(Plugin *p, LumoPluginParameter *param) {
    owned.emplace_back(param);
    ASSERT_EQ(lumoOf(p)->setParameter(param), 1) << param->getName();
  }
  LumoPluginHost host;
  PluginManager *manager = nullptr;
  PluginLibDesc *lib = nullptr;
  std::vector<Plugin *> plugins;
  std::vector<std::unique_ptr<LumoPluginParameter>> owned;
};

TEST_F(SettingsLibraryTest, LibraryListsItsTypesLastBuiltFirst) {
  EXPECT_STREQ(lib->getName(), "Settings");
  EXPECT_STREQ(lib->getDescription(), "Settings for Lumo");
  Recorder all;
  EXPECT_EQ(lib->enumPluginDescs(&all), 5);
  EXPECT_EQ(all.names, (std::vector<std::string>{"SettingsUnitsInfo", "SettingsOutput", "SettingsEnvironment",
                                                 "SettingsCameraDof", "SettingsCamera"}));
  Recorder first(1);
  EXPECT_EQ(lib->enumPluginDescs(&first), 1);
  EXPECT_EQ(lib->enumPluginDescs(nullptr), 5);

  const struct {
    const char *name;
    uint64_t id;
  } ids[] = {{"SettingsCamera", 2005092101}, {"SettingsCameraDof", 2005092117}, {"SettingsOutput", 2005052502},
             {"SettingsEnvironment", 2005022401}, {"SettingsUnitsInfo", 2007041202}};
  for (const auto &c : ids) {
    PluginDesc *d = manager->findPluginDescByName(c.name);
    ASSERT_NE(d, nullptr) << c.name;
    EXPECT_EQ(d->getPluginID(), c.id) << c.name;
    EXPECT_TRUE(d->supportsInterface(EXT_RENDER_SETTINGS)) << c.name;
    EXPECT_TRUE(d->supportsInterface(EXT_LUMO_PLUGIN)) << c.name;
    EXPECT_FALSE(d->supportsInterface(EXT_RENDER_SETTINGS | (uint64_t(1) << 32))) << c.name;
    EXPECT_FALSE(d->supportsInterface(EXT_LUMO_SETUP_FOR_PROJECTION)) << c.name;
  }
}

struct ParamRow {
  const char *type;
  const char *name;
  int kind;
  double value[3];
  const char *help;
  const char *hints;
  int count = -1;
};

const ParamRow kRows[] = {
    {"SettingsCamera", "type", paramtype_int, {0},
     "Camera type: 0 - default, 1 - spherical, 2 - cylindrical point, 3 - cylindrical ortho, 4 - box, 5 - fish-eye, "
     "6 - warped spherical, 7 - orthogonal, 8 - pinhole", nullptr},
    {"SettingsCamera", "height", paramtype_float, {400}, "Height of the cylindrical (ortho) camera", nullptr},
    {"SettingsCamera", "dist", paramtype_float, {2},
     "Applies only to fish-eye camera. Controls distance to the sphere center", nullptr},
    {"SettingsCamera", "fov", paramtype_float, {0.7853982}, "Field of view", nullptr},
    {"SettingsCamera", "auto_fit", paramtype_bool, {1}, "The auto-fit option of the fish-eye camera", nullptr},
    {"SettingsCamera", "curve", paramtype_float, {1},
     "Controls the way the rendered images is warped. Applies only to fish-eye camera", nullptr},
    {"SettingsCamera", "dont_affect_settings", paramtype_bool, {0},
     "This is here so we can suppress a SettingsCamera node from affecting the main LumoRenderer sequence and "
     "frame data.", nullptr},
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
    {"SettingsOutput", "img_pixelAspect", paramtype_float, {1}, "Output image pixel aspect",
     "displayName=(Pixel aspect)"},
    {"SettingsOutput", "img_file", paramtype_string, {0},
     "Output image file - Note, if you are rendering to a tiled file format see img_rawFilePath",
     "displayName=(File name)"},
    {"SettingsOutput", "img_dir", paramtype_string, {0}, "Output image dir", "displayName=(Dir name)"},
    {"SettingsOutput", "img_file_needFrameNumber", paramtype_bool, {0},
     "If true, the frame number is added to the image file name", nullptr},
    {"SettingsOutput", "img_separateAlpha", paramtype_bool, {0},
     "If true, the alpha channel will be written to a separate file", nullptr},
    {"SettingsOutput", "img_rawFile", paramtype_bool, {0},
     "If true, Lumo will render to a tiled file format (.lmimg or .exr). This is automatically turned on for file "
     "formats that only support tiled writing (like .lmimg)", nullptr},
    {"SettingsOutput", "lmimg_file", paramtype_string, {0},
     "Output file if you choose to render to a tiled format like lmimg or exr", nullptr},
    {"SettingsOutput", "img_rawFileVFB", paramtype_int, {1},
     "If writing to a tiled file format, specifies whether a memory VFB window should be displayed (0 - no memory "
     "VFB, 1 - full memory VFB, 2 - preview)", nullptr},
    {"SettingsOutput", "anim_start", paramtype_double, {0}, "Start of animation range",
     "displayName=(Start animation)"},
    {"SettingsOutput", "anim_end", paramtype_double, {1}, "End of animation range", "displayName=(End animation)"},
    {"SettingsOutput", "frame_start", paramtype_int, {0}, "The frame number at the start of the animation range",
     "displayName=(Frame start)"},
    {"SettingsOutput", "frames_per_second", paramtype_float, {1}, "Number of frames per unit time",
     "displayName=(Frames per unit time)"},
    {"SettingsOutput", "frames", paramtype_int, {0},
     "List of frames to be rendered. May contain intervals in the form of lists with start and end frame", nullptr,
     0},
    {"SettingsOutput", "rgn_left", paramtype_float, {0}, "Image output region left coord",
     "displayName=(Image output region left coord)"},
    {"SettingsOutput", "rgn_width", paramtype_float, {640}, "Image output region width",
     "displayName=(Image output region width)"},
    {"SettingsOutput", "rgn_top", paramtype_float, {0}, "Image output region top coord",
     "displayName=(Image output region top coord)"},
    {"SettingsOutput", "rgn_height", paramtype_float, {480}, "Image output region height",
     "displayName=(Image output region height)"},
    {"SettingsOutput", "bmp_width", paramtype_int, {640}, "Output bitmap width", "displayName=(Bitmap width)"},
    {"SettingsOutput", "bmp_height", paramtype_int, {480}, "Output bitmap height", "displayName=(Bitmap height)"},
    {"SettingsOutput", "r_left", paramtype_int, {0}, "Bitmap output region left coord",
     "displayName=(Bitmap output region left coord)"},
    {"SettingsOutput", "r_width", paramtype_int, {640}, "Bitmap output region width",
     "displayName=(Bitmap output region width)"},
    {"SettingsOutput", "r_top", paramtype_int, {0}, "Bitmap output region top coord",
     "displayName=(Bitmap output region top coord)"},
    {"SettingsOutput", "r_height", paramtype_int, {480}, "Bitmap output region height",
     "displayName=(Bitmap output region height)"},
    {"SettingsEnvironment", "use_bg", paramtype_bool, {1}, "Whether or not to set background information", nullptr},
    {"SettingsEnvironment", "bg_color", paramtype_color, {0, 0, 0}, "Environment color", nullptr},
    {"SettingsEnvironment", "bg_tex", paramtype_texture, {0}, "Environment map", nullptr},
    {"SettingsEnvironment", "bg_mult", paramtype_float, {1}, "Environment multiplier", nullptr},
    {"SettingsEnvironment", "use_gi", paramtype_bool, {1}, "Whether or not to set gi information", nullptr},
    {"SettingsEnvironment", "gi_color", paramtype_color, {0, 0, 0}, "GI (skylight) color", nullptr},
    {"SettingsEnvironment", "gi_tex", paramtype_texture, {0}, "GI (skylight) map", nullptr},
    {"SettingsEnvironment", "gi_mult", paramtype_float, {1}, "GI (skylight)  multiplier", nullptr},
    {"SettingsEnvironment", "use_reflect", paramtype_bool, {0},
     "Whether or not to override the reflection environment ( by default this will just be the background "
     "information )", nullptr},
    {"SettingsEnvironment", "reflect_color", paramtype_color, {0, 0, 0}, "Reflection color", nullptr},
    {"SettingsEnvironment", "reflect_tex", paramtype_texture, {0}, "Reflection map", nullptr},
    {"SettingsEnvironment", "reflect_mult", paramtype_float, {1}, "Reflection multiplier", nullptr},
    {"SettingsEnvironment", "use_refract", paramtype_bool, {0},
     "Whether or not to override the refraction environment ( by default we use the background information )",
     nullptr},
    {"SettingsEnvironment", "refract_color", paramtype_color, {0, 0, 0}, "Refraction color", nullptr},
    {"SettingsEnvironment", "refract_tex", paramtype_texture, {0}, "Refraction map", nullptr},
    {"SettingsEnvironment", "refract_mult", paramtype_float, {1}, "Refraction  multiplier", nullptr},
    {"SettingsEnvironment", "environment_volume", paramtype_object, {0}, nullptr, nullptr},
    {"SettingsUnitsInfo", "meters_scale", paramtype_float, {1},
     "The number by which a 3d distance must be multiplied to covert it into meters.", nullptr},
    {"SettingsUnitsInfo", "photometric_scale", paramtype_float, {0.001},
     "The number by which the power of photometric lights should be scaled when rendering.", nullptr},
    {"SettingsUnitsInfo", "scene_upDir", paramtype_vector, {0, 0, 1}, "The 'up' direction for the scene.", nullptr},
};

std::string textOr(const char *s) { return s ? "\"" + std::string(s) + "\"" : "null"; }

TEST_F(SettingsLibraryTest, EveryParameterMatchesTheTable) {
  std::string lastType;
  int index = 0;
  for (const ParamRow &row : kRows) {
    SCOPED_TRACE(std::string(row.type) + "." + row.name);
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
        if (row.count == 0) {
          EXPECT_EQ(def->getCount(0.0), 0);
        } else {
          EXPECT_EQ(def->getInt(0, 0.0), int(row.value[0]));
        }
        break;
      case paramtype_float:
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->getFloat(0, 0.0), float(row.value[0]));
        break;
      case paramtype_double:
        ASSERT_NE(def, nullptr);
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
        EXPECT_EQ(def, nullptr);
        EXPECT_EQ(pd->getParamInterfaceId(index), EXT_VOLUMETRIC);
        EXPECT_EQ(EXT_VOLUMETRIC, 137523307536ull);
        break;
      default:
        EXPECT_EQ(def, nullptr);
    }
    index++;
  }
  EXPECT_EQ(host.getParameterDesc(2007041202)->getNumParams(), index);
}

TEST_F(SettingsLibraryTest, InterfacesOfTheBaseAndTheCameraProjection) {
  Plugin *cam = make("SettingsCamera");
  Plugin *dof = make("SettingsCameraDof");
  ASSERT_TRUE(cam && dof);
  for (Plugin *p : {cam, dof}) {
    RenderSettingsInterface *rs = settingsOf(p);
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->getInterfaceID(), 2004287504u);
    EXPECT_EQ(rs->getInterfaceName(), nullptr);
    EXPECT_EQ(rs->getPlugin(), static_cast<PluginBase *>(p));
    EXPECT_EQ(p->newInterface(EXT_RENDER_SETTINGS | (uint64_t(1) << 32)), nullptr);
    LumoPluginInterface *lp = lumoOf(p);
    ASSERT_NE(lp, nullptr);
    EXPECT_STREQ(lp->getInterfaceName(), "EXT_LUMO_PLUGIN");
    EXPECT_EQ(lp->getParameter("no_such_parameter"), nullptr);
  }
  PluginInterface *proj = cam->newInterface(EXT_LUMO_SETUP_FOR_PROJECTION);
  ASSERT_NE(proj, nullptr);
  EXPECT_STREQ(proj->getInterfaceName(), "EXT_LUMO_SETUP_FOR_PROJECTION");
  EXPECT_EQ(proj->getPlugin(), static_cast<PluginBase *>(cam));
  EXPECT_EQ(dof->newInterface(EXT_LUMO_SETUP_FOR_PROJECTION), nullptr);

  // Without its own setupFrameData a type leaves the frame alone.
  TmkLumoCore::FrameData fd;
  const float fov = fd.fov;
  settingsOf(make("SettingsUnitsInfo"))->setupFrameData(&fd);
  EXPECT_EQ(fd.fov, fov);
}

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
    const TmkLumoCore::FrameData before;
    settingsOf(cam)->setupSequenceData(&sd);
    lumoOf(cam)->frameBegin(nullptr);
    settingsOf(cam)->setupFrameData(&fd);
    if (suppress) {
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
    auto *proj = static_cast<LumoSetupForProjectionInterface *>(cam->newInterface(EXT_LUMO_SETUP_FOR_PROJECTION));
    LumoSequenceData rs;
    LumoFrameData rf;
    proj->setupSequence(&rs);
    proj->setupFrame(&rf);
    EXPECT_EQ(rs.params.camera_type, 5);
    EXPECT_EQ(rf.height, 12.5f);
    EXPECT_EQ(rf.dist, 3.0f);
    EXPECT_EQ(rf.fov, 1.25f);
  }
}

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
  EXPECT_EQ(fd.aperture, 5.0f);
  EXPECT_EQ(fd.dof_rotation, 0.75f);
}

TEST_F(SettingsLibraryTest, OutputFrameListsAndFlags) {
  const struct {
    std::vector<std::vector<int>> frames;
    std::vector<int> expected;  // empty: the previous list stays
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
    auto *frames = new FrameListParam(c.frames);
    set(out, frames);
    TmkLumoCore::SequenceData sd(nullptr);
    auto *opts = static_cast<SequenceDataOutputOptions *>(sd.newInterface(EXT_SDATA_OUTPUT_OPTIONS));
    ASSERT_NE(opts, nullptr);
    delete[] opts->frames;
    opts->frames = new int32_t[2]{41, 42};
    opts->frameCount = 2;
    settingsOf(out)->setupSequenceData(&sd);
    const std::vector<int> want = c.expected.empty() ? std::vector<int>{41, 42} : c.expected;
    EXPECT_EQ(std::vector<int>(opts->frames, opts->frames + opts->frameCount), want);
    EXPECT_EQ(frames->opens, frames->closes);
  }

  const struct {
    int separateAlpha, needFrameNumber, rawFile;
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
    opts->outputFlags = 2 | 4 | 1;
    settingsOf(out)->setupSequenceData(&sd);
    EXPECT_STREQ(opts->fileName, c.expectedFile);
    EXPECT_STREQ(opts->filePath, "/tmp/out");
    EXPECT_EQ(opts->outputFlags, c.expectedFlags | 1);
    EXPECT_EQ(opts->tiledFile, c.rawFile);
    EXPECT_EQ(opts->tiledFrameBufferMode, 1);
    EXPECT_EQ(opts->width, 320);
    EXPECT_EQ(opts->framesPerSecond, 1.0f);
    EXPECT_EQ(sd.endTime, 4.0);
  }
}

// Intervals whose frames an int cannot count, or memory could not hold, from
// a scene file: the record keeps its list and the render is told why.
TEST_F(SettingsLibraryTest, OutputIgnoresAFramesListTooLongToRender) {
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
    sd.progress = &progress;
    auto *opts = static_cast<SequenceDataOutputOptions *>(sd.newInterface(EXT_SDATA_OUTPUT_OPTIONS));
    ASSERT_NE(opts, nullptr);
    settingsOf(out)->setupSequenceData(&sd);
    EXPECT_EQ(std::vector<int>(opts->frames, opts->frames + opts->frameCount), std::vector<int>{0});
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
  ASSERT_EQ(opts->frameCount, 16777216);
  EXPECT_EQ(opts->frames[16777214], 16777215);
  EXPECT_EQ(opts->frames[16777215], 9);
}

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
  EXPECT_EQ(progress.messages.size(), 1u);
  EXPECT_EQ(bare.startTime, 2.0);
  EXPECT_EQ(bare.endTime, 9.0);

  bare.progress = nullptr;
  settingsOf(make("SettingsEnvironment"))->setupSequenceData(&bare);
  bare.progress = &progress;
  settingsOf(make("SettingsEnvironment"))->setupSequenceData(&bare);
  settingsOf(make("SettingsUnitsInfo"))->setupSequenceData(&bare);
  EXPECT_EQ(progress.at(19998), (std::vector<std::string>{
                                    "[SettingsOutput] Cannot get EXT_SDATA_OUTPUT_OPTIONS interface.\n",
                                    "[EnvironmentSettings] Cannot get EXT_SDATA_BGMAP interface.\n",
                                    "[SettingsUnitsInfo] Cannot get EXT_SDATA_UNITSINFO interface.\n"}));
}

TEST_F(SettingsLibraryTest, OutputFillsOnlyEmptyFrameSizes) {
  Plugin *out = make("SettingsOutput");
  set(out, new DefIntParam("img_width", 1024));
  set(out, new DefRealParam("img_pixelAspect", 1.5));
  settingsOf(out)->setupSequenceData(nullptr);
  LumoFrameData fd;
  fd.img_width = 800;
  fd.rgn_left = std::nanf("");
  settingsOf(out)->setupFrameData(&fd);
  EXPECT_EQ(fd.img_width, 800);
  EXPECT_EQ(fd.img_height, 480);
  EXPECT_EQ(fd.devAspect, 1.5f);
  EXPECT_TRUE(std::isnan(fd.rgn_left));
  EXPECT_EQ(fd.rgn_width, 640.0f);
  EXPECT_EQ(fd.r_height, 480);
  fd.img_width = 0;
  settingsOf(out)->setupFrameData(&fd);
  EXPECT_EQ(fd.img_width, 1024);
}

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
  map->slots[SequenceDataBgMap::GI].color = Color(0.9f, 0.8f, 0.7f);
  map->slots[SequenceDataBgMap::GI].multiplier = 3.0f;
  settingsOf(env)->setupSequenceData(&sd);
  EXPECT_EQ(map->slots[SequenceDataBgMap::Background].color.g, 0.2f);
  EXPECT_EQ(map->slots[SequenceDataBgMap::Background].multiplier, 2.0f);
  EXPECT_EQ(map->slots[SequenceDataBgMap::Reflection].color.b, 0.3f);
  EXPECT_EQ(map->slots[SequenceDataBgMap::Refraction].color.r, 0.5f);
  EXPECT_EQ(map->slots[SequenceDataBgMap::Refraction].multiplier, 1.0f);
  EXPECT_EQ(map->slots[SequenceDataBgMap::GI].color.r, 0.9f);
  EXPECT_EQ(map->slots[SequenceDataBgMap::GI].multiplier, 3.0f);

  Plugin *units = make("SettingsUnitsInfo");
  set(units, new DefRealParam("meters_scale", 0.0254));
  set(units, new DefVectorParam("scene_upDir", Vector(0.0f, 1.0f, 0.0f)));
  auto *info = static_cast<SequenceDataUnitsInfo *>(sd.newInterface(EXT_SDATA_UNITSINFO));
  ASSERT_NE(info, nullptr);
  settingsOf(units)->setupSequenceData(&sd);
  EXPECT_EQ(info->metersScale, double(0.0254f));
  EXPECT_EQ(info->photometricScale, double(0.001f));
  EXPECT_EQ(info->upDirection.y, 1.0f);
  EXPECT_EQ(info->upDirection.z, 0.0f);
}

} // namespace
