// The (u, v) of every stored corner of a tessellation's triangles, indexed by
// local face index: what a hit's barycentric coordinates blend to find the
// surface parameter under it.
#pragma once

#include <cstddef>
#include <vector>

namespace LUtils {

class NurbsCornerTable {
public:
  // Corner k of the next triangle is (u[k], v[k]), in stored vertex order.
  void append(const double u[3], const double v[3]);
  size_t size() const { return corners.size(); }
  // The parameter under barycentric bary on face; false for a face the
  // table does not hold.
  bool parameterAt(int face, const float bary[3], double &u, double &v) const;
  // Bytes held per triangle, for memory accounting that must match at
  // allocation and release.
  static constexpr size_t kBytesPerTriangle = 6 * sizeof(double);
  // Releases the storage itself, not only the entries.
  void freeMem();

private:
  struct Corners {
    double u[3], v[3];
  };
  static_assert(sizeof(Corners) == kBytesPerTriangle, "the accounted bytes are one corner entry");
  std::vector<Corners> corners;
};

} // namespace LUtils
