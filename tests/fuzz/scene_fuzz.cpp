// Scene-level fuzz harness: every parameter of every registered plug-in type
// (the parameter tables the libraries give the core), set to hostile values
// on a tiny scene that uses the type, rendered at 8 x 8 through the front
// end's renderer in a child process under a time and a memory limit. A case
// fails when its child crashes, outlives its time, or grows past its memory.
//
//   scene_fuzz PLUGIN_DIR [--values=N|all] [--per-type=N] [--every=K] [--offset=I] [--type=T]
//              [--param=P] [--value=V] [--seconds=S] [--engine-seconds=E] [--memory-mb=M]
//              [--jobs=J] [--list] [--verbose]
//   scene_fuzz PLUGIN_DIR --asset-paths
//   scene_fuzz PLUGIN_DIR --limits     the ranges of the tables, in Markdown

// --values: hostile values per parameter (all, or N of them starting at a
// place fixed by the type and parameter names), --per-type: N parameters of
// each type (every type keeps at least one), --every/--offset: every K-th
// case from the I-th. Each render is aborted (as its user would) after half
// its --seconds (a progressive engine's after at most --engine-seconds, 2 by
// default), and must end within the other half. Prints one line per
// failure and a summary; the exit status is the number of failed cases (at
// most 100).
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frontend/renderer/advanced_plugin_renderer.h"
#include "lumo/geometry/render_services.h"
#include "lumo/lumo_plugin.h"
#include "lumo/lumo_vfb.h"
#include "lumo/parameter_list_desc.h"
#include "lumo/plugin_host.h"
#include "lumo/region_done_callback.h"
#include "utils/messages/progress_callback.h"
#include "utils/params/def_params.h"
#include "utils/params/list_params.h"
#include "utils/params/texture_interfaces.h"
#include "utils/plugin/enum_callbacks.h"
#include "utils/plugin/plugin_desc.h"
#include "utils/pluginmanager/plugin_manager.h"

using namespace LUtils;

