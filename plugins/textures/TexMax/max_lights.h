// The MaxTex lights: ProjectorLight (a point light that can colour its light
// with a texture placed by its own projection, and so also answers
// EXT_UVWGEN), AttenLight (decay, near and far attenuation, box or sphere
// soft-shadow shape), ShapedLight<0|1> (cone or parallel beam) and the three
// types OmniLightMax, SpotLightMax and DirectLightMax with their parameter
// tables. Life cycle and threads as the light bases.
#pragma once

#include "plugins/lights/base/lumo_light.h"
#include "plugins/textures/TexMax/max_light_shapes.h"
#include "plugins/textures/base/uvwgen_base.h"
#include "utils/params/texture_interfaces.h"

namespace LumoTextures {

using LUtils::AColor;
using LUtils::TextureInterface;

// A point light whose light may pass through `projector_map`. Its UVW part
// maps a shading point into the projector's space (getProjectorTransform).
class ProjectorLight : public PhotoPointLight, public UVWGenInterface {
public:
  explicit ProjectorLight(LumoPluginDesc *desc) : PhotoPointLight(desc) {}
  // The point light's table, then `projector_map`.
  static void params(LumoSDK::Params<ProjectorLight> p);

  PluginBase *getPlugin() override { return this; }
  // EXT_UVWGEN, EXT_LIGHT and EXT_LUMO_PLUGIN give the parts; anything else
  // the added-interface list.
  PluginInterface *newInterface(uint64_t id) override;

  // The shading point mapped into projector space; valid is always set.
  virtual Transform getProjectorTransform(const LumoContext &rc, bool &valid) = 0;

  Vector getUVW(const LumoContext &rc, bool &valid) override;
  Vector getUVWFootprint(const LumoContext &, bool &) override { return Vector(0.0f, 0.0f, 0.0f); }
  Transform getUVWTransform(const LumoContext &rc, bool &valid) override;

  // The projector texture's colour at the point, white without one.
  Color projectorColor(const LumoContext &rc) const;

  TextureInterface *projectorMap;
};

class AttenLight : public ProjectorLight {
public:
  explicit AttenLight(LumoPluginDesc *desc) : ProjectorLight(desc) {}
  // The projector's table, then the falloff and the soft-shadow shape.
  static void params(LumoSDK::Params<AttenLight> p);

  void frameBegin(LumoRenderer *renderer) override;

  // The vector from start to a soft-shadow point on the box or sphere around
  // the light's origin (the origin itself with hard shadows). A box of no
  // area is sampled as the sphere of radius shadowRadius.
  Vector shapePoint(const Vector &start, float u, float v) const;
  // A point of the sphere of radius shadowRadius around centre.
  Vector spherePoint(const Vector &centre, float u, float v) const;
  // True when soft shadows take the box.
  bool usesBox() const { return shadowShape == 0 && boxUsable; }

  DistanceFalloff falloff;
  int shadowShape;
  float shadowRadius1;
  float shadowRadius2;
  float faceWeight[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  float faceCumul[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  bool boxUsable = false;

protected:
  void attenFrameSetup(LumoRenderer *renderer);
};

// Beam parameters. N = 0: a cone from the origin (fallsize and hotspot whole
// angles, halved in place at frameBegin after the units step saw them whole);
// N = 1: a parallel beam (fallsize and hotspot radii).
template <int N> class ShapedLight : public AttenLight {
public:
  explicit ShapedLight(LumoPluginDesc *desc) : AttenLight(desc) {}
  // The attenuated light's table, then the beam.
  static void params(LumoSDK::Params<ShapedLight> p);

  void frameBegin(LumoRenderer *renderer) override { shapedFrameSetup(renderer); }

  float fallsize;
  float hotspot;
  int shapeType;
  float rectAspect;
  int overshoot;
  float beamU = 0.0f; // half width: spot a tangent, directional a length
  float beamV = 0.0f; // half height

protected:
  void shapedFrameSetup(LumoRenderer *renderer);
};

class OmniLightMax : public AttenLight {
public:
  explicit OmniLightMax(LumoPluginDesc *desc) : AttenLight(desc) {}

  float getLightArea() override { return 39.47842f; }
  Vector samplePoint(const LumoContext &rc, const Vector &start, float u, float v, float &range,
                     const Vector *frame) override;
  Vector getLightVector(const LumoContext &rc) override { return lightVectorAtOrigin(rc); }
  Color getAttenuation(const LumoContext &rc) override;
  Transform getProjectorTransform(const LumoContext &rc, bool &valid) override;
  Color sampleIllumination(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance) override {
    return sampleIlluminationOmni(rc, brdf, irradiance);
  }
  void emitPhoton(LumoContext &rc, float k) override { emitOmniPhoton(rc, k); }
  void getEmissionPdf(LumoContext &, float &area, float &direction) override { omniEmissionPdf(area, direction); }
};

class SpotLightMax : public ShapedLight<0> {
public:
  explicit SpotLightMax(LumoPluginDesc *desc) : ShapedLight<0>(desc) {}

  void frameBegin(LumoRenderer *renderer) override;
  float getLightArea() override { return spotLightArea(fallsize, hotspot); }
  Vector samplePoint(const LumoContext &rc, const Vector &start, float u, float v, float &range,
                     const Vector *frame) override;
  Vector getLightVector(const LumoContext &rc) override { return lightVectorAtOrigin(rc); }
  Color getAttenuation(const LumoContext &rc) override;
  Transform getProjectorTransform(const LumoContext &rc, bool &valid) override;
  Color sampleIllumination(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance) override {
    return sampleIlluminationNoFrame(rc, brdf, irradiance);
  }
  void emitPhoton(LumoContext &rc, float k) override;
  void getEmissionPdf(LumoContext &, float &area, float &direction) override;

  float cosFall = 1.0f;
  float cosHot = 1.0f;
  Vector axis{0.0f, 0.0f, 1.0f};
};

class DirectLightMax : public ShapedLight<1> {
public:
  explicit DirectLightMax(LumoPluginDesc *desc) : ShapedLight<1>(desc) {}

  void frameBegin(LumoRenderer *renderer) override;
  float getLightArea() override { return directLightArea(fallsize); }
  // Hard shadows aim at the origin, while the lighting direction is the axis.
  Vector samplePoint(const LumoContext &rc, const Vector &start, float u, float v, float &range,
                     const Vector *frame) override;
  Vector getLightVector(const LumoContext &) override { return axis; }
  Color getAttenuation(const LumoContext &rc) override;
  Transform getProjectorTransform(const LumoContext &rc, bool &valid) override;
  Color sampleIllumination(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance) override {
    return sampleIlluminationNoFrame(rc, brdf, irradiance);
  }
  void emitPhoton(LumoContext &rc, float k) override;
  void getEmissionPdf(LumoContext &rc, float &area, float &direction) override;

  Vector axis{0.0f, 0.0f, 1.0f};
  float fallSquared = 1.0f;
};

extern template class ShapedLight<0>;
extern template class ShapedLight<1>;

} // namespace LumoTextures
