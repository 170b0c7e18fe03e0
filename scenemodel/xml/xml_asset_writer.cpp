// XMLAssetWriter: element and parameter text, and reference values.
#include "scenemodel/xml/xml_asset_writer.h"

#include <locale>
#include <memory>

#include "scenemodel/records/base_bitmap.h"
#include "scenemodel/records/base_camera.h"
#include "scenemodel/records/base_light.h"
#include "scenemodel/records/base_material.h"
#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/base_uvw.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/transform/transform_components.h"
#include "scenemodel/xml/xml_escape.h"

namespace TmkLumoCore {

// Emits asset documents as indented text straight into the caller's wide stream, with one depth
// counter as the layout state. Begin and End calls must pair up in reverse order, since they raise
// and lower that counter and nothing checks them. The typed parameter methods run through
// BeginParameter, a value and EndParameter; WritePluginParam chooses its reference text by the
// object's family. The stream is held by reference, so it must outlive the writer, and it keeps
// the classic locale set here, which writes 0.5 with a point and 1000 without a separator.
XMLAssetWriter::XMLAssetWriter(std::wostream &stream) : stream_(stream) { stream_.imbue(std::locale::classic()); }

// The test also covers a negative depth, which DecreaseDepth can produce; converted to size_t it
// would ask for an enormous string.
std::wstring XMLAssetWriter::Indent() const { return depth_ > 0 ? std::wstring(size_t(depth_) * 2, L' ') : L""; }

std::wstring XMLAssetWriter::Wide(const std::string &narrow) const {
  std::wstring w;
  w.reserve(narrow.size());
  // Going through unsigned char keeps byte 0xE9 at 233; a signed char would turn negative first. A
  // two-byte UTF-8 character becomes two wide characters.
  for (char c : narrow) w.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return w;
}

void XMLAssetWriter::Line(const std::wstring &text) { stream_ << Indent() << text << L'\n'; }

// Adds no indentation, line break or escaping, so the caller passes text that is already escaped.
void XMLAssetWriter::WriteText(const std::wstring &text) { stream_ << text; }

void XMLAssetWriter::BeginElement(const std::wstring &name) {
  // Raises the depth for the content, while the tag itself starts at the line's beginning.
  ++depth_;
  stream_ << L'<' << name << L">\n";
}

void XMLAssetWriter::EndElement(const std::wstring &name) {
  stream_ << L"</" << name << L">\n";
  --depth_;
}

void XMLAssetWriter::BeginAssets() { BeginElement(L"Assets"); }
void XMLAssetWriter::EndAssets() { EndElement(L"Assets"); }

// Leaves the depth alone, unlike BeginAssets: from depth 0 the next asset tag is indented two
// spaces here, four after BeginAssets.
void XMLAssetWriter::WriteAssetsStart() { stream_ << L"<Assets>\n"; }

void XMLAssetWriter::WriteAssetsEnd() {
  Line(L"</Assets>");
  stream_.flush();
}

void XMLAssetWriter::BeginAsset(const std::wstring &url, const std::string &category, const std::string &layout) {
  // Raised before the tag is written and kept until EndAsset has written its closing tag, so both
  // line up.
  ++depth_;
  Line(L"<Asset layout=\"" + Wide(layout) + L"\" renderer=\"lumo\" type=\"" + Wide(category) + L"\" url=\"" +
       EscapeXML(url) + L"\" >");
}

void XMLAssetWriter::EndAsset() {
  Line(L"</Asset>");
  --depth_;
}

void XMLAssetWriter::BeginPlugin(const std::string &pluginType, const std::string &category) {
  // Two levels are opened: from depth 1, plugin sits at 2 and lumoplugin at 3. EndPlugin steps
  // back through the same levels to 1.
  ++depth_;
  Line(L"<plugin>");
  ++depth_;
  Line(L"<lumoplugin name=\"" + Wide(pluginType) + L"\" type=\"" + Wide(category) + L"\">");
}

void XMLAssetWriter::EndPlugin() {
  Line(L"</lumoplugin>");
  --depth_;
  Line(L"</plugin>");
  stream_.flush();
  --depth_;
}

void XMLAssetWriter::BeginParameters() {
  ++depth_;
  Line(L"<parameters>");
  // The second step puts the parameter tags one level below this one; EndParameters undoes both,
  // one on each side of its closing tag.
  ++depth_;
}

void XMLAssetWriter::EndParameters() {
  --depth_;
  Line(L"</parameters>");
  --depth_;
}

void XMLAssetWriter::BeginParameter(const std::string &name, const std::string &type, const std::string &label,
                                    const std::string &listType, bool isUserData) {
  // The attribute texts are only widened, not escaped, so they must already be valid inside double
  // quotes.
  std::wstring tag =
      L"<parameter type=\"" + Wide(type) + L"\" name=\"" + Wide(name) + L"\" listType=\"" + Wide(listType) + L"\"";
  if (isUserData) tag += L" isUserData=\"1\"";
  tag += L" label=\"" + Wide(label.empty() ? name : label) + L"\">";
  Line(tag);
  ++depth_;
}

void XMLAssetWriter::EndParameter() {
  --depth_;
  Line(L"</parameter>");
}

// The block form puts the tags on lines of their own for nested elements. It does not change the
// depth, so callers raise and lower it around the content.
void XMLAssetWriter::BeginValueBlock() { Line(L"<value>"); }
void XMLAssetWriter::EndValueBlock() { Line(L"</value>"); }
// The inline form keeps value and tags on one line, so no indentation or line break becomes part
// of a string value.
void XMLAssetWriter::BeginValue() { stream_ << Indent() << L"<value>"; }
void XMLAssetWriter::EndValue() { stream_ << L"</value>\n"; }

void XMLAssetWriter::NumberLine(const wchar_t *tag, float value) {
  // With the stream's default precision, 0.1 is written as 0.1 and 1234567 as 1.23457e+06.
  stream_ << Indent() << L'<' << tag << L'>' << value << L"</" << tag << L">\n";
}

void XMLAssetWriter::WriteFloatParam(const std::string &name, float value, const std::string &label, bool isUserData) {
  BeginParameter(name, "float", label, "none", isUserData);
  BeginValue();
  stream_ << value;
  EndValue();
  EndParameter();
}

void XMLAssetWriter::WriteRealParam(const std::string &name, float value, const std::string &label, bool isUserData) {
  // The element also says type "float", so the output does not show which of the two methods was
  // called.
  WriteFloatParam(name, value, label, isUserData);
}

void XMLAssetWriter::WriteIntParam(const std::string &name, int value, const std::string &label, bool isUserData) {
  BeginParameter(name, "integer", label, "none", isUserData);
  BeginValue();
  stream_ << value;
  EndValue();
  EndParameter();
}

void XMLAssetWriter::WriteBoolParam(const std::string &name, bool value, const std::string &label, bool isUserData) {
  BeginParameter(name, "bool", label, "none", isUserData);
  BeginValue();
  stream_ << (value ? L'1' : L'0');
  EndValue();
  EndParameter();
}

void XMLAssetWriter::WriteStringParam(const std::string &name, const std::wstring &value, const std::string &label,
                                      bool isUserData) {
  BeginParameter(name, "string", label, "none", isUserData);
  BeginValue();
  stream_ << EscapeXML(value);
  EndValue();
  EndParameter();
}

// Writes the url as the complete reference: unlike WritePluginParam it appends no segment, and an
// empty url still gives a value element.
void XMLAssetWriter::WritePluginRefParam(const std::string &name, const std::wstring &url, const std::string &label) {
  BeginParameter(name, "plugin", label, "none", false);
  BeginValue();
  stream_ << EscapeXML(url);
  EndValue();
  EndParameter();
}

void XMLAssetWriter::WriteVectorValue(const LUtils::Vector &v) {
  Line(L"<vector>");
  ++depth_;
  NumberLine(L"x", v.x);
  NumberLine(L"y", v.y);
  NumberLine(L"z", v.z);
  --depth_;
  Line(L"</vector>");
}

void XMLAssetWriter::WriteVectorParam(const std::string &name, const LUtils::Vector &value, const std::string &label) {
  BeginParameter(name, "vector", label, "none", false);
  BeginValueBlock();
  ++depth_;
  WriteVectorValue(value);
  --depth_;
  EndValueBlock();
  EndParameter();
}

void XMLAssetWriter::WriteColorParam(const std::string &name, const LUtils::Color &value, const std::string &label) {
  BeginParameter(name, "color", label, "none", false);
  BeginValueBlock();
  ++depth_;
  NumberLine(L"r", value.r);
  NumberLine(L"g", value.g);
  NumberLine(L"b", value.b);
  --depth_;
  EndValueBlock();
  EndParameter();
}

void XMLAssetWriter::WriteAColorParam(const std::string &name, const LUtils::AColor &value, const std::string &label) {
  BeginParameter(name, "acolor", label, "none", false);
  BeginValueBlock();
  ++depth_;
  NumberLine(L"r", value.color.r);
  NumberLine(L"g", value.color.g);
  NumberLine(L"b", value.color.b);
  NumberLine(L"a", value.alpha);
  --depth_;
  EndValueBlock();
  EndParameter();
}

void XMLAssetWriter::WriteMatrixParam(const std::string &name, const LUtils::Matrix &value, const std::string &label) {
  BeginParameter(name, "matrix", label, "none", false);
  BeginValueBlock();
  ++depth_;
  // Puts an empty line between the value and matrix tags; the transform form has none.
  stream_ << L'\n';
  Line(L"<matrix>");
  ++depth_;
  for (int i = 0; i < 3; ++i) WriteVectorValue(value.f[i]);
  --depth_;
  Line(L"</matrix>");
  --depth_;
  EndValueBlock();
  EndParameter();
}

void XMLAssetWriter::WriteTransformParam(const std::string &name, const LUtils::Transform &value,
                                         const std::string &label) {
  BeginParameter(name, "transform", label, "none", false);
  BeginValueBlock();
  ++depth_;
  // The four vectors stand directly in the value with no enclosing element, so only their position
  // tells the three matrix columns from the offset.
  for (int i = 0; i < 3; ++i) WriteVectorValue(value.m.f[i]);
  WriteVectorValue(value.offs);
  --depth_;
  EndValueBlock();
  EndParameter();
}

void XMLAssetWriter::ComponentLines(const TransformComponents &c) {
  ++depth_;
  NumberLine(L"x_rotation", c.x_rotation);
  NumberLine(L"y_rotation", c.y_rotation);
  NumberLine(L"z_rotation", c.z_rotation);
  NumberLine(L"x_scale", c.x_scale);
  NumberLine(L"y_scale", c.y_scale);
  NumberLine(L"z_scale", c.z_scale);
  NumberLine(L"x_offset", c.x_offset);
  NumberLine(L"y_offset", c.y_offset);
  NumberLine(L"z_offset", c.z_offset);
  // Mirror flags are written as stored integers, so a flag of 2 appears as 2. NumberLine would
  // pass them through float, which is not exact above 16777216.
  const std::pair<const wchar_t *, int> mirrors[] = {
      {L"x_mirror", c.x_mirror}, {L"y_mirror", c.y_mirror}, {L"z_mirror", c.z_mirror}};
  for (const auto &m : mirrors)
    stream_ << Indent() << L'<' << m.first << L'>' << m.second << L"</" << m.first << L">\n";
  --depth_;
}

void XMLAssetWriter::WriteComponentMatrixParam(const std::string &name, const TransformComponents &value,
                                               const std::string &label) {
  BeginParameter(name, "componentMatrix", label, "none", false);
  BeginValueBlock();
  // All twelve components are written, offsets included, although ToMatrix does not use the
  // offsets. Only the type attribute differs from the componentTransform form.
  ComponentLines(value);
  EndValueBlock();
  EndParameter();
}

void XMLAssetWriter::WriteComponentTransformParam(const std::string &name, const TransformComponents &value,
                                                  const std::string &label) {
  BeginParameter(name, "componentTransform", label, "none", false);
  BeginValueBlock();
  ComponentLines(value);
  EndValueBlock();
  EndParameter();
}

namespace {

// The reference element of the families that append their plug-in type.
template <class Base>
void WriteTypedPluginParam(XMLAssetWriter &writer, const std::string &name, const std::shared_ptr<Base> &object,
                           const std::wstring &url, const std::string &label) {
  writer.BeginParameter(name, "plugin", label, "none", false);
  // An empty pointer still produces the parameter element, just without a value inside.
  if (object) {
    writer.BeginValue();
    // For a GenChannelUVW under url "a/b" this gives "a/b/UVWGenChannel".
    writer.WriteText(EscapeXML(url) + L"/" + Utf8OrAnsiToWide(object->GetPluginType()));
    writer.EndValue();
  }
  writer.EndParameter();
}

} // namespace

void XMLAssetWriter::WritePluginParam(const std::string &name, const std::any &reference, const std::wstring &url,
                                      const std::string &label) {
  // The pointer form of any_cast returns null on a mismatch, which lets the chain go on. It
  // matches the exact type, so a shared_ptr to a derived class must be converted to its base
  // pointer first.
  if (auto *p = std::any_cast<std::shared_ptr<BaseTexture>>(&reference)) {
    WriteTypedPluginParam(*this, name, *p, url, label);
  } else if (auto *m = std::any_cast<std::shared_ptr<BaseMaterial>>(&reference)) {
    BeginParameter(name, "plugin", label, "none", false);
    if (*m) {
      BeginValue();
      // A material is referred to by name, which is scene text and so is escaped too.
      WriteText(EscapeXML(url) + L"/" + EscapeXML((*m)->name));
      EndValue();
    }
    EndParameter();
  } else if (auto *u = std::any_cast<std::shared_ptr<BaseUVW>>(&reference)) {
    WriteTypedPluginParam(*this, name, *u, url, label);
  } else if (auto *c = std::any_cast<std::shared_ptr<BaseCamera>>(&reference)) {
    WriteTypedPluginParam(*this, name, *c, url, label);
  } else if (auto *b = std::any_cast<std::shared_ptr<BaseBitmap>>(&reference)) {
    WriteTypedPluginParam(*this, name, *b, url, label);
  } else if (auto *l = std::any_cast<std::shared_ptr<BaseLight>>(&reference)) {
    // The pointer is tested before GetKind; an empty light takes the else branch and gets no
    // value.
    if (*l && (*l)->GetKind() == LightKind::Sun) {
      // A sun's asset does not sit under the url it is given; its referrer
      // passes the sun's own asset url, written as it is.
      BeginParameter(name, "plugin", label, "none", false);
      BeginValue();
      WriteText(EscapeXML(url));
      EndValue();
      EndParameter();
    } else {
      WriteTypedPluginParam(*this, name, *l, url, label);
    }
  } else {
    // Nothing has been written and the depth is unchanged here. A handler for std::exception does
    // not catch an int.
    throw int(kUnknownReference);
  }
}

void XMLAssetWriter::BeginListParam(const std::string &name, const std::string &listType, const std::string &label) {
  BeginParameter(name, "list", label, listType, false);
  // The value and list tags share one level and only the entries go deeper, so EndListParam lowers
  // the depth once before closing both.
  Line(L"<value>");
  Line(L"<list>");
  ++depth_;
}

void XMLAssetWriter::WriteListEntry(const std::wstring &text) { Line(L"<entry>" + EscapeXML(text) + L"</entry>"); }

void XMLAssetWriter::EndListParam() {
  --depth_;
  Line(L"</list>");
  Line(L"</value>");
  EndParameter();
}

// Widening first lets the other overload do the escaping and quoting.
void XMLAssetWriter::WriteStringEntry(const std::string &text) { WriteStringEntry(Wide(text)); }

void XMLAssetWriter::WriteStringEntry(const std::wstring &text) {
  // The quotes are added after escaping, so they reach the output as plain quote characters.
  Line(L"<string>\"" + EscapeXML(text) + L"\"</string>");
}

} // namespace TmkLumoCore
