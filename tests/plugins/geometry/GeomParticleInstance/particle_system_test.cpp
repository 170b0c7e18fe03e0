// GeomParticleSystem through the core: the particles' triangles and their
// numbering, the hit record's particle and face, colours and velocities, ids
// matched across samples, lists shorter than the ids, the render-type warning,
// a sphere template against analytic discs; and the descriptors of the
// particle and infinite-plane libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "lumo/shading/per_particle_data.h"
#include "lumo/shading/shade_instance.h"
#include "plugins/geometry/GeomParticleInstance/particle_instance.h"
#include "tests/support/mesh_render_fixture.h"
#include "utils/params/def_params.h"

using namespace meshrender;

namespace {

// Each scene puts a triangle template under a particle system, fills the system's lists, and
// starts a frame with begin(). Single rays are then traced and compared with positions worked out
// from the same lists, and end() closes the frame. Lists are set before begin(), and instances are
// looked at after it. The template is usually a flat ten-face fan, so that the spot a ray is aimed
// at tells which particle and which face must answer. The last tests check the plugin descriptors,
// the default parameter values and a mesh load warning.
constexpr float particleFanRadius = 1.0f;

// Ten triangles fanned around the origin in z = 0, face f spanning the angles
// 36 f to 36 (f + 1) degrees; wound to face +z.
void particleFan(std::vector<Vector> &verts, std::vector<int> &faces) {
  // Vertex 0 is the centre, so rim point i is vertex 1 + i, eleven vertices in all.
  verts = {Vector(0, 0, 0)};
  for (int i = 0; i < 10; i++) {
    // 0.6283185 is a tenth of a full turn in radians, the 36 degrees of one face.
    const float a = float(i) * 0.6283185f;
    verts.push_back(Vector(particleFanRadius * std::cos(a), particleFanRadius * std::sin(a), 0.0f));
  }
  // The faces are appended below, so a list that came in filled has to be emptied first.
  faces.clear();
  // The modulo closes the fan: face 9 is (0, 10, 1), coming back to the first rim vertex.
  for (int f = 0; f < 10; f++) faces.insert(faces.end(), {0, 1 + f, 1 + (f + 1) % 10});
}

// A point well inside face f of the fan scaled by r around centre.
Vector particleFacePoint(const Vector &centre, float r, int f) {
  // The half aims at the middle of the face's angle. Face 2 gives 2.5 * 36 = 90 degrees, so with r
  // = 1 the point lies 0.5 above the centre. Rim edges come no nearer to the centre than about
  // 0.95 r, which leaves a wide margin.
  const float a = (float(f) + 0.5f) * 0.6283185f;
  return centre + Vector(std::cos(a), std::sin(a), 0.0f) * (0.5f * r);
}

// A mesh scene with one current particle system. The setters below all write to that system, so
// addSystem() has to come before them.
struct ParticleScene : MeshScene {
  // The system the setters write to. addSystem() moves it to the newest one; a test with several
  // systems points it back by hand.
  Plugin *system = nullptr;

