// AllOptions::WriteXML: the settings document, gathered from the InSettings
// options of the record's table and of its sub-records' tables.
#include <algorithm>
#include <any>
#include <functional>
#include <string>
#include <vector>

#include "scenemodel/settings/all_options.h"
#include "scenemodel/settings/render_channel_names.h"

namespace TmkLumoCore {

namespace {

// How each kind of field goes out as a settings parameter. url is the url
// of a texture's asset (unused by the others).
void WriteSettingsParam(XMLAssetWriter &w, const SettingsParam &p, const ValueKind<int32_t> &, int32_t v,
                        const std::wstring &) {
  w.WriteIntParam(p.name, v, p.label, p.userData);
}
void WriteSettingsParam(XMLAssetWriter &w, const SettingsParam &p, const ValueKind<uint32_t> &, uint32_t v,
                        const std::wstring &) {
  w.WriteIntParam(p.name, static_cast<int>(v), p.label, p.userData);
}
void WriteSettingsParam(XMLAssetWriter &w, const SettingsParam &p, const IntAsBoolKind &, int32_t v,
                        const std::wstring &) {
  w.WriteBoolParam(p.name, v != 0, p.label, p.userData);
}
void WriteSettingsParam(XMLAssetWriter &w, const SettingsParam &p, const InvertedFlagKind &, int32_t v,
                        const std::wstring &) {
  w.WriteBoolParam(p.name, v == 0, p.label, p.userData);
}
void WriteSettingsParam(XMLAssetWriter &w, const SettingsParam &p, const ImageFilterTypeKind &, int32_t v,
                        const std::wstring &) {
  // The kind argument only selects the overload: ImageFilterTypeKind derives from
  // ValueKind<int32_t>, and the exact match wins over the base, so a stored 1 goes out as 2 here.
  w.WriteIntParam(p.name, ImageFilterTypeKind::ForPlugin(v), p.label, p.userData);
}
void WriteSettingsParam(XMLAssetWriter &w, const SettingsParam &p, const ValueKind<float> &, float v,
                        const std::wstring &) {
  w.WriteFloatParam(p.name, v, p.label, p.userData);
}
// Keyframed lengths: their value at time 0.
template <int RecordFrom>
void WriteSettingsParam(XMLAssetWriter &w, const SettingsParam &p, const AnimatedValueKind<float, RecordFrom> &,
                        AnimatedReal &v, const std::wstring &) {
  w.WriteFloatParam(p.name, v.GetValue(0.0), p.label, p.userData);
}
void WriteSettingsParam(XMLAssetWriter &w, const SettingsParam &p, const ValueKind<LUtils::Color> &,
                        const LUtils::Color &v, const std::wstring &) {
  w.WriteColorParam(p.name, v, p.label);
}
void WriteSettingsParam(XMLAssetWriter &w, const SettingsParam &p, const SettingsFileNameKind &, const std::wstring &v,
                        const std::wstring &) {
  w.WriteStringParam(p.name, SettingsFileNameKind::Held(v), p.label, p.userData);
}
void WriteSettingsParam(XMLAssetWriter &w, const SettingsParam &p, const OptionalTextureKind &,
                        const std::shared_ptr<BaseTexture> &texture, const std::wstring &url) {
  // The url is the one at which the texture's own asset was written, which ties the parameter to
  // it. A null texture still gets its parameter.
  w.WritePluginParam(p.name, std::any(texture), url, p.label);
}
// One entry per id, in order, duplicates kept.
void WriteSettingsParam(XMLAssetWriter &w, const SettingsParam &p, const ChannelIdsKind &,
                        const std::vector<int32_t> &ids, const std::wstring &) {
  w.BeginListParam(p.name, "string", p.label);
  // An id without a name gives an entry with empty text, so the entries stay in step with the ids.
  for (int32_t id : ids) w.WriteListEntry(RenderChannelName(id));
  w.EndListParam();
}

// Visits the record's table, descending into the sub-records, and keeps each
// parameter as a step of its asset; Write then writes the assets in document
// order, each one's steps by place.
class SettingsDocument {
public:
  SettingsDocument(XMLAssetWriter &writer, const std::wstring &baseUrl) : writer_(writer) {
    // The enum value of SettingsAsset indexes the type names, urls_ and steps_ alike, so all must
    // keep one order. With base url "m", the camera's url is "m/SettingsCamera"; with an empty
    // one, "/SettingsCamera".
    for (int i = 0; i < kSettingsAssetCount; ++i) urls_[i] = baseUrl + L"/" + Utf8OrAnsiToWide(kSettingsAssetTypes[i]);
  }

