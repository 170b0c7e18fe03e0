// Prints one generated sphere of GeomMeshTest for the Python copy of the
// generator: "index size segments fill" in, centre, radius and vertices out.
#include <cstdio>
#include <cstdlib>

#include "plugins/geometry/GeomMeshTest/mesh_test.h"

int main(int argc, char **argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: mesh_test_driver index size segments fill\n");
    return 2;
  }
  const int index = std::atoi(argv[1]), segments = std::atoi(argv[3]);
  const float size = float(std::atof(argv[2])), fill = float(std::atof(argv[4]));
  LUtils::MeshTest mesh;
  if (!mesh.setup(index + 1, size, segments, fill)) return 1;
  const LUtils::TestSphere s = LUtils::testSphereOf(index, size, fill);
  std::printf("centre %.9g %.9g %.9g\nradius %.9g\n", s.centre.x, s.centre.y, s.centre.z, s.radius);
  uint32_t n = 0;
  LUtils::MeshVoxel *v = mesh.getVoxel(index, nullptr);
  const auto *p = static_cast<const float *>(v->channelData(LUtils::MESH_CHANNEL_ID_VERTICES, 12, &n));
  for (uint32_t i = 0; i < n; i++) std::printf("vertex %.9g %.9g %.9g\n", p[3 * i], p[3 * i + 1], p[3 * i + 2]);
  mesh.releaseVoxel(v, nullptr);
  return 0;
}
