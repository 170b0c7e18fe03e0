// TransformComponents: record and matrix construction.
#include "scenemodel/transform/transform_components.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"
#include "scenemodel/values/float_functions.h"

namespace TmkLumoCore {

namespace {

// Single-precision pi / 180, as stored placements have always been converted.
const float kDegreesToRadians = LUtils::pi() / 180.0f;

} // namespace

// These are the neutral values: with them each AxisRotation gives the identity, so ToTransform
// yields an identity matrix and a zero offset. The constructor relies on this call, as the fields
// have no initializers.
void TransformComponents::Reset() {
  x_rotation = y_rotation = z_rotation = 0.0f;
  x_scale = y_scale = z_scale = 1.0f;
  x_offset = y_offset = z_offset = 0.0f;
  x_mirror = y_mirror = z_mirror = 0;
}

// Compares stored values, not the resulting placement: rotations of 0 and 360 differ, and so do
// mirror flags 1 and 2, though both mirror.
bool TransformComponents::operator==(const TransformComponents &o) const {
  return x_rotation == o.x_rotation && y_rotation == o.y_rotation && z_rotation == o.z_rotation &&
         x_scale == o.x_scale && y_scale == o.y_scale && z_scale == o.z_scale && x_offset == o.x_offset &&
         y_offset == o.y_offset && z_offset == o.z_offset && x_mirror == o.x_mirror && y_mirror == o.y_mirror &&
         z_mirror == o.z_mirror;
}

bool TransformComponents::Serialize(QuickArchive &a) {
  a.WriteUInt(MakeVersion(0, 1));
  // The order is the record layout and must match Deserialize. Version word 4, floats 36 and
  // mirror ints 12 make 52 bytes.
  for (float f : {x_rotation, y_rotation, z_rotation, x_scale, y_scale, z_scale, x_offset, y_offset, z_offset})
    a.WriteFloat(f);
  a.WriteInt(x_mirror);
  a.WriteInt(y_mirror);
  a.WriteInt(z_mirror);
  return true;
}

bool TransformComponents::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  uint32_t version = 0;
  a.ReadUInt(version);
  // Runs before the version test, so a refused record leaves the neutral placement, not the
  // earlier values.
  Reset();
  if (VersionMajor(version) != 0 || VersionMinor(version) != 1) return false;
  for (float *f :
       {&x_rotation, &y_rotation, &z_rotation, &x_scale, &y_scale, &z_scale, &x_offset, &y_offset, &z_offset})
    a.ReadFloat(*f);
  a.ReadInt(x_mirror);
  a.ReadInt(y_mirror);
  a.ReadInt(z_mirror);
  return check.Passed(true);
}

void TransformComponents::AxisRotation(LUtils::Matrix &m, int axis, float angle, float scale, bool mirror) {
  // The switch fills only the two columns that turn; column axis stays a unit vector until mirror
  // and scale. Axis 2 at 90 degrees, mirrored, scale 2, gives about (0,1,0), (-1,0,0), (0,0,-2).
  m.makeIdentity();
  const float c = CosF(angle), s = SinF(angle);
  switch (axis) {
  case 0:
    m.f[1] = LUtils::Vector(0.0f, c, s);
    m.f[2] = LUtils::Vector(0.0f, -s, c);
    break;
  case 1:
    m.f[0] = LUtils::Vector(c, 0.0f, -s);
    m.f[2] = LUtils::Vector(s, 0.0f, c);
    break;
  case 2:
    m.f[0] = LUtils::Vector(c, s, 0.0f);
    m.f[1] = LUtils::Vector(-s, c, 0.0f);
    break;
  // Leaves the identity and returns before m.f is indexed with a bad axis.
  default: return;
  }
  if (mirror) m.f[axis] = -m.f[axis];
  m.f[axis] *= scale;
}

LUtils::Matrix TransformComponents::ToMatrix() const {
  LUtils::Matrix rx, ry, rz;
  AxisRotation(rx, 0, x_rotation * kDegreesToRadians, x_scale, x_mirror != 0);
  AxisRotation(ry, 1, y_rotation * kDegreesToRadians, y_scale, y_mirror != 0);
  AxisRotation(rz, 2, z_rotation * kDegreesToRadians, z_scale, z_mirror != 0);
  // The order matters: with 90 degrees about x and z, (1,0,0) goes to (0,1,0) and then (0,0,1);
  // reversed, it would end at (0,1,0).
  return rx * ry * rz;
}

LUtils::Transform TransformComponents::ToTransform() const {
  return LUtils::Transform(ToMatrix(), LUtils::Vector(x_offset, y_offset, z_offset));
}

} // namespace TmkLumoCore
