// Writes and reads mesh files for the Python checks of the file layout.
//   mesh_file_driver write-one PATH    one-frame file of two voxels (saveToFile)
//   mesh_file_driver write-multi PATH  two frames of two voxels (beginWrite...)
//   mesh_file_driver read PATH         the index and every channel as JSON;
//                                      exit code 1 when the file is refused
#include <cstdio>
#include <cstring>
#include <string>

#include "plugins/geometry/base/meshvoxel/def_mesh_file.h"
#include "tests/plugins/geometry/base/meshvoxel/mesh_fixtures.h"
#include "utils/streams/file_stream.h"

using namespace LUtils;
using namespace meshtest;

namespace {

// Voxel i of frame f: four vertices (i + 10 f + k, 2k, 3k), two triangles,
// velocities (0, 0, k).
void fillKnown(MeshVoxel &v, int frame, int i) {
  float p[12], m[12];
  for (int k = 0; k < 4; k++) {
    p[3 * k] = float(i + 10 * frame + k);
    p[3 * k + 1] = float(2 * k);
    p[3 * k + 2] = float(3 * k);
    m[3 * k] = m[3 * k + 1] = 0;
    m[3 * k + 2] = float(k);
  }
  const int32_t f[6] = {0, 1, 2, 0, 2, 3};
  v.addChannel(MESH_CHANNEL_ID_VERTICES, 1, MESH_CHANNEL_VERTEX, 12, 4, p);
  v.addChannel(MESH_CHANNEL_ID_FACES, 0, MESH_CHANNEL_FACE, 12, 2, f);
  v.addChannel(MESH_CHANNEL_ID_VELOCITIES, 0, MESH_CHANNEL_VERTEX, 12, 4, m);
}

MeshBox knownBox(int frame, int i) { return box(float(i + 10 * frame), 0, 0, float(i + 10 * frame + 3), 6, 9); }

int readFile(const char *path) {
  DefMeshFile reader;
  if (!reader.open(path)) return 1;
  std::printf("{\"frames\": [");
  for (int f = 0; f < reader.getNumFrames(); f++) {
    reader.setFrame(float(f));
    std::printf("%s[", f ? ", " : "");
    for (int i = 0; i < reader.getNumVoxels(); i++) {
      MeshBox b = reader.getVoxelBBox(i);
      std::printf("%s{\"flags\": %d, \"box\": [%.9g, %.9g, %.9g, %.9g, %.9g, %.9g], \"channels\": [", i ? ", " : "",
                  reader.getVoxelFlags(i), b.pmin[0], b.pmin[1], b.pmin[2], b.pmax[0], b.pmax[1], b.pmax[2]);
      MeshVoxel *v = reader.getVoxel(i, nullptr);
      for (int c = 0; c < v->numChannels; c++) {
        const MeshChannel &ch = v->channels[c];
        std::printf("%s{\"id\": %u, \"dep\": %u, \"flags\": %u, \"size\": %u, \"count\": %u, \"data\": ", c ? ", " : "",
                    ch.channelId, ch.depChannelId, ch.flags, ch.elementSize, ch.numElements);
        if (!ch.data) {
          std::printf("null}");
          continue;
        }
        std::printf("\"");
        const unsigned char *d = static_cast<const unsigned char *>(ch.data);
        for (uint64_t k = 0; k < ch.dataBytes(); k++) std::printf("%02x", d[k]);
        std::printf("\"}");
      }
      std::printf("]}");
      reader.releaseVoxel(v, nullptr);
    }
    std::printf("]");
  }
  std::printf("]}\n");
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  std::string mode = argv[1];
  if (mode == "read") return readFile(argv[2]);
  if (mode == "write-one") {
    MemMesh mesh;
    for (int i = 0; i < 2; i++) fillKnown(mesh.add(knownBox(0, i), 1 + 2 * i), 0, i);
    return mesh.saveToFile(argv[2]) ? 0 : 1;
  }
  if (mode == "write-multi") {
    PFileStream file;
    if (file.openFile(argv[2], 0) != 0) return 1;
    MemMesh mesh;
    MeshWriteContext *c = mesh.beginWrite(&file, 0);
    if (!c) return 1;
    int ok = 1;
    for (int f = 0; f < 2; f++) {
      if (f) ok &= mesh.beginFrame(c);
      for (int i = 0; i < 2; i++) {
        MeshVoxel v;
        fillKnown(v, f, i);
        MeshBox b = knownBox(f, i);
        ok &= mesh.writeVoxel(&v, &b, 1, c);
      }
    }
    ok &= mesh.endWrite(c);
    return ok && file.close() == 0 ? 0 : 1;
  }
  return 2;
}
