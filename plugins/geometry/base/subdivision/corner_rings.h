// The corner rings of a patch: for each patch corner, its neighbours in the
// base mesh in rotational order, gathered from a SmoothedBaseMesh.
#pragma once

#include <cstdint>
#include <vector>

namespace LUtils {

class SmoothedBaseMesh;

// One ring position: a vertex of the base mesh and whether a visible mesh edge
// joins it to the ring's centre (1) or it is the far corner of a quad around
// the centre (0).
struct RingVertex {
  int vertex;
  uint8_t edgeFlag;
};

// Entries 0 .. L-1 are the neighbours, entry 0 the patch's previous corner and
// entry L-1 its next one, the patch's own face lying between L-1 and 0; the
// last entry (L) is the centre. A boundary gap g (1 <= g <= L-1, or -1 when
// faces surround the centre) says no face lies between entries g-1 and g.
using CornerRing = std::vector<RingVertex>;

// Ring i (of three) is the ring of the face's vertex i + 1 (mod 3), with its
// gap. False (and empty rings) for a face out of range or marked invalid.
// A walk around a centre stops after a bounded number of faces and then reads
// as a border there, so a malformed mesh cannot make a ring grow without end.
bool gatherCornerRings(const SmoothedBaseMesh &mesh, int face, CornerRing rings[3], int gaps[3]);

// The four rings of the quad patch made of the two faces of hidden edge
// `edge`, from the two faces' gathered rings: ring i belongs to quad corner
// i + 1 (mod 4); quad corner 0 is the second face's vertex opposite the edge,
// the edge joins corners 1 and 3. False for an edge that is not a quad's
// diagonal.
bool gatherQuadCornerRings(const SmoothedBaseMesh &mesh, int edge, CornerRing rings[4], int gaps[4]);

} // namespace LUtils
