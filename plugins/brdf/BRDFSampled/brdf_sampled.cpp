// lumo_BRDFSampled: a measured, possibly anisotropic BRDF tabulated in a
// bitmap over half and difference angles; its reflection rays are drawn from
// importance tables rebuilt at every frame.
#include "lumo/bitmap_buffer_interface.h"
#include "lumo/param_limits.h"
#include "lumo/sdk.h"
#include "plugins/brdf/base/brdf_importance_table.h"
#include "plugins/brdf/base/brdf_routines.h"
#include "plugins/brdf/base/lumo_bsdf.h"
#include "plugins/brdf/base/measured_brdf.h"
#include "plugins/brdf/base/sampled_bsdf.h"
#include "plugins/sdk/lib_desc.h"
#include "utils/messages/progress_callback.h"
#include "utils/params/texture_interfaces.h"

using namespace LUtils;

namespace {

// At each frame the bitmap's layout is worked out and checked, and importance tables are built
// from it; shading then only blends the colours and hands the table over by address. A non-null
// bitmapView.bitmap marks a usable layout, and each check that fails leaves it null. The lobe
// reads the bitmap through a pointer to bitmapView, so the layout has to be complete before the
// table is built. mtl_doMaps is not consulted.
class BRDFSampledPlugin : public SimpleBSDF<SampledBSDF> {
public:
  // The lobe keeps the address of a member, so it follows each frame's layout without being set
  // again. A copy of this object would still point into the original.
  explicit BRDFSampledPlugin(LumoPluginDesc *desc) : SimpleBSDF<SampledBSDF>(desc) { lobe.bitmap = &bitmapView; }

  static void params(LumoSDK::Params<BRDFSampledPlugin> p) {
    p.add("color", &BRDFSampledPlugin::color, Color(1.0f));
    p.add("color_tex", &BRDFSampledPlugin::colorTex);
    p.add("color_tex_mult", &BRDFSampledPlugin::colorTexMult, 1.0f);
    p.add("transparency", &BRDFSampledPlugin::transparency, Color(0.5f));
    p.add("transparency_tex", &BRDFSampledPlugin::transparencyTex);
    p.add("transparency_tex_mult", &BRDFSampledPlugin::transparencyTexMult, 1.0f);
    p.add("cutoff", &BRDFSampledPlugin::cutoff, 0.01f);
    p.add("subdivs", &BRDFSampledPlugin::subdivs, 8).clamp(0, LUtils::kMaxSubdivs);
    p.add("back_side", &BRDFSampledPlugin::backSide, false);
    p.add("brdf_bitmap", &BRDFSampledPlugin::brdfBitmap, EXT_BITMAP_BUFFER);
    // Left at 0 with at most one d_phi sample, the layout is derived from the shape of the image.
    p.add("brdf_nsamples_d_theta", &BRDFSampledPlugin::nThetaD, 0, "Number of d_theta samples");
    p.add("brdf_nsamples_d_phi", &BRDFSampledPlugin::nPhiD, 1, "Number of d_phi samples (1 means isotropic BRDF)");
    p.add("brdf_importance_sampling_on", &BRDFSampledPlugin::importanceOn, true,
          "true to use importance sampling for the reflections");
    p.add("brdf_importance_sampling_resolution", &BRDFSampledPlugin::importanceRes, 32,
          "Resolution for the resampling of the BRDF used for importance sampling of reflections");
    p.add("brdf_importance_sampling_view_terms", &BRDFSampledPlugin::viewTerms, 4,
          "Number of terms to decompose the view-dependent portion of the resampling matrix");
    p.add("brdf_importance_sampling_half_terms", &BRDFSampledPlugin::halfTerms, 2,
          "Number of terms to decompose the half-angle portion of the resampling matrix");
  }

