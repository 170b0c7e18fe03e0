// lumo_BRDFSimbiont: a BSDF whose surface is a procedural shader file. Per
// shading point the kit is asked for a fixed set of channels, and a six-layer
// BSDF (self-illumination, two highlights, mirror, diffuse, refraction) is
// built from them under a bump sampler whose normal comes from the shader.
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "lumo/geometry/render_services.h"
#include "lumo/sdk.h"
#include "lumo/shading/bump.h"
#include "lumo/shading/layered_bsdf.h"
#include "plugins/brdf/BRDFSimbiont/simbiont_engine.h"
#include "plugins/brdf/BRDFSimbiont/simbiont_layers.h"
#include "plugins/brdf/BRDFSimbiont/simbiont_probe.h"
#include "plugins/brdf/base/blinn_bsdf.h"
#include "plugins/brdf/base/bump_sampler.h"
#include "plugins/brdf/base/diffuse_brdf.h"
#include "plugins/brdf/base/glass_bsdf.h"
#include "plugins/brdf/base/lumo_bsdf.h"
#include "plugins/sdk/lib_desc.h"
#include "plugins/textures/base/shade_cache.h"
#include "standins/dtkit/dte_kit.h"
#include "utils/params/texture_interfaces.h"
#include "plugins/sdk/render_threads.h"

using namespace LUtils;

