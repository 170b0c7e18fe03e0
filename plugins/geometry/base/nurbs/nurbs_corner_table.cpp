// Corner parameters of tessellated triangles.
#include "plugins/geometry/base/nurbs/nurbs_corner_table.h"

#include "plugins/geometry/base/nurbs/nurbs_hit_math.h"

namespace LUtils {

// Stores triangle corners in call order, so append must follow the order in which faces are
// numbered.
void NurbsCornerTable::append(const double u[3], const double v[3]) {
  corners.push_back(Corners{{u[0], u[1], u[2]}, {v[0], v[1], v[2]}});
}

bool NurbsCornerTable::parameterAt(int face, const float bary[3], double &u, double &v) const {
  // On failure u and v are left unwritten.
  if (face < 0 || size_t(face) >= corners.size()) return false;
  hitParameter(bary, corners[size_t(face)].u, corners[size_t(face)].v, u, v);
  return true;
}

// Swapping with an empty temporary frees the buffer, whereas clear would keep its capacity.
void NurbsCornerTable::freeMem() { std::vector<Corners>().swap(corners); }

} // namespace LUtils