  Plugin *addSystem(Plugin *templ) {
    system = manager->newPlugin("GeomParticleSystem", nullptr, 0);
    // A fatal ASSERT cannot be used here, because it returns without a value and this method
    // returns a pointer.
    EXPECT_NE(system, nullptr);
    // A null template leaves "mesh" unset, which lets a test look at a bare system or set the
    // template later.
    if (templ) set(std::make_unique<DefPluginParam>("mesh", templ));
    return system;
  }
  Plugin *addFan() {
    std::vector<Vector> v;
    std::vector<int> f;
    particleFan(v, f);
    return addMesh(v, f);
  }
  // The plugin is handed a raw pointer while the scene keeps the parameter in its owned list, so
  // the parameter outlives this call.
  void set(std::unique_ptr<LumoPluginParameter> p) {
    static_cast<LumoPluginInterface *>(system->newInterface(EXT_LUMO_PLUGIN))->setParameter(p.get());
    // The move comes last: p.get() above would pass null once p had been moved from.
    owned.push_back(std::move(p));
  }
  void vectors(const char *name, const std::vector<Vector> &values) {
    auto p = std::make_unique<DefVectorListParam>(name);
    // The count is set first, since item() is then used to write each element in place.
    p->setCount(int(values.size()));
    for (size_t i = 0; i < values.size(); i++) *p->item(int(i)) = values[i];
    set(std::move(p));
  }
  void ints(const char *name, const std::vector<int> &values) {
    auto p = std::make_unique<DefIntListParam>(name);
    p->setCount(int(values.size()));
    for (size_t i = 0; i < values.size(); i++) *p->item(int(i)) = values[i];
    set(std::move(p));
  }
  void floats(const char *name, const std::vector<float> &values) {
    auto p = std::make_unique<DefFloatListParam>(name);
    p->setCount(int(values.size()));
    for (size_t i = 0; i < values.size(); i++) *p->item(int(i)) = values[i];
    set(std::move(p));
  }
  void colors(const std::vector<Color> &values) {
    auto p = std::make_unique<DefColorListParam>("colors");
    p->setCount(int(values.size()));
    for (size_t i = 0; i < values.size(); i++) *p->item(int(i)) = values[i];
    set(std::move(p));
  }
  // The cast is unchecked, so the node must be one made for a particle system. Tests call this
  // after begin().
  ParticleInstance *instance(TestNode *node) { return static_cast<ParticleInstance *>(node->instance); }
  // The ray starts 10 above the point and runs straight down -z, so x and y pick the target. For a
  // particle at z = -5 it starts at z = 5.
  Trace down(const Vector &at, float time = 0.0f) { return trace(at + Vector(0, 0, 10), Vector(0, 0, -1), time); }
};

// A float list that has no storage of its own: every element is computed at
// the time it is asked for (an animated list).
class ComputedRadii : public LumoPluginParameter {
public:
  const char *getName() override { return "radii"; }
  // Three entries, one more than the positions of the test that uses this list.
  int getCount(double) override { return 3; }
  // Entry 0 is far too large on purpose: read for particle 1, it would turn the expected miss into
  // a hit. At t = 0.25 the other entries give 0.75.
  float getFloat(int i, double t) override { return i == 0 ? 9.0f : 0.5f + float(t); }
  LumoParameterType getType(int, double) override { return paramtype_float; }
};

// Lists of one content before time 0.5 and another after: the two samples of
// a frame at times 0 and 1 each read their own.
struct ParticleIdsAtTime : LumoPluginParameter {
  std::vector<int> a, b;
  const char *getName() override { return "ids"; }
  // The comparison is strict, so time 0.5 itself already reads b. The element getter has no range
  // check and relies on the caller staying below the count for the same time.
  int getCount(double t) override { return int((t < 0.5 ? a : b).size()); }
  int getInt(int i, double t) override { return (t < 0.5 ? a : b)[size_t(i)]; }
};

struct ParticlePositionsAtTime : LumoPluginParameter {
  // Entries run parallel to the id lists: a[i] is the place of the particle whose id is a[i]
  // there, and likewise for b.
  std::vector<Vector> a, b;
  const char *getName() override { return "positions"; }
  int getCount(double t) override { return int((t < 0.5 ? a : b).size()); }
  Vector getVector(int i, double t) override { return (t < 0.5 ? a : b)[size_t(i)]; }
};

} // namespace