namespace {

// Connects the procedural-shader kit to the renderer's material interface. frameBegin starts the
// engine, opens one shader instance and resolves the enabled tweaks into tags and kinds. For a
// shading point, newBSDF packs position, normal and direction into the kit's input words,
// evaluates the channels and fills a layer stack taken from a pool; deleteBSDF puts that stack
// back, and frameEnd frees pool, instance and cache. Rendering reads the instance, tweak tables
// and camera data that frameBegin wrote, so they must not change in between. A cache by thread and
// ray level spares repeated normal and opacity evaluations.
constexpr int tweakSlots = 12;
constexpr float shaderScale = 0.0254f;
constexpr int shadowRayFlag = LumoContext::flagShadow;
// Bit of newBSDF's `flags`: the caller may pass it, and newBSDF sets it itself once the shader
// reports diffuse transparency. It turns the one-sided answer of the layers off.
constexpr int transparentDiffuseFlag = 1;
// Room for the shader's path as the asset lookup rewrites it: the longest
// path the system opens.
constexpr size_t pathBytes = 4096;

// Channel numbers as handed to the kit, so the gaps must stay. chColor, chAnisoDir and chNormal
// are read as three floats, the others from out[0] alone.
enum Channel : int {
  chColor = 0, chDiffuse = 3, chSelfIllum = 5, chHighlight = 6, chGlossiness = 9, chTint = 10, chAnisotropy = 11,
  chAnisoDir = 12, chMirror = 13, chDiffuseTransparency = 15, chIor = 16, chHighlight2 = 17, chGlossiness2 = 18,
  chOffset2 = 19, chBumpReduction2 = 20, chNormal = 21, chOpacity = 22
};

// The two results that shadow rays and full shading both need. `stamp` ties them to one shading
// point: it is written from rc.shadeStamp, the value the lookup asks for.
struct SimbiontCacheEntry {
  uint32_t stamp = 0;
  float opacityComplement = 0.0f;
  Vector normal{0.0f, 0.0f, 0.0f};
};

// Just one of the three textures is read, chosen by the type the shader gives the tweak called
// `name`; the others are ignored even when set.
struct TweakSlot {
  int enable = 0;
  char *name = nullptr;
  TextureIntInterface *intTex = nullptr;
  TextureFloatInterface *floatTex = nullptr;
  TextureInterface *colorTex = nullptr;
};

// Separate members instead of an array, because C++ has no pointer to member for an array element
// and params() needs one for each slot.
struct TweakSlots {
  TweakSlot s0, s1, s2, s3, s4, s5, s6, s7, s8, s9, s10, s11;
  // Entry i must be s<i>: params() names slot i's parameters by this order and operator[] reads
  // through it.
  static constexpr TweakSlot TweakSlots::*all[tweakSlots] = {&TweakSlots::s0, &TweakSlots::s1, &TweakSlots::s2,
                                                             &TweakSlots::s3, &TweakSlots::s4, &TweakSlots::s5,
                                                             &TweakSlots::s6, &TweakSlots::s7, &TweakSlots::s8,
                                                             &TweakSlots::s9, &TweakSlots::s10, &TweakSlots::s11};
  TweakSlot &operator[](int i) { return this->*all[i]; }
};

// The names and help texts of the twelve slots, made once and kept for the
// parameter table's life.
struct SlotTexts {
  // Flat tables of five texts a slot: slot 2, text 3 is entry 13, "tweak_float_2" with the help
  // "Tweak 2 float value". The strings don't change after construction, so pointers from c_str()
  // stay valid.
  std::array<std::string, 5 * tweakSlots> names, helps;
  SlotTexts() {
    static const char *const nameFmt[5] = {"tweak_enable_", "tweak_name_", "tweak_int_", "tweak_float_",
                                           "tweak_color_"};
    static const char *const helpFmt[5] = {"Enable tweak ", "Tweak ", "Tweak ", "Tweak ", "Tweak "};
    static const char *const helpTail[5] = {"", " name", " int/bool value", " float value", " color value"};
    for (int i = 0; i < tweakSlots; ++i)
      for (int k = 0; k < 5; ++k) {
        names[size_t(5 * i + k)] = nameFmt[k] + std::to_string(i);
        helps[size_t(5 * i + k)] = helpFmt[k] + std::to_string(i) + helpTail[k];
      }
  }
  const char *name(int i, int k) const { return names[size_t(5 * i + k)].c_str(); }
  const char *help(int i, int k) const { return helps[size_t(5 * i + k)].c_str(); }
};

const SlotTexts &slotTexts() {
  static const SlotTexts t;
  return t;
}

// Where this library lies; empty when the loader cannot say.
std::string ownLibraryPath() {
  Dl_info info{};
  // The address of a function in this library makes dladdr report this library's file and not the
  // host program's; the component folder is looked for beside it.
  if (!dladdr(reinterpret_cast<void *>(&ownLibraryPath), &info) || !info.dli_fname) return std::string();
  return info.dli_fname;
}

// Folds the kit's type codes into the ways newBSDF can supply a value: 1 a float, 2 an integer, 5
// a colour, 0 not supplied. Code 3, for example, gives 2 and so reads intTex.
int tweakKindOf(int code) {
  switch (code) {
  case 1: case 6: case 7: return 1;
  case 2: case 3: return 2;
  case 5: return 5;
  default: return 0;
  }
}

// Avoids dividing by a length near zero. The fallback is returned as it is, so it must already
// have unit length.
Vector normalizeOr(const Vector &v, const Vector &fallback) {
  const float l = v.length();
  return l > 1e-12f ? v / l : fallback;
}

// The context's shading normal turned by the bump vector -v.
void bumpContextNormal(LumoContext &rc, const Vector &v) { rc.normal = rotateByBump(rc.normal, -v, rc.backSide); }

// Holds all the layers and both bump samplers by value, so one pool entry carries everything a
// shading point needs. outerBump wraps the whole stack, while innerBump wraps secondHighlight
// alone and sits in the stack as a layer.
class MyBSDF : public LayeredBSDF {
public:
  MyDiffuseBRDF diffuse;
  ShaderGlassBRDF refraction;
  MirrorBRDF mirror;
  BlinnBSDF highlight;
  BlinnBSDF secondHighlight;
  LightBSDF selfIllum;
  BumpBRDFSampler outerBump;
  BumpBRDFSampler innerBump;
  // Set: the stack answers only for the side it was hit on.
  int sideFlag = 0;