namespace {

// --- Cases: one parameter of one type and one hostile value for it.

struct Param {
  std::string type, name;
  int code, count;
  bool ranged = false;
  ParamRange range{0.0, 0.0, RangeRule::Clamp};
  bool inputFile = false; // the plug-in says it names a file it reads
};

// A hostile value: its name, and the parameter object it makes for a
// parameter (self: the instance under test, other: an unrelated plug-in of
// the scene, the light).
struct Hostile {
  std::string name;
  std::function<LumoPluginParameter *(const char *param, PluginBase *self, PluginBase *other)> make;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
const std::string kLongText(65536, 'x');

std::vector<Hostile> intValues() {
  std::vector<Hostile> v;
  for (long long n : {0LL, -1LL, 1LL << 16, 46341LL, 100000LL, (long long)INT32_MIN, (long long)INT32_MAX})
    v.push_back(
        {std::to_string(n), [n](const char *p, PluginBase *, PluginBase *) { return new DefIntParam(p, int(n)); }});
  return v;
}

const std::vector<std::pair<const char *, double>> kReals = {
    {"0", 0.0},     {"-1", -1.0},     {"nan", double(kNaN)}, {"inf", double(kInf)}, {"-inf", -double(kInf)},
    {"1e30", 1e30}, {"-1e30", -1e30}, {"1e-30", 1e-30},      {"1e-5", 1e-5}};

std::vector<Hostile> realValues() {
  std::vector<Hostile> v;
  for (const auto &[name, x] : kReals)
    v.push_back({name, [x = x](const char *p, PluginBase *, PluginBase *) { return new DefRealParam(p, x); }});
  return v;
}

const std::vector<std::pair<const char *, float>> kComponents = {
    {"nan", kNaN}, {"inf", kInf}, {"1e30", 1e30f}, {"-1", -1.0f}, {"0", 0.0f}};

std::vector<Hostile> tripleValues(int code) {
  std::vector<Hostile> v;
  for (const auto &[name, x] : kComponents)
    v.push_back({std::string("all ") + name, [code, x = x](const char *p, PluginBase *, PluginBase *) {
                   LumoPluginParameter *made;
                   if (code == paramtype_vector) made = new DefVectorParam(p, Vector(x, x, x));
                   else if (code == paramtype_color) made = new DefColorParam(p, Color(x, x, x));
                   else made = new DefAColorParam(p, AColor(x, x, x, x));
                   return made;
                 }});
  return v;
}

std::vector<Hostile> transformValues(int code) {
  std::vector<Hostile> v;
  for (const auto &[name, x] : kComponents)
    v.push_back({std::string("all ") + name, [code, x = x](const char *p, PluginBase *, PluginBase *) {
                   const Matrix m(Vector(x, x, x), Vector(x, x, x), Vector(x, x, x));
                   LumoPluginParameter *made;
                   if (code == paramtype_matrix) made = new DefMatrixParam(p, m);
                   else made = new DefTransformParam(p, Transform(m, Vector(x, x, x)));
                   return made;
                 }});
  return v;
}

std::vector<Hostile> stringValues() {
  std::vector<Hostile> v;
  for (const char *s : {"", "/etc/passwd", "../../../../../etc/passwd", "%s%s%n%x%n", "no such file.png"})
    v.push_back({std::string("\"") + s + "\"",
                 [s](const char *p, PluginBase *, PluginBase *) { return new DefStringParam(p, s); }});
  v.push_back({"a 64 KiB text",
               [](const char *p, PluginBase *, PluginBase *) { return new DefStringParam(p, kLongText.c_str()); }});
  return v;
}

std::vector<Hostile> linkValues(int code) {
  std::vector<Hostile> v = {
      {"no object", [](const char *p, PluginBase *, PluginBase *) { return new DefPluginParam(p, nullptr); }},
      {"itself", [](const char *p, PluginBase *self, PluginBase *) { return new DefPluginParam(p, self); }},
      {"a light", [](const char *p, PluginBase *, PluginBase *other) { return new DefPluginParam(p, other); }},
  };
  if (code == paramtype_texture)
    v.push_back({"constant nan", [](const char *p, PluginBase *, PluginBase *) {
                   return new DefColorParam(p, Color(kNaN, kNaN, kNaN));
                 }});
  if (code == paramtype_texture_float)
    v.push_back({"constant nan", [](const char *p, PluginBase *, PluginBase *) { return new DefRealParam(p, kNaN); }});
  return v;
}

// A list of n copies of one element.
template <class L, class T> LumoPluginParameter *listOf(const char *p, int n, const T &element) {
  auto *list = new L(p);
  list->setCount(n);
  for (int i = 0; i < n; ++i) *list->item(i) = element;
  return list;
}

std::vector<Hostile> listValues(int code) {
  std::vector<Hostile> v;
  auto add = [&](const char *name, std::function<LumoPluginParameter *(const char *, int)> of, int n) {
    v.push_back({name, [of, n](const char *p, PluginBase *, PluginBase *) { return of(p, n); }});
  };
  std::function<LumoPluginParameter *(const char *, int)> hostile;
  switch (code) {
  case paramtype_int:
  case paramtype_bool: hostile = [](const char *p, int n) { return listOf<DefIntListParam>(p, n, INT32_MAX); }; break;
  case paramtype_float:
  case paramtype_double: hostile = [](const char *p, int n) { return listOf<DefFloatListParam>(p, n, kNaN); }; break;
  case paramtype_vector:
    hostile = [](const char *p, int n) { return listOf<DefVectorListParam>(p, n, Vector(kNaN, kInf, 1e30f)); };
    break;
  case paramtype_color:
    hostile = [](const char *p, int n) { return listOf<DefColorListParam>(p, n, Color(kNaN, kInf, -1.0f)); };
    break;
  case paramtype_acolor:
    hostile = [](const char *p, int n) { return listOf<DefAColorListParam>(p, n, AColor(kNaN, kInf, -1.0f, kNaN)); };
    break;
  case paramtype_transform:
    hostile = [](const char *p, int n) {
      return listOf<DefTransformListParam>(p, n, Transform(Matrix(0), Vector(kNaN, 0.0f, 0.0f)));
    };
    break;
  case paramtype_string:
    hostile = [](const char *p, int n) {
      auto *list = new DefStringListParam(p);
      for (int i = 0; i < n; ++i) list->addString(i % 2 ? "" : "/etc/passwd");
      return list;
    };
    break;
  default:
    // Plug-in and texture lists: entries that are null.
    hostile = [](const char *p, int n) {
      auto *list = new DefPluginListParam(p);
      list->setCount(n);
      return list;
    };
    break;
  }
  add("an empty list", hostile, 0);
  add("a list of one hostile value", hostile, 1);
  add("a list of 100000 hostile values", hostile, 100000);
  return v;
}

std::vector<Hostile> valuesFor(const Param &p) {
  const bool list = p.count >= 0;
  if (list && p.code != paramtype_list) return listValues(p.code);
  switch (p.code) {
  case paramtype_int:
  case paramtype_bool: return intValues();
  case paramtype_float:
  case paramtype_double: return realValues();
  case paramtype_vector:
  case paramtype_color:
  case paramtype_acolor: return tripleValues(p.code);
  case paramtype_matrix:
  case paramtype_transform: return transformValues(p.code);
  case paramtype_string: return stringValues();
  case paramtype_list: return listValues(paramtype_object);
  default: return linkValues(p.code);
  }
}

struct Case {
  Param param;
  int value;
  std::string valueName;
};

// The path the asset-path cases give their parameter (empty: a hostile value).
std::string pathCase;

uint32_t nameHash(const std::string &s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// --- The scene: an 8 x 8 image of a lit diffuse sphere, with the type under
// test placed where its kind belongs.

struct Quiet : ProgressCallback {
  int Init() override { return 1; }
  int Done() override { return 1; }
  int SetTotal(int) override { return 1; }
  int GetTotal() override { return 0; }
  int SetProgress(int) override { return 1; }
  int GetProgress() override { return 0; }
  void SetMainTitle(const char *) override {}
  void SetProgTitle(const char *) override {}
  // The user's abort, asked for once the render has run abortAfter seconds:
  // a long render (a progressive engine, thousands of frames) must then end.
  int CheckForAbort() override { return std::chrono::steady_clock::now() >= abortAt ? 1 : 0; }
  int GetAbort() override { return CheckForAbort(); }
  int SetAbort(int) override { return 0; }
  int DoesMessageProcessing() override { return 0; }
  int ProcessMessages() override { return 0; }
  int GetPause() override { return 0; }
  void SetPause(int) override {}
  void DumpMsg(int, int level, const char *format, ...) override {
    if (!verbose) return;
    va_list args;
    va_start(args, format);
    std::fprintf(stderr, "  [%d] ", level);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
  }
  void DisableDump() override {}
  void EnableDump() override {}
  void IncMsgIndent() override {}
  void DecMsgIndent() override {}
  void ClearException() override {}
  void SetException(int, const char *) override {}
  bool verbose = false;
  std::chrono::steady_clock::time_point abortAt = std::chrono::steady_clock::time_point::max();
};

class FuzzRenderer : public TmkLumoCore::AdvancedPluginRenderer {
public:
  ~FuzzRenderer() override {
    clear();
    vfb->deleteRegionDoneCallback(receiver);
    deleteDefaultLumoVFB(vfb);
  }
  void setupSequenceData(TmkLumoCore::SequenceData *sd) override {
    AdvancedPluginRenderer::setupSequenceData(sd);
    sd->imageOutput = receiver;
    sd->threadCount = 2;
    sd->progress = &progress;
    sd->slaveMarker = slave ? 1 : 0;
  }
  Quiet progress;
  // Renders as a render slave would: the job's marker set.
  bool slave = false;
  LumoVFB *vfb = newDefaultLumoVFB(nullptr, 0);
  RegionDoneCallback *receiver = vfb->newRegionDoneCallback(1);
};

// The renderer a case starts from, made and its libraries loaded once in the
// parent (null when they did not load): each child finds its own copy in the
// memory it shares with the parent, the libraries mapped and relocated and
// their types registered, and builds its scene on it.
FuzzRenderer *preloaded = nullptr;

void preload(const std::string &folder) {
  auto r = std::make_unique<FuzzRenderer>();
  if (r->load_library((folder + "/lumo_*.so").c_str())) preloaded = r.release();
}

struct Scene {
  // Takes the child's copy of the preloaded renderer, and deletes it last.
  explicit Scene(FuzzRenderer *renderer) : own(renderer), r(*renderer) {}
  std::unique_ptr<FuzzRenderer> own;
  FuzzRenderer &r;
  std::vector<std::unique_ptr<LumoPluginParameter>> owned;

  LumoPlugin *make(const char *type) { return r.new_plugin(type, r.generate_unique_url()); }
  void set(LumoPlugin *p, LumoPluginParameter *value) {
    owned.emplace_back(value);
    if (p) p->setParameter(value);
  }
  static PluginInterface *answers(LumoPlugin *p, uint64_t id) { return p ? p->newInterface(id) : nullptr; }
};

// A progressive engine's run has no end of its own and goes on to the abort;
// a hostile value shows in its first work orders, within this many seconds
// unless --engine-seconds says otherwise.
constexpr double kEngineRunSeconds = 2.0;

// Builds the scene around an instance of type, sets the case's value, renders.
int runCase(const Case &c, bool verbose, double abortAfter, double engineSeconds) {
  if (c.param.type == "RTEngine") abortAfter = std::min(abortAfter, engineSeconds);
  if (!preloaded) return 90;
  Scene s(std::exchange(preloaded, nullptr));
  s.r.progress.verbose = verbose;
  s.r.progress.abortAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(abortAfter * 1000.0));
  const bool isOutput = c.param.type == "SettingsOutput";
  LumoPlugin *t = s.make(c.param.type.c_str());
  if (!t) return 91;
  LumoPlugin *output = isOutput ? t : s.make("SettingsOutput");
  s.set(output, new DefIntParam("img_width", 8));
  s.set(output, new DefIntParam("img_height", 8));
  LumoPlugin *view = s.make("RenderView");
  s.set(view, new DefTransformParam("transform", Transform(Matrix(1), Vector(0.0f, 0.0f, 4.0f))));
  s.set(view, new DefRealParam("fov", 0.8));
  LumoPlugin *light = s.make("LightOmni");
  s.set(light, new DefTransformParam("transform", Transform(Matrix(1), Vector(2.0f, 2.0f, 4.0f))));
  LumoPlugin *sphere = s.make("GeomSphere");
  s.set(sphere, new DefIntParam("subdivs", 8));
  LumoPlugin *diffuse = s.make("BRDFDiffuse");
  LumoPlugin *node = s.make("Node");
  s.set(node, new DefPluginParam("geometry", sphere));
  s.set(node, new DefPluginParam("material", diffuse));

  // Where the type belongs: a geometry on a second node, a material or BRDF
  // on the sphere, a UVW generator or a bitmap under a texture, a texture on
  // the diffuse colour, a volume in the node; any other kind (lights,
  // settings, cameras, channels, engines) acts by being in the scene.
  const std::string &type = c.param.type;
  if (Scene::answers(t, EXT_STATIC_GEOM_SOURCE)) {
    LumoPlugin *second = s.make("Node");
    s.set(second, new DefPluginParam("geometry", t));
    s.set(second, new DefPluginParam("material", diffuse));
  } else if (Scene::answers(t, EXT_MATERIAL) || Scene::answers(t, EXT_BSDF)) {
    s.set(node, new DefPluginParam("material", t));
  } else if (type.rfind("UVWGen", 0) == 0 || Scene::answers(t, EXT_BITMAP_BUFFER)) {
    const bool bitmap = Scene::answers(t, EXT_BITMAP_BUFFER) != nullptr;
    LumoPlugin *tex = s.make(bitmap ? "TexBitmap" : "TexChecker");
    s.set(tex, new DefPluginParam(bitmap ? "bitmap" : "uvwgen", t));
    s.set(diffuse, new DefPluginParam("color_tex", tex));
  } else if (Scene::answers(t, EXT_TEXTURE) || Scene::answers(t, EXT_TEXTURE_FLOAT)) {
    const bool colour = Scene::answers(t, EXT_TEXTURE) != nullptr;
    LumoPlugin *checker = colour ? nullptr : s.make("TexChecker");
    if (checker) s.set(checker, new DefPluginParam("contrast", t));
    s.set(diffuse, new DefPluginParam("color_tex", colour ? t : checker));
  } else if (Scene::answers(t, EXT_VOLUMETRIC)) {
    s.set(node, new DefPluginParam("volume", t));
  }
  if (!pathCase.empty()) {
    s.r.slave = true;
    s.set(t, new DefStringParam(c.param.name.c_str(), pathCase.c_str()));
  } else {
    const std::vector<Hostile> values = valuesFor(c.param);
    s.set(t,
          values[size_t(c.value)].make(c.param.name.c_str(), static_cast<Plugin *>(t), static_cast<Plugin *>(light)));
  }
  s.r.renderSequence();
  return 0;
}

// --- The parent: the cases, one child each, and what became of them.

struct Outcome {
  bool failed = false;
  std::string what;
};

long residentBytes(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/statm", int(pid));
  FILE *f = std::fopen(path, "r");
  if (!f) return 0;
  long pages = 0, resident = 0;
  const int n = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  return n == 2 ? resident * sysconf(_SC_PAGESIZE) : 0;
}

struct Limits {
  double seconds = 20.0;
  long memoryBytes = 1024L << 20;
};

struct Running {
  pid_t pid;
  size_t index;
  std::chrono::steady_clock::time_point start;
  long peak = 0;
};

Outcome finish(int status, const Running &run, const Limits &limits, bool timedOut, bool tooBig) {
  Outcome o;
  if (timedOut) o.what = "no end within " + std::to_string(int(limits.seconds)) + " s";
  else if (tooBig) o.what = "grew past " + std::to_string(limits.memoryBytes >> 20) + " MB";
  else if (WIFSIGNALED(status)) o.what = std::string("crashed: ") + strsignal(WTERMSIG(status));
  else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) o.what = "exit status " + std::to_string(WEXITSTATUS(status));
  o.failed = !o.what.empty();
  (void)run;
  return o;
}

std::vector<Param> describedParams(const std::string &folder) {
  struct Descs : EnumPluginDescCallback {
    int call(PluginDesc *d) override {
      all.push_back(d);
      return 1;
    }
    std::vector<PluginDesc *> all;
  } descs;
  // The libraries stay loaded, so that every child finds them mapped.
  static LumoPluginHost host;
  static PluginManager *manager = newDefaultPluginManager();
  manager->loadLibrary((folder + "/lumo_*.so").c_str(), &host, nullptr);
  manager->enumPluginDescs(&descs);
  std::map<std::string, PluginDesc *> byName;
  for (PluginDesc *d : descs.all) byName[d->getName()] = d;
  std::vector<Param> params;
  for (const auto &[name, d] : byName) {
    LumoParameterListDesc *pd = host.getParameterDesc(d->getPluginID());
    for (int i = 0; pd && i < pd->getNumParams(); ++i)
      if (!pd->isOutputParam(i)) {
        Param p{name, pd->getParamName(i), pd->getParamType(i), pd->getParamCount(i)};
        p.ranged = pd->getParamRange(i, p.range);
        p.inputFile = pd->isInputFile(i);
        params.push_back(p);
      }
  }
  return params;
}

// --- Asset paths: every string parameter of every type is one of these; a
// parameter that names a file its instance reads is set, on a render slave
// whose job folder bounds every read, to a file outside that folder (by its
// absolute path, a relative path that climbs out, and a link inside the
// folder that leads out). The parent watches the file for opens (inotify),
// so a reader that opens it is caught however it reads; a file inside the
// folder, which must be opened, shows that the watch sees reads.

enum class StringKind { Reads, Writes, Names };
const std::map<std::string, StringKind> kStringParams = {
    {"BitmapBuffer.file", StringKind::Reads},
    {"GeomMeshFile.file", StringKind::Reads},
    {"LightIES.ies_file", StringKind::Reads},
    {"BRDFSimbiont.file", StringKind::Reads},
    // The GI maps' files are kept in the settings; nothing reads them.
    {"SettingsIrradianceMap.file", StringKind::Names},
    {"SettingsPhotonMap.file", StringKind::Names},
    {"SettingsLightCache.file", StringKind::Names},
    {"SettingsCaustics.file", StringKind::Names},
    {"SettingsIrradianceMap.auto_save_file", StringKind::Writes},
    {"SettingsPhotonMap.auto_save_file", StringKind::Writes},
    {"SettingsLightCache.auto_save_file", StringKind::Writes},
    {"SettingsCaustics.auto_save_file", StringKind::Writes},
    {"SettingsOutput.img_file", StringKind::Writes},
    {"SettingsOutput.img_dir", StringKind::Writes},
    {"SettingsOutput.lmimg_file", StringKind::Writes},
};
// Names of channels, tweaks and mappings.
bool isName(const Param &p) {
  return p.name == "name" || p.name == "channel_names" || p.name == "mapping_type" ||
         p.name.rfind("tweak_name_", 0) == 0;
}

// 1 when the case opened the file, 0 when it ended without, -1 when the case
// failed on its own (a crash, no end in its time).
int watchOpens(const std::string &file, const Case &c, double seconds) {
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, file.c_str(), IN_OPEN) < 0) return -1;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, 1), dup2(devnull, 2);
    std::_Exit(runCase(c, false, seconds / 2, kEngineRunSeconds));
  }
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  bool ended = false;
  while (!(ended = waitpid(pid, &status, WNOHANG) == pid) &&
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  alignas(inotify_event) char events[4096];
  const bool opened = read(watch, events, sizeof events) > 0;
  close(watch);
  if (opened) return 1;
  return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}