TEST(ParticleSystem, EveryParticleButTheFirstIsTheTemplateInOrder) {
  ParticleScene s;
  Plugin *fan = s.addFan();
  s.addSystem(fan);
  // The fans do not overlap seen along z, even with particle 2 at radius 2 (x from -5 to -1), so a
  // ray meets one particle at most.
  const std::vector<Vector> pos = {Vector(0, 0, -5), Vector(3, 0, -5), Vector(-3, 1, -6)};
  s.vectors("positions", pos);
  s.floats("radii", {1.0f, 1.0f, 2.0f});
  s.colors({Color(0.1f, 0.1f, 0.1f), Color(0.2f, 0.3f, 0.4f), Color(0.5f, 0.6f, 0.7f)});
  TestNode *node = s.addNode(s.system);
  ASSERT_EQ(s.begin(), 1);
  ParticleInstance *inst = s.instance(node);
  ASSERT_NE(inst, nullptr);
  ASSERT_NE(inst->staticGenerator, nullptr);
  // One transform sample means no motion, hence the static generator and no moving ones.
  EXPECT_EQ(inst->movingGenerators, nullptr);
  // Primitive numbers are checked relative to this base, as the core may hand out any starting
  // number.
  const int first = inst->staticGenerator->firstPrimitive;
  // Entry 0 makes no geometry.
  EXPECT_EQ(s.down(particleFacePoint(pos[0], 1.0f, 2)).hit, 0);
  for (int k = 1; k <= 2; k++)
    for (int f = 0; f < 10; f++) {
      // The radius has to match the radii list: 2 for particle 2, 1 for particle 1.
      const Trace t = s.down(particleFacePoint(pos[size_t(k)], k == 2 ? 2.0f : 1.0f, f));
      ASSERT_EQ(t.hit, 1) << k << " " << f;
      EXPECT_EQ(t.record.primitiveIndex, first + (k - 1) * 10 + f);
      // The record counts from the first particle that makes geometry, so it is one below the list
      // index. The colour lookup adds the one back: record index 1 reads the third colour.
      EXPECT_EQ(t.record.particleIndex, k - 1);
      EXPECT_EQ(t.record.faceIndex, f);
      EXPECT_NEAR(t.record.point.z, pos[size_t(k)].z, 1e-5);
    }
  // Particle 2, face 3: primitive first + 13, and the third colour.
  const Trace t = s.down(particleFacePoint(pos[2], 2.0f, 3));
  ASSERT_EQ(t.hit, 1);
  EXPECT_EQ(t.record.primitiveIndex, first + 13);
  auto *si = static_cast<PluginBase *>(t.record.shadeInstance);
  ASSERT_NE(si, nullptr);
  auto *ppd = static_cast<LumoSDK::LumoPerParticleDataInterface *>(si->newInterface(EXT_LUMO_PER_PARTICLE_DATA));
  ASSERT_NE(ppd, nullptr);
  Color c;
  ppd->getParticleColor(c, t.rc);
  EXPECT_EQ(c, Color(0.5f, 0.6f, 0.7f));
  // One sample: no velocity, whatever the list says.
  auto *osi = static_cast<LumoSDK::ObjectShadeInstance *>(si->newInterface(EXT_OBJECT_SHADE_INSTANCE));
  ASSERT_NE(osi, nullptr);
  // Starting from a non-zero vector shows that the call really writes zero and does not just leave
  // its argument alone.
  Vector v(1, 1, 1);
  osi->getVelocity(v, t.rc);
  EXPECT_EQ(v, Vector(0, 0, 0));
  // A particle past the end of the colours is black.
  LumoContext far = t.rc;
  // Changed in a copy of the context, so the traced hit stays as it was. Three colours cannot
  // reach record index 7.
  far.hit.particleIndex = 7;
  ppd->getParticleColor(c, far);
  EXPECT_EQ(c, Color(0, 0, 0));
  s.end();
}

TEST(ParticleSystem, MissingRadiiAreHalfAndAnimatedListsAreReadElementByElement) {
  ParticleScene s;
  Plugin *fan = s.addFan();
  s.addSystem(fan);
  s.vectors("positions", {Vector(9, 9, 9), Vector(0, 0, -5), Vector(4, 0, -5)});
  // Two radii for three positions: index 2 runs off the end and gets 0.5.
  s.floats("radii", {1.0f, 1.0f});
  s.addNode(s.system);
  ASSERT_EQ(s.begin(), 1);
  // Particle 2 has no radius: the fan at half size.
  EXPECT_EQ(s.down(Vector(4.3f, 0.05f, -5)).hit, 1);
  // 4.7 is 0.7 from the centre of particle 2, outside radius 0.5, while 4.3 above is inside. The
  // next ray uses the same 0.7 on particle 1, whose listed radius of 1 makes it a hit. The small y
  // keeps the rays off the edge shared by faces 0 and 9.
  EXPECT_EQ(s.down(Vector(4.7f, 0.05f, -5)).hit, 0);
  EXPECT_EQ(s.down(Vector(0.7f, 0.05f, -5)).hit, 1);
  s.end();

  // Radii without storage: read at the frame's time, 0.5 + t.
  ParticleScene a;
  a.addSystem(a.addFan());
  a.vectors("positions", {Vector(9, 9, 9), Vector(0, 0, -5)});
  a.set(std::make_unique<ComputedRadii>());
  // The sample time of 0.25 gives a radius of 0.5 + 0.25 = 0.75, which the two rays below bracket
  // at 0.7 and 0.8. With the default of 0.5 the first would miss.
  a.addNode(a.system, {Transform(1)}, {0.25});
  ASSERT_EQ(a.begin(), 1);
  EXPECT_EQ(a.down(Vector(0.7f, 0.05f, -5)).hit, 1);
  EXPECT_EQ(a.down(Vector(0.8f, 0.05f, -5)).hit, 0);
  a.end();
}