  // With sideFlag set, a hit from behind gives the stack for the back and null for the front, and
  // a front hit the reverse. With it clear, the front gets the stack whichever side was hit, and
  // the back gets null.
  BRDFSampler *getBRDF(BSDFSide s) override {
    BRDFSampler *r = LayeredBSDF::getBRDF(s);
    if (sideFlag) {
      if (s == BSDFSideFront) return backSide ? nullptr : r;
      return backSide ? r : nullptr;
    }
    return s == BSDFSideBack ? nullptr : r;
  }
};

class BRDFSimbiont : public LumoBSDF {
public:
  explicit BRDFSimbiont(LumoPluginDesc *desc) : LumoBSDF(desc) {}
  ~BRDFSimbiont() override {
    // Covers a plug-in deleted without a frameEnd; after one, the instance is already null and
    // closeShader returns at once.
    destroyInstance();
    shadeCache.free();
    pool.freeAll();
  }

  static void params(LumoSDK::Params<BRDFSimbiont> p) {
    p.add("file", &BRDFSimbiont::file, "", LumoSDK::inputFile, "DarkTree shaded (.dsts) file", "displayName=(File)");
    p.add("uvwgen", &BRDFSimbiont::uvwgen, EXT_UVWGEN, "The uvw space that will be used for DarkTree evaluation");
    p.add("bump_scale", &BRDFSimbiont::bumpScale, 1.0f, "Bump Scale", "displayName=(Bump Scale)");
    p.add("near_camera_dist", &BRDFSimbiont::nearCameraDist, 0.0f, "Near Camera Distance", "displayName=(Near)");
    p.add("far_camera_dist", &BRDFSimbiont::farCameraDist, 5.0f, "Far Camera Distance", "displayName=(Far)");
    const SlotTexts &t = slotTexts();
    for (int i = 0; i < tweakSlots; ++i) {
      LumoSDK::Params<TweakSlot> s = p.in(&BRDFSimbiont::slots).in(TweakSlots::all[i]);
      s.add(t.name(i, 0), &TweakSlot::enable, false, t.help(i, 0));
      s.add(t.name(i, 1), &TweakSlot::name, "", t.help(i, 1));
      s.add(t.name(i, 2), &TweakSlot::intTex, t.help(i, 2));
      s.add(t.name(i, 3), &TweakSlot::floatTex, t.help(i, 3));
      s.add(t.name(i, 4), &TweakSlot::colorTex, t.help(i, 4));
    }
  }

  void renderBegin(LumoRenderer *) override {}
  void renderEnd(LumoRenderer *) override {}

  void frameBegin(LumoRenderer *renderer) override {
    LumoBSDF::frameBegin(renderer);
    LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
    ProgressCallback *progress = sd ? sd->progress : nullptr;
    const int threads = renderThreadCount(sd);
    // Drops an instance left from an earlier frame before the pointer is overwritten, otherwise it
    // would leak.
    destroyInstance();
    const bool up = Simbiont::startEngine(ownLibraryPath(), progress);
    // Reset first, so that a failed engine start can't leave the last frame's status behind and
    // make newBSDF evaluate.
    loadStatus = 0;
    const char *shown = file ? file : "";
    if (up) {
      std::string path;
      // A refused path becomes null: the instance is still created but loads nothing. The log
      // below shows the name from the scene, not the rewritten path.
      const Simbiont::FrameShader opened =
          Simbiont::openShader(threads, shaderPath(shown, progress, path) ? path.c_str() : nullptr, progress);
      instance = opened.instance;
      loadStatus = opened.status;
    }
    Simbiont::logLoadStatus(loadStatus, shown, progress);
    uvwgenInterface = uvwgen ? static_cast<UVWGenInterface *>(uvwgen->newInterface(EXT_UVWGEN)) : nullptr;
    LumoFrameData *fd = renderer ? renderer->getFrameData() : nullptr;
    frameNumber = fd ? float(fd->currentFrame) : 0.0f;
    cameraPos = fd ? fd->camToWorld.offs : Vector(0.0f, 0.0f, 0.0f);
    pool.init(threads);
    shadeCache.allocate(threads);
    shadeCache.clear();
    tweakCount = 0;
    if (!instance) return;
    // The mutex is not recursive and startEngine, openShader and closeShader each take it
    // themselves, so it may be held only after they have returned.
    std::lock_guard<std::mutex> g(Simbiont::kitLock());
    for (int i = 0; i < tweakSlots; ++i) {
      if (!slots[i].enable) continue;
      // One past the last enabled slot, not the number enabled: with slots 0 and 4 on it is 5, and
      // newBSDF skips 1 to 3. Tags and kinds of disabled slots keep old values, which is why
      // `enable` is tested first there.
      tweakCount = i + 1;
      const char *name = slots[i].name ? slots[i].name : "";
      tweakTag[i] = instance->Tweak_AccessTag(name);
      tweakKind[i] = tweakKindOf(instance->Tweak_Type(name));
    }
  }

