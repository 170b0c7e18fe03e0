// The environment dome of a GI sequence: a non-black background colour
// becomes one "LightDome" around the scene, made through the plug-in manager
// by the first frame that has the colour and handed fresh parameter objects
// at every later frame. It joins the lights collected from the next frame on.
#include <cmath>
#include <new>

#include "lumo/geometry/ray_server.h"
#include "lumo/geometry/render_services.h"
#include "lumo/lumo_plugin.h"
#include "lumo/sequence_environment.h"
#include "plugins/misc/NewGI/new_gi_renderer.h"
#include "utils/plugin/plugin.h"
#include "utils/pluginmanager/plugin_manager.h"

namespace LumoNewGI {

using namespace LUtils;

namespace {

// The dome's brightness over the background colour, and its radii over the
// scene's half diagonal (100 for an empty scene).
constexpr float kColourScale = 2.7f;
constexpr double kInnerRadius = 1.2, kOuterRadius = 1.8;
constexpr float kEmptySceneRadius = 100.0f;
// Slots handed over in this order: the radii and the transform before
// "enabled", the colour last.
constexpr int kHandOrder[DomeParams::count] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 16, 10, 15};

void fill(DomeParams &p, const Color &colour, const Vector &centre, float inner, float outer) {
  p.slots[0] = new (std::nothrow) DefIntParam("photonSubdivs", 500);
  p.slots[1] = new (std::nothrow) DefIntParam("causticSubdivs", 1000);
  p.slots[2] = new (std::nothrow) DefIntParam("subdivs", 8);
  // The dome registers its resolution, adaptivity and emission radius under
  // other names (tex_resolution, tex_adaptive, dome_emitRadius): these three
  // leave its defaults as they are.
  p.slots[3] = new (std::nothrow) DefIntParam("texResolution", 512);
  p.slots[4] = new (std::nothrow) DefIntParam("invisible", 0);
  p.slots[5] = new (std::nothrow) DefIntParam("storeWithIrradianceMap", 0);
  p.slots[6] = new (std::nothrow) DefIntParam("use_dome_tex", 0);
  p.slots[7] = new (std::nothrow) DefIntParam("dome_spherical", 1);
  p.slots[8] = new (std::nothrow) DefIntParam("shadows", 1);
  p.slots[9] = new (std::nothrow) DefIntParam("texAdaptive", 1);
  p.slots[10] = new (std::nothrow) DefIntParam("enabled", 1);
  p.slots[11] = new (std::nothrow) DefFloatParam("dome_targetRadius", inner);
  p.slots[12] = new (std::nothrow) DefFloatParam("dome_emitDistance", outer);
  p.slots[13] = new (std::nothrow) DefFloatParam("shadowBias", 0.02f);
  p.slots[14] = new (std::nothrow) DefFloatParam("cutoffThreshold", 0.005f);
  p.slots[15] = new (std::nothrow) DefColorParam("color", colour * kColourScale);
  p.slots[16] = new (std::nothrow) DefTransformParam("transform", Transform(Matrix(1), centre));
}

} // namespace

void NewGIRenderer::createEnvironmentLight(LumoRenderer *r) {
  if (!pluginManager || !sdata) return;
  auto *bg = static_cast<SequenceDataBgMap *>(sdata->newInterface(EXT_SDATA_BGMAP));
  if (!bg) return;
  const Color background = bg->slots[SequenceDataBgMap::Background].color;
  // A black background makes no dome; once the sequence has one, it is
  // handed the black colour, so it stops lighting the frame rather than
  // keeping an earlier frame's sky. A NaN channel is not black.
  const bool black = background.r == 0.0f && background.g == 0.0f && background.b == 0.0f;
  if (black && !dome) return;

  float box[6] = {sdata->sceneBoundsMin.x, sdata->sceneBoundsMin.y, sdata->sceneBoundsMin.z,
                  sdata->sceneBoundsMax.x, sdata->sceneBoundsMax.y, sdata->sceneBoundsMax.z};
  if (RayServerInterface *rs = r ? getRayServer(r) : nullptr) rs->getBounds(box);
  const Vector lo(box[0], box[1], box[2]), hi(box[3], box[4], box[5]);
  Vector centre = (lo + hi) * 0.5f;
  float d = (hi - centre).length();
  // The ray server's box of an empty scene is inverted (min +inf, max -inf):
  // a dome of the empty scene's size about the origin.
  bool empty = false;
  for (int k = 0; k < 3; ++k) empty = empty || !(box[k] <= box[k + 3]) || !std::isfinite(box[k] + box[k + 3]);
  if (empty) centre = Vector(0.0f, 0.0f, 0.0f);
  if (empty || !(d > 0.0f)) d = kEmptySceneRadius;

  const bool made = !dome;
  if (made) {
    dome = pluginManager->newPlugin("LightDome", nullptr, 0);
    if (!dome) return;
    if (!dome->newInterface(EXT_LIGHT)) {
      pluginManager->deletePlugin(dome);
      dome = nullptr;
      return;
    }
  }
  auto *lumo = static_cast<LumoPluginInterface *>(dome->newInterface(EXT_LUMO_PLUGIN));
  if (!lumo) return;

  DomeParams fresh;
  fill(fresh, background, centre, float(kInnerRadius * d), float(kOuterRadius * d));
  for (int slot : kHandOrder)
    if (fresh.slots[slot]) lumo->setParameter(fresh.slots[slot]);
  // The dome holds the new objects now: the old ones can go. A slot whose
  // new object could not be made keeps the old one, which the dome still
  // refers to.
  for (int k = 0; k < DomeParams::count; ++k) {
    if (!fresh.slots[k]) continue;
    delete domeParams.slots[k];
    domeParams.slots[k] = fresh.slots[k];
    fresh.slots[k] = nullptr;
  }
  if (made) lumo->renderBegin(r);
  lumo->frameBegin(r);
}

} // namespace LumoNewGI