TEST(ParticleSystem, MovingParticlesPairByIdAndCarryTheirVelocity) {
  ParticleScene s;
  s.addSystem(s.addFan());
  const double angle = 0.5;
  // A turn by 0.5 radians about z, so a velocity left in the particles' own space would differ
  // from the expected one.
  const Matrix rot(Vector(float(std::cos(angle)), float(std::sin(angle)), 0),
                   Vector(float(-std::sin(angle)), float(std::cos(angle)), 0), Vector(0, 0, 1));
  auto ids = std::make_unique<ParticleIdsAtTime>();
  // Id 5 sits at entry 0 and makes no geometry, 7 is missing from the second list, 11 is missing
  // from the first, and 9 changes its index from 2 to 1.
  ids->a = {5, 7, 9};
  ids->b = {5, 9, 11};
  auto positions = std::make_unique<ParticlePositionsAtTime>();
  positions->a = {Vector(0, 0, -5), Vector(4, 0, -5), Vector(-4, 0, -5)};
  positions->b = {Vector(0, 0, -5), Vector(-4, 2, -5), Vector(4, 4, -5)};
  s.set(std::move(ids));
  s.set(std::move(positions));
  // The wanted velocity is at index 2, the place of id 9 in the first sample; index 1 would give
  // (1, 0, 0).
  s.vectors("velocities", {Vector(9, 9, 9), Vector(1, 0, 0), Vector(0.5f, 2.0f, -1.0f)});
  // The offset moves the particles but not their velocities.
  const Transform place(rot, Vector(0.5f, -0.3f, 0.2f));
  // The same placement at both times, so the motion comes from the positions alone.
  s.addNode(s.system, {place, place}, {0.0, 1.0});
  ASSERT_EQ(s.begin(), 1);
  // Id 7 (particle 1) has no partner: nothing where it is at time 0.
  EXPECT_EQ(s.down(place * particleFacePoint(Vector(4, 0, -5), 0.5f, 0), 0.0f).hit, 0);
  // Id 9 moves from A[2] to B[1], as particle 2 (record index 1).
  const Trace t0 = s.down(place * particleFacePoint(Vector(-4, 0, -5), 0.5f, 4), 0.0f);
  ASSERT_EQ(t0.hit, 1);
  // Still 2 - 1 = 1 although particle 1 made no geometry: dropping a particle does not renumber
  // those after it.
  EXPECT_EQ(t0.record.particleIndex, 1);
  EXPECT_EQ(t0.record.faceIndex, 4);
  // Just before the end of the interval the fan is 0.002 short of its last place, far less than
  // the margin inside the face.
  const Trace t1 = s.down(place * particleFacePoint(Vector(-4, 2, -5), 0.5f, 4), 0.999f);
  ASSERT_EQ(t1.hit, 1);
  EXPECT_EQ(t1.record.particleIndex, 1);
  // Entry 2 of the second sample (id 11) is used by nobody.
  EXPECT_EQ(s.down(place * particleFacePoint(Vector(4, 4, -5), 0.5f, 4), 0.999f).hit, 0);
  // The velocity is the list's entry through the sample's matrix columns.
  auto *si = static_cast<PluginBase *>(t0.record.shadeInstance);
  auto *osi = static_cast<LumoSDK::ObjectShadeInstance *>(si->newInterface(EXT_OBJECT_SHADE_INSTANCE));
  ASSERT_NE(osi, nullptr);
  Vector v;
  osi->getVelocity(v, t0.rc);
  // The matrix alone is applied; adding the offset would shift the result by (0.5, -0.3, 0.2).
  const Vector expect = rot * Vector(0.5f, 2.0f, -1.0f);
  for (int a = 0; a < 3; a++) EXPECT_NEAR(v[a], expect[a], 1e-6) << a;
  s.end();
}