  void frameEnd(LumoRenderer *) override {
    pool.freeAll();
    destroyInstance();
    shadeCache.free();
  }

  BSDFSampler *newBSDF(LumoContext &rc, int flags) override;

  void deleteBSDF(LumoContext &rc, BSDFSampler *bsdf) override {
    if (!bsdf) return;
    auto *outer = static_cast<BumpBRDFSampler *>(bsdf);
    if (!outer->bsdf) return;
    // newBSDF hands out the address of outerBump, not of the pool entry, so the way back leads
    // through its `bsdf` pointer. The casts undo those of newBSDF step by step; a direct
    // reinterpretation could miss the base-class offset.
    pool.put(rc, static_cast<CachedBRDF<MyBSDF> *>(static_cast<MyBSDF *>(outer->bsdf)));
  }

  PluginInterface *newInterface(uint64_t id) override {
    if (id == Simbiont::simbiontProbeId) return &probe;
    return LumoBSDF::newInterface(id);
  }

private:
  // Gives other code a read-only look at the plug-in's state. It reads through `owner` at each
  // call, so instance() is null outside a frame.
  struct Probe : Simbiont::SimbiontProbe {
    BRDFSimbiont *owner = nullptr;
    PluginBase *getPlugin() override { return owner; }
    const dte::DTE_Instance *instance() const override { return owner->instance; }
    int loadStatus() const override { return owner->loadStatus; }
    int tweakCount() const override { return owner->tweakCount; }
  };

  // The shader file exactly as the scene names it; in a render slave's job
  // the asset lookup finds it in the job's folder and refuses one outside.
  static bool shaderPath(const char *given, ProgressCallback *progress, std::string &path) {
    const size_t length = std::strlen(given);
    // The lookup rewrites the path in place and so needs spare room. A given path longer than
    // pathBytes still fits with its terminator: 5000 characters get 5001 bytes.
    std::vector<char> buf(std::max(length + 1, pathBytes));
    std::memcpy(buf.data(), given, length + 1);
    if (lookUpAssetPath(buf.data(), int(buf.size()), progress, AssetSearch::AsGiven) == AssetLookup::Refused)
      return false;
    path = buf.data();
    return true;
  }

  void destroyInstance() { Simbiont::closeShader(instance); }

  // Changes only the channel in `in`, so one filled input serves a run of channels. An instance
  // made for several threads is evaluated without the lock; a single-thread one is serialised
  // through it.
  void evaluate(dte::EvalInput &in, int channel, const dte::TweakValue *list, int count, float out[3]) const {
    in.setChannel(channel);
    if (instance->threads() > 1) {
      instance->Evaluate(in, list, count, out);
      return;
    }
    std::lock_guard<std::mutex> g(Simbiont::kitLock());
    instance->Evaluate(in, list, count, out);
  }

