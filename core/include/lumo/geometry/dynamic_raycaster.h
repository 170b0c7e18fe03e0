// DynamicRaycaster: the registrar the core hands to DynamicPrimitive::expand and
// collapse, through which a primitive registers and removes its children.
#pragma once

namespace LUtils {

class GenericPrimitive;
class GeometryGenerator;

// Called from the render thread that runs the expand or collapse; `threadIndex`
// is that thread's index. Children registered during an expand belong to the
// primitive being expanded and take its box type (a primitive with a MovingBox
// registers DynamicPrimitive<MovingBox> children, a static one
// DynamicPrimitive<StaticBox> children). The core does not own the children:
// the primitive frees them in its collapse. Ids come from the ray server's id
// space, are thread-safe and never handed out twice.
class DynamicRaycaster {
public:
  // Told by a primitive's collapse request before it collapses.
  virtual void notifyCollapse(int threadIndex, GenericPrimitive *prim) = 0;
  // Registers a child of the primitive being expanded; sets its owner and id.
  virtual int addPrimitive(int threadIndex, GenericPrimitive *prim, GeometryGenerator *owner, int id) = 0;
  // Unregisters a child during its parent's collapse.
  virtual int removePrimitive(int threadIndex, GenericPrimitive *prim) = 0;
  // One new id.
  virtual int takeIndex() = 0;
  // The first of n consecutive new ids; 0 answers the next id and takes none.
  virtual int takeIndices(int n) = 0;

protected:
  ~DynamicRaycaster() = default;
};

} // namespace LUtils