TEST(ParticleSystem, IdListsThatRunOutOrOutgrowThePositions) {
  // One pairing of id and position lists, with the particles that should be seen.
  struct Case {
    const char *name;
    std::vector<int> ids;
    std::vector<Vector> positions;
    std::vector<int> visible; // particles (list index) expected at their place
  };
  const std::vector<Vector> four = {Vector(0, 0, -5), Vector(3, 0, -5), Vector(-3, 0, -5), Vector(0, 3, -5)};
  const Case cases[] = {
      {"ids (5, 9) against (5, 6) stop after particle 1", {5, 9}, four, {}},
      {"more ids than positions: those particles are absent", {1, 2, 3, 4, 5, 6}, {four[0], four[1], four[2]}, {1, 2}},
      {"no ids", {}, four, {}},
      {"no positions", {1, 2, 3}, {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ParticleScene s;
    s.addSystem(s.addFan());
    auto ids = std::make_unique<ParticleIdsAtTime>();
    ids->a = c.ids;
    // The two-id case gets a different second list, so that id 9 finds no partner. The other cases
    // repeat their ids and pair fully.
    ids->b = c.ids.size() == 2 ? std::vector<int>{5, 6} : c.ids;
    s.set(std::move(ids));
    // The positions do not change with time, so a particle that pairs up stands still and can be
    // probed at mid-interval.
    s.vectors("positions", c.positions);
    s.addNode(s.system, {Transform(1), Transform(1)}, {0.0, 1.0});
    ASSERT_EQ(s.begin(), 1);
    // Places are probed from the full set of four, not from the case's own positions, so a
    // particle that should be absent is looked for too. Entry 0 is left out as it makes no
    // geometry.
    for (size_t k = 1; k < four.size(); k++) {
      const bool shown = std::find(c.visible.begin(), c.visible.end(), int(k)) != c.visible.end();
      EXPECT_EQ(s.down(particleFacePoint(four[k], 0.5f, 1), 0.5f).hit, shown ? 1 : 0) << k;
    }
    s.end();
  }
}

TEST(ParticleSystem, SampleTimesThatSpanNothingCompileAsOne) {
  ParticleScene s;
  s.addSystem(s.addFan());
  s.vectors("positions", {Vector(0, 0, 0), Vector(0, 0, -5)});
  // Two samples at the same time 0.5 leave no interval to move over, so the static path is
  // expected.
  TestNode *node = s.addNode(s.system, {Transform(1), Transform(1)}, {0.5, 0.5});
  ASSERT_EQ(s.begin(), 1);
  ASSERT_NE(s.instance(node), nullptr);
  EXPECT_NE(s.instance(node)->staticGenerator, nullptr);
  EXPECT_EQ(s.instance(node)->movingGenerators, nullptr);
  EXPECT_EQ(s.down(particleFacePoint(Vector(0, 0, -5), 0.5f, 1)).hit, 1);
  s.end();
}

TEST(ParticleSystem, OtherRenderTypesRenderAsSpheresAndWarnEveryFrame) {
  ParticleScene s;
  s.addSystem(s.addFan());
  s.system->setName("Sparks");
  s.vectors("positions", {Vector(0, 0, 0), Vector(0, 0, -5)});
  // Any value other than the default 7 would do to bring up the warning.
  s.set(std::make_unique<DefIntParam>("render_type", 3));
  s.addNode(s.system);
  // The second frame shows that the warning is given again and not just once per system.
  for (int frame = 0; frame < 2; frame++) {
    ASSERT_EQ(s.begin(), 1);
    EXPECT_EQ(s.down(particleFacePoint(Vector(0, 0, -5), 0.5f, 6)).hit, 1);
    s.end();
  }
  int warned = 0;
  for (const std::string &w : s.warnings()) {
    // Other warnings are passed over; those about the render type must match the full text, line
    // break included.
    if (w.find("render type") == std::string::npos) continue;
    EXPECT_EQ(w, "Particle system Sparks render type is not supported. Using spheres instead.\n");
    warned++;
  }
  EXPECT_EQ(warned, 2);
}

TEST(ParticleSystem, MeshInfoBeforeAnyFrameAndTemplatesThatLeadBack) {
  ParticleScene s;
  Plugin *a = s.addSystem(nullptr);
  auto *info = static_cast<MeshInfoInterface *>(a->newInterface(EXT_MESH_INFO));
  ASSERT_NE(info, nullptr);
  // No frame has begun, so there is no mesh to describe yet and the answer is null.
  EXPECT_EQ(info->getMeshInfo(0.0), nullptr);
  // A system whose template is itself, and two that use each other: the
  // render fails at its start, naming the cycle, and nothing is traced.
  s.set(std::make_unique<DefPluginParam>("mesh", a));
  s.vectors("positions", {Vector(0, 0, 0), Vector(0, 0, -5)});
  // This makes b the current system, so the positions set next go to b.
  Plugin *b = s.addSystem(a);
  s.vectors("positions", {Vector(0, 0, 0), Vector(0, 0, -5)});
  // The setters have to be pointed back at a before b becomes a's template, which closes the loop
  // a to b to a.
  s.system = a;
  s.set(std::make_unique<DefPluginParam>("mesh", b));
  s.addNode(a);
  s.addNode(b);
  EXPECT_EQ(s.begin(), 0);
  int errors = 0;
  for (const auto &m : s.progress.messages)
    if (m.level == MSG_ERROR) {
      ++errors;
      EXPECT_NE(m.text.find("the references lead back where they start"), std::string::npos) << m.text;
      EXPECT_NE(m.text.find("GeomParticleSystem (instance"), std::string::npos) << m.text;
    }
  // Both systems are in the scene and in the loop, yet the cycle is reported once.
  EXPECT_EQ(errors, 1);
  s.end();
}

TEST(ParticleSystem, SphereTemplateCoversTheAnalyticDiscs) {
  ParticleScene s;
  Plugin *sphere = s.manager->newPlugin("GeomSphere", nullptr, 0);
  ASSERT_NE(sphere, nullptr);
  // Set directly on the sphere, because set() writes to the particle system, which does not exist
  // yet. The scene owns the parameter here too.
  static_cast<LumoPluginInterface *>(sphere->newInterface(EXT_LUMO_PLUGIN))
      ->setParameter(s.owned.emplace_back(std::make_unique<DefIntParam>("subdivs", 64)).get());
  s.addSystem(sphere);
  // Entry 0 lies in the middle of the image, where a sphere wrongly made for it would show up as
  // unexpected hits.
  const std::vector<Vector> pos = {Vector(0, 0, 0), Vector(-1.5f, 0.2f, -6), Vector(1.2f, -0.4f, -7)};
  const std::vector<float> radii = {1.0f, 1.0f, 0.6f};
  s.vectors("positions", pos);
  s.floats("radii", radii);
  s.addNode(s.system);
  ASSERT_EQ(s.begin(), 1);
  // An orthographic 96 x 64 image of 0.05 units a pixel.
  const float px = 0.05f;
  int hits = 0;
  for (int j = 0; j < 64; j++)
    for (int i = 0; i < 96; i++) {
      // Samples sit at pixel centres: pixel 0 is at x = -2.4 + 0.025 = -2.375, and the 96 columns
      // span -2.4 to 2.4. The rays are parallel, so depth does not change a disc's size.
      const Vector at(-2.4f + (float(i) + 0.5f) * px, -1.6f + (float(j) + 0.5f) * px, 0.0f);
      int inside = 0;
      bool nearRim = false;
      for (size_t k = 1; k < pos.size(); k++) {
        const float d = std::hypot(at.x - pos[k].x, at.y - pos[k].y);
        // The tessellated outline runs slightly inside the true circle, so samples within a pixel
        // of the rim could go either way and are left out.
        if (std::fabs(d - radii[k]) < px) nearRim = true;
        if (d < radii[k]) inside = 1;
      }
      if (nearRim) continue;
      const Trace t = s.trace(at, Vector(0, 0, -1));
      EXPECT_EQ(t.hit, inside) << i << " " << j;
      hits += t.hit;
    }
  // Guards against a test that skips or misses nearly everything. The discs cover roughly 1257 and
  // 452 pixels before the rims and the image border take their share.
  EXPECT_GT(hits, 500);
  s.end();
}

TEST(GeometryLibraries, ParticleAndInfinitePlaneDescriptors) {
  MeshScene s;
  struct Param {
    const char *name;
    // In the tables below, count is -1 for a single value and 0 for a list.
    int type, count;
    const char *help;
  };
  struct Lib {
    // The library's place in the fixture's list, so these numbers depend on the order the fixture
    // loads them in.
    int index;
    const char *lib, *type;
    uint64_t id;
    const char *description;
    std::vector<Param> params;
  } libs[] = {
      {3,
       "GeomInfinitePlane",
       "GeomInfinitePlane",
       0x7792FE47,
       "Infinite plane geometry plugin for Lumo",
       {{"origin", paramtype_vector, -1, "origin for plane"}, {"normal", paramtype_vector, -1, "normal for plane"}}},
      {4,
       "GeomParticleSystem",
       "GeomParticleSystem",
       0x77A218DD,
       "Particle system plugin for Lumo",
       {{"mesh", paramtype_object, -1, "The triangle mesh that will be instanced"},
        {"render_type", paramtype_int, -1,
         "7 - Spheres; Only spheres are supported for now. Everything else gives a warning."},
        {"positions", paramtype_vector, 0, "The positions of the particles."},
        {"velocities", paramtype_vector, 0, "The velocities of the particles."},
        {"ids", paramtype_int, 0,
         "The particle ids. Some particles may disappear so we need these when storing moving triangles in "
         "MovingParticleGeomGen."},
        {"radii", paramtype_float, 0, "The particle radii when the particles are spheres."},
        {"colors", paramtype_color, 0, "Per-particle diffuse color."}}},
  };
  for (const Lib &l : libs) {
    SCOPED_TRACE(l.type);
    PluginLibDesc *lib = s.libs[l.index];
    ASSERT_NE(lib, nullptr);
    EXPECT_STREQ(lib->getName(), l.lib);
    EXPECT_STREQ(lib->getDescription(), l.description);
    PluginDesc *d = s.manager->findPluginDescByName(l.type);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getPluginID(), l.id);
    EXPECT_TRUE(d->supportsInterface(EXT_STATIC_GEOM_SOURCE));
    EXPECT_TRUE(d->supportsInterface(EXT_LUMO_PLUGIN));
    Plugin *p = s.manager->newPlugin(l.type, nullptr, 0);
    ASSERT_NE(p, nullptr);
    auto *lumo = static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN));
    LumoParameterListDesc *pd = lumo->getParameterList()->getDesc();
    // Fatal, because the loop below indexes the expected table by the plugin's own count.
    // Parameters are compared by position, so their order matters as well.
    ASSERT_EQ(pd->getNumParams(), int(l.params.size()));
    for (int i = 0; i < pd->getNumParams(); i++) {
      const Param &e = l.params[size_t(i)];
      EXPECT_STREQ(pd->getParamName(i), e.name);
      EXPECT_EQ(pd->getParamType(i), e.type) << e.name;
      EXPECT_EQ(pd->getParamCount(i), e.count) << e.name;
      EXPECT_STREQ(pd->getParamHelp(i), e.help);
      EXPECT_EQ(pd->getParamHints(i), nullptr);
    }
  }
  Plugin *ps = s.manager->newPlugin("GeomParticleSystem", nullptr, 0);
  auto *lumo = static_cast<LumoPluginInterface *>(ps->newInterface(EXT_LUMO_PLUGIN));
  ASSERT_NE(lumo->getParameter("render_type"), nullptr);
  // A new system already holds the supported type, so leaving the parameter alone gives no
  // warning.
  EXPECT_EQ(lumo->getParameter("render_type")->getInt(0, 0.0), 7);
  // The lists start empty and the template unset, as parameters without a
  // value or as empty ones.
  for (const char *name : {"positions", "velocities", "ids", "radii", "colors"}) {
    LumoPluginParameter *list = lumo->getParameter(name);
    EXPECT_LE(list ? list->getCount(0.0) : 0, 0) << name;
  }
  LumoPluginParameter *mesh = lumo->getParameter("mesh");
  EXPECT_EQ(mesh ? mesh->getObject(0, 0.0) : nullptr, nullptr);
}

TEST(MeshRender, LoadWarningsNameTheMeshByItsPluginName) {
  MeshScene s;
  // Index 7 is out of range for three vertices, which brings up the load warning.
  Plugin *mesh = s.addMesh({Vector(-1, -1, -2), Vector(1, -1, -2), Vector(1, 1, -2)}, {0, 1, 7});
  mesh->setName("Floor");
  s.addNode(mesh);
  // The bad face is a warning, not an error: the frame still starts.
  ASSERT_EQ(s.begin(), 1);
  s.end();
  bool named = false;
  // One warning with the quoted name is enough; the rest of its text is left open.
  for (const std::string &w : s.warnings()) named |= w.find("\"Floor\"") != std::string::npos;
  EXPECT_TRUE(named);
}