  // Offers each option of a table entry to Take, where only a SettingsParam adds a step; defaults
  // and Since fall to the empty overload. An entry with two InSettings options therefore adds two
  // steps.
  template <class K, class T, class... A> void operator()(const K &kind, T &member, const A &...args) {
    (Take(kind, member, args), ...);
  }
  // Visits the sub-record's table with this same visitor, so its parameters join those of the
  // outer record in the same assets and are later sorted together by place.
  template <class R, class... A> void operator()(const NestedKind<R> &, R &record, const A &...) {
    record.fields(*this);
  }
  template <class T> void param(const char *, const T &, int = 0) {}

  void Write(const std::string &category) {
    for (int i = 0; i < kSettingsAssetCount; ++i) {
      std::vector<Step> &steps = steps_[i];
      // Tables follow record order, not document order: bg_tex (place 3) is visited before use_bg
      // (place 1). The stable sort keeps equal places in visiting order.
      std::stable_sort(steps.begin(), steps.end(), [](const Step &a, const Step &b) { return a.place < b.place; });
      writer_.BeginAssets();
      // Texture assets go out before BeginAsset, so that they stand beside the settings asset in
      // its Assets element and not inside it.
      for (const Step &s : steps)
        if (s.asset) s.asset();
      writer_.BeginAsset(urls_[i], category, "");
      writer_.BeginPlugin(kSettingsAssetTypes[i], category);
      writer_.BeginParameters();
      for (const Step &s : steps) s.param();
      EndOwnAsset(writer_);
      writer_.EndAssets();
    }
  }

private:
  // Output put off until Write. The functions hold copies of the option and url but refer to the
  // record's member and to the document itself, so both must stay in place and alive until Write
  // has run.
  struct Step {
    int place;
    std::function<void()> asset, param;
  };

  template <class K, class T, class O> void Take(const K &, T &, const O &) {}
  template <class K, class T> void Take(const K &kind, T &member, const SettingsParam &p) {
    // Drops the unused one of two fields sharing a parameter: with bg_tex set, bg_tex_mult
    // supplies "bg_mult" at place 4 and bg_color_mult is left out.
    if (!p.written) return;
    const int i = static_cast<int>(p.asset);
    // Only entries with a Step get a url below the asset's, such as
    // "m/SettingsEnvironment/bg_texture" for base url "m".
    const std::wstring url = p.step ? urls_[i] + L"/" + p.step : urls_[i];
    Step s{p.place, nullptr, [this, kind, &member, p, url] { WriteSettingsParam(writer_, p, kind, member, url); }};
    // Decided at compile time, because member->WriteXML would not compile for plain values such as
    // int32_t. The null test inside runs when Write calls the function.
    if constexpr (K::kChild)
      s.asset = [this, &member, url] {
        if (member) member->WriteXML(writer_, url);
      };
    steps_[i].push_back(std::move(s));
  }

  XMLAssetWriter &writer_;
  std::wstring urls_[kSettingsAssetCount];
  std::vector<Step> steps_[kSettingsAssetCount];
};

} // namespace

void AllOptions::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  SettingsDocument document(writer, url);
  // Gathers every step before anything is written, since one asset's parameters are scattered over
  // several tables. The If conditions are evaluated during this call, from the textures held now.
  fields(document);
  document.Write(GetCategory());
}

} // namespace TmkLumoCore