int checkAssetPaths(const std::vector<Param> &params) {
  char temp[] = "/tmp/lumo-asset-paths-XXXXXX";
  if (!mkdtemp(temp)) return 100;
  const std::string root = temp, job = root + "/job", outside = root + "/outside";
  mkdir(job.c_str(), 0700);
  mkdir(outside.c_str(), 0700);
  const std::string away = outside + "/asset", inside = job + "/asset";
  for (const std::string &f : {away, inside}) {
    FILE *out = std::fopen(f.c_str(), "w");
    if (!out) return 100;
    std::fputs("a file of some bytes, no format's\n", out);
    std::fclose(out);
  }
  symlink(away.c_str(), (job + "/link").c_str());
  setAssetSearchFolders(job.c_str(), job.c_str());
  setAssetFolderBound(job.c_str());
  int failures = 0, walked = 0;
  auto fail = [&](const std::string &what) {
    ++failures;
    std::printf("FAIL %s\n", what.c_str());
  };
  for (const Param &p : params) {
    if (p.code != paramtype_string) continue;
    const std::string key = p.type + "." + p.name;
    const auto kind = kStringParams.find(key);
    if (kind == kStringParams.end() && !isName(p)) {
      fail(key + ": a text parameter that is not known to name a file or not: add it to the table");
      continue;
    }
    // The scene loader's file check goes by the plug-in's mark: a file the
    // instance reads must carry it, and only such files.
    const bool reads = kind != kStringParams.end() && kind->second == StringKind::Reads;
    if (reads != p.inputFile)
      fail(key + (reads ? ": names a file its instance reads, but is not marked as an input file"
                        : ": is marked as an input file, but nothing reads it"));
    if (!reads) continue;
    ++walked;
    // The file inside the folder by its name alone (the job's own form).
    for (const std::string &given : {away, std::string("../outside/asset"), job + "/link", std::string("asset")}) {
      const Case c{p, 0, given};
      const bool expected = given == "asset";
      pathCase = given;
      const int seen = watchOpens(expected ? inside : away, c, 20.0);
      if (seen < 0) fail(key + " = " + given + ": the render failed");
      else if (expected && seen != 1) fail(key + " = " + given + ": a file inside the job's folder was not read");
      else if (!expected && seen == 1) fail(key + " = " + given + ": a file outside the job's folder was read");
    }
  }
  std::printf("%d parameters that name a file a plug-in reads, each given 3 paths out of the job's folder and one "
              "in: %d failed\n",
              walked, failures);
  pathCase.clear();
  unlink(away.c_str());
  unlink(inside.c_str());
  unlink((job + "/link").c_str());
  rmdir(job.c_str());
  rmdir(outside.c_str());
  rmdir(root.c_str());
  return failures + (walked < 4 ? 1 : 0);
}

