// compare_export: the enlarged example scene, or the GI room, as render_bench
// renders it, for the scene writers of other renderers (bench/compare): the
// meshes made by the plane and sphere builders the plug-ins use, and the
// camera, lights and materials as numbers.
//
// compare_export --out=DIR [--subdivs=N]
//   writes DIR/floor.mesh, DIR/ball.mesh and DIR/scene.json. A mesh file is
//   little-endian: "MESH", the vertex and face counts (uint32), the vertices
//   (3 float32 each), the unit vertex normals (3 float32 each), the faces (3
//   int32 vertex indices each); vertices in the object's own space.
// compare_export --scene=room --out=DIR
//   writes DIR/room.json and a mesh file for each wall and ball, its
//   vertices and normals in world space.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "bench/enlarged_scene.h"
#include "bench/gi_room_scene.h"
#include "plugins/geometry/base/primitive_mesh_data.h"

namespace {

namespace S = EnlargedScene;
using LUtils::PrimitiveMeshData;
using LUtils::Vector;

bool writeMesh(const std::string &path, const PrimitiveMeshData &mesh) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const uint32_t counts[2] = {uint32_t(mesh.numVertices), uint32_t(mesh.numFaces)};
  const size_t nv = size_t(mesh.numVertices), nf = size_t(mesh.numFaces);
  // Vector and Face are plain float and int triples on every target we build for.
  static_assert(sizeof(Vector) == 12 && sizeof(PrimitiveMeshData::Face) == 12, "packed triples");
  bool ok = std::fwrite("MESH", 1, 4, f) == 4 && std::fwrite(counts, sizeof counts, 1, f) == 1 &&
            std::fwrite(mesh.vertices.get(), sizeof(Vector), nv, f) == nv &&
            std::fwrite(mesh.vertexNormals.get(), sizeof(Vector), nv, f) == nv &&
            std::fwrite(mesh.faces.get(), sizeof(PrimitiveMeshData::Face), nf, f) == nf;
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

std::string json(const Vector &v) {
  char text[128];
  std::snprintf(text, sizeof text, "[%.9g, %.9g, %.9g]", double(v.x), double(v.y), double(v.z));
  return text;
}

std::string json(const LUtils::Color &c) { return json(Vector(c.r, c.g, c.b)); }

bool writeScene(const std::string &path, const PrimitiveMeshData &floor, const PrimitiveMeshData &ball, int subdivs) {
  FILE *f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  const LUtils::Transform cam = S::camera();
  // Columns: right, up and the backward direction.
  std::fprintf(f, "{\n  \"width\": %d, \"height\": %d,\n", S::width, S::height);
  std::fprintf(f, "  \"camera\": {\"position\": %s, \"right\": %s, \"up\": %s, \"backward\": %s, \"fov\": %.9g},\n",
               json(cam.offs).c_str(), json(cam.m[0]).c_str(), json(cam.m[1]).c_str(), json(cam.m[2]).c_str(),
               double(S::fov));
  std::fprintf(f, "  \"background\": %s,\n", json(S::background).c_str());
  std::fprintf(f, "  \"light\": {\"position\": %s, \"intensity\": %.9g, \"decay\": %.9g},\n",
               json(S::lightPosition).c_str(), double(S::lightIntensity), double(S::lightDecay));
  std::fprintf(f, "  \"floor\": {\"mesh\": \"floor.mesh\", \"position\": [0, 0, 0], \"color\": %s, \"faces\": %d},\n",
               json(S::floorColor).c_str(), floor.numFaces);
  std::fprintf(f,
               "  \"ball\": {\"mesh\": \"ball.mesh\", \"position\": %s, \"color\": %s, \"subdivs\": %d, "
               "\"vertices\": %d, \"faces\": %d}\n}\n",
               json(S::ballCentre).c_str(), json(S::ballColor).c_str(), subdivs, ball.numVertices, ball.numFaces);
  return std::fclose(f) == 0;
}

// The room's meshes in world space: the transform applied to the vertices,
// its rotation to the normals.
void toWorld(PrimitiveMeshData &mesh, const LUtils::Transform &t) {
  for (int i = 0; i < mesh.numVertices; i++) {
    mesh.vertices[size_t(i)] = t * mesh.vertices[size_t(i)];
    mesh.vertexNormals[size_t(i)] = normalize(t.m * mesh.vertexNormals[size_t(i)]);
  }
}

int writeRoom(const std::string &out) {
  namespace R = GIRoom;
  FILE *f = std::fopen((out + "/room.json").c_str(), "w");
  if (!f) return 1;
  const LUtils::Transform cam = R::camera();
  std::fprintf(f, "{\n  \"width\": %d, \"height\": %d, \"diffuse_bounces\": %d,\n", R::width, R::height,
               R::diffuseBounces);
  std::fprintf(f, "  \"camera\": {\"position\": %s, \"right\": %s, \"up\": %s, \"backward\": %s, \"fov\": %.9g},\n",
               json(cam.offs).c_str(), json(cam.m[0]).c_str(), json(cam.m[1]).c_str(), json(cam.m[2]).c_str(),
               double(R::fov));
  std::fprintf(f,
               "  \"light\": {\"centre\": %s, \"half_u\": %.9g, \"half_v\": %.9g, \"color\": %s, "
               "\"intensity\": %.9g},\n  \"objects\": [\n",
               json(R::lightCentre).c_str(), double(R::lightU), double(R::lightV), json(R::lightColor).c_str(),
               double(R::lightIntensity));
  bool ok = true;
  auto object = [&](const char *name, PrimitiveMeshData &mesh, const std::string &material, bool last) {
    ok = writeMesh(out + "/" + name + ".mesh", mesh) && ok;
    std::fprintf(f, "    {\"name\": \"%s\", \"mesh\": \"%s.mesh\", \"material\": %s}%s\n", name, name,
                 material.c_str(), last ? "" : ",");
  };
  for (const R::Wall &w : R::walls) {
    PrimitiveMeshData mesh;
    if (!mesh.buildPlane(w.a, w.b, 1, 1)) return 1;
    toWorld(mesh, R::wallTransform(w));
    // The floor's checker: cells of 0.5 m in world x and y, white where
    // floor(2x) + floor(2y) is even.
    const std::string m = w.checkered ? "{\"type\": \"checker\", \"white\": " + json(R::checkerWhite) +
                                            ", \"black\": " + json(R::checkerBlack) + ", \"cells_per_metre\": 2}"
                                      : "{\"type\": \"diffuse\", \"color\": " + json(w.color) + "}";
    object(w.name, mesh, m, false);
  }
  PrimitiveMeshData glossy, glass;
  if (!glossy.buildSphere(R::glossyRadius, R::ballSubdivs) || !glass.buildSphere(R::glassRadius, R::ballSubdivs))
    return 1;
  toWorld(glossy, LUtils::Transform(LUtils::Matrix(1), R::glossyCentre));
  toWorld(glass, LUtils::Transform(LUtils::Matrix(1), R::glassCentre));
  char text[256];
  std::snprintf(text, sizeof text, "{\"type\": \"glossy\", \"color\": %s, \"blinn_exponent\": %.9g}",
                json(R::glossyColor).c_str(), double(R::glossyExponent()));
  object("glossy_ball", glossy, text, false);
  std::snprintf(text, sizeof text, "{\"type\": \"glass\", \"ior\": %.9g}", double(R::glassIOR));
  object("glass_ball", glass, text, true);
  std::fprintf(f, "  ]\n}\n");
  ok = std::fclose(f) == 0 && ok;
  return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  std::string out;
  int subdivs = S::ballSubdivs;
  bool room = false;
  for (int i = 1; i < argc; i++) {
    if (std::strncmp(argv[i], "--out=", 6) == 0) out = argv[i] + 6;
    else if (std::strcmp(argv[i], "--scene=room") == 0) room = true;
    else if (std::strncmp(argv[i], "--subdivs=", 10) == 0) subdivs = std::atoi(argv[i] + 10);
    else {
      std::fprintf(stderr, "usage: compare_export [--scene=room] --out=DIR [--subdivs=N]\n");
      return 2;
    }
  }
  if (out.empty() || subdivs < 1) {
    std::fprintf(stderr, "usage: compare_export [--scene=room] --out=DIR [--subdivs=N]\n");
    return 2;
  }
  if (mkdir(out.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "compare_export: cannot make %s: %s\n", out.c_str(), std::strerror(errno));
    return 1;
  }
  if (room) {
    if (writeRoom(out) != 0) {
      std::fprintf(stderr, "compare_export: cannot write the room into %s\n", out.c_str());
      return 1;
    }
    std::printf("the GI room: %zu walls and two balls of %d subdivisions\n", sizeof GIRoom::walls / sizeof GIRoom::walls[0],
                GIRoom::ballSubdivs);
    return 0;
  }
  PrimitiveMeshData floor, ball;
  if (!floor.buildPlane(S::floorSize, S::floorSize, 1, 1) || !ball.buildSphere(S::ballRadius, subdivs)) {
    std::fprintf(stderr, "compare_export: the meshes could not be built\n");
    return 1;
  }
  if (!writeMesh(out + "/floor.mesh", floor) || !writeMesh(out + "/ball.mesh", ball) ||
      !writeScene(out + "/scene.json", floor, ball, subdivs)) {
    std::fprintf(stderr, "compare_export: cannot write into %s\n", out.c_str());
    return 1;
  }
  std::printf("ball: %d vertices, %d faces; floor: %d faces\n", ball.numVertices, ball.numFaces, floor.numFaces);
  return 0;
}
