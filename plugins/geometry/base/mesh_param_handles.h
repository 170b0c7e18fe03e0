// MeshParamHandles: the parameter objects a mesh data holder reads its mesh
// from, and the name it reports problems under.
#pragma once

namespace LUtils {

class LumoPluginParameter;

// Borrowed pointers, null for a parameter without a value; they and the name
// must outlive the holder that copies them.
struct MeshParamHandles {
  LumoPluginParameter *vertices = nullptr;
  LumoPluginParameter *faces = nullptr;
  LumoPluginParameter *normals = nullptr;
  LumoPluginParameter *faceNormals = nullptr;
  LumoPluginParameter *mapChannels = nullptr;
  LumoPluginParameter *edgeVisibility = nullptr;
  LumoPluginParameter *faceMtlIDs = nullptr;
  LumoPluginParameter *smoothDerivs = nullptr;
  LumoPluginParameter *weldThreshold = nullptr;
  LumoPluginParameter *referenceMesh = nullptr;
  LumoPluginParameter *referenceTransform = nullptr;
  const char *name = nullptr;
};

} // namespace LUtils
