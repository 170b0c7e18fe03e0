// XMLAssetWriter: exact text of the asset structure, parameters, escaping
// and reference values.
#include <algorithm>
#include <gtest/gtest.h>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "scenemodel/transform/transform_components.h"
#include "scenemodel/xml/xml_asset_writer.h"
#include "scenemodel/xml/xml_escape.h"
#include "tests/scenemodel/comma_locale.h"
#include "tests/scenemodel/test_records.h"

using namespace TmkLumoCore;
using namespace testrecords;

namespace {

// A diffuse layer named D1 as its record writes it.
std::wstring DiffuseLayerDocument() {
  // Each Begin call is closed by its matching End call in reverse order, since the nesting of the
  // tags follows the order of the calls. A single asset needs no BeginAssets around it.
  std::wostringstream s;
  XMLAssetWriter w(s);
  w.BeginAsset(L"/D1", "BRDF", "");
  w.BeginPlugin("BRDFDiffuse", "BRDF");
  w.BeginParameters();
  // The label is empty, so the writer puts the parameter's name in the label attribute: the
  // expected text has the label color.
  w.WriteColorParam("color", LUtils::Color(0.5f, 0.5f, 0.5f), "");
  // 1234567 has seven digits but floats are written with six significant ones, so the expected
  // text is 1.23457e+06.
  w.WriteFloatParam("transparency", 1234567.0f, "", false);
  w.EndParameters();
  w.EndPlugin();
  w.EndAsset();
  // EXPECT and not ASSERT, because a fatal check returns without a value and so does not compile
  // in a function that returns a string.
  EXPECT_EQ(w.Depth(), 0);
  return s.str();
}

// The blank before the closing bracket of the Asset tag and the empty layout attribute are part of
// the format. The Asset tag stands two spaces in even though nothing encloses it.
const wchar_t *const kDiffuseLayer =
    L"  <Asset layout=\"\" renderer=\"lumo\" type=\"BRDF\" url=\"/D1\" >\n"
    L"    <plugin>\n"
    L"      <lumoplugin name=\"BRDFDiffuse\" type=\"BRDF\">\n"
    L"        <parameters>\n"
    L"          <parameter type=\"color\" name=\"color\" listType=\"none\" label=\"color\">\n"
    L"            <value>\n"
    L"              <r>0.5</r>\n"
    L"              <g>0.5</g>\n"
    L"              <b>0.5</b>\n"
    L"            </value>\n"
    L"          </parameter>\n"
    L"          <parameter type=\"float\" name=\"transparency\" listType=\"none\" label=\"transparency\">\n"
    L"            <value>1.23457e+06</value>\n"
    L"          </parameter>\n"
    L"        </parameters>\n"
    L"      </lumoplugin>\n"
    L"    </plugin>\n"
    L"  </Asset>\n";

// The text one call writes at depth 0.
template <class F> std::wstring WrittenXml(F call) {
  // Each call gets its own stream and writer, so its text starts unindented and no state passes
  // from one case to the next.
  std::wostringstream s;
  XMLAssetWriter w(s);
  call(w);
  // Catches a call that opens a level and does not close it, even where the text looks right.
  EXPECT_EQ(w.Depth(), 0);
  return s.str();
}

} // namespace

TEST(XMLAssetWriter, DiffuseLayerAssetByteForByte) { EXPECT_EQ(DiffuseLayerDocument(), kDiffuseLayer); }

// Hands over the function and not its text, so that the stream is made inside the call. A new
// stream takes the global locale, and if its decimal comma reached the numbers, 0.5 would come out
// as 0,5.
TEST(XMLAssetWriter, NumbersIgnoreTheGlobalLocale) { EXPECT_EQ(UnderCommaLocale(DiffuseLayerDocument), kDiffuseLayer); }