  char *file = nullptr;
  PluginBase *uvwgen = nullptr;
  float bumpScale = 1.0f;
  float nearCameraDist = 0.0f;
  float farCameraDist = 1000.0f;
  TweakSlots slots;
  UVWGenInterface *uvwgenInterface = nullptr;
  dte::DTE_Instance *instance = nullptr;
  BRDFPool<MyBSDF> pool;
  int tweakTag[tweakSlots] = {};
  int tweakKind[tweakSlots] = {};
  LumoTextures::ShadeCache<SimbiontCacheEntry> shadeCache;
  int tweakCount = 0;
  int loadStatus = 0;
  float frameNumber = 0.0f;
  Vector cameraPos{0.0f, 0.0f, 0.0f};
  Probe probe = makeProbe(this);
  static Probe makeProbe(BRDFSimbiont *o) {
    Probe p;
    p.owner = o;
    return p;
  }
};

// The channel values a point is shaded with.
struct ShaderValues {
  // These defaults stand when no shader is loaded: c = (1, 0, 0) with d = 1 and no highlight,
  // mirror or glow gives an opaque red matte surface.
  Color c{1.0f, 0.0f, 0.0f};
  // Filled from the channels diffuse (d), highlight (h), glossiness (g), tint (k), anisotropy (a),
  // mirror (r), second highlight (s), its glossiness (q), offset (e) and bump reduction (b),
  // self-illumination (l) and diffuse transparency (t).
  float d = 1.0f, h = 0.0f, g = 1.0f, k = 0.0f, a = 0.0f, r = 0.0f, ior = 1.55f, s = 0.0f, q = 1.0f, e = 0.0f,
        b = 0.0f, l = 0.0f, t = 0.0f;
  Vector anisoDir{0.0f, 0.0f, 1.0f};
};

// A highlight layer of amount `amount` and glossiness 0.5 + 0.5 * `gloss`,
// white, isotropic around (0, 0, 1), its frame on the shading normal.
GlossyInputs highlightInputs(float amount, float gloss, int sideFlag) {
  GlossyInputs in;
  in.color = Color(1.0f);
  // An amount of 0.3 leaves a transparency of 0.7; amounts above 1 or below 0 are held at full or
  // no highlight.
  const float t = std::min(1.0f, std::max(0.0f, 1.0f - amount));
  in.transparency = Color(t);
  in.hilightGlossiness = in.reflectionGlossiness = 0.5f + 0.5f * gloss;
  in.subdivs = 8;
  in.cutoff = 0.01f;
  in.backSide = 1;
  in.anisotropy = 0.0f;
  in.anisotropyDirection = Vector(0.0f, 0.0f, 1.0f);
  in.frameOnShadingNormal = 1;
  in.sideFlag = sideFlag;
  // Highlights only: the layer keeps white transparency and traces no
  // reflection rays (the mirror layer reflects).
  in.traceReflections = 0;
  return in;
}

// Works on the caller's context: normal, hit point and flip state are changed for the layer
// setups, which read them, and must be put back on each way out. Returns null when the pool has no
// entry to give.
BSDFSampler *BRDFSimbiont::newBSDF(LumoContext &rc, int flags) {
  ShaderValues v;
  float opacityComplement = 0.0f;
  Vector bumped(0.0f, 0.0f, 0.0f);
  const Vector n = rc.normal, p = rc.hitPoint;
  bool toggled = false;

  if (loadStatus == dte::statusShader && instance) {
    // Without a mapping, or with one reported invalid, the hit point itself is the texture
    // position and the identity leaves directions as they are.
    Matrix M(1);
    Vector uvw = rc.hitPoint;
    if (uvwgenInterface) {
      bool valid = false;
      const Transform tm = uvwgenInterface->getUVWTransform(rc, valid);
      if (valid) {
        M = tm.m;
        uvw = tm.offs;
      }
    }
    // Values of three words each, kept beside the list that points at them.
    float values[tweakSlots][3] = {};
    dte::TweakValue list[tweakSlots];
    int count = 0;
    for (int i = 0; i < tweakCount; ++i) {
      const TweakSlot &s = slots[i];
      // Skipped slots don't advance `count`, so the list handed to the kit has no holes.
      if (!s.enable || tweakTag[i] == -1 || tweakKind[i] == 0) continue;
      if (tweakKind[i] == 2) {
        if (!s.intTex) continue;
        const int32_t iv = s.intTex->getTexInt(rc);
        // Copies the integer's bits into the word without converting: 3 stays the integer 3 and
        // does not become the bit pattern of 3.0f.
        std::memcpy(values[count], &iv, sizeof(iv));
      } else if (tweakKind[i] == 1) {
        if (!s.floatTex) continue;
        values[count][0] = s.floatTex->getTexFloat(rc);
      } else {
        if (!s.colorTex) continue;
        const Color c = s.colorTex->getTexColor(rc).color;
        values[count][0] = c.r, values[count][1] = c.g, values[count][2] = c.b;
      }
      list[count].tag = tweakTag[i];
      list[count].value = values[count];
      ++count;
    }
    dte::EvalInput in;
    // Layout of the input words: 0 position, 3 normal, 6 filter width, 7 bump scale, 8 frame, 9
    // direction, 12 camera factor; vectors take three words each.
    auto put = [&](int w, const Vector &x) { in.words[w] = x.x, in.words[w + 1] = x.y, in.words[w + 2] = x.z; };
    put(0, uvw * shaderScale);
    // Uses the shorter footprint axis, so a footprint stretched at a grazing angle doesn't blur
    // the pattern across it. Lengths 2 and 5 give 2 * 0.0254 = 0.0508, in the same scale as the
    // position.
    in.words[6] = std::min((M * rc.hitDiff[0]).length(), (M * rc.hitDiff[1]).length()) * shaderScale;
    in.words[7] = bumpScale;
    in.words[8] = frameNumber;
    float camFactor = 0.0f;
    // Equal or reversed distances leave the factor at 0 and avoid a division by zero. With near 0
    // and far 5, a distance of 2 gives 0.4 and one of 7 gives 1.
    if (nearCameraDist < farCameraDist) {
      const float dist = (rc.hitPoint - cameraPos).length();
      camFactor = std::min(1.0f, std::max(0.0f, (dist - nearCameraDist) / (farCameraDist - nearCameraDist)));
    }
    in.words[12] = camFactor;
    float out[3];

    const int thread = rc.getRenderThreadIndex();
    if (const SimbiontCacheEntry *e = shadeCache.find(thread, rc.rayLevel, rc.shadeStamp)) {
      opacityComplement = e->opacityComplement;
      bumped = e->normal;
    } else {
      const float c = rc.probability, w = rc.importance;
      // Decides whether the bump is worth evaluating. Probability 4 and importance 0.8 give 0.75 *
      // 0.8 = 0.6, so it is; 1.5 and 1 give about 0.33, so the plain normal is kept. Below 1 the
      // gate is 1 and the bump is always evaluated.
      const float gate = c >= 1.0f ? ((c - 1.0f) / c) * w : 1.0f;
      if (gate < 0.5f) {
        bumped = n;
      } else {
        // The cofactor matrix of M, which carries normals where M carries directions; M itself
        // would tilt them under uneven scaling. If M doubles x, C is diag(1, 2, 2). The scale it
        // adds goes away in the normalising.
        const Matrix C(crossf(M[1], M[2]), crossf(M[2], M[0]), crossf(M[0], M[1]));
        // On a back hit the shader gets the negated normal, and its answer is negated again below,
        // so `bumped` returns to the side of `n`.
        const Vector m = rc.backSide ? -n : n;
        put(3, normalizeOr(C * m, m));
        put(9, normalizeOr(M * rc.unitDirection, rc.unitDirection));
        evaluate(in, chNormal, list, count, out);
        bumped = normalizeOr(C.inverse() * Vector(out[0], out[1], out[2]), n);
        if (rc.backSide) bumped = -bumped;
      }
      // The normal channel was asked in texture space; opacity and the later channels get the
      // bumped normal and the unmapped ray direction. The normal must therefore come first.
      put(3, rc.backSide ? -bumped : bumped);
      put(9, rc.unitDirection);
      evaluate(in, chOpacity, list, count, out);
      opacityComplement = 1.0f - out[0];
      if (SimbiontCacheEntry *e = shadeCache.slot(thread, rc.rayLevel)) {
        e->stamp = rc.shadeStamp;
        e->opacityComplement = opacityComplement;
        e->normal = bumped;
      }
    }
    // A cache hit skips the branch that fills these words, so they are set here for both ways.
    put(3, rc.backSide ? -bumped : bumped);
    put(9, rc.unitDirection);

    // A shadow ray stops at the opacity found above, which becomes the stack's transparency; the
    // other channels would cost evaluations for nothing.
    if (!(rc.rayFlags & shadowRayFlag)) {
      auto one = [&](int ch) {
        evaluate(in, ch, list, count, out);
        return out[0];
      };
      evaluate(in, chColor, list, count, out);
      v.c = Color(out[0], out[1], out[2]);
      v.d = one(chDiffuse);
      v.h = one(chHighlight);
      v.g = one(chGlossiness);
      v.k = one(chTint);
      v.a = one(chAnisotropy);
      if (v.a > 0.0f) {
        evaluate(in, chAnisoDir, list, count, out);
        // A direction and not a normal, so it returns through the inverse of M and not through C.
        v.anisoDir = normalizeOr(M.inverse() * Vector(out[0], out[1], out[2]), Vector(0.0f, 0.0f, 1.0f));
      }
      v.r = one(chMirror);
      v.ior = one(chIor);
      v.s = one(chHighlight2);
      // The second highlight's further channels are asked only when it shows; otherwise their
      // defaults stay.
      if (v.s > 0.0f) {
        v.q = one(chGlossiness2);
        v.e = one(chOffset2);
        v.b = one(chBumpReduction2);
      }
      v.l = one(chSelfIllum);
      v.t = one(chDiffuseTransparency);
      if (v.t > 1e-6f) {
        flags |= transparentDiffuseFlag;
        if (rc.flipped) {
          rc.flipNormal();
          toggled = true;
        }
      }
    }
  }

  const Vector vA = getBumpVector(n, bumped);
  bumpContextNormal(rc, vA);
  CachedBRDF<MyBSDF> *s = pool.get(rc);
  if (!s) {
    rc.normal = n;
    if (toggled) rc.flipNormal();
    return nullptr;
  }
  // 1 makes the stack and its layers answer only for the side that was hit. Diffuse transparency
  // clears it, since light may then arrive from behind.
  const int D = (flags & transparentDiffuseFlag) ? 0 : 1;
  s->diffuse.setup(v.c * v.d, Color(v.t), rc, D);
  GlassInputs gi;
  gi.color = Color(1.0f);
  gi.transparency = Color(0.0f);
  gi.ior = v.ior;
  gi.cutoff = 0.01f;
  gi.affectShadows = gi.affectAlpha = 0;
  gi.traceRefractions = 1;
  // -1 asks for the scene's maximum depth, resolved in the layer's setup.
  gi.traceDepth = -1;
  s->refraction.setup(rc, gi, nullptr);
  s->mirror.setup(rc, Color(1.0f), Color(1.0f - v.r), 0.01f, 0, D, 1, -1);
  GlossyInputs hl = highlightInputs(v.h, v.g, D);
  // Blends from white to the surface colour: with k = 0.5, a red component of 0.2 gives 1 - 0.8 *
  // 0.5 = 0.6.
  hl.color = Color(1.0f) + (v.c - Color(1.0f)) * v.k;
  // Squaring keeps the value from going negative, and the 0.7 holds it at 0.49 for a full
  // anisotropy of 1.
  hl.anisotropy = (0.7f * v.a) * (0.7f * v.a);
  hl.anisotropyDirection = v.anisoDir;
  s->highlight.setup(rc, hl);
  s->selfIllum.setup(rc, v.c * v.l, Color(1.0f), D, 1, nullptr);
  s->sideFlag = D;
  s->setTransparency(Color(opacityComplement));
  // Each layer shows what the layers above it let through by their own
  // transparency (the highlights and self-illumination let everything
  // through): the stack is additive with every layer weighted by the product
  // of the kept transparencies above it.
  const Color belowMirror = s->mirror.transparency;
  // With r = 0.3 and t = 0.5 the mirror lets 0.7 through and the diffuse layer 0.35. setBSDF takes
  // the complements, 0.3 and 0.65. The mirror's transparency is read after its setup because that
  // clamps it.
  const Color belowDiffuse = belowMirror * Color(v.t);
  s->setNumBSDFs(rc, 6, 1);
  s->setBSDF(0, &s->selfIllum, Color(0.0f), 0);
  // Slot 1 stays open here: the second highlight needs a normal and hit point of its own and is
  // added last.
  s->setBSDF(2, &s->highlight, Color(0.0f), 0);
  s->setBSDF(3, &s->mirror, Color(0.0f), 0);
  s->setBSDF(4, &s->diffuse, Color(1.0f) - belowMirror, 0);
  s->setBSDF(5, &s->refraction, Color(1.0f) - belowDiffuse, 0);
  s->outerBump.bsdf = static_cast<BSDFSampler *>(static_cast<MyBSDF *>(s));
  s->outerBump.bumpVector = -vA;
  s->outerBump.offset = Vector(0.0f, 0.0f, 0.0f);
  s->outerBump.side = rc.backSide;
  s->outerBump.mapType = bumpMapBump;
  // Back to the unbumped normal, or the second highlight's bump would be applied on top of the
  // first.
  rc.normal = n;
  rc.hitPoint = p;

  const Vector nb = bumped;
  // b = 0 keeps the full bump, 0.25 goes a quarter of the way back to `n`, and 1 or more uses `n`
  // itself. A blend that cancels to zero also falls back to `n`.
  const Vector nc = v.b < 1.0f ? normalizeOr(nb + (n - nb) * v.b, n) : n;
  const Vector vB = getBumpVector(n, nc);
  bumpContextNormal(rc, vB);
  const Vector offset = n * v.e;
  // The second highlight is set up at the shifted point; innerBump keeps the same offset, and the
  // caller's hit point is restored below.
  rc.hitPoint = rc.hitPoint + offset;
  s->secondHighlight.setup(rc, highlightInputs(v.s, v.q, D));
  s->innerBump.bsdf = &s->secondHighlight;
  s->innerBump.bumpVector = -vB;
  s->innerBump.offset = offset;
  s->innerBump.side = rc.backSide;
  s->innerBump.mapType = bumpMapBump;
  s->setBSDF(1, &s->innerBump, Color(0.0f), 0);
  s->setRenderChannels(nullptr);
  rc.normal = n;
  rc.hitPoint = p;
  if (toggled) rc.flipNormal();
  return &s->outerBump;
}

struct BRDFSimbiontDesc : LumoSDK::TypeDesc<BRDFSimbiont> {
  BRDFSimbiontDesc() : TypeDesc("BRDFSimbiont", 2007121201, {EXT_LUMO_PLUGIN, EXT_BSDF}) {}
  const char *getNoticeText() override {
    return "Procedural shader BSDF for Lumo, evaluated by the Lumo procedural-shader kit.";
  }
};

} // namespace

LUMO_PLUGIN_LIBRARY("BRDFSimbiont", "DarkTree Simbiont BRDF plugin for Lumo", BRDFSimbiontDesc);
