// MeshGenerators: the triangle generators a mesh render instance makes at
// each compile, one static generator for one sample or one moving generator
// per interval between samples.
#pragma once

#include <cstddef>

namespace LUtils {

class RayServerInterface;

// StaticGen and MovingGen are built as StaticGen(instance) and
// MovingGen(instance, interval) and register their triangles with
// addTriangles(server). Built and cleared on the compile thread; between the
// two the generators are read by render threads. The instance owns them.
template <class StaticGen, class MovingGen> class MeshGenerators {
public:
  MeshGenerators() = default;
  MeshGenerators(const MeshGenerators &) = delete;
  MeshGenerators &operator=(const MeshGenerators &) = delete;
  ~MeshGenerators() { deleteGenerators(); }

  StaticGen *staticGenerator = nullptr;
  MovingGen **movingGenerators = nullptr;
  int numMovingGenerators = 0;

protected:
  // For numSamples of the compiled instance (at least 1).
  template <class Instance> void buildGenerators(Instance *instance, int numSamples, RayServerInterface *server) {
    if (numSamples == 1) {
      staticGenerator = new StaticGen(instance);
      staticGenerator->addTriangles(server);
      return;
    }
    movingGenerators = new MovingGen *[size_t(numSamples - 1)]();
    numMovingGenerators = numSamples - 1;
    for (int i = 0; i < numMovingGenerators; i++) {
      movingGenerators[i] = new MovingGen(instance, i);
      movingGenerators[i]->addTriangles(server);
    }
  }
  void deleteGenerators() {
    for (int i = 0; i < numMovingGenerators; i++) delete movingGenerators[i];
    delete[] movingGenerators;
    movingGenerators = nullptr;
    numMovingGenerators = 0;
    delete staticGenerator;
    staticGenerator = nullptr;
  }
};

} // namespace LUtils
