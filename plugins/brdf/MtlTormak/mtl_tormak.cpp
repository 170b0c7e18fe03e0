// lumo_MtlTormak: the material every exported host material renders through.
// Its BRDF layers are stacked in a layered sampler with bump, an alpha
// multiplier and a material-ID colour; it tells its scene node about
// displacement and volumes, and the front end about the environment and the
// objects the rays leaving it see.
#include <cstdint>
#include <vector>

#include "lumo/fragment_manager.h"
#include "lumo/lumo_scene.h"
#include "lumo/param_limits.h"
#include "lumo/render_channel.h"
#include "lumo/sdk.h"
#include "lumo/sequence_interfaces.h"
#include "lumo/shading/layered_bsdf.h"
#include "lumo/shading/shadeable.h"
#include "plugins/brdf/base/brdf_routines.h"
#include "plugins/brdf/base/bump_sampler.h"
#include "plugins/brdf/base/lumo_bsdf.h"
#include "plugins/brdf/base/material_shading.h"
#include "plugins/sdk/lib_desc.h"
#include "plugins/sdk/managed_plugin.h"
#include "plugins/sdk/render_threads.h"
#include "utils/containers/table.h"
#include "utils/messages/progress_callback.h"
#include "utils/params/list_params.h"
#include "utils/params/texture_interfaces.h"

using namespace LUtils;

namespace {

// The layered sampler of one shading point, with the material's bump.
class MtlTormakBRDFSampler : public LayeredBSDF {
public:
  // The bump results are computed in newBSDF for each sampler taken from the pool, even when bump
  // is off. Having a value here therefore means nothing by itself: each use below must test bumpOn
  // first.
  Vector bumpVector{0.0f, 0.0f, 0.0f};
  Vector offset{0.0f, 0.0f, 0.0f};
  // The value of rc.backSide when newBSDF filled this sampler. traceForward compares it with the
  // side at trace time to choose the sign of the offset.
  int side = 0;
  int bumpOn = 0;
  float alpha = 1.0f;

  // Takes the blended normal of the layers and turns it by the same bump vector that eval and
  // traceForward apply to the shading normal, so a caller asking for a normal gets one consistent
  // with the shading.
  Vector getDiffuseNormal(const LumoContext &rc) override {
    const Vector d = LayeredBSDF::getDiffuseNormal(rc);
    return bumpOn ? rotateByBump(d, bumpVector, rc.backSide) : d;
  }
  // The layers read the context's shading normal: with bump on they see the
  // bumped one for the call.
  Color eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor, float probLight,
             int flags) override {
    if (!bumpOn) return LayeredBSDF::eval(rc, dir, lightColor, origLightColor, probLight, flags);
    // The context belongs to the caller and is const to it, so the change has to be undone before
    // returning. An added early return between here and the restore would leave the bumped normal
    // behind, and the next call would rotate it a second time.
    auto &ctx = const_cast<LumoContext &>(rc);
    const Vector saved = ctx.normal;
    ctx.normal = rotateByBump(saved, bumpVector, ctx.backSide);
    const Color out = LayeredBSDF::eval(ctx, dir, lightColor, origLightColor, probLight, flags);
    ctx.normal = saved;
    return out;
  }
  // Unlike eval, this moves the hit point as well as the normal, so that the rays the layers spawn
  // start from the bumped position. Both are saved up front and put back at the end, whether bump
  // is on or not.
  void traceForward(LumoContext &rc, int flags) override {
    const Vector savedNormal = rc.normal, savedPoint = rc.hitPoint;
    if (bumpOn) {
      rc.normal = rotateByBump(savedNormal, bumpVector, rc.backSide);
      // The offset was computed for the side recorded in newBSDF. If the context now reports the
      // other side, the same offset is applied in reverse: with side 0 and backSide 1 the point
      // becomes savedPoint - offset.
      rc.hitPoint = rc.backSide == side ? savedPoint + offset : savedPoint - offset;
    }
    LayeredBSDF::traceForward(rc, flags);
    // Must stay ahead of the restore below, while the context still carries the bumped normal and
    // the moved point.
    if (bumpOn) writeBumpChannel(rc);
    // The multiplier comes after the layers have written their results, since it scales what they
    // left. Only the two alpha outputs change, not the colour: a layer alpha of 0.8 with a
    // multiplier of 0.25 ends as 0.2.
    rc.resultAlpha() *= alpha;
    rc.resultAlphaTransparency() *= alpha;
    rc.normal = savedNormal;
    rc.hitPoint = savedPoint;
  }
};

