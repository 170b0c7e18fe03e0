// Probe over the texture, UVW generator and bitmap records for the Python
// tests: prints record bytes as hex, or a whole XML asset document as UTF-8.
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/bitmaps/bitmap_buffer.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/textures/acolor_texture.h"
#include "scenemodel/textures/bitmap_texture.h"
#include "scenemodel/textures/blend_texture.h"
#include "scenemodel/textures/fresnel_texture.h"
#include "scenemodel/textures/invert_texture.h"
#include "scenemodel/textures/noise_texture.h"
#include "scenemodel/textures/ramp_texture.h"
#include "scenemodel/textures/sky_texture.h"
#include "scenemodel/textures/texture_factory.h"
#include "scenemodel/textures/texture_tree.h"
#include "scenemodel/uvw/gen_channel_uvw.h"
#include "scenemodel/uvw/uvw_factory.h"
#include "scenemodel/xml/xml_asset_writer.h"
#include "tests/scenemodel/probe_hex.h"

using namespace TmkLumoCore;

namespace {

// Wraps a plain color with alpha 1 in a texture, so that it can fill a slot that expects a child
// texture.
std::shared_ptr<BaseTexture> Color(float r, float g, float b) {
  return std::make_shared<AColorTexture>(LUtils::AColor(r, g, b, 1.0f));
}

std::shared_ptr<GenChannelUVW> Channel() { return std::make_shared<GenChannelUVW>(); }

// Named texture trees; the first is written under the url "/m", the next
// under "/m1" and so on.
std::vector<std::shared_ptr<BaseTexture>> Tree(const std::string &name) {
  // The path holds an ampersand, a less-than sign and a non-ASCII letter, so the document has to
  // escape the first two and carry the third through the conversion to UTF-8.
  if (name == "bitmap") return {CreateBitmapTextureForFile(L"C:\\maps\\a&b<c\u00e9.png")};
  if (name == "checker") return {CreateTexture(TextureKind::Checker)};
  if (name == "bulge") return {CreateTexture(TextureKind::Bulge)};
  if (name == "grid") return {CreateTexture(TextureKind::Grid)};
  if (name == "cloth") return {CreateTexture(TextureKind::Cloth)};
  if (name == "fresnel") {
    auto f = std::make_shared<FresnelTexture>();
    f->black_color_tex = Color(0.1f, 0.2f, 0.3f);
    f->fresnel_ior_tex = CreateBitmapTextureForFile(L"ior.png");
    return {f};
  }
  if (name == "ramp") {
    auto r = std::make_shared<RampTexture>();
    r->uvwgen = CreateUVWGen(UVWKind::Environment);
    r->colors = CreateTexture(TextureKind::Checker);
    return {r};
  }
  if (name == "invert") {
    auto i = std::make_shared<InvertTexture>();
    i->texture = Color(0.5f, 0.5f, 0.5f);
    return {i};
  }
  // A blend inside a blend: the outer one has a bitmap in its first slot and the inner blend in
  // its second. The inner one sets just its second slot, to red.
  if (name == "blend") {
    auto b = std::make_shared<BlendTexture>();
    b->color_a = CreateBitmapTextureForFile(L"a.png");
    auto inner = std::make_shared<BlendTexture>();
    inner->color_b = Color(1, 0, 0);
    b->color_b = inner;
    return {b};
  }
  if (name == "noise") {
    auto n = std::make_shared<NoiseTexture>();
    n->uvwgen = CreateUVWGen(UVWKind::Object);
    n->color1_tex = Color(1, 1, 0);
    n->color2_tex = Color(0, 1, 1);
    return {n};
  }
  if (name == "sky") return {CreateTexture(TextureKind::Sky)};
  // Both skies go through one writer, so the document shows how the default sun they share is
  // written when two assets refer to it.
  if (name == "two-skies") return {CreateTexture(TextureKind::Sky), CreateTexture(TextureKind::Sky)};
  // An unknown name gives an empty list, which Document turns into exit code 2.
  return {};
}

// The document of one tree; "placement-<rz>-<mirror x>" writes a channel
// generator whose texture components hold that rotation and mirror flag.
int Document(const std::string &name) {
  std::wostringstream text;
  // One writer serves the whole document, since it remembers across trees which shared assets it
  // has already written.
  XMLAssetWriter writer(text);
  writer.WriteAssetsStart();
  if (name.rfind("placement-", 0) == 0) {
    // 10 is the length of "placement-", so the stream holds just the numbers.
    std::istringstream args(name.substr(10));
    float rz = 0;
    char dash = 0;
    int mirror = 0;
    // For "placement-30-1" this reads 30 as the rotation, drops the dash and reads 1 as the mirror
    // flag. Parts that are left out stay 0.
    args >> rz >> dash >> mirror;
    auto g = Channel();
    g->tex_components.z_rotation = rz;
    g->tex_components.x_mirror = mirror;
    QuickArchive before(1);
    // The record is taken before WriteXML runs, so it shows the generator as it was set up here.
    g->Serialize(before);
    g->WriteXML(writer, L"/m");
    // The hex goes to the error stream, so that standard output holds the XML document and nothing
    // else.
    std::cerr << Hex(before) << "\n";
  } else {
    const auto trees = Tree(name);
    if (trees.empty()) return 2;
    for (size_t i = 0; i < trees.size(); ++i) trees[i]->WriteXML(writer, i ? L"/m" + std::to_wstring(i) : L"/m");
  }
  writer.WriteAssetsEnd();
  std::cout << WideToUtf8(text.str());
  return 0;
}

// The record of the bitmap texture of a path, and 1 when it reads back equal.
int BitmapRecord(const std::string &utf8Path) {
  // The path is decoded as UTF-8 if it is valid, otherwise as Windows-1252.
  auto texture = CreateBitmapTextureForFile(Utf8OrAnsiToWide(utf8Path));
  QuickArchive a(1);
  if (!texture || !texture->Serialize(a)) return 1;
  auto back = CreateTexture(TextureKind::Bitmap);
  // The read comes first, so a failed read gives 0 without comparing. Equality is asked in both
  // directions because each side runs its own IsEqual. The exit code is 0 either way, so a caller
  // has to look at the printed digit.
  const bool equal = back->Deserialize(a) && texture->IsEqual(back) && back->IsEqual(texture);
  std::cout << Hex(a) << " " << equal << "\n";
  return 0;
}

// The record of a default texture of the kind.
int DefaultRecord(int kind) {
  // The number goes to the factory unchecked; when no texture comes back, the test below ends with
  // exit code 1 before the pointer is used.
  auto texture = CreateTexture(kind);
  QuickArchive a(1);
  if (!texture || !texture->Serialize(a)) return 1;
  std::cout << Hex(a) << "\n";
  return 0;
}

} // namespace

// Expects a command and one argument. Exit code 2 stands for a wrong call or an unknown tree name,
// and 1 for a texture that could not be created or written.
int main(int argc, char **argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() != 2) return 2;
  if (args[0] == "document") return Document(args[1]);
  if (args[0] == "bitmap-record") return BitmapRecord(args[1]);
  // The kind is passed as a number here, while the trees of "document" are chosen by name.
  if (args[0] == "default-record") return DefaultRecord(std::stoi(args[1]));
  return 2;
}
