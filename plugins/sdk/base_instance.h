// BaseInstance: the render-instance base that turns the transform samples of
// a frame into per-sample inverse, normal and reference-relative matrices.
#pragma once

#include "lumo/geometry/static_geom_source.h"
#include "utils/math/math.h"

namespace LumoSDK {

using LUtils::Matrix;
using LUtils::Transform;
using LUtils::Vector;

// The matrix with the columns c1 x c2, c2 x c0, c0 x c1 of m's columns: the
// transposed inverse times the determinant.
inline Matrix cofactorMatrix(const Matrix &m) {
  return Matrix(crossf(m.f[1], m.f[2]), crossf(m.f[2], m.f[0]), crossf(m.f[0], m.f[1]));
}

// A motion segment and the fraction of the way through it.
struct SampleTime {
  int segment;
  float fraction;
};

// The segment of the samples at times[0..count-1] (ascending) that a time
// tau, normalised to the sampled span (0 at the first sample, 1 at the last),
// falls into, and the fraction within it measured on the real sample times.
// For evenly spaced samples this is segment j = floor(tau (n - 1)) and
// fraction tau (n - 1) - j; segments of equal times give fraction 0.
inline SampleTime sampleTimeOf(const double *times, int count, double tau) {
  if (count < 2) return {0, 0.0f};
  double span = times[count - 1] - times[0];
  if (!(span > 0.0)) return {0, 0.0f};
  auto norm = [&](int i) { return (times[i] - times[0]) / span; };
  int j = 0;
  while (j < count - 2 && norm(j + 1) <= tau) j++;
  double a = norm(j), b = norm(j + 1);
  if (!(b > a)) return {j, 0.0f};
  return {j, float((tau - a) / (b - a))};
}

// Placement values are borrowed. compileGeometry and clearGeometry run on the
// compile thread; between them the arrays are read by render threads without
// a lock. A second compileGeometry without clearGeometry frees the arrays of
// the first.
class BaseInstance : public LUtils::LumoStaticGeometry {
public:
  BaseInstance(LUtils::PluginBase *source, LUtils::MaterialInterface *material, LUtils::BSDFInterface *bsdf,
               int renderID, LUtils::VolumetricInterface *volume, LUtils::Table<LUtils::LightInterface *> *lights,
               const Transform &reference, int objectID)
      : material(material), renderID(renderID), geomSource(source), bsdf(bsdf), volume(volume), lights(lights),
        objectID(objectID), refTM(reference), refNM(cofactorMatrix(reference.m)) {}
  ~BaseInstance() override { freeSamples(); }
  BaseInstance(const BaseInstance &) = delete;
  BaseInstance &operator=(const BaseInstance &) = delete;

  void compileGeometry(LUtils::LumoRenderer *, const Transform *transforms, const double *sampleTimes,
                       int count) override {
    freeSamples();
    numSamples = count;
    if (count <= 0) return;
    nm = new Matrix[size_t(count)];
    tm = new Transform[size_t(count)];
    itm = new Transform[size_t(count)];
    times = new double[size_t(count)];
    refRelTM = new Transform[size_t(count)];
    const Matrix &m0 = transforms[0].m;
    mirrored = dotf(crossf(m0.f[0], m0.f[1]), m0.f[2]) < 0.0f ? 1 : 0;
    for (int i = 0; i < count; i++) {
      times[i] = sampleTimes[i];
      tm[i] = transforms[i];
      itm[i] = transforms[i].inverse();
      nm[i] = cofactorMatrix(transforms[i].m);
      if (mirrored) nm[i] = nm[i] * -1.0f;
      refRelTM[i].m = refTM.m * itm[i].m;
      refRelTM[i].offs = refTM.m * itm[i].offs + refTM.offs;
    }
  }
  int clearGeometry(LUtils::LumoRenderer *) override {
    freeSamples();
    return 0;
  }
  void updateInstance(LUtils::MaterialInterface *mtl, LUtils::BSDFInterface *b, int rid,
                      LUtils::VolumetricInterface *vol, LUtils::Table<LUtils::LightInterface *> *lts,
                      int oid) override {
    material = mtl;
    bsdf = b;
    renderID = rid;
    volume = vol;
    lights = lts;
    objectID = oid;
  }

  // The segment and fraction of a normalised ray time among this frame's samples.
  SampleTime sampleTime(double tau) const { return sampleTimeOf(times, numSamples, tau); }

  LUtils::MaterialInterface *material;
  int renderID;
  int visible = 1;
  LUtils::PluginBase *geomSource;
  LUtils::BSDFInterface *bsdf;
  LUtils::VolumetricInterface *volume;
  LUtils::Table<LUtils::LightInterface *> *lights;
  int objectID;
  Transform refTM;
  Matrix refNM;
  int numSamples = 0;
  double *times = nullptr;
  Transform *tm = nullptr;
  Transform *itm = nullptr;
  Transform *refRelTM = nullptr;
  Matrix *nm = nullptr;
  int mirrored = 0;

private:
  void freeSamples() {
    delete[] times;
    delete[] tm;
    delete[] itm;
    delete[] nm;
    delete[] refRelTM;
    times = nullptr;
    tm = itm = refRelTM = nullptr;
    nm = nullptr;
    numSamples = 0;
  }
};

} // namespace LumoSDK
