// Driver for the scene XML tests: takes the process and C++ global locale
// from the environment, builds the probe scene from the fixture folder and
// writes its scene XML and library listing.
// Usage: scene_xml_driver <fixture dir> <scene.xml> <listing.txt>
#include <clocale>
#include <cstdio>
#include <locale>

#include "tests/fixtures/scene_probe/scene_probe_scene.h"

int main(int argc, char **argv) {
  if (argc != 4) return 2;
  if (!std::setlocale(LC_ALL, "")) return 3;
  std::locale::global(std::locale(""));
  LUtils::AdvancedPluginManager manager;
  scene_probe::Scene scene;
  int rc = 0;
  if (!scene.build(manager, argv[1])) rc = 4;
  else if (!manager.export_plugman_as_xml(argv[2])) rc = 5;
  else if (!manager.enum_libraries(argv[3])) rc = 6;
  manager.clear();
  return rc;
}