// --- The bounds of the parameters, as docs/parameter-limits.md lists them:
// one table per family, in type and parameter order.
std::string familyOf(const std::string &type) {
  const auto starts = [&](const char *prefix) { return type.rfind(prefix, 0) == 0; };
  if (starts("Geom")) return "Geometry";
  if (starts("BRDF") || starts("Mtl") || starts("MayaMtl")) return "BRDFs and materials";
  if (starts("Light") || type == "SunLight") return "Lights";
  if (starts("Settings") || starts("Camera") || starts("RenderView") || starts("Filter") || starts("RenderChannel"))
    return "Settings, cameras and channels";
  if (starts("Tex") || starts("UVWGen") || type == "BitmapBuffer") return "Textures and UVW generators";
  return "Other plug-ins";
}

std::string boundText(double v) {
  char text[32];
  std::snprintf(text, sizeof text, v == std::floor(v) && std::fabs(v) < 1e15 ? "%.0f" : "%g", v);
  return text;
}

int printLimits(const std::vector<Param> &params) {
  std::map<std::string, std::vector<const Param *>> families;
  for (const Param &p : params)
    if (p.ranged) families[familyOf(p.type)].push_back(&p);
  for (const auto &[family, list] : families) {
    std::printf("\n### %s\n\n| type | parameter | range | outside it |\n|---|---|---|---|\n", family.c_str());
    for (const Param *p : list)
      std::printf("| %s | %s | %s to %s | %s |\n", p->type.c_str(), p->name.c_str(), boundText(p->range.min).c_str(),
                  boundText(p->range.max).c_str(), p->range.rule == RangeRule::Clamp ? "clamped" : "refused");
  }
  return 0;
}