// Work is split by how long its results last. renderBegin finds the scene services, the layers'
// volumes and the displacement textures; frameBegin resolves the layer interfaces, textures and
// environment slots and sizes the sampler pool; newBSDF and deleteBSDF then bracket each shading
// point. newBSDF takes a pooled sampler, fills it with one sampler per layer and announces this
// material as environment override and exclusion source, and deleteBSDF undoes all of that.
// Shading only reads what the begin calls prepared, so a new per-frame value belongs in frameBegin
// and not in newBSDF.
class MtlTormak : public LumoMaterial,
                  public EnvironmentOverrideInterface,
                  public ObjectExclusionInterface,
                  public KelDisplacementProviderInterface,
                  public KelVolumeProviderInterface {
public:
  explicit MtlTormak(LumoPluginDesc *desc) : LumoMaterial(desc) {}
  ~MtlTormak() override {
    // frameEnd frees the pool too; doing it here covers a material destroyed without a closing
    // frameEnd.
    pool.freeAll();
    // The combined volume holds this material's list of volumes.
    multiVolume.release();
  }

  // Binds each parameter name to a member, so the members change whenever the parameters are
  // cached. The names are what scenes refer to, and renaming one disconnects the values stored
  // under it.
  static void params(LumoSDK::Params<MtlTormak> p) {
    using T = MtlTormak;
    p.add("brdfs", &T::brdfs, EXT_BSDF);
    p.add("double_sided", &T::doubleSided, true, "1 to make the material double-sided");
    p.add("disable_volume_fog", &T::disableVolumeFog, false,
          "Set this flag to disable any volumetric effects that sub-brdfs might need");
    p.add("bump_on", &T::bumpOn, false, "true if we want to turn on bump mapping");
    p.add("bump_tex", &T::bumpTexPlugin, EXT_TEXTURE, "Bump texture, can be float or color");
    p.add("bump_tex_mult", &T::bumpTexMult, 1.0f, "Bump amount");
    p.add("bump_shadows", &T::bumpShadows, false,
          "true to offset the surface shading point, in addition to the normal");
    p.add("alpha_tex", &T::alphaTex, "a float or color texture to be used to determine contribution multiplier");
    p.add("alpha_tex_mult", &T::alphaMult, 1.0f, "multiplier to be applied to alpha texture, if present");
    p.add("alpha", &T::alpha, 1.0f, "the alpha multiplier to be used if no texture is provided");
    p.add("displace_on", &T::displaceOn, false, "true if we want displacement turned on");
    p.add("displace_tex", &T::displaceTexPlugin, EXT_TEXTURE, "displacement texture, can be float or color");
    // These go straight into the struct that getDisplacementSettings hands out. Its two texture
    // pointers are not parameters: renderBegin derives them from displaceTexPlugin.
    LumoSDK::Params<DisplacementSettings> d = p.in(&T::displacement);
    d.add("displace_tex_mult", &DisplacementSettings::amount, 1.0f, "displacement multiplier ( displace amount )");
    d.add("displace_shift", &DisplacementSettings::shift, 0.0f, "a constant value added to the displacement");
    d.add("displace_water_level", &DisplacementSettings::waterLevel, 1e30f,
          "A cutoff point for displacement - can be used for a clipping effect");
    d.add("displace_view_dependent", &DisplacementSettings::viewDependent, true,
          "Whether or not to use view-dependant tesselation");
    d.add("displace_use_globals", &DisplacementSettings::useGlobals, true,
          "Whether to use the global settings for our displacement");
    d.add("displace_max_subdivs", &DisplacementSettings::maxSubdivs, 256, "The maximum number of subdivisions to use")
        .clamp(1, kMaxDisplacementSubdivs);
    d.add("displace_edge_length", &DisplacementSettings::edgeLength, 4.0f, "The approximate edge length");
    d.add("displace_continuity", &DisplacementSettings::keepContinuity, true,
          "enable continuity feature of displacement");
    // Colour and multiplier are written directly into each slot, while the texture arrives as a
    // plain plug-in pointer and becomes the slot's texture only in frameBegin.
    LumoSDK::Params<EnvironmentSlot> gi = p.in(&T::giSlot), bg = p.in(&T::bgSlot), reflect = p.in(&T::reflectSlot),
                                     refract = p.in(&T::refractSlot);
    p.add("override_gi", &T::overrideGI, false, "whether the global gi environment should be overridden");
    gi.add("gi_color", &EnvironmentSlot::color, Color(0.0f), "the gi color");
    p.add("gi_tex", &T::giTexPlugin, EXT_TEXTURE, "the texture to use for the gi environment");
    gi.add("gi_tex_mult", &EnvironmentSlot::multiplier, 1.0f, "the multiplier for the gi environment texture");
    p.add("override_bg", &T::overrideBackground, false, "whether the global bg environment should be overridden");
    bg.add("bg_color", &EnvironmentSlot::color, Color(0.0f), "the bg color");
    p.add("bg_tex", &T::bgTexPlugin, EXT_TEXTURE, "the texture to use for the bg environment");
    bg.add("bg_tex_mult", &EnvironmentSlot::multiplier, 1.0f, "the multiplier for the bg environment texture");
    p.add("override_reflect", &T::overrideReflection, false,
          "whether the global reflection environment should be overridden");
    reflect.add("reflect_color", &EnvironmentSlot::color, Color(0.0f), "reflect color");
    p.add("reflect_tex", &T::reflectTexPlugin, EXT_TEXTURE, "the reflection environment");
    reflect.add("reflect_tex_mult", &EnvironmentSlot::multiplier, 1.0f,
                "the reflection environment texture multiplier");
    p.add("override_refract", &T::overrideRefraction, false,
          "whether the global refraction environment should be overridden");
    refract.add("refract_color", &EnvironmentSlot::color, Color(0.0f), "refract color");
    p.add("refract_tex", &T::refractTexPlugin, EXT_TEXTURE, "the refraction environment");
    refract.add("refract_tex_mult", &EnvironmentSlot::multiplier, 1.0f,
                "the refraction environment texture multiplier");
    p.add("ignore_objects", &T::ignoreObjects, false,
          "Whether we should ignore all objects in the scene when tracing ourself");
    p.add("short_circuit", &T::shortCircuit, false,
          "Whether we should do the cheating version of object exclusion-  may cause artifacts");
    p.add("material_id_color", &T::materialIDColor, Color(0.0f),
          "This will be used to represent the material in the material id channel if specified");
    p.add("cast_shadow", &T::castShadow, true, "Whether or not we want objects with this material to cast a shadow");
    p.add("only_visible_in_secondary", &T::onlyVisibleInSecondary, false,
          "Whether or not this object should only be visible in reflects/refractions");
  }

  // The casts choose which base the caller receives. Callers get a PluginInterface pointer and
  // static_cast it to the interface they asked for, as renderBegin does with its own queries, so
  // an id paired with the wrong base would yield a pointer to the wrong part of the object.
  // Unknown ids fall through to LumoMaterial.
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_ENVIRONMENT_OVERRIDE) return static_cast<EnvironmentOverrideInterface *>(this);
    if (id == EXT_OBJECT_EXCLUSION) return static_cast<ObjectExclusionInterface *>(this);
    if (id == EXT_KEL_VOLUME_PROVIDER) return static_cast<KelVolumeProviderInterface *>(this);
    if (id == EXT_KEL_DISPLACEMENT_PROVIDER) return static_cast<KelDisplacementProviderInterface *>(this);
    return LumoMaterial::newInterface(id);
  }
  PluginBase *getPlugin() override { return static_cast<LumoMaterial *>(this); }

  // Life cycle.
  // Nothing of an earlier render's sequence is kept: without scene access
  // this render has no log, overrides, volumes or displacement textures.
  void renderBegin(LumoRenderer *renderer) override {
    log = nullptr;
    overridable = nullptr;
    sequenceEnv = nullptr;
    pluginManager = nullptr;
    volumes.clear();
    displacement.colorTex = nullptr;
    displacement.floatTex = nullptr;
    LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
    if (!sd) return;
    auto *access = static_cast<LumoRendererSceneAccess *>(sd->newInterface(EXT_LUMORENDERER_SCENEACCESS));
    if (!access) return;
    LumoScene *scene = access->getScene();
    pluginManager = scene ? scene->getPluginManager() : nullptr;
    // The parameters are cached at time 0 before the layer list and displaceTexPlugin are read
    // further down; moved below them, this call would leave those reads with earlier values.
    if (LumoParameterList *list = getParameterList()) list->cacheParams(0.0);
    log = sd->progress;
    // A missing interface is only warned about. The pointer stays null and newBSDF and deleteBSDF
    // each test it, so the render goes on without overrides.
    overridable = static_cast<EnvironmentOverridableInterface *>(sd->newInterface(EXT_ENVIRONMENT_OVERRIDABLE));
    if (!overridable && log)
      log->msgWarning("%s",
                      "No overridable environment interface is present in sequence data - overriden environments will "
                      "not function as expected");
    sequenceEnv = static_cast<TmkLumoCore::KelSequenceDataEnvironment *>(sd->newInterface(EXT_KEL_SEQUENCE_ENV));
    if (!sequenceEnv && log)
      log->msgWarning("%s",
                      "No sequence environment is present - overriden environments will not function as expected");
    volumes.clear();
    // Asks each layer for a volume, in layer order. Empty layer entries and layers without the
    // volume interface add nothing, so the list can be shorter than brdfs and its indices do not
    // match layer numbers.
    for (int i = 0; i < brdfs.count(); ++i) {
      PluginBase *b = brdfs.get(i);
      auto *v = b ? static_cast<KelVolumeProviderInterface *>(b->newInterface(EXT_KEL_VOLUME_PROVIDER)) : nullptr;
      if (v) volumes.push_back(v->getVolumePlugin());
    }
    displacement.colorTex = colorTextureOf(displaceTexPlugin);
    displacement.floatTex = floatTextureOf(displaceTexPlugin);
  }

  void renderEnd(LumoRenderer *) override { volumes.clear(); }

  void frameBegin(LumoRenderer *renderer) override {
    LumoPluginInterface::frameBegin(renderer);
    // Kept parallel to brdfs: a missing layer leaves a null at its index instead of shifting the
    // others, because newBSDF and deleteBSDF look an interface up by layer number.
    bsdfInterfaces.assign(size_t(brdfs.count()), nullptr);
    for (int i = 0; i < brdfs.count(); ++i)
      if (PluginBase *b = brdfs.get(i))
        bsdfInterfaces[size_t(i)] = static_cast<BSDFInterface *>(b->newInterface(EXT_BSDF));
    LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
    // The pool is sized from the render's thread count and has to be ready before the first
    // newBSDF of the frame; frameEnd frees it again.
    pool.init(renderThreadCount(sd));
    PluginBase *alphaPlugin = alphaTex ? alphaTex->getPlugin() : nullptr;
    alphaColorTex = alphaTex;
    alphaFloatTex = floatTextureOf(alphaPlugin);
    bump.mult = bumpTexMult;
    bump.shadows = bumpShadows;
    bump.mapType = bumpMapBump;
    bump.colorTex = colorTextureOf(bumpTexPlugin);
    bump.floatTex = floatTextureOf(bumpTexPlugin);
    // The slots start as copies of the scene's environments and the overrides are laid over them
    // afterwards. In the opposite order this copy would wipe the overrides out.
    if (sequenceEnv)
      for (int i = 0; i < SlotCount; ++i) slots[i] = sequenceEnv->slots[i];
    giSlot.texture = colorTextureOf(giTexPlugin);
    bgSlot.texture = colorTextureOf(bgTexPlugin);
    reflectSlot.texture = colorTextureOf(reflectTexPlugin);
    refractSlot.texture = colorTextureOf(refractTexPlugin);
    if (overrideGI) slots[GI] = giSlot;
    if (overrideReflection) slots[Reflection] = reflectSlot;
    if (overrideRefraction) slots[Refraction] = refractSlot;
    if (overrideBackground) {
      // A background override is what reflections and refractions without
      // an override of their own see too.
      slots[Background] = bgSlot;
      if (!overrideReflection) {
        slots[Reflection] = bgSlot;
        overrideReflection = 1;
      }
      if (!overrideRefraction) {
        slots[Refraction] = bgSlot;
        overrideRefraction = 1;
      }
    }
    // Looked up anew each frame and set to null without sequence data, so a host from an earlier
    // frame is not used again.
    exclusionHost =
        sd ? static_cast<ObjectExclusionHostInterface *>(sd->newInterface(EXT_OBJECT_EXCLUSION_HOST)) : nullptr;
    if (!exclusionHost && log)
      log->msgWarning("%s",
                      "[MtlObjectExclusion::frameBegin] - Unable to acquire EXT_OBJECT_EXCLUSION_HOST - per-object "
                      "reflection/refraction ignoring will not be available");
    // The mode decides how the list is read in isExcluded: 0 excludes the objects listed, 1
    // excludes the objects not listed.
    exclusionMode = ignoreObjects ? 1 : 0;
  }

  // Clearing the interfaces along with the pool means a layer lookup outside a frame finds an
  // empty table, which the size checks in newBSDF and deleteBSDF treat as a missing layer.
  void frameEnd(LumoRenderer *) override {
    pool.freeAll();
    bsdfInterfaces.clear();
  }

  // MaterialInterface.
  // A point refused a sampler (a shadow ray of a surface that casts none, a
  // camera ray of one seen only in reflections) lets the ray through: the
  // core's shadow trace starts from an opaque result.
  void shade(LumoContext &rc) override {
    // Null comes back for a surface hidden from this ray, for a shadow ray when castShadow is off,
    // or when the pool yields no sampler. The last two both end in shadeExcluded and leave the
    // point fully transparent.
    BSDFSampler *s = newBSDF(rc, 0);
    if (!s) {
      // Hidden from the camera: its rays go on to the scene behind, as
      // through a transparent surface. Shadow rays pass.
      if (secondaryOnly(rc) && !(rc.rayFlags & LumoContext::flagShadow)) {
        rc.shadeResult.reset(1);
        continueThroughSurface(rc, Color(1.0f));
      } else {
        shadeExcluded(rc, rc.hitObjectId);
      }
      return;
    }
    shadeWithSampler(rc, *this, s);
  }
  // No operation sets a value of its own.
  int queryInt(int) override { return queryValue; }
  // Camera rays do not see a surface shown only in reflections and
  // refractions, nor do their continuations behind surfaces they pass (one
  // level deeper, with the camera's flags alone; photons carry the camera
  // flag too, with flags of their own).
  bool secondaryOnly(const LumoContext &rc) const {
    // All these kinds are masked together so that the camera flag counts only when it stands
    // alone. A ray with camera and reflection set masks to both bits, differs from flagCamera and
    // sees the surface; a deeper ray with just the camera bit does not. At level 0 or below the
    // flags are not consulted.
    constexpr int kinds = LumoContext::flagCamera | LumoContext::flagReflection | LumoContext::flagRefraction |
                          LumoContext::flagShadow | LumoContext::flagGI | LumoContext::flagEmissionDensities;
    return onlyVisibleInSecondary && (rc.rayLevel <= 0 || (rc.rayFlags & kinds) == LumoContext::flagCamera);
  }

  // BSDFInterface.
  BSDFSampler *newBSDF(LumoContext &rc, int flags) override {
    // Both refusals come before anything is taken from the pool or pushed, so a null result leaves
    // nothing to undo, which is why deleteBSDF can simply return on null.
    if (secondaryOnly(rc)) return nullptr;
    if (!castShadow && (rc.rayFlags & LumoContext::flagShadow)) return nullptr;
    CachedBRDF<MtlTormakBRDFSampler> *s = pool.get(rc);
    if (!s) return nullptr;
    // The bump is computed whether or not it is switched on.
    bump.compute(rc, s->bumpVector, s->offset);
    float a = alpha;
    // A colour result is reduced to one multiplier by a plain average of its channels: (0.9, 0.6,
    // 0.3) gives 0.6. Without a texture the alpha parameter is used as it is.
    if (alphaColorTex) {
      const Color c = colorBlend(rc, alphaColorTex, Color(alpha), alphaMult, 1.0f);
      a = (c.r + c.g + c.b) / 3.0f;
    } else if (alphaFloatTex) {
      a = floatBlend(rc, alphaFloatTex, alpha, alphaMult, 1.0f);
    }
    // The sampler is pooled and may carry values from another shading point, so each of these
    // fields has to be written on every call.
    s->bumpOn = bumpOn;
    s->side = rc.backSide;
    s->alpha = a;
    const int n = brdfs.count();
    // The number of layers is set before the loop fills them by index, and deleteBSDF brings it
    // back to 0 before the sampler is pooled.
    s->setNumBSDFs(rc, n, 0);
    s->setTransparency(Color(0.0f));
    // The layers are made with the unbumped normal.
    for (int i = 0; i < n; ++i) {
      // The size check covers a layer list that has grown, or a table that is empty, since
      // frameBegin last filled it. A layer without an interface still takes up slot i, with a null
      // sampler and white in place of black, so later layers keep their numbers.
      BSDFInterface *b = size_t(i) < bsdfInterfaces.size() ? bsdfInterfaces[size_t(i)] : nullptr;
      if (b) s->setBSDF(i, b->newBSDF(rc, flags), Color(0.0f), 0);
      else s->setBSDF(i, nullptr, Color(1.0f), 0);
    }
    // Announced only once the layers exist. Each push needs exactly one pop, which deleteBSDF
    // does, so an early return added after this line would unbalance the override stack.
    if (overridable) overridable->push(rc, static_cast<EnvironmentOverrideInterface *>(this));
    if (exclusionHost) exclusionHost->store(rc, static_cast<ObjectExclusionInterface *>(this));
    return static_cast<BSDFSampler *>(s);
  }

  // Null is ignored: popping for it would take a parent material's override
  // and exclusion away in the middle of its shading.
  void deleteBSDF(LumoContext &rc, BSDFSampler *bsdf) override {
    if (!bsdf) return;
    if (exclusionHost) exclusionHost->store(rc, nullptr);
    if (overridable) overridable->pop(rc);
    // Two steps down, first to the sampler class and then to its pooled wrapper. Neither cast is
    // checked at run time, so only samplers that this class's newBSDF returned may be passed in.
    auto *s = static_cast<CachedBRDF<MtlTormakBRDFSampler> *>(static_cast<MtlTormakBRDFSampler *>(bsdf));
    // Each layer goes back to the interface that made it, found by the same index as in newBSDF.
    // This has to happen before the count is zeroed, or the loop would find no layers to release.
    for (int i = 0; i < s->getNumBSDFs(); ++i) {
      BSDFSampler *layer = s->getBSDF(i);
      BSDFInterface *b = size_t(i) < bsdfInterfaces.size() ? bsdfInterfaces[size_t(i)] : nullptr;
      if (layer && b) b->deleteBSDF(rc, layer);
    }
    s->setNumBSDFs(rc, 0, 0);
    // After this the sampler may be handed to another shading point, so nothing below may use s.
    pool.put(rc, s);
    // The ID colour is written as the point is finished, and only where the context has a fragment
    // to receive it.
    if (Fragment *f = rc.getGBufferFragment()) f->setValue(aliasMaterialID, &materialIDColor);
  }

  // KelDisplacementProviderInterface.
  bool isDisplacementOn() override { return displaceOn != 0; }
  // Copies the whole struct, textures included, so a caller sees the displacement textures only
  // after renderBegin has resolved them. A null out pointer is ignored.
  void getDisplacementSettings(DisplacementSettings *out) override {
    if (out) *out = displacement;
  }

  // KelVolumeProviderInterface.
  bool hasVolume() override { return !disableVolumeFog && !volumes.empty(); }
  // Two or more volumes are combined by one "VolumeMulti" per plug-in
  // manager, given the list again on every call: one per call would grow the
  // manager with every render.
  PluginBase *getVolumePlugin() override {
    // No volume gives null and a single one is returned directly; the combining plug-in is fetched
    // only from two upwards.
    if (volumes.empty()) return nullptr;
    if (volumes.size() == 1) return volumes[0];
    Plugin *multi = multiVolume.get(pluginManager, "VolumeMulti");
    if (!multi) return nullptr;
    // The list is a member that survives between calls, so it is emptied first. With two volumes,
    // a second call would otherwise hand over four entries.
    volumeList.setCount(0);
    for (PluginBase *v : volumes) volumeList.addPlugin(v);
    if (auto *lumo = static_cast<LumoPluginInterface *>(multi->newInterface(EXT_LUMO_PLUGIN)))
      lumo->setParameter(&volumeList);
    return multi;
  }

  // ObjectExclusionInterface.
  bool isExcluded(const LumoContext &rc, int objectID) override {
    // A ray without a parent has left no surface, so nothing is hidden from it. The object the ray
    // left is kept as well, whatever the list says, so a surface can still reflect or refract
    // itself.
    if (!rc.parent || objectID == rc.parent->hitObjectId) return false;
    if (!(rc.rayFlags & (LumoContext::flagReflection | LumoContext::flagRefraction))) return false;
    const bool listed = inExclusionList(objectID);
    // With a list holding only 7, mode 0 hides object 7 and mode 1 hides everything except 7 and
    // the object the ray left. With an empty list, mode 0 hides nothing and mode 1 hides all but
    // that object.
    return exclusionMode == 0 ? listed : !listed;
  }
  // Black with full transparency and zero alpha: the point adds nothing and blocks nothing. shade
  // uses the same result for rays it lets through; the object id plays no part.
  void shadeExcluded(LumoContext &rc, int) override {
    rc.resultColor() = Color(0.0f);
    rc.resultTransparency() = Color(1.0f);
    rc.resultAlpha() = Color(0.0f);
    rc.resultAlphaTransparency() = Color(1.0f);
  }
  // In mode 1 with an empty list, a reflection ray could show no object but the one it left, so
  // the short cut drops the trace altogether and gives up those self-reflections. Refraction rays
  // are not skipped.
  bool skipTrace(const LumoContext &rc) override {
    return shortCircuit && rc.parent && (rc.rayFlags & LumoContext::flagReflection) && exclusionMode == 1 &&
           exclusionList.count() == 0;
  }

