// Pins the record bytes and XML assets of every record kind, new and with
// every field set away from its default, against the files kept in
// record_pins/; each filled record must also read back into a new record of
// its kind that is equal to it and writes the same bytes.
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/bitmaps/bitmap_buffer.h"
#include "scenemodel/brdfs/diffuse_brdf.h"
#include "scenemodel/brdfs/glass_brdf.h"
#include "scenemodel/brdfs/glossy_brdf.h"
#include "scenemodel/brdfs/light_brdf.h"
#include "scenemodel/brdfs/mirror_brdf.h"
#include "scenemodel/lights/ies_light.h"
#include "scenemodel/lights/maya_direct_light.h"
#include "scenemodel/lights/omni_light.h"
#include "scenemodel/lights/rectangle_light.h"
#include "scenemodel/lights/sphere_light.h"
#include "scenemodel/lights/spot_light.h"
#include "scenemodel/lights/sun_light.h"
#include "scenemodel/materials/material_2sided.h"
#include "scenemodel/materials/material_alpha_contribution.h"
#include "scenemodel/materials/material_angle_blend.h"
#include "scenemodel/materials/material_bump.h"
#include "scenemodel/materials/material_displaced.h"
#include "scenemodel/materials/material_instance.h"
#include "scenemodel/materials/material_layered_brdf.h"
#include "scenemodel/materials/material_linked.h"
#include "scenemodel/materials/material_multi.h"
#include "scenemodel/materials/material_object_exclusion.h"
#include "scenemodel/materials/material_override_environment.h"
#include "scenemodel/materials/material_reference.h"
#include "scenemodel/materials/material_single_brdf.h"
#include "scenemodel/materials/material_skp2sided.h"
#include "scenemodel/materials/material_toon.h"
#include "scenemodel/materials/scene_materials.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/textures/acolor_texture.h"
#include "scenemodel/textures/bitmap_texture.h"
#include "scenemodel/textures/blend_texture.h"
#include "scenemodel/textures/bulge_texture.h"
#include "scenemodel/textures/checker_texture.h"
#include "scenemodel/textures/cloth_texture.h"
#include "scenemodel/textures/fresnel_texture.h"
#include "scenemodel/textures/grid_texture.h"
#include "scenemodel/textures/invert_texture.h"
#include "scenemodel/textures/noise_texture.h"
#include "scenemodel/textures/ramp_texture.h"
#include "scenemodel/textures/sky_texture.h"
#include "scenemodel/textures/uvw_texture.h"
#include "scenemodel/uvw/gen_channel_uvw.h"
#include "scenemodel/uvw/gen_environment_uvw.h"
#include "scenemodel/uvw/gen_object_uvw.h"
#include "scenemodel/uvw/gen_planar_world_uvw.h"
#include "scenemodel/xml/xml_asset_writer.h"
#include "tests/scenemodel/asset_document.h"
#include "tests/scenemodel/probe_hex.h"
#include "tests/scenemodel/value_filler.h"
#include "tests/support/build_paths.h"

using namespace TmkLumoCore;

