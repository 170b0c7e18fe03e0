// lumo_AAFilters: the antialiasing filters, each a settings type that
// installs its kernel as the sequence's image filter.
#include "lumo/parameter_list.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/sdk/lib_desc.h"
#include "plugins/settings/base/image_filters.h"
#include "plugins/settings/base/render_settings.h"

namespace LUtils {

namespace {

void cacheAtStart(LumoParameterList *list) {
  if (list) list->cacheParams(0.0);
}

// At render end a sequence still pointing at this kernel lets it go: the
// sequence data may outlive the plug-in and serve a render without it.
void releaseFilter(LumoRenderer *renderer, ImageFilter *kernel) {
  LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
  if (sd && sd->imageFilter == kernel) sd->imageFilter = nullptr;
}

} // namespace

// A kernel of radius size / 2, chosen with its default size by Traits. The
// sequence data points at the kernel, which lives as long as the plug-in.
template <class Traits> class SizedFilter : public LumoRenderSettings {
public:
  explicit SizedFilter(LumoPluginDesc *desc) : LumoRenderSettings(desc) {}
  static void params(LumoSDK::Params<SizedFilter> p) {
    p.add("size", &SizedFilter::size, Traits::defaultSize, "Filter width");
  }
  void setupSequenceData(LumoSequenceData *sdata) override {
    cacheAtStart(paramList);
    kernel.radius = size * 0.5f;
    if (sdata) sdata->imageFilter = &kernel;
  }
  void renderEnd(LumoRenderer *renderer) override { releaseFilter(renderer, &kernel); }

private:
  float size;
  typename Traits::Kernel kernel;
};

template <class K, int tenths> struct Sized {
  using Kernel = K;
  static constexpr float defaultSize = float(tenths) / 10.0f;
};

using FilterArea = SizedFilter<Sized<DiscFilter, 15>>;
using FilterBox = SizedFilter<Sized<BoxFilter, 15>>;
using FilterTriangle = SizedFilter<Sized<TriangleFilter, 15>>;
using FilterLanczos = SizedFilter<Sized<LanczosFilter, 15>>;
using FilterSinc = SizedFilter<Sized<SincLanczosFilter, 40>>;

// The Catmull-Rom kernel is the plug-in itself; it has no parameters.
class FilterCatmullRom : public LumoRenderSettings, public CatmullRomFilter {
public:
  explicit FilterCatmullRom(LumoPluginDesc *desc) : LumoRenderSettings(desc) {}
  static void params(LumoSDK::Params<FilterCatmullRom>) {}
  void setupSequenceData(LumoSequenceData *sdata) override {
    cacheAtStart(paramList);
    if (sdata) sdata->imageFilter = static_cast<ImageFilter *>(this);
  }
  void renderEnd(LumoRenderer *renderer) override { releaseFilter(renderer, this); }
};

// The Gaussian kernel is the plug-in itself, and `size` is bound to the
// kernel's radius: set-up halves it in place, so any later caching (each
// frame's) puts the whole size back into the radius while sigma keeps the
// value of the last set-up.
class FilterGaussian : public LumoRenderSettings, public GaussianFilter {
public:
  explicit FilterGaussian(LumoPluginDesc *desc) : LumoRenderSettings(desc) {}
  static void params(LumoSDK::Params<FilterGaussian> p) {
    p.add("size", static_cast<float FilterGaussian::*>(&ImageFilter::radius), 3.0f, "Filter width");
  }
  void setupSequenceData(LumoSequenceData *sdata) override {
    cacheAtStart(paramList);
    radius *= 0.5f;
    setSigmaFromRadius();
    if (sdata) sdata->imageFilter = static_cast<ImageFilter *>(this);
  }
  void renderEnd(LumoRenderer *renderer) override { releaseFilter(renderer, this); }
};

template <class T> struct FilterDesc : LumoSDK::TypeDesc<T> {
  FilterDesc(const char *name, uint64_t id) : LumoSDK::TypeDesc<T>(name, id, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

struct FilterAreaDesc : FilterDesc<FilterArea> {
  FilterAreaDesc() : FilterDesc("FilterArea", 2005052601) {}
};
struct FilterBoxDesc : FilterDesc<FilterBox> {
  FilterBoxDesc() : FilterDesc("FilterBox", 2005052602) {}
};
struct FilterTriangleDesc : FilterDesc<FilterTriangle> {
  FilterTriangleDesc() : FilterDesc("FilterTriangle", 2005052603) {}
};
struct FilterLanczosDesc : FilterDesc<FilterLanczos> {
  FilterLanczosDesc() : FilterDesc("FilterLanczos", 2005052604) {}
};
struct FilterCatmullRomDesc : FilterDesc<FilterCatmullRom> {
  FilterCatmullRomDesc() : FilterDesc("FilterCatmullRom", 2005052605) {}
};
struct FilterSincDesc : FilterDesc<FilterSinc> {
  FilterSincDesc() : FilterDesc("FilterSinc", 2005052606) {}
};
struct FilterGaussianDesc : FilterDesc<FilterGaussian> {
  FilterGaussianDesc() : FilterDesc("FilterGaussian", 2007020101) {}
};

} // namespace LUtils

using namespace LUtils;

LUMO_PLUGIN_LIBRARY("Filters", "AA filters for Lumo", FilterAreaDesc, FilterBoxDesc, FilterTriangleDesc,
                    FilterLanczosDesc, FilterCatmullRomDesc, FilterSincDesc, FilterGaussianDesc);
