// MeshFile: a MeshInterface backed by a mesh file that is opened and closed.
#pragma once

#include "plugins/geometry/base/meshvoxel/mesh_interface.h"

namespace LUtils {

class MeshFile : public MeshInterface {
public:
  // 1 when the header and the whole index were read, else 0.
  virtual int open(const char *path) = 0;
  // Frees every frame and voxel and closes the file; the close result.
  virtual int close() = 0;

protected:
  ~MeshFile() = default;
};

} // namespace LUtils