namespace {

// Dumps records as text and compares that text with a kept file. Each family function lists its
// kinds as PinKind rows with a name, a maker and a fill function; PinFamily renders each row twice
// through PinSection, once new and once filled. When the whole texts differ, the test cuts them
// into sections by header and compares those. Filled values come from a PinFiller that counts
// steps, so the order of fields in a row is part of what is pinned. Ids are constants because suns
// and skies draw fresh ones on Reset.
const wchar_t *const kPinSunId = L"{00000000-0000-4000-8000-00000000005a}";
// Differs from the sun's id in its ending, so a record that held one in place of the other would
// show.
const wchar_t *const kPinSkyId = L"{00000000-0000-4000-8000-0000000000b1}";

// Sets each value it is given to the next of a sequence, so that no two
// neighbouring fields hold the same value and a swap shows in the bytes.
class PinFiller : public ValueFiller<PinFiller> {
public:
  using ValueFiller::operator();
  // With 3 from Step() the value is 0.25 * 3 + 0.5 = 1.25, and with 4 it is 1.5.
  void operator()(float &v) { v = Next(); }
  // Signed values start from 100 and unsigned ones from 200, so while the step stays below 100 the
  // two ranges do not meet, and a signed field written in an unsigned one's place is seen.
  void operator()(int32_t &v) { v = 100 + Step(); }
  void operator()(uint32_t &v) { v = 200u + static_cast<uint32_t>(Step()); }
  // Alternates, so that two neighbouring flags differ.
  void operator()(bool &v) { v = Step() % 2 == 1; }
  // Structures are taken apart and handed back to the filler, so each component takes a step of
  // its own and a swap inside the structure shows: steps 3, 4 and 5 give r 1.25, g 1.5 and b 1.75.
  void operator()(LUtils::Color &c) { (*this)(c.r, c.g, c.b); }
  // Three steps for the colour, then a fourth for alpha.
  void operator()(LUtils::AColor &c) { (*this)(c.color, c.alpha); }
  void operator()(LUtils::Vector &v) { (*this)(v.x, v.y, v.z); }
  void operator()(LUtils::Matrix &m) {
    // Each column is a vector and goes through the overload above, so rows and columns written the
    // wrong way round would change the order of the numbers.
    for (auto &column : m.f) (*this)(column);
  }
  // The matrix comes first with nine steps, then the offset with three, so a whole transform moves
  // the sequence on by twelve.
  void operator()(LUtils::Transform &t) {
    (*this)(t.m);
    (*this)(t.offs);
  }
  // Escaped and non-ASCII characters, so the XML escaping and UTF-8 are pinned too.
  void operator()(std::wstring &s) { s = L"text" + std::to_wstring(Step()) + L" <&\u00e9\">"; }
  void operator()(TransformComponents &t) {
    (*this)(t.x_rotation, t.y_rotation, t.z_rotation, t.x_scale, t.y_scale, t.z_scale, t.x_offset, t.y_offset,
            t.z_offset);
    // The mirrors are set by hand and take no step, so they read 1, 0, 1 wherever in the sequence
    // the fill arrives, and a swap of two neighbours shows.
    t.x_mirror = 1;
    t.y_mirror = 0;
    t.z_mirror = 1;
  }
  void operator()(AnimatedTransform &t) {
    // Both keys draw on one running sequence, so their transforms differ in each number, and a key
    // stored under the other's time shows. Neither sits at time 0, so neither replaces a key kept
    // there.
    LUtils::Transform a, b;
    (*this)(a, b);
    t.SetKey(a, 0.5);
    t.SetKey(b, 2.0);
  }
  void operator()(std::shared_ptr<BaseTexture> &t) {
    // Four steps build the child's colour. The new child replaces whatever the pointer held, an
    // empty one included, so an optional texture is present in the filled record.
    LUtils::AColor c;
    (*this)(c);
    t = std::make_shared<AColorTexture>(c);
  }
  void operator()(std::shared_ptr<BaseUVW> &u) {
    // One step in all: uvw_channel is the one field of the child filled here, and the rest keep
    // what a new GenChannelUVW has.
    auto g = std::make_shared<GenChannelUVW>();
    (*this)(g->uvw_channel);
    u = g;
  }
  void operator()(std::shared_ptr<BaseBitmap> &b) {
    // Three of the buffer's fields are filled here. filter_blur keeps its default in a child and
    // is pinned by the bitmap family, which fills a buffer directly.
    auto buffer = std::make_shared<BitmapBuffer>();
    (*this)(buffer->file, buffer->filter_type, buffer->gamma);
    b = buffer;
  }
  // A child material: an empty multi-material with a name of its own.
  void operator()(std::shared_ptr<BaseMaterial> &m) {
    // The child's own list of materials stays empty, which ends the nesting: there is nothing
    // further down to fill.
    auto multi = std::make_shared<MaterialMulti>();
    (*this)(multi->name);
    m = multi;
  }
  void operator()(std::shared_ptr<Base_BRDF> &b) {
    // A name and a colour set this child apart from others of its kind; its textures stay as a new
    // Diffuse_BRDF has them.
    auto diffuse = std::make_shared<Diffuse_BRDF>();
    (*this)(diffuse->name, diffuse->color);
    b = diffuse;
  }
  template <class T> void operator()(std::vector<T> &list) {
    // Two entries are the least that can pin an order. The list is cut or grown to this size and
    // its entries are overwritten. The element type needs an overload, here or in ValueFiller, or
    // the fill does not compile.
    list.resize(2);
    (*this)(list[0], list[1]);
  }
  void operator()(MaterialLinked::IdData &id) {
    // Set by hand, so only the text below moves the sequence on.
    id.id_kind = 1;
    (*this)(id.text);
  }

private:
  // Quarters: exact in binary and short in the XML.
  float Next() { return 0.25f * static_cast<float>(Step()) + 0.5f; }
};

// The least material kind: the base record alone.
class PinMaterial : public BaseMaterial {
public:
  // Serialize and Deserialize are not overridden in this class, so the bytes pinned for it are
  // those that the inherited functions write by themselves.
  PinMaterial() { Reset(); }
  int GetKind() const override { return 0; }
  void Reset() override { ResetBase(); }
  std::shared_ptr<BaseMaterial> CloneWithUniqueName() const override { return Clone(); }
  std::shared_ptr<BaseMaterial> Clone() const override { return std::make_shared<PinMaterial>(*this); }
  bool IsEqual(const std::shared_ptr<BaseMaterial> &o) const override {
    // The kind is tested first, and the fields of o are read only if that test holds.
    return IsSameKind(o) && name == o->name && uuid == o->uuid;
  }
};

// The path is the same for each kind, so a difference between two assets does not come from where
// they were placed.
std::string PinXml(TormakXMLSerializable &record) { return AssetDocument(record, L"/M"); }

// One record kind: how to make it new and how to make it filled.
template <class Base> struct PinKind {
  // Goes into the section header together with the state, so it must be unique within its family:
  // sections under one header would be merged before they are compared.
  std::string name;
  // Called twice for a section, once for the record and once for the one it is read back into. A
  // fixed id has to be set here, so that both carry it.
  std::function<std::shared_ptr<Base>()> make;
  // Called for the filled state only. It takes the base type, so that rows of different kinds fit
  // into one list.
  std::function<void(PinFiller &, Base &)> fill;
};

template <class Concrete, class Base> std::shared_ptr<Base> MakePinRecord() { return std::make_shared<Concrete>(); }

// A plain function as the default maker: one std::function wrapper per
// family, not one per kind.
template <class Concrete, class Base, class Fill>
PinKind<Base> Pin(const std::string &name, Fill fill,
                  std::function<std::shared_ptr<Base>()> make = MakePinRecord<Concrete, Base>) {
  // The cast is not checked at run time: the maker must return a Concrete object, and a maker
  // passed by hand has to keep to that. fill is held by value, so a row does not depend on the
  // lambda it was built from.
  return {name, std::move(make), [fill](PinFiller &f, Base &r) { fill(f, static_cast<Concrete &>(r)); }};
}

// "== <kind> <state>" sections: the Serialize result and record, the read
// back into a new record (read, equal, same bytes), and the asset document.
template <class Base> std::string PinSection(const PinKind<Base> &kind, const std::string &state, bool filled) {
  std::shared_ptr<Base> record = kind.make();
  // The step count starts anew for each section, so a change to one row leaves the values of the
  // other rows as they were.
  PinFiller filler;
  if (filled) kind.fill(filler, *record);
  QuickArchive archive(1);
  const bool written = record->Serialize(archive);
  // Comes from the same maker but is not filled, so a filled value found in it later must have
  // come out of the archive.
  std::shared_ptr<Base> back = kind.make();
  // Reading is done on a copy, so the archive whose bytes are printed below stays as it was
  // written.
  QuickArchive again(archive);
  const bool read = back->Deserialize(again);
  // A second write, from the record just read. Equal bytes also cover fields that IsEqual leaves
  // out.
  QuickArchive rewritten(1);
  back->Serialize(rewritten);
  std::ostringstream s;
  // The results print as 0 or 1, so a kind that writes, reads back, compares equal and rewrites
  // the same bytes shows "record 1" and "read back 1 1 1". A failure is not raised here; it goes
  // into the text and shows there as a difference from the kept file.
  s << "== " << kind.name << " " << state << "\n"
    << "record " << written << " " << Hex(archive) << "\n"
    << "read back " << read << " " << record->IsEqual(back) << " " << (Hex(rewritten) == Hex(archive)) << "\n"
    << PinXml(*record);
  // The asset document has to end with a newline, or the header of the next section would not
  // begin a line and would be taken as part of this one.
  return s.str();
}

template <class Base> std::string PinFamily(const std::vector<PinKind<Base>> &kinds) {
  std::string out;
  // The default section stands ahead of the filled one in the text, but C++ may evaluate the two
  // calls in either order, so a section must not rely on state that another leaves behind.
  for (const auto &kind : kinds) out += PinSection(kind, "default", false) + PinSection(kind, "filled", true);
  return out;
}

// The filled sun of the pins, with a fixed id.
std::shared_ptr<SunLight> PinSun() {
  // Sets the id alone; a caller that wants other values fills them itself. Without the constant,
  // each run would write different bytes.
  auto sun = std::make_shared<SunLight>();
  sun->id = kPinSunId;
  return sun;
}

std::string BrdfPins() {
  // The fields of the base class. The rows below fill them after their own, so a field added to
  // the base does not shift a kind's own values.
  auto base = [](PinFiller &f, Base_BRDF &b) { f(b.name, b.flag_a, b.flag_b, b.flag_c); };
  // Serves Blinn_BRDF and Phong_BRDF alike, so their filled fields hold the same values and the
  // two sections differ only by what the kinds themselves write.
  auto glossy = [base](PinFiller &f, GlossyBRDF &b) {
    f(b.color, b.reflection, b.hilightGlossiness, b.reflectionGlossiness, b.cutoff, b.hilightGlossiness_tex_mult,
      b.reflectionGlossiness_tex_mult, b.color_tex_mult, b.reflection_tex_mult, b.anisotropy, b.anisotropy_rotation,
      b.subdivs, b.extra_int, b.back_side, b.hilightGlossiness_tex, b.reflectionGlossiness_tex, b.color_tex,
      b.reflection_tex);
    base(f, b);
  };
  return PinFamily<Base_BRDF>({
      Pin<Glass_BRDF, Base_BRDF>("Glass_BRDF",
                                 [base](PinFiller &f, Glass_BRDF &b) {
                                   // The order of these arguments decides which step each field
                                   // gets. Moving one changes the pinned bytes although the
                                   // record's layout is the same; a field added at the end leaves
                                   // the values before it alone and shifts only the base fields.
                                   f(b.color, b.transparency, b.fog_color, b.translucency, b.ior, b.extra_float,
                                     b.cutoff, b.fog_color_mult, b.glossiness, b.color_tex_mult,
                                     b.transparency_tex_mult, b.glossiness_tex_mult, b.ior_tex_mult,
                                     b.translucency_tex_mult, b.thickness, b.scatter_coeff, b.scatter_direction,
                                     b.subdivs, b.extra_int, b.affect_shadows, b.affect_alpha, b.translucency_on,
                                     b.color_tex, b.transparency_tex, b.glossiness_tex, b.ior_texture,
                                     b.translucency_tex);
                                   // Replaces the flag given by the sequence after its step was
                                   // taken, so the fields that follow are not shifted. A flag from
                                   // the sequence can land on either value, while this one does
                                   // not depend on the count.
                                   b.affect_alpha = 0;
                                   base(f, b);
                                 }),
      Pin<Diffuse_BRDF, Base_BRDF>("Diffuse_BRDF",
                                   [base](PinFiller &f, Diffuse_BRDF &b) {
                                     // The two textures come last and take four steps each, so
                                     // their colours differ from one another and from the values
                                     // before them.
                                     f(b.color, b.transparency, b.color_tex_mult, b.transparency_tex_mult, b.color_tex,
                                       b.transparency_tex);
                                     base(f, b);
                                   }),
      Pin<Blinn_BRDF, Base_BRDF>("Blinn_BRDF", glossy),
      Pin<Phong_BRDF, Base_BRDF>("Phong_BRDF", glossy),
      Pin<Mirror_BRDF, Base_BRDF>("Mirror_BRDF",
                                  [base](PinFiller &f, Mirror_BRDF &b) {
                                    f(b.color, b.reflection, b.reflection_tex_mult, b.color_tex_mult, b.cutoff,
                                      b.extra_int, b.reflection_tex, b.color_tex);
                                    base(f, b);
                                  }),
      Pin<Light_BRDF, Base_BRDF>("Light_BRDF",
                                 [base](PinFiller &f, Light_BRDF &b) {
                                   f(b.color, b.transparency, b.intensity, b.extra_float, b.transparency_tex_mult,
                                     b.color_tex_mult, b.transparency_tex, b.color_tex, b.doubleSided);
                                   base(f, b);
                                 }),
  });
}

std::string TexturePins() {
  // The default maker would leave the sky with a fresh id. With this one, the record and the one
  // read back both start from the same constant.
  auto makeSky = []() -> std::shared_ptr<BaseTexture> {
    auto sky = std::make_shared<SkyTexture>();
    sky->id = kPinSkyId;
    return sky;
  };
  return PinFamily<BaseTexture>({
      Pin<BitmapTexture, BaseTexture>("BitmapTexture",
                                      [](PinFiller &f, BitmapTexture &t) { f(t.uvwgen, t.bitmap, t.tile); }),
      Pin<FresnelTexture, BaseTexture>("FresnelTexture",
                                       [](PinFiller &f, FresnelTexture &t) {
                                         // The four textures are filled ahead of the colours and
                                         // numbers they go with, so adding a texture here moves
                                         // the plain values after it on by four steps.
                                         f(t.black_color_tex, t.white_color_tex, t.fresnel_ior_tex, t.refract_ior_tex,
                                           t.white_color, t.black_color, t.fresnel_ior, t.refract_ior,
                                           t.black_color_tex_mult, t.white_color_tex_mult, t.fresnel_ior_tex_mult,
                                           t.refract_ior_tex_mult);
                                       }),
      Pin<UVWTexture, BaseTexture>("UVWTexture", [](PinFiller &f, UVWTexture &t) { f(t.uvwgen); }),
      Pin<NoiseTexture, BaseTexture>("NoiseTexture",
                                     [](PinFiller &f, NoiseTexture &t) {
                                       // uvwgen takes one step for its channel and the two
                                       // textures take four each, so color1 starts with the tenth
                                       // step of the section.
                                       f(t.uvwgen, t.color1_tex, t.color2_tex, t.color1, t.color2, t.persistence,
                                         t.amplitude_ratio, t.frequency_ratio, t.frequency1, t.amplitude1, t.size,
                                         t.mix_ratio, t.bias, t.color1_tex_mult, t.color2_tex_mult, t.octaves,
                                         t.noiseType, t.inflection);
                                     }),
      Pin<CheckerTexture, BaseTexture>("CheckerTexture",
                                       [](PinFiller &f, CheckerTexture &t) {
                                         f(t.uvwgen, t.white_color, t.black_color, t.stored_float_a, t.stored_float_b,
                                           t.tile_u, t.tile_v);
                                       }),
      Pin<AColorTexture, BaseTexture>("AColorTexture", [](PinFiller &f, AColorTexture &t) { f(t.color); }),
      Pin<GridTexture, BaseTexture>("GridTexture",
                                    [](PinFiller &f, GridTexture &t) {
                                      f(t.uvwgen, t.line_color, t.fill_color, t.stored_float_a, t.stored_float_b,
                                        t.u_width, t.v_width);
                                    }),
      Pin<ClothTexture, BaseTexture>("ClothTexture",
                                     [](PinFiller &f, ClothTexture &t) {
                                       f(t.uvwgen, t.gap_color, t.u_color, t.v_color, t.u_width, t.v_width);
                                       // Set directly and outside the sequence, so it takes no
                                       // step and does not depend on how many fields come before
                                       // it.
                                       t.tile = false;
                                     }),
      Pin<BulgeTexture, BaseTexture>("BulgeTexture",
                                     [](PinFiller &f, BulgeTexture &t) { f(t.uvwgen, t.u_width, t.v_width); }),
      Pin<InvertTexture, BaseTexture>("InvertTexture",
                                      [](PinFiller &f, InvertTexture &t) { f(t.texture, t.invert_alpha); }),
      Pin<BlendTexture, BaseTexture>("BlendTexture",
                                     [](PinFiller &f, BlendTexture &t) {
                                       f(t.color_a, t.color_b, t.stored_float_a, t.stored_float_b, t.blend_amount);
                                     }),
      Pin<RampTexture, BaseTexture>("RampTexture",
                                    [](PinFiller &f, RampTexture &t) {
                                      f(t.uvwgen, t.colors, t.positions, t.u_wave, t.v_wave, t.type, t.interpolation);
                                    }),
      Pin<SkyTexture, BaseTexture>(
          "SkyTexture",
          [](PinFiller &f, SkyTexture &t) {
            // The sky gets a sun of its own with a fixed id. The sun's name takes the first step,
            // so the sky's own values start with the second.
            auto sun = PinSun();
            f(sun->name);
            t.sun = sun;
            f(t.transform, t.up_vector, t.shadowBias, t.turbidity, t.water_vapour, t.intensity_multiplier,
              t.size_multiplier, t.photon_radius, t.photon_emit_distance, t.ozone, t.photonSubdivs, t.causticSubdivs,
              t.shadow_subdivs, t.shadows, t.stored_flag);
          },
          makeSky),
  });
}

std::string UvwPins() {
  // Works on the shared base ProjectionUVW, so the two kinds that use it are filled with the same
  // values.
  auto projection = [](PinFiller &f, ProjectionUVW &g) { f(g.uvw_transform, g.components); };
  return PinFamily<BaseUVW>({
      Pin<GenPlanarWorldUVW, BaseUVW>("GenPlanarWorldUVW", projection),
      Pin<GenObjectUVW, BaseUVW>("GenObjectUVW", projection),
      Pin<GenEnvironmentUVW, BaseUVW>("GenEnvironmentUVW",
                                      [](PinFiller &f, GenEnvironmentUVW &g) {
                                        // This kind has a uvw_matrix where the two above have a
                                        // uvw_transform, so it cannot use their fill and needs its
                                        // own.
                                        f(g.uvw_matrix, g.components);
                                        // Set directly and takes no step; a signed integer from
                                        // the sequence would be 100 or more.
                                        g.mapping_type = 1;
                                      }),
      Pin<GenChannelUVW, BaseUVW>("GenChannelUVW",
                                  [](PinFiller &f, GenChannelUVW &g) {
                                    // Matching uvw and tex members stand next to each other, so
                                    // one written in the other's place shows by its values.
                                    f(g.uvw_transform, g.tex_transform, g.uvw_components, g.tex_components, g.wrap_u,
                                      g.wrap_v, g.uvw_channel);
                                  }),
  });
}

std::string BitmapPins() {
  return PinFamily<BaseBitmap>({
      Pin<BitmapBuffer, BaseBitmap>(
          "BitmapBuffer", [](PinFiller &f, BitmapBuffer &b) { f(b.file, b.filter_type, b.filter_blur, b.gamma); }),
  });
}

std::string LightPins() {
  // The lights share no fill function: each row names all the fields it sets, also those that
  // several lights have in common. A field added to more than one light therefore has to be added
  // to more than one row.
  return PinFamily<BaseLight>({
      Pin<MayaDirectLight, BaseLight>("MayaDirectLight",
                                      [](PinFiller &f, MayaDirectLight &l) {
                                        f(l.color, l.shadowColor, l.shadowBias, l.storedFloatA, l.storedFloatB,
                                          l.causticSubdivs, l.photonSubdivs, l.storedInt, l.enabled, l.shadows,
                                          l.shadowSubdivs, l.shadowRadius, l.transform);
                                      }),
      Pin<OmniLight, BaseLight>("OmniLight",
                                [](PinFiller &f, OmniLight &l) {
                                  f(l.color, l.shadowColor, l.cutoffThreshold, l.shadowBias, l.decay, l.intensity,
                                    l.storedFloat, l.units, l.photonSubdivs, l.causticSubdivs, l.storedInt, l.enabled,
                                    l.shadows, l.shadowSubdivs, l.shadowRadius, l.transform, l.affectDiffuse,
                                    l.affectSpecular);
                                }),
      Pin<RectangleLight, BaseLight>("RectangleLight",
                                     [](PinFiller &f, RectangleLight &l) {
                                       f(l.color, l.shadowColor, l.cutoffThreshold, l.shadowBias, l.intensity,
                                         l.storedFloat, l.units, l.subdivs, l.causticSubdivs, l.photonSubdivs,
                                         l.storedInt, l.doubleSided, l.invisible, l.lightPortal, l.noDecay, l.enabled,
                                         l.storeWithIrradianceMap, l.ignoreLightNormals, l.shadows, l.transform,
                                         l.u_size, l.v_size, l.affectDiffuse, l.affectSpecular, l.affectReflections);
                                     }),
      Pin<SpotLight, BaseLight>("SpotLight",
                                [](PinFiller &f, SpotLight &l) {
                                  f(l.color, l.shadowColor, l.cutoffThreshold, l.barnDoorLeft, l.barnDoorRight,
                                    l.barnDoorTop, l.barnDoorBottom, l.shadowBias, l.decay, l.intensity, l.storedFloat,
                                    l.units, l.photonSubdivs, l.causticSubdivs, l.storedInt, l.enabled, l.barnDoor,
                                    l.shadows, l.shadowSubdivs, l.shadowRadius, l.transform, l.coneAngle,
                                    l.penumbraAngle, l.affectDiffuse, l.affectSpecular);
                                }),
      Pin<SunLight, BaseLight>(
          "SunLight",
          [](PinFiller &f, SunLight &l) {
            // id is not in this list. It keeps the constant that the maker below gives to the
            // record and to the one read back.
            f(l.up_vector, l.shadowBias, l.turbidity, l.water_vapour, l.intensity_multiplier, l.size_multiplier,
              l.photon_radius, l.photon_emit_distance, l.ozone, l.photonSubdivs, l.causticSubdivs, l.shadow_subdivs,
              l.shadows, l.name, l.enabled, l.invisible, l.transform);
          },
          [] { return std::shared_ptr<BaseLight>(PinSun()); }),
      Pin<IESLight, BaseLight>("IESLight",
                               [](PinFiller &f, IESLight &l) {
                                 f(l.transform, l.color, l.shadowColor, l.filter_color, l.shadowBias, l.cutoffThreshold,
                                   l.photonSubdivs, l.causticSubdivs, l.shadow_subdivs, l.enabled, l.shadows,
                                   l.soft_shadows, l.ies_file, l.affectDiffuse, l.affectSpecular, l.intensity);
                               }),
      Pin<SphereLight, BaseLight>("SphereLight",
                                  [](PinFiller &f, SphereLight &l) {
                                    f(l.transform, l.color, l.shadowColor, l.shadowBias, l.cutoffThreshold, l.intensity,
                                      l.radius, l.photonSubdivs, l.causticSubdivs, l.units, l.shadowSubdivs, l.enabled,
                                      l.shadows, l.invisible, l.noDecay, l.storeWithIrradianceMap, l.affectDiffuse,
                                      l.affectSpecular, l.affectReflections);
                                  }),
  });
}

std::string MaterialPins() {
  // The collection is shared by the process; emptying it keeps materials left by earlier tests
  // from having a part in what is written or read here.
  SceneMaterials::GetInstance()->Clear();
  // uuid gets a sequence text with markup characters instead of the usual form of an id, so its
  // escaping in the asset is pinned like that of the name.
  auto base = [](PinFiller &f, BaseMaterial &m) { f(m.name, m.uuid); };
  return PinFamily<BaseMaterial>({
      Pin<PinMaterial, BaseMaterial>("BaseMaterial", base),
      Pin<MaterialSingleBRDF, BaseMaterial>("MaterialSingleBRDF",
                                            [base](PinFiller &f, MaterialSingleBRDF &m) {
                                              // The filler makes a Diffuse_BRDF for brdf, with a
                                              // name and a colour of its own, so the nested record
                                              // is more than a row of defaults.
                                              f(m.brdf, m.flag_1, m.flag_2);
                                              base(f, m);
                                            }),
      Pin<MaterialLayeredBRDF, BaseMaterial>("MaterialLayeredBRDF",
                                             [base](PinFiller &f, MaterialLayeredBRDF &m) {
                                               // The layers come ahead of the flags, so a different
                                               // list size in the filler would change these flags
                                               // and the base texts after them as well.
                                               f(m.layers, m.double_sided, m.flag_1, m.flag_2, m.flag_3, m.flag_4);
                                               base(f, m);
                                             }),
      Pin<MaterialMulti, BaseMaterial>("MaterialMulti",
                                       [base](PinFiller &f, MaterialMulti &m) {
                                         f(m.materials);
                                         base(f, m);
                                       }),
      Pin<MaterialBump, BaseMaterial>("MaterialBump",
                                      [base](PinFiller &f, MaterialBump &m) {
                                        f(m.base_mtl, m.bump_tex, m.bump_tex_mult);
                                        base(f, m);
                                      }),
      Pin<MaterialInstance, BaseMaterial>("MaterialInstance",
                                          [base](PinFiller &f, MaterialInstance &m) {
                                            f(m.material);
                                            base(f, m);
                                          }),
      Pin<Material2Sided, BaseMaterial>("Material2Sided",
                                        [base](PinFiller &f, Material2Sided &m) {
                                          // front and back are made by the same overload and
                                          // differ by the name each was given, which is enough to
                                          // show the two swapped.
                                          f(m.front, m.back, m.translucency_tex, m.transparency_tex, m.translucency,
                                            m.transparency, m.translucency_tex_mult, m.transparency_tex_mult,
                                            m.force_1sided);
                                          base(f, m);
                                        }),
      Pin<MaterialLinked, BaseMaterial>("MaterialLinked",
                                        [base](PinFiller &f, MaterialLinked &m) {
                                          // id goes to the IdData overload, which fixes id_kind
                                          // and takes one step for the text.
                                          f(m.linked_material, m.id);
                                          base(f, m);
                                        }),
      Pin<MaterialSkp2Sided, BaseMaterial>("MaterialSkp2Sided",
                                           [base](PinFiller &f, MaterialSkp2Sided &m) {
                                             f(m.front, m.back, m.force_1sided);
                                             base(f, m);
                                           }),
      Pin<MaterialOverrideEnvironment, BaseMaterial>("MaterialOverrideEnvironment",
                                                     [base](PinFiller &f, MaterialOverrideEnvironment &m) {
                                                       // Textures and colours begin with gi here, while
                                                       // multipliers and switches begin with bg. The values
                                                       // follow the order of this list, so putting the
                                                       // groups in line with each other would change the
                                                       // kept file.
                                                       f(m.base_mtl, m.gi_tex, m.bg_tex, m.reflect_tex, m.refract_tex,
                                                         m.gi_color, m.bg_color, m.reflect_color, m.refract_color,
                                                         m.bg_tex_mult, m.gi_tex_mult, m.reflect_tex_mult,
                                                         m.refract_tex_mult, m.override_bg, m.override_gi,
                                                         m.override_reflect, m.override_refract);
                                                       base(f, m);
                                                     }),
      Pin<MaterialDisplaced, BaseMaterial>("MaterialDisplaced",
                                           [base](PinFiller &f, MaterialDisplaced &m) {
                                             f(m.base_mtl, m.displace_tex, m.displace_tex_mult, m.displace_shift,
                                               m.displace_edge_length, m.displace_max_subdivs, m.displace_continuity,
                                               m.displace_view_dependent, m.displace_use_globals);
                                             base(f, m);
                                           }),
      Pin<MaterialObjectExclusion, BaseMaterial>("MaterialObjectExclusion",
                                                 [base](PinFiller &f, MaterialObjectExclusion &m) {
                                                   f(m.base_mtl, m.mode, m.objects, m.short_circuit);
                                                   // Overwrites the value just given, before base runs.
                                                   // The step it took still counts, so name and uuid
                                                   // stay the same.
                                                   m.short_circuit = false;
                                                   base(f, m);
                                                 }),
      Pin<MaterialAlphaContribution, BaseMaterial>("MaterialAlphaContribution",
                                                   [base](PinFiller &f, MaterialAlphaContribution &m) {
                                                     f(m.base_mtl, m.alpha_tex, m.alpha_tex_mult, m.alpha);
                                                     base(f, m);
                                                   }),
      Pin<MaterialAngleBlend, BaseMaterial>("MaterialAngleBlend",
                                            [base](PinFiller &f, MaterialAngleBlend &m) {
                                              f(m.mtl_one, m.mtl_two, m.start_angle, m.stop_angle);
                                              base(f, m);
                                            }),
      Pin<MaterialReference, BaseMaterial>("MaterialReference",
                                           [base](PinFiller &f, MaterialReference &m) {
                                             // ref_uuid gets a sequence text of its own; it is not
                                             // taken from whatever is put in ref_material.
                                             f(m.ref_uuid, m.ref_material);
                                             base(f, m);
                                           }),
      Pin<MaterialToon, BaseMaterial>("MaterialToon",
                                      [base](PinFiller &f, MaterialToon &m) {
                                        // From distort to width_tex_mult each value is followed by
                                        // its texture multiplier, so the two hold neighbouring
                                        // steps, a quarter apart, and a swap between them shows.
                                        f(m.base_mtl, m.color, m.color_tex, m.distort_tex, m.opacity_tex, m.width_tex,
                                          m.color_tex_mult, m.distort, m.distort_tex_mult, m.opacity,
                                          m.opacity_tex_mult, m.width, m.width_tex_mult, m.z_threshold, m.trace_bias,
                                          m.normal_threshold, m.line_units, m.silhouette_mult, m.do_secondary,
                                          m.divide_by_distance, m.do_silhouette_mult);
                                        base(f, m);
                                      }),
  });
}

// Sections by their "== " header line.
std::map<std::string, std::string> PinSections(const std::string &text) {
  // The map is ordered by header, so sections are matched by kind and state and not by their
  // position in the text.
  std::map<std::string, std::string> sections;
  std::istringstream in(text);
  std::string line, header;
  while (std::getline(in, line)) {
    // rfind from position 0 can match only at the start, so this asks whether the line begins with
    // the mark. Lines ahead of the first header collect under an empty key.
    if (line.rfind("== ", 0) == 0) header = line;
    // getline drops the newline; it is added back so that a failed comparison prints whole lines.
    sections[header] += line + "\n";
  }
  return sections;
}

struct PinFamilyCase {
  // Names the kept file, and also gives the test its name and the file written on a mismatch its
  // own: brdfs.txt leads to brdfs and brdfs.actual.txt.
  const char *file;
  // Called inside the test body, so no record is made while the tests are being registered.
  std::function<std::string()> dump;
};

class RecordPinsTest : public ::testing::TestWithParam<PinFamilyCase> {};

TEST_P(RecordPinsTest, BytesAndAssetsMatchTheKeptFiles) {
  // Sky records carry the default sun's record; start it from its defaults.
  *DefaultSunLight = SunLight(kDefaultSunName, kDefaultSunId);
  const std::string actual = GetParam().dump();
  const std::filesystem::path kept = std::filesystem::path(LumoTest::inBuild(LUMO_RECORD_PINS_DIR)) / GetParam().file;
  // Binary mode, here and for the file written below, leaves newlines untouched, so the texts can
  // be compared byte for byte.
  std::ifstream in(kept, std::ios::binary);
  // Ends the test at once, since without the file there is nothing to compare, and prints the path
  // that was tried.
  ASSERT_TRUE(in) << kept;
  // The extra parentheses keep this line from being parsed as the declaration of a function.
  const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Equal texts need no sections, and nothing is written beside the test.
  if (actual == expected) return;
  // Leaves what this build writes beside the test, for a look with diff.
  std::ofstream(std::filesystem::path(GetParam().file).replace_extension(".actual.txt"), std::ios::binary) << actual;
  // Cutting both texts up limits the report to the kinds and states that differ, instead of
  // printing a whole family.
  const auto want = PinSections(expected), got = PinSections(actual);
  for (const auto &[header, text] : want) {
    auto found = got.find(header);
    // A kept section that the dump lacks is compared as "(missing)", so the report still shows the
    // full text that was wanted.
    EXPECT_EQ(found == got.end() ? std::string("(missing)\n") : found->second, text);
  }
  // The loop goes over the kept sections only, so a header found just in the dump is caught by
  // this count. With one section gone and one new the counts match, but the loop has then failed
  // already.
  EXPECT_EQ(got.size(), want.size());
}

INSTANTIATE_TEST_SUITE_P(Families, RecordPinsTest,
                         ::testing::Values(PinFamilyCase{"brdfs.txt", BrdfPins},
                                           PinFamilyCase{"textures.txt", TexturePins},
                                           PinFamilyCase{"uvw.txt", UvwPins}, PinFamilyCase{"bitmaps.txt", BitmapPins},
                                           PinFamilyCase{"lights.txt", LightPins},
                                           PinFamilyCase{"materials.txt", MaterialPins}),
                         [](const ::testing::TestParamInfo<PinFamilyCase> &info) {
                           // gtest takes letters, digits and underscores in these names, so the
                           // dot and what follows it are cut off: textures.txt becomes textures.
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

} // namespace
