// Stand-ins the scene node is tested against: a geometry source whose
// instances record what they are given, a material, a light and a renderer
// over plain sequence and frame data.
#pragma once

#include <string>
#include <vector>

#include "lumo/frame_data.h"
#include "lumo/geometry/static_geom_source.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "lumo/shading/bsdf_interface.h"
#include "lumo/shading/material_interface.h"
#include "tests/support/fake_renderer.h"
#include "utils/containers/table.h"

namespace node_fixtures {

using namespace LUtils;

// Gives the node something to talk to and a record of what it said. A FixtureSource hands itself
// out as the geometry source, makes a FixtureInstance on request and remembers the newest one.
// Source and instance write to one shared Log, so the order of its lines is the order of the
// calls. The material and light fixtures answer interface queries with the address of a member,
// which a test can compare with what reached the instance.
struct Log {
  std::vector<std::string> lines;
  int deleted = 0;
};

// What an instance was made with and what it was told.
class FixtureInstance : public LumoStaticGeometry {
public:
  // The base transform is copied, so base must not be null, while the light table is kept as a
  // pointer and can be read only as long as that table exists.
  FixtureInstance(Log *l, MaterialInterface *m, BSDFInterface *b, int id, VolumetricInterface *v,
                  Table<LightInterface *> *lt, const Transform *base, int obj)
      : log(l), material(m), bsdf(b), renderID(id), volume(v), lights(lt), baseTransform(*base), objectID(obj) {}
  void compileGeometry(LumoRenderer *, const Transform *tms, const double *ts, int count) override {
    log->lines.push_back("compile");
    // Both arrays must hold count entries. They are copied so that a test can read the samples
    // after the caller's arrays are gone.
    transforms.assign(tms, tms + count);
    times.assign(ts, ts + count);
  }
  int clearGeometry(LumoRenderer *) override {
    log->lines.push_back("clear");
    return 1;
  }
  // Takes over only the material and the object ID; the other arguments are dropped, so the fields
  // for them still show what the constructor was given.
  void updateInstance(MaterialInterface *m, BSDFInterface *, int, VolumetricInterface *, Table<LightInterface *> *,
                      int obj) override {
    log->lines.push_back("update");
    material = m;
    objectID = obj;
  }
  PluginInterface *newInterface(uint64_t id) override {
    // The address of this instance's own member is returned, so a test can tell which instance
    // answered.
    return id == EXT_INVERT_MAPPING ? &invert : PluginBase::newInterface(id);
  }

  struct Invert : PluginInterface {
    uint64_t getInterfaceID() override { return EXT_INVERT_MAPPING; }
    PluginBase *getPlugin() override { return nullptr; }
  } invert;
  Log *log;
  MaterialInterface *material;
  BSDFInterface *bsdf;
  int renderID;
  VolumetricInterface *volume;
  Table<LightInterface *> *lights;
  Transform baseTransform;
  int objectID;
  std::vector<Transform> transforms;
  std::vector<double> times;
};

// A geometry object answering EXT_STATIC_GEOM_SOURCE (or nothing, with
// `source` off); `refuse` makes newInstance give null.
class FixtureSource : public PluginBase, public StaticGeomSourceInterface {
public:
  explicit FixtureSource(Log *l, bool src = true) : log(l), source(src) {}
  PluginInterface *newInterface(uint64_t id) override {
    // The class has two bases, and the cast picks the one whose address the asker will use as a
    // geometry source.
    if (source && id == EXT_STATIC_GEOM_SOURCE) return static_cast<StaticGeomSourceInterface *>(this);
    return PluginBase::newInterface(id);
  }
  PluginBase *getPlugin() override { return this; }
  LumoStaticGeometry *newInstance(MaterialInterface *m, BSDFInterface *b, int id, VolumetricInterface *v,
                                  Table<LightInterface *> *lt, const Transform *base, int obj) override {
    // Logged before the refusal is checked, so a refused request leaves a line too.
    log->lines.push_back("new");
    if (refuse) return nullptr;
    last = new FixtureInstance(log, m, b, id, v, lt, base, obj);
    return last;
  }
  void deleteInstance(LumoStaticGeometry *inst) override {
    if (!inst) return;
    log->deleted++;
    // Keeps last from pointing at freed memory. Deleting an older instance leaves it alone;
    // deleting the newest makes it null even if older ones are still alive.
    if (inst == last) last = nullptr;
    delete inst;
  }
  Log *log;
  bool source;
  bool refuse = false;
  FixtureInstance *last = nullptr;
};

// A material with EXT_MATERIAL (queryInt answers 10 + i) and optionally EXT_BSDF.
class FixtureMaterial : public PluginBase {
public:
  FixtureMaterial(bool material = true, bool bsdf = false) : hasMaterial(material), hasBSDF(bsdf) {}
  PluginInterface *newInterface(uint64_t id) override {
    if (hasMaterial && id == EXT_MATERIAL) return &mtl;
    if (hasBSDF && id == EXT_BSDF) return &bsdfPart;
    return PluginBase::newInterface(id);
  }
  struct Mtl : MaterialInterface {
    PluginBase *getPlugin() override { return nullptr; }
    void shade(LumoContext &) override {}
    int queryInt(int i) override { return 10 + i; }
  } mtl;
  struct Bsdf : BSDFInterface {
    PluginBase *getPlugin() override { return nullptr; }
    BSDFSampler *newBSDF(LumoContext &, int) override { return nullptr; }
    void deleteBSDF(LumoContext &, BSDFSampler *) override {}
  } bsdfPart;
  bool hasMaterial, hasBSDF;
};

// An object answering EXT_LIGHT.
class FixtureLight : public PluginBase {
public:
  PluginInterface *newInterface(uint64_t id) override { return id == EXT_LIGHT ? &part : PluginBase::newInterface(id); }
  struct Part : PluginInterface {
    uint64_t getInterfaceID() override { return EXT_LIGHT; }
    PluginBase *getPlugin() override { return nullptr; }
  } part;
};

// The sequence data's answer that a velocity channel is among the outputs.
struct VelocityMarker : PluginInterface {
  uint64_t getInterfaceID() override { return EXT_LUMO_VELOCITY_CHANNEL_PRESENT; }
  PluginBase *getPlugin() override { return nullptr; }
};

using TestRenderer = LumoTest::FakeRenderer;

} // namespace node_fixtures