std::string option(int argc, char **argv, const char *name, const char *otherwise) {
  const size_t n = std::strlen(name);
  for (int i = 2; i < argc; ++i)
    if (std::strncmp(argv[i], name, n) == 0 && argv[i][n] == '=') return argv[i] + n + 1;
  return otherwise;
}
bool flag(int argc, char **argv, const char *name) {
  for (int i = 2; i < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return true;
  return false;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: scene_fuzz PLUGIN_DIR [--values=N|all] [--per-type=N] [--every=K] [--offset=I] "
                         "[--type=T] "
                         "[--param=P] [--value=V] [--seconds=S] [--engine-seconds=E] [--memory-mb=M] [--jobs=J] [--list] "
                         "[--verbose]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::string valuesOption = option(argc, argv, "--values", "all");
  const int perParam = valuesOption == "all" ? 1 << 30 : std::max(1, std::atoi(valuesOption.c_str()));
  const long every = std::max(1L, std::atol(option(argc, argv, "--every", "1").c_str()));
  const long offset = std::atol(option(argc, argv, "--offset", "0").c_str());
  const int perType = std::atoi(option(argc, argv, "--per-type", "0").c_str());
  const std::string onlyType = option(argc, argv, "--type", ""), onlyParam = option(argc, argv, "--param", "");
  const std::string onlyValue = option(argc, argv, "--value", "");
  Limits limits;
  limits.seconds = std::atof(option(argc, argv, "--seconds", "20").c_str());
  // The render is aborted after half its time: it must end in the other half.
  const double abortAfter = limits.seconds / 2;
  const std::string engineOption = option(argc, argv, "--engine-seconds", "");
  const double engineSeconds = engineOption.empty() ? kEngineRunSeconds : std::atof(engineOption.c_str());
  limits.memoryBytes = std::atol(option(argc, argv, "--memory-mb", "1024").c_str()) << 20;
  const int jobs = std::max(1, std::atoi(option(argc, argv, "--jobs", "1").c_str()));
  const bool verbose = flag(argc, argv, "--verbose");

  const std::vector<Param> params = describedParams(folder);
  if (flag(argc, argv, "--limits")) return printLimits(params);
  preload(folder);
  if (flag(argc, argv, "--asset-paths")) return std::min(checkAssetPaths(params), 100);
  std::vector<Case> cases;
  std::map<std::string, int> types;
  // --per-type: the parameters of each type taken, from a place fixed by the
  // type's name, every type_count / N-th of them.
  std::map<std::string, int> typeCounts, typeSeen;
  for (const Param &p : params) ++typeCounts[p.type];
  long k = 0;
  for (const Param &p : params) {
    types[p.type];
    if ((!onlyType.empty() && p.type != onlyType) || (!onlyParam.empty() && p.name != onlyParam)) continue;
    const int inType = typeSeen[p.type]++, ofType = typeCounts[p.type];
    if (perType > 0 && perType < ofType) {
      const int stride = ofType / perType, start = int(nameHash(p.type) % uint32_t(stride));
      if (inType % stride != start || inType / stride >= perType) continue;
    }
    const std::vector<Hostile> values = valuesFor(p);
    const int n = int(values.size());
    const int first = int(nameHash(p.type + "." + p.name) % uint32_t(n));
    for (int j = 0; j < std::min(n, perParam); ++j) {
      const int v = (first + j) % n;
      if (!onlyValue.empty() && values[size_t(v)].name != onlyValue) continue;
      if (k++ % every != offset % every) continue;
      cases.push_back({p, v, values[size_t(v)].name});
    }
  }
  if (flag(argc, argv, "--list")) {
    for (const Case &c : cases)
      std::printf("%s %s %s\n", c.param.type.c_str(), c.param.name.c_str(), c.valueName.c_str());
    return 0;
  }

  std::fflush(nullptr);
  std::vector<Running> running;
  size_t next = 0;
  int failures = 0;
  std::map<std::string, int> failedTypes;
  while (next < cases.size() || !running.empty()) {
    while (next < cases.size() && int(running.size()) < jobs) {
      const pid_t pid = fork();
      if (pid == 0) {
        // The child: its own process group, a processor-time limit a little
        // past the wall-clock one (two render threads), no core file.
        setpgid(0, 0);
        const rlim_t cpu = rlim_t(limits.seconds * 2 + 5);
        rlimit r{cpu, cpu};
        setrlimit(RLIMIT_CPU, &r);
        rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        if (!verbose) {
          const int devnull = open("/dev/null", O_WRONLY);
          if (devnull >= 0) dup2(devnull, 1), dup2(devnull, 2);
        }
        std::_Exit(runCase(cases[next], verbose, abortAfter, engineSeconds));
      }
      if (pid < 0) {
        std::perror("fork");
        return 100;
      }
      running.push_back({pid, next++, std::chrono::steady_clock::now()});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    for (size_t i = 0; i < running.size();) {
      Running &run = running[i];
      int status = 0;
      const pid_t done = waitpid(run.pid, &status, WNOHANG);
      const double age = std::chrono::duration<double>(std::chrono::steady_clock::now() - run.start).count();
      run.peak = std::max(run.peak, done == 0 ? residentBytes(run.pid) : 0L);
      const bool timedOut = done == 0 && age > limits.seconds, tooBig = done == 0 && run.peak > limits.memoryBytes;
      if (done == 0 && !timedOut && !tooBig) {
        ++i;
        continue;
      }
      if (done == 0) {
        kill(-run.pid, SIGKILL);
        waitpid(run.pid, &status, 0);
      }
      const Outcome o = finish(status, run, limits, timedOut, tooBig);
      const Case &c = cases[run.index];
      if (o.failed) {
        ++failures;
        ++failedTypes[c.param.type];
        std::printf("FAIL %s %s = %s: %s\n", c.param.type.c_str(), c.param.name.c_str(), c.valueName.c_str(),
                    o.what.c_str());
        std::fflush(stdout);
      }
      running.erase(running.begin() + long(i));
    }
  }
  std::printf("%zu cases over %zu types (%zu parameters): %d failed in %zu types\n", cases.size(), types.size(),
              params.size(), failures, failedTypes.size());
  return std::min(failures, 100);
}
