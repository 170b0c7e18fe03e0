// Writes the scene model's XML document of a rectangle light to stdout, for
// the test that every parameter it names is one LightRectangle registers.
#include <iostream>
#include <sstream>

#include "scenemodel/lights/rectangle_light.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/xml/xml_asset_writer.h"

int main() {
  using namespace TmkLumoCore;
  RectangleLight light;
  std::wostringstream text;
  XMLAssetWriter writer(text);
  writer.WriteAssetsStart();
  light.WriteXML(writer, L"/light");
  writer.WriteAssetsEnd();
  std::cout << WideToUtf8(text.str());
  return 0;
}
