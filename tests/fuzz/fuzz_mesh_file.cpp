// Fuzz harness: mesh files (lmmesh). The index is read, then in every frame
// (four at most) each voxel's block (sixteen at most) is loaded, a tree is
// built over what survived and a ray is traced through it.
#include <algorithm>
#include <cstdint>

#include "lumo/geometry/ray_hit.h"
#include "plugins/geometry/base/meshvoxel/def_mesh_file.h"
#include "utils/streams/buf_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  LUtils::PBufStream stream;
  stream.attach(const_cast<uint8_t *>(data), int64_t(size));
  stream.open();
  DefMeshFile reader;
  if (!reader.openStream(&stream)) return 0;
  for (int f = 0; f < std::min(reader.getNumFrames(), 4); ++f) {
    reader.setFrame(float(f));
    for (int i = 0; i < std::min(reader.getNumVoxels(), 16); ++i) {
      reader.getVoxelBBox(i);
      uint64_t bytes = 0;
      LUtils::MeshVoxel *v = reader.getVoxel(i, &bytes);
      if (!v) continue;
      v->buildTree(nullptr, 1, 0, 1);
      LUtils::RayHit ray;
      ray.init(LUtils::Vector(0.2f, 0.2f, -1.0f), LUtils::Vector(0.0f, 0.0f, 1.0f), 0, 100);
      v->intersectTree(ray, 1);
      reader.releaseVoxel(v, &bytes);
    }
  }
  reader.close();
  return 0;
}