  void frameBegin(LumoRenderer *renderer) override {
    LumoPluginInterface::frameBegin(renderer);
    LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
    ProgressCallback *log = sd ? sd->progress : nullptr;
    bitmap = brdfBitmap ? static_cast<BitmapBufferInterface *>(brdfBitmap->newInterface(EXT_BITMAP_BUFFER)) : nullptr;
    // Stored before the checks; those that reject the image further down set it back to null.
    bitmapView.bitmap = bitmap;
    if (!bitmap) {
      if (log) log->msgWarning("[BRDFSampled] No bitmap specified\n");
      // Clears the size left over from an earlier frame that did have a bitmap.
      bitmapView.width = bitmapView.height = 0;
      return;
    }
    bitmap->getBitmapSize(bitmapView.width, bitmapView.height);
    const int w = bitmapView.width, h = bitmapView.height;
    // Also protects the divisions by the height below.
    if (w <= 0 || h <= 0) {
      if (log) log->msgWarning("[BRDFSampled] No bitmap dimensions specified\n");
      bitmapView.bitmap = nullptr;
      return;
    }
    // With no counts given, the image is read as a row of square blocks. An image of 512 x 64
    // gives 64 d_phi and 8 d_theta samples, hence tiles of 64 x 1.
    if (nThetaD == 0 && nPhiD <= 1) {
      bitmapView.dPhiSamples = h;
      bitmapView.dThetaSamples = w / h;
    } else {
      bitmapView.dThetaSamples = nThetaD;
      bitmapView.dPhiSamples = nPhiD;
    }
    const int dt = bitmapView.dThetaSamples, dp = bitmapView.dPhiSamples;
    // A count of 0 (an image wider than high by less than its height) fits
    // no layout.
    bitmapView.tileWidth = dt > 0 ? w / dt : 0;
    // A count of 0 or less gives a tile size of 0 here instead of a division by zero, and the next
    // test then rejects it.
    bitmapView.tileHeight = dp > 0 ? h / dp : 0;
    // Multiplying back exposes any remainder lost by the integer division. An image 500 wide and
    // 64 high gives 7 d_theta samples and a tile width of 71, but 71 * 7 is 497, so it is
    // rejected.
    if (dt <= 0 || dp <= 0 || bitmapView.tileWidth * dt != w || bitmapView.tileHeight * dp != h) {
      if (log)
        log->msgWarning("Sampling bitmap resolution (%i x %i) does not match the given number of angular samples "
                        "(%i x %i)\n",
                        w, h, dt, dp);
      bitmapView.bitmap = nullptr;
      return;
    }
    if (log) log->msgInfo("Calculating data for BRDF importance sampling.\n");
    // An isotropic BRDF needs just one step in the second resolution: with importanceRes at 32
    // that argument is 1, or 32 when nPhiD is 4. The test uses the parameter and not dPhiSamples,
    // which the derived layout sets to the image height even for an isotropic BRDF.
    importanceTable.build(lobe, importanceRes, nPhiD > 1 ? importanceRes : 1, importanceRes, importanceRes, viewTerms,
                          halfTerms);
  }

  void initBRDF(LumoContext &rc, CachedBRDF<SampledBSDF> *brdf, int flags) override {
    SampledBSDF::Inputs in;
    // The multiplier is the texture's blend weight; below 1e-12 the texture is not evaluated and
    // the fixed colour is used directly.
    in.color = colorTex && colorTexMult >= 1e-12f ? colorBlend(rc, colorTex, color, 1.0f, colorTexMult) : color;
    in.transparency = transparencyTex && transparencyTexMult >= 1e-12f
                          ? colorBlend(rc, transparencyTex, transparency, 1.0f, transparencyTexMult)
                          : transparency;
    in.cutoff = cutoff;
    in.subdivs = subdivs;
    in.backSide = backSide;
    // The switch is only passed on here; the table is built in frameBegin whether it is on or off.
    in.importanceOn = importanceOn;
    in.flags = flags;
    // Shared by address between all samplers, so it may be rebuilt only between frames, when none
    // of them is in use.
    in.table = &importanceTable;
    brdf->setup(rc, in);
  }

  // What the frame set up, for inspection.
  const MeasuredBRDFBitmap &layout() const { return bitmapView; }

private:
  MeasuredBRDFBitmap bitmapView;
  HalfVectorLobe lobe;
  BRDFImportanceTable importanceTable;
  Color color;
  Color transparency;
  float cutoff;
  int subdivs;
  int backSide;
  TextureInterface *colorTex;
  TextureInterface *transparencyTex;
  float colorTexMult;
  float transparencyTexMult;
  PluginBase *brdfBitmap;
  // Stays set when the layout is rejected, so test bitmapView.bitmap to learn whether the data can
  // be used.
  BitmapBufferInterface *bitmap = nullptr;
  int nThetaD;
  int nPhiD;
  int importanceOn;
  int importanceRes;
  int viewTerms;
  int halfTerms;
};

struct BRDFSampledDesc : LumoSDK::TypeDesc<BRDFSampledPlugin> {
  BRDFSampledDesc() : TypeDesc("BRDFSampled", 2008061101, {EXT_LUMO_PLUGIN, EXT_BSDF}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("BRDFSampled", "Measured BRDF plugin for Lumo", BRDFSampledDesc);
