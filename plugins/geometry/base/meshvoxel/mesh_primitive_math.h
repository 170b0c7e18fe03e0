// What the mesh voxel primitives compute from a placement and a loaded voxel:
// normal matrices and inverses of the placement, and per-face positions,
// velocities and normals at barycentric weights, all in object space.
#pragma once

#include "plugins/geometry/base/meshvoxel/mesh_voxel.h"
#include "utils/math/math.h"

namespace LUtils {

// The cofactor matrix of m (columns c1 x c2, c2 x c0, c0 x c1, products in
// double precision): det(m) times the transposed inverse, not normalised.
Matrix meshCofactors(const Matrix &m);
// The determinant c0 . (c1 x c2) in double precision.
double meshDeterminant(const Matrix &m);
// The inverse from the unnegated cofactors, offset -inverse * offset.
Transform meshInverse(const Transform &t);

// The vertex indices of a face, checked against the voxel's vertex channel.
// A face outside the face channel, or naming a vertex the voxel does not
// have, answers false: a voxel read from a file holds whatever indices the
// file gave.
bool meshFaceVertices(const MeshVoxel &voxel, int face, Vector out[3]);

// (p1 - p0) x (p2 - p0) in double precision, negated when the voxel's
// information channel says its faces are wound the other way; zero for a
// face the voxel does not have.
Vector meshFaceNormal(const MeshVoxel &voxel, int face);
// The normals of channel 4 blended over the face's normal triangle (channel
// 5, else the geometry faces); the face normal when the voxel has no usable
// normals. Not normalised.
Vector meshSmoothNormal(const MeshVoxel &voxel, int face, const float w[3]);
// w0 p0 + w1 p1 + w2 p2 of the vertex channel; zero for a missing face.
Vector meshPosition(const MeshVoxel &voxel, int face, const float w[3]);
// The same blend of the velocity channel; zero without one.
Vector meshVelocity(const MeshVoxel &voxel, int face, const float w[3]);

} // namespace LUtils
