// GeomMeshFile: parameter table, mesh file life and frame selection.
#include "plugins/geometry/GeomMeshFile/geom_mesh_file.h"

#include <cstring>

#include "lumo/frame_data.h"
#include "lumo/geometry/render_services.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/geometry/base/meshproxy/mesh_file_instance.h"
#include "plugins/geometry/base/meshproxy/mesh_frame_select.h"
#include "plugins/sdk/lib_desc.h"
#include "utils/messages/progress_callback.h"

namespace LUtils {

namespace {

// The asset lookup's buffer; longer names are cut to fit.
constexpr int kMeshPathBuffer = 512;

// Null at either step, renderer or sequence data, gives null, which renderBegin takes as "report
// nothing".
ProgressCallback *progressOf(LumoRenderer *renderer) {
  LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
  return sd ? sd->progress : nullptr;
}

} // namespace

void GeomMeshFile::params(LumoSDK::Params<GeomMeshFile> p) {
  using M = GeomMeshFile;
  p.add("file", &M::file, "", LumoSDK::inputFile);
  p.add("anim_speed", &M::animSpeed, 1.0f, "Animated proxy playback speed");
  p.add("anim_type", &M::animType, 0, "Animated proxy playback type (0 - loop; 1 - once; 2 - ping-pong; 3 - still)");
  p.add("anim_offset", &M::animOffset, 0.0f, "Animated proxy initial frame offset");
}

GeomMeshFile::~GeomMeshFile() { closeMesh(); }

// Runs at render end and again from the destructor. Resetting the pointer makes the second call do
// nothing, and a later renderBegin then makes a new mesh file.
void GeomMeshFile::closeMesh() {
  if (!meshFile) return;
  meshFile->close();
  delete meshFile;
  meshFile = nullptr;
}

void GeomMeshFile::renderBegin(LumoRenderer *renderer) {
  if (!meshFile) meshFile = newDefMeshFile();
  // The file name is needed before the first frameBegin, so the parameters are cached here, at
  // time 0.
  if (LumoParameterList *list = getParameterList()) list->cacheParams(0.0);
  char path[kMeshPathBuffer];
  // strncpy writes no terminator when the name fills the space, so at most 511 characters are
  // copied and the last byte is set by hand. A null name becomes an empty one.
  std::strncpy(path, file ? file : "", kMeshPathBuffer - 1);
  path[kMeshPathBuffer - 1] = '\0';
  ProgressCallback *progress = progressOf(renderer);
  // A file outside a slave's job folder is not opened (the lookup says so).
  const int opened =
      lookUpAssetPath(path, kMeshPathBuffer, progress) != AssetLookup::Refused ? meshFile->open(path) : 0;
  // Only the messages depend on progress; the open has been tried by now. After a failed open
  // meshFile stays set, so frameBegin and newInstance go on using it.
  if (!progress) return;
  if (opened) progress->msgInfo("Mesh file \"%s\" linked successfully.\n", path);
  else progress->msgWarning("Could not load mesh file \"%s\"\n", path);
}

void GeomMeshFile::renderEnd(LumoRenderer *) { closeMesh(); }

void GeomMeshFile::frameBegin(LumoRenderer *renderer) {
  // The base call comes first, so that the animation parameters read below belong to this frame.
  LumoPluginInterface::frameBegin(renderer);
  if (!meshFile) return;
  LumoFrameData *fd = renderer ? renderer->getFrameData() : nullptr;
  const double t = fd ? double(fd->currentFrame) : 0.0;
  const MeshFrameChoice c = selectMeshFrame(t, meshFile->getNumFrames(), animType, animSpeed, animOffset);
  // Kept for newInstance, which hands it to the instance by value. An instance made before this
  // frame begin therefore carries the previous multiplier.
  velocityMultiplier = c.multiplier;
  meshFile->setFrame(float(c.frame));
}

// The instance borrows meshFile and does not get its own, which is why closeMesh may run only
// after the instances are gone.
LumoStaticGeometry *GeomMeshFile::newInstance(MaterialInterface *material, BSDFInterface *bsdf, int renderID,
                                              VolumetricInterface *volume, Table<LightInterface *> *lights,
                                              const Transform *baseTransform, int objectID) {
  return new MeshFileInstance(meshFile, static_cast<LumoSDK::LumoStaticGeomSource *>(this), material, bsdf, renderID,
                              volume, lights, baseTransform ? *baseTransform : Transform(1), velocityMultiplier,
                              objectID);
}

namespace {
struct GeomMeshFileDesc : LumoSDK::TypeDesc<GeomMeshFile> {
  GeomMeshFileDesc() : TypeDesc("GeomMeshFile", 0x777476DEu, {EXT_STATIC_GEOM_SOURCE, EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("GeomMeshFile", "Static .lmmesh geometry plugin for Lumo", GeomMeshFileDesc);
} // namespace

} // namespace LUtils
