// A small command-line probe over the scene model core for the Python tests:
// each command reads its input from stdin or arguments and prints plain
// hexadecimal or decimal text that Python compares with its own modules.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/text/uuid.h"
#include "scenemodel/transform/transform_components.h"
#include "scenemodel/xml/xml_asset_writer.h"
#include "tests/scenemodel/probe_hex.h"

using namespace TmkLumoCore;

namespace {

std::string CodePoints(const std::wstring &w) {
  std::ostringstream s;
  for (size_t i = 0; i < w.size(); ++i) s << (i ? " " : "") << std::hex << static_cast<unsigned long>(w[i]);
  return s.str();
}

std::wstring FromCodePoints(const std::string &line) {
  std::istringstream s(line);
  std::wstring w;
  unsigned long cp;
  while (s >> std::hex >> cp) w.push_back(static_cast<wchar_t>(cp));
  return w;
}

// Each stdin line: hex bytes -> the code points of Utf8OrAnsiToWide.
int Decode() {
  std::string line;
  while (std::getline(std::cin, line)) std::cout << CodePoints(Utf8OrAnsiToWide(Unhex(line))) << "\n";
  return 0;
}

// Each stdin line: code points -> "<WriteWString bytes> <1 when decoding gives the text back>".
int Encode() {
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::wstring text = FromCodePoints(line);
    QuickArchive a(1);
    a.WriteWString(text);
    std::wstring back;
    a.ReadWString(back);
    std::cout << Hex(Written(a)) << " " << (back == text && Utf8OrAnsiToWide(WideToUtf8(text)) == text) << "\n";
  }
  return 0;
}

// The values a dump holds, as the values command prints them.
void WriteValues(QuickArchive &a) {
  a.WriteInt(-123456);
  a.WriteUInt(0x40000u);
  a.WriteFloat(0.1f);
  a.WriteDouble(2.5e-300);
  a.WriteBool(true);
  a.WriteColor(LUtils::Color(0.25f, -1.0f, 3.0f));
  a.WriteString("narrow");
  a.WriteWString(L"w\u00e9\U0001F600");
  a.WriteByteBlock("\x01\x02\x03", 3);
  for (int i = 0; i < 1100; ++i) a.WriteInt(i); // spills into a second block
}

void PrintValues(QuickArchive &a) {
  int32_t i = 0;
  uint32_t u = 0;
  float f = 0;
  double d = 0;
  bool b = false;
  LUtils::Color c(0, 0, 0);
  std::string s;
  std::wstring w;
  char block[3] = {0};
  a.ReadInt(i);
  a.ReadUInt(u);
  a.ReadFloat(f);
  a.ReadDouble(d);
  a.ReadBool(b);
  a.ReadColor(c);
  a.ReadString(s);
  a.ReadWString(w);
  const unsigned n = a.ReadByteBlock(block, 3, false);
  long sum = 0;
  for (int k = 0; k < 1100; ++k) {
    int32_t v = 0;
    a.ReadInt(v);
    sum += v;
  }
  std::printf("%d %u %.9g %.17g %d %.9g %.9g %.9g %s %s %u %s %ld %d\n", i, u, f, d, b, c.r, c.g, c.b, s.c_str(),
              CodePoints(w).c_str(), n, Hex(std::string(block, 3)).c_str(), sum, a.Overrun());
}

int Dump(const std::string &what, const std::string &path) {
  QuickArchive a(1);
  if (what == "4097") {
    for (int i = 0; i < 4097; ++i) a.PutByte(static_cast<char>(i & 0x7F));
  } else if (what == "values") {
    WriteValues(a);
  } else if (what == "blocks3") {
    for (int i = 0; i < 3 * 4096; ++i) a.PutByte('s');
  }
  return a.SaveToFile(path) ? 0 : 1;
}

int Values(const std::string &path) {
  QuickArchive written(1);
  WriteValues(written);
  PrintValues(written);
  QuickArchive loaded(1);
  if (!loaded.LoadFromFile(path)) return 1;
  std::printf("%u %u %u\n", loaded.BlockCount(), loaded.ReadPosition(), loaded.WritePosition());
  PrintValues(loaded);
  return 0;
}

// A one-block archive whose string length claims 0xFFFFFFF0 bytes.
int StringBomb() {
  QuickArchive a(1);
  a.WriteLength(0xFFFFFFF0u);
  a.WriteString("tail");
  std::string s = "unchanged";
  a.ReadString(s);
  std::wstring w = L"unchanged";
  a.SetReadPosition(0);
  a.ReadWString(w);
  std::printf("[%s] [%s] %d\n", s.c_str(), WideToUtf8(w).c_str(), a.Overrun());
  return 0;
}

int Uuids(int n) {
  for (int i = 0; i < n; ++i) std::cout << WideToUtf8(NewUuidString()) << "\n";
  return 0;
}

// Each stdin line: rotations, scales, offsets (floats), mirrors (ints) ->
// the nine matrix entries, column by column.
int Matrices() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream s(line);
    TransformComponents t;
    s >> t.x_rotation >> t.y_rotation >> t.z_rotation >> t.x_scale >> t.y_scale >> t.z_scale >> t.x_offset >>
        t.y_offset >> t.z_offset >> t.x_mirror >> t.y_mirror >> t.z_mirror;
    const LUtils::Matrix m = t.ToMatrix();
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) std::printf("%.9g%s", m.f[c][r], c == 2 && r == 2 ? "\n" : " ");
  }
  return 0;
}

// A document whose scene texts come from stdin (code points, one per line):
// each text becomes an asset url, a string value and a list entry.
int Document() {
  std::vector<std::wstring> texts;
  std::string line;
  while (std::getline(std::cin, line)) texts.push_back(FromCodePoints(line));
  std::wostringstream s;
  XMLAssetWriter w(s);
  w.BeginAssets();
  for (size_t i = 0; i < texts.size(); ++i) {
    w.BeginAsset(texts[i], "texture", "");
    w.BeginPlugin("TexBitmap", "texture");
    w.BeginParameters();
    w.WriteStringParam("file", texts[i], "", true);
    w.WritePluginRefParam("ref", texts[i], "");
    w.BeginListParam("entries", "string", "");
    w.WriteListEntry(texts[i]);
    w.EndListParam();
    w.WriteFloatParam("f", 0.5f, "", false);
    w.EndParameters();
    w.EndPlugin();
    w.EndAsset();
  }
  w.EndAssets();
  std::cout << WideToUtf8(s.str());
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return 2;
  const std::string &cmd = args[0];
  if (cmd == "decode") return Decode();
  if (cmd == "encode") return Encode();
  if (cmd == "dump" && args.size() == 3) return Dump(args[1], args[2]);
  if (cmd == "values" && args.size() == 2) return Values(args[1]);
  if (cmd == "string-bomb") return StringBomb();
  if (cmd == "uuids" && args.size() == 2) return Uuids(std::stoi(args[1]));
  if (cmd == "matrices") return Matrices();
  if (cmd == "document") return Document();
  return 2;
}
