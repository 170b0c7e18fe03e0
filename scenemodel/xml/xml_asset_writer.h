// XMLAssetWriter: the text emitter of XML asset documents. Records call it
// from their WriteXML; the caller owns the wide stream and takes its text
// afterwards. The writer tracks only an indentation depth (two spaces a
// level) and appends text in call order; it checks nothing. The stream is
// imbued with the classic "C" locale, so numbers read the same under any
// process locale: floats in the default form (six significant digits),
// integers in decimal, bools as 1 or 0.
//
// Narrow arguments (names, types, labels, categories: the program's own
// texts) are widened byte by byte; wide arguments from the scene (urls,
// string values, list entries) are written through EscapeXML.
//
// Urls: a record extends the url it receives with "/" and its own segment
// (its name for BRDF layers and materials, its plug-in type otherwise; the sun
// light appends nothing), writes its children first under that asset url,
// then its own asset, and refers to each child with WritePluginParam given the
// same url it passed to the child; the writer appends the child's segment.
//
// One writer, one thread, one document.
#pragma once

#include <any>
#include <map>
#include <ostream>
#include <string>

#include "utils/math/math.h"

namespace TmkLumoCore {

class TransformComponents;

class XMLAssetWriter {
public:
  // Exception code thrown by WritePluginParam for a reference of no known family.
  static const int kUnknownReference = 20;

  explicit XMLAssetWriter(std::wostream &stream);

  int Depth() const { return depth_; }
  void IncreaseDepth() { ++depth_; }
  void DecreaseDepth() { --depth_; }
  // Depth times two spaces.
  std::wstring Indent() const;

  // Sun lights: sun id -> url of the asset written for that sun. Filled by the
  // suns as they write themselves; never cleared by the writer.
  std::map<std::wstring, std::wstring> &SunUrls() { return sunUrls_; }

  // Structure.
  void WriteText(const std::wstring &text);
  void BeginElement(const std::wstring &name);
  void EndElement(const std::wstring &name);
  void BeginAssets();
  void EndAssets();
  void WriteAssetsStart();
  void WriteAssetsEnd();
  void BeginAsset(const std::wstring &url, const std::string &category, const std::string &layout);
  void EndAsset();
  void BeginPlugin(const std::string &pluginType, const std::string &category);
  void EndPlugin();
  void BeginParameters();
  void EndParameters();
  void BeginParameter(const std::string &name, const std::string &type, const std::string &label,
                      const std::string &listType, bool isUserData);
  void EndParameter();
  void BeginValueBlock();
  void EndValueBlock();
  void BeginValue();
  void EndValue();

  // Typed parameters; an empty label becomes the name.
  void WriteFloatParam(const std::string &name, float value, const std::string &label = "", bool isUserData = false);
  void WriteRealParam(const std::string &name, float value, const std::string &label = "", bool isUserData = false);
  void WriteIntParam(const std::string &name, int value, const std::string &label = "", bool isUserData = false);
  void WriteBoolParam(const std::string &name, bool value, const std::string &label = "", bool isUserData = false);
  void WriteStringParam(const std::string &name, const std::wstring &value, const std::string &label = "",
                        bool isUserData = false);
  void WritePluginRefParam(const std::string &name, const std::wstring &url, const std::string &label = "");
  void WriteVectorParam(const std::string &name, const LUtils::Vector &value, const std::string &label = "");
  void WriteColorParam(const std::string &name, const LUtils::Color &value, const std::string &label = "");
  void WriteAColorParam(const std::string &name, const LUtils::AColor &value, const std::string &label = "");
  void WriteMatrixParam(const std::string &name, const LUtils::Matrix &value, const std::string &label = "");
  void WriteTransformParam(const std::string &name, const LUtils::Transform &value, const std::string &label = "");
  void WriteComponentMatrixParam(const std::string &name, const TransformComponents &value,
                                 const std::string &label = "");
  void WriteComponentTransformParam(const std::string &name, const TransformComponents &value,
                                    const std::string &label = "");

  // A reference to another asset. `reference` must hold a std::shared_ptr to
  // BaseTexture, BaseMaterial, BaseUVW, BaseCamera, BaseBitmap or BaseLight
  // (the base type itself, tried in that order). The value is the escaped url,
  // "/" and the material's escaped name or the object's plug-in type; a sun
  // light gives the escaped url alone; an empty pointer gives no value.
  // Anything else throws the int kUnknownReference before writing; callers at
  // the Ruby and Python boundaries catch it.
  void WritePluginParam(const std::string &name, const std::any &reference, const std::wstring &url,
                        const std::string &label = "");

  // Lists: BeginListParam, one WriteListEntry per element, EndListParam.
  void BeginListParam(const std::string &name, const std::string &listType, const std::string &label = "");
  void WriteListEntry(const std::wstring &text);
  void EndListParam();
  // <string>"text"</string>: the quotes are part of the element's text.
  // The narrow form widens its bytes one by one (ASCII texts only); scene
  // texts take the wide form, escaped as they are.
  void WriteStringEntry(const std::string &text);
  void WriteStringEntry(const std::wstring &text);

  // A vector element (<vector> with <x>, <y>, <z>) at the current depth.
  void WriteVectorValue(const LUtils::Vector &v);

private:
  void Line(const std::wstring &text);
  void NumberLine(const wchar_t *tag, float value);
  void ComponentLines(const TransformComponents &value);
  std::wstring Wide(const std::string &narrow) const;

  std::wostream &stream_;
  int depth_ = 0;
  std::map<std::wstring, std::wstring> sunUrls_;
};

} // namespace TmkLumoCore