// Covers the attributes around a value as well as the value: user data adds isUserData between
// listType and label, and a label that is given, such as Count, replaces the name.
TEST(XMLAssetWriter, ScalarParameters) {
  struct Case {
    const char *what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*call)(XMLAssetWriter &);
    std::wstring text;
  };
  // The numbers show the short form of floats: 0.1f is not exactly 0.1 but rounds to it at six
  // digits, and 1e-7f keeps a two-digit exponent, 1e-07. Colours and vectors put one line per
  // component inside the value.
  const std::vector<Case> cases = {
      {"user data float", [](XMLAssetWriter &w) { w.WriteFloatParam("f", 0.1f, "", true); },
       L"<parameter type=\"float\" name=\"f\" listType=\"none\" isUserData=\"1\" label=\"f\">\n  <value>0.1</value>\n"
       L"</parameter>\n"},
      {"labelled int", [](XMLAssetWriter &w) { w.WriteIntParam("n", -3, "Count", false); },
       L"<parameter type=\"integer\" name=\"n\" listType=\"none\" label=\"Count\">\n  "
       L"<value>-3</value>\n</parameter>\n"},
      {"bool", [](XMLAssetWriter &w) { w.WriteBoolParam("on", true, "", false); },
       L"<parameter type=\"bool\" name=\"on\" listType=\"none\" label=\"on\">\n  <value>1</value>\n</parameter>\n"},
      {"real tiny", [](XMLAssetWriter &w) { w.WriteRealParam("r", 1e-7f); },
       L"<parameter type=\"float\" name=\"r\" listType=\"none\" label=\"r\">\n  <value>1e-07</value>\n</parameter>\n"},
      {"escaped string", [](XMLAssetWriter &w) { w.WriteStringParam("s", L"a&b", "", true); },
       L"<parameter type=\"string\" name=\"s\" listType=\"none\" isUserData=\"1\" label=\"s\">\n"
       L"  <value>a&amp;b</value>\n</parameter>\n"},
      {"plugin ref", [](XMLAssetWriter &w) { w.WritePluginRefParam("p", L"/M<1>"); },
       L"<parameter type=\"plugin\" name=\"p\" listType=\"none\" label=\"p\">\n  <value>/M&lt;1&gt;</value>\n"
       L"</parameter>\n"},
      {"acolor", [](XMLAssetWriter &w) { w.WriteAColorParam("c", LUtils::AColor(1, 0.25f, 0, 0.5f)); },
       L"<parameter type=\"acolor\" name=\"c\" listType=\"none\" label=\"c\">\n  <value>\n    <r>1</r>\n"
       L"    <g>0.25</g>\n    <b>0</b>\n    <a>0.5</a>\n  </value>\n</parameter>\n"},
      {"vector", [](XMLAssetWriter &w) { w.WriteVectorParam("v", LUtils::Vector(1, 2, 3)); },
       L"<parameter type=\"vector\" name=\"v\" listType=\"none\" label=\"v\">\n  <value>\n    <vector>\n"
       L"      <x>1</x>\n      <y>2</y>\n      <z>3</z>\n    </vector>\n  </value>\n</parameter>\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(WrittenXml(c.call), c.text) << c.what;
}

TEST(XMLAssetWriter, TransformMatrixAndComponentValues) {
  // Only two members are set, so the expected text also fixes the defaults: scales of 1, and
  // rotations, offsets and mirrors of 0.
  TransformComponents t;
  t.z_rotation = 90;
  t.y_mirror = 1;
  const std::wstring components = WrittenXml([&](XMLAssetWriter &w) { w.WriteComponentTransformParam("c", t); });
  EXPECT_EQ(components, L"<parameter type=\"componentTransform\" name=\"c\" listType=\"none\" label=\"c\">\n"
                        L"  <value>\n    <x_rotation>0</x_rotation>\n    <y_rotation>0</y_rotation>\n"
                        L"    <z_rotation>90</z_rotation>\n    <x_scale>1</x_scale>\n    <y_scale>1</y_scale>\n"
                        L"    <z_scale>1</z_scale>\n    <x_offset>0</x_offset>\n    <y_offset>0</y_offset>\n"
                        L"    <z_offset>0</z_offset>\n    <x_mirror>0</x_mirror>\n    <y_mirror>1</y_mirror>\n"
                        L"    <z_mirror>0</z_mirror>\n  </value>\n</parameter>\n");
  const std::wstring matrix = WrittenXml([&](XMLAssetWriter &w) { w.WriteComponentMatrixParam("m", t); });
  // A search backwards from position 0 can match only at the start, so this tests for a prefix
  // without scanning the rest.
  EXPECT_EQ(matrix.rfind(L"<parameter type=\"componentMatrix\" name=\"m\"", 0), 0u);
  // The opening tags differ in type and name, so both texts are compared from their first line
  // break on: the bodies must be identical.
  EXPECT_EQ(matrix.substr(matrix.find(L'\n')), components.substr(components.find(L'\n')));

  const std::wstring transform =
      WrittenXml([](XMLAssetWriter &w) { w.WriteTransformParam("t", LUtils::Transform(1)); });
  // Four lines open and close the parameter and its value. Each of the four vectors, three of the
  // matrix and one offset, takes five lines: its two tags and x, y and z. That makes 24.
  EXPECT_EQ(std::count(transform.begin(), transform.end(), L'\n'), 4 + 4 * 5);
  EXPECT_NE(transform.find(L"  <value>\n    <vector>\n      <x>1</x>\n"), std::wstring::npos);

  const std::wstring m = WrittenXml([](XMLAssetWriter &w) { w.WriteMatrixParam("m", LUtils::Matrix(1)); });
  // Unlike a transform, a matrix has a tag of its own, with an empty line before it, and its
  // vectors sit one level deeper.
  EXPECT_NE(m.find(L"  <value>\n\n    <matrix>\n      <vector>\n        <x>1</x>\n"), std::wstring::npos);
  EXPECT_NE(m.find(L"    </matrix>\n  </value>\n</parameter>\n"), std::wstring::npos);
}

TEST(XMLAssetWriter, AssetsListsAndStringEntries) {
  const std::wstring text = WrittenXml([](XMLAssetWriter &w) {
    w.BeginAssets();
    w.BeginAsset(L"/a'b", "material", "deflmmat");
    // The second argument, the type of the entries, goes into listType, while the type attribute
    // is list.
    w.BeginListParam("names", "string", "");
    // A quote inside a list entry is escaped. WriteStringEntry below also puts literal quotes
    // around its text, which stay unescaped, and escapes only what is between them.
    w.WriteListEntry(L"x\"y");
    w.EndListParam();
    w.WriteStringEntry("q&");
    w.EndAsset();
    w.EndAssets();
    // This pair runs after EndAssets has closed the first element, so it must start again at the
    // left margin and leave the depth at 0.
    w.WriteAssetsStart();
    w.WriteAssetsEnd();
  });
  // The indentation is not regular: the Asset tag stands four spaces in, level with the parameters
  // it holds, and the list tag is level with its value tag. Tidying these lines would break the
  // match.
  EXPECT_EQ(text, L"<Assets>\n"
                  L"    <Asset layout=\"deflmmat\" renderer=\"lumo\" type=\"material\" url=\"/a&apos;b\" >\n"
                  L"    <parameter type=\"list\" name=\"names\" listType=\"string\" label=\"names\">\n"
                  L"      <value>\n      <list>\n        <entry>x&quot;y</entry>\n      </list>\n      </value>\n"
                  L"    </parameter>\n"
                  L"    <string>\"q&amp;\"</string>\n"
                  L"    </Asset>\n"
                  L"</Assets>\n"
                  L"<Assets>\n</Assets>\n");
}

TEST(XMLAssetWriter, EscapingKeepsEveryDocumentParsable) {
  struct Case {
    std::wstring in, out;
  };
  // The replacement character, which stands in for characters that XML 1.0 does not allow.
  const wchar_t fffd = 0xFFFD;
  // U+10026 is chosen because its low 16 bits are 0x26, the ampersand: a cut code point would turn
  // into markup. Tab, line feed and carriage return are allowed and pass unchanged. A control
  // character, the two noncharacters and a lone surrogate each become one replacement character,
  // so the length is kept.
  const std::vector<Case> cases = {
      {L"\"&'<>", L"&quot;&amp;&apos;&lt;&gt;"},
      {L"\u00e9\U00010026", L"\u00e9\U00010026"}, // a whole code point, never cut to 16 bits
      {std::wstring(L"\t\n\r"), L"\t\n\r"},
      {std::wstring(1, wchar_t(1)), std::wstring(1, fffd)},
      {std::wstring(1, wchar_t(0xFFFE)) + wchar_t(0xFFFF), std::wstring(2, fffd)},
      {std::wstring(1, wchar_t(0xDC00)), std::wstring(1, fffd)},
  };
  for (const Case &c : cases) EXPECT_EQ(EscapeXML(c.in), c.out);
}

TEST(XMLAssetWriter, PluginReferenceValues) {
  auto texture = std::make_shared<TestTexture>(0, "TexBitmap");
  auto material = std::make_shared<TestMaterial>(L"Red & Blue");
  auto uvw = std::make_shared<TestUVW>();
  auto camera = std::make_shared<TestCamera>();
  auto bitmap = std::make_shared<TestBitmap>();
  auto omni = std::make_shared<TestLight>(2, "LightOmni");
  auto sphere = std::make_shared<TestLight>(7, "");
  auto sun = std::make_shared<TestLight>(5, "SunLight");
  struct Case {
    const char *what;
    // A std::any gives its content back only as the exact type stored, so each row converts its
    // pointer to the base class before storing it.
    std::any reference;
    std::wstring url, value; // value empty: no value line
  };
  // The value is the url, a slash and the plugin's name, with both parts escaped: /A&B and Red &
  // Blue each get their own &amp;. An empty url leaves the slash in front, and so does an empty
  // name behind. The sun light row expects the url alone, without a name. An empty pointer of a
  // known base type is accepted but gives no value line, even with a url.
  const std::vector<Case> cases = {
      {"texture", std::shared_ptr<BaseTexture>(texture), L"/M/color_texture", L"/M/color_texture/TexBitmap"},
      {"material", std::shared_ptr<BaseMaterial>(material), L"/A&B", L"/A&amp;B/Red &amp; Blue"},
      {"uvw", std::shared_ptr<BaseUVW>(uvw), L"", L"/UVWGenChannel"},
      {"camera", std::shared_ptr<BaseCamera>(camera), L"/S", L"/S/CameraPhysical"},
      {"bitmap", std::shared_ptr<BaseBitmap>(bitmap), L"/T/buffer", L"/T/buffer/BitmapBuffer"},
      {"omni light", std::shared_ptr<BaseLight>(omni), L"/L", L"/L/LightOmni"},
      {"sphere light", std::shared_ptr<BaseLight>(sphere), L"/L", L"/L/"},
      {"sun light", std::shared_ptr<BaseLight>(sun), L"/SunLight1", L"/SunLight1"},
      {"empty texture", std::shared_ptr<BaseTexture>(), L"/M", L""},
      {"empty light", std::shared_ptr<BaseLight>(), L"/M", L""},
      {"empty material", std::shared_ptr<BaseMaterial>(), L"/M", L""},
  };
  for (const Case &c : cases) {
    const std::wstring text = WrittenXml([&](XMLAssetWriter &w) { w.WritePluginParam("ref", c.reference, c.url, ""); });
    std::wstring expected = L"<parameter type=\"plugin\" name=\"ref\" listType=\"none\" label=\"ref\">\n";
    if (!c.value.empty()) expected += L"  <value>" + c.value + L"</value>\n";
    expected += L"</parameter>\n";
    EXPECT_EQ(text, expected) << c.what;
  }
  // A sun's value is written even for an empty url.
  EXPECT_NE(WrittenXml([&](XMLAssetWriter &w) {
              w.WritePluginParam("sun", std::shared_ptr<BaseLight>(sun), L"");
            }).find(L"<value></value>"),
            std::wstring::npos);
}

TEST(XMLAssetWriter, UnknownReferencesThrowTwentyBeforeWriting) {
  // The last entry is an empty pointer of a type that is not accepted. It is refused for its type,
  // whereas the empty texture, light and material pointers above are written.
  const std::vector<std::any> refused = {std::any(), std::any(42),
                                         std::any(std::make_shared<TestTexture>()), // a concrete class is no base
                                         std::any(std::shared_ptr<TormakSerializable>())};
  for (const std::any &r : refused) {
    // The stream is kept outside the try block so that its content can still be read after the
    // throw.
    std::wostringstream s;
    XMLAssetWriter w(s);
    // Stays 0 if nothing is thrown, so a reference that is wrongly accepted fails the check for
    // 20.
    int code = 0;
    try {
      w.WritePluginParam("x", r, L"/u");
    } catch (int e) {
      code = e;
    }
    EXPECT_EQ(code, 20);
    // The type must be checked before the opening tag is written, or a refused reference would
    // leave half a parameter in the document.
    EXPECT_EQ(s.str(), L"");
  }
}