private:
  bool inExclusionList(int id) const {
    for (int i = 0; i < exclusionList.count(); ++i)
      if (exclusionList[i] == id) return true;
    return false;
  }

  // Bump.
  BumpParams bump;
  // The plain numbers and pointers without an initialiser in this class are the ones params()
  // binds. A new member must either be registered there or be given an initial value here.
  float bumpTexMult;
  int bumpShadows;
  // Alpha.
  float alpha;
  float alphaMult;
  TextureInterface *alphaTex;
  TextureInterface *alphaColorTex = nullptr;
  TextureFloatInterface *alphaFloatTex = nullptr;

  ProgressCallback *log = nullptr;
  int queryValue = 0;
  LumoPluginList brdfs;
  int doubleSided;
  int bumpOn;
  PluginBase *bumpTexPlugin;
  DisplacementSettings displacement;
  PluginBase *displaceTexPlugin;
  int displaceOn;
  // Borrowed from the layers: this class only collects and clears these pointers and does not
  // delete them.
  std::vector<PluginBase *> volumes;
  int disableVolumeFog;
  PluginManager *pluginManager = nullptr;
  BRDFPool<MtlTormakBRDFSampler> pool;
  std::vector<BSDFInterface *> bsdfInterfaces;
  EnvironmentOverridableInterface *overridable = nullptr;
  TmkLumoCore::KelSequenceDataEnvironment *sequenceEnv = nullptr;
  // The material's own override values. They take effect only when frameBegin copies them into the
  // inherited slots, and only for those overrides that are switched on.
  EnvironmentSlot bgSlot, giSlot, reflectSlot, refractSlot;
  PluginBase *bgTexPlugin;
  PluginBase *giTexPlugin;
  PluginBase *reflectTexPlugin;
  PluginBase *refractTexPlugin;
  ObjectExclusionHostInterface *exclusionHost = nullptr;
  // Never filled: the front end hands the material no list of its own.
  Table<int32_t> exclusionList{100};
  int ignoreObjects;
  int exclusionMode = 0;
  int shortCircuit;
  Color materialIDColor;
  int castShadow;
  int onlyVisibleInSecondary;
  // The combined volume (owned by the plug-in manager) and its list.
  ManagedPlugin multiVolume;
  // Handed to the combined volume by address, so it has to be a member and not a local of
  // getVolumePlugin.
  DefPluginListParam volumeList{"volumes"};
};

// Declares only the plug-in and material interfaces. The override, exclusion, displacement and
// volume ones are found by asking newInterface.
struct MtlTormakDesc : LumoSDK::TypeDesc<MtlTormak> {
  MtlTormakDesc() : TypeDesc("MtlTormak", 0x2EC700E9B3ull, {EXT_LUMO_PLUGIN, EXT_MATERIAL}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("MtlTormak",
                    "Complex Lumo Material that supports many common material features ( bump, alpha contribution, "
                    "brdfs, environment settings, etc...)",
                    MtlTormakDesc);
