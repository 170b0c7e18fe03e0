// LumoForSketchUp::Material: its methods and MaterialFromRubyValue.
#include "bindings/ruby_scenexml/host_material_value.h"

#include <locale>
#include <new>
#include <sstream>

#include "bindings/ruby_scenexml/host_classes.h"
#include "bindings/ruby_scenexml/host_value_class.h"
#include "bindings/ruby_scenexml/ruby_calls.h"
#include "bindings/ruby_scenexml/ruby_values.h"
#include "scenemodel/bitmaps/bitmap_buffer.h"
#include "scenemodel/brdfs/diffuse_brdf.h"
#include "scenemodel/brdfs/glass_brdf.h"
#include "scenemodel/brdfs/mirror_brdf.h"
#include "scenemodel/materials/material_layered_brdf.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/textures/acolor_texture.h"
#include "scenemodel/textures/bitmap_texture.h"
#include "scenemodel/textures/blend_texture.h"
#include "scenemodel/uvw/gen_channel_uvw.h"

namespace TmkLumoCore {

namespace {

// Keeps a MaterialValue behind each Ruby Material and turns such a value into native layered
// materials. Ruby reads and writes the fields through Getter and Setter, which fetch the payload
// and leave each accessor a small lambda for its own field. The allocator creates the payload and
// the collector deletes it through this function. MaterialFromRubyValue is the way out to native
// code: it builds two materials from one payload, which differ at most in the mapping channel of
// their image.
void DeleteMaterialValue(void *payload) { delete static_cast<MaterialValue *>(payload); }

const rb_data_type_t kMaterialType = MakeValueDataType("LumoForSketchUp::Material", DeleteMaterialValue);

VALUE AllocateMaterial(VALUE klass) {
  const VALUE object = TypedData_Wrap_Struct(klass, &kMaterialType, nullptr);
  // With nothrow a failed allocation leaves a null payload, for which the getters and setters
  // answer nil, instead of sending std::bad_alloc through Ruby's C frames.
  DATA_PTR(object) = new (std::nothrow) MaterialValue();
  return object;
}

VALUE MaterialInitialize(VALUE self) {
  // Assigning a fresh value puts all the fields back to their defaults, also when initialize is
  // called again on a material in use.
  if (MaterialValue *m = MaterialValueOf(self)) *m = MaterialValue();
  return Qnil;
}

// A getter: nil without a payload.
template <class Get> VALUE Getter(VALUE self, Get get) {
  return RunModuleFunction([self, &get] {
    const MaterialValue *m = MaterialValueOf(self);
    return m ? get(*m) : Qnil;
  });
}

// A setter: set(payload, arg) is false when the argument is refused; self,
// or nil with the payload unchanged.
template <class Set> VALUE Setter(VALUE self, VALUE arg, Set set) {
  return RunModuleFunction([self, arg, &set] {
    MaterialValue *m = MaterialValueOf(self);
    // The payload is tested first, so set never sees null. In the form m.name = x Ruby yields x
    // whatever the method returns; the nil of a refusal shows only when the setter is called
    // through send.
    return m && set(*m, arg) ? self : Qnil;
  });
}

VALUE GetType(VALUE self) {
  return Getter(self, [](const MaterialValue &m) { return INT2NUM(m.type); });
}
VALUE SetType(VALUE self, VALUE arg) {
  // The integer is not compared with the known types. One that MaterialFromRubyValue does not
  // recognise is treated there as a plain colour.
  return Setter(self, arg, [](MaterialValue &m, VALUE v) { return RubyIntegerToInt(v, m.type); });
}

VALUE GetColor(VALUE self) {
  return Getter(self, [](const MaterialValue &m) {
    const VALUE rgb[3] = {rb_float_new(m.color.r), rb_float_new(m.color.g), rb_float_new(m.color.b)};
    VALUE made = Qnil;
    // Three Floats take the unscaled branch of Color's initialize, so the components arrive as
    // they are stored. The handle is tested because it stays false when Color could not be
    // defined.
    return RTEST(hostClasses.colorClass) && NewRubyInstance(hostClasses.colorClass, 3, rgb, made) ? made : Qnil;
  });
}
VALUE SetColor(VALUE self, VALUE arg) {
  // Accepts exactly the extension's own Color; a Sketchup::Color is refused and has to be wrapped
  // in one first.
  return Setter(self, arg, [](MaterialValue &m, VALUE v) { return RubyToColor(v, m.color); });
}

// Texts are set only from a String that converts.
bool SetText(std::wstring &text, VALUE v) {
  // Converted into a local, so a refused argument leaves the old text whole.
  std::wstring converted;
  if (!RubyStringToWide(v, converted)) return false;
  text = converted;
  return true;
}

VALUE GetTexture(VALUE self) {
  return Getter(self, [](const MaterialValue &m) { return WideToRubyString(m.texture); });
}
VALUE SetTexture(VALUE self, VALUE arg) {
  return Setter(self, arg, [](MaterialValue &m, VALUE v) { return SetText(m.texture, v); });
}
VALUE GetName(VALUE self) {
  return Getter(self, [](const MaterialValue &m) { return WideToRubyString(m.name); });
}
VALUE SetName(VALUE self, VALUE arg) {
  return Setter(self, arg, [](MaterialValue &m, VALUE v) { return SetText(m.name, v); });
}

VALUE GetAlpha(VALUE self) {
  return Getter(self, [](const MaterialValue &m) { return rb_float_new(m.alpha); });
}
VALUE SetAlpha(VALUE self, VALUE arg) {
  return Setter(self, arg, [](MaterialValue &m, VALUE v) {
    double alpha = 0.0;
    if (!RubyFloatToDouble(v, alpha)) return false;
    // Narrowed to float, so 0.3 reads back as 0.30000001192092896.
    m.alpha = static_cast<float>(alpha);
    return true;
  });
}

VALUE GetUseAlpha(VALUE self) {
  return Getter(self, [](const MaterialValue &m) { return m.useAlpha ? Qtrue : Qfalse; });
}
VALUE SetUseAlpha(VALUE self, VALUE arg) {
  return Setter(self, arg, [](MaterialValue &m, VALUE v) { return RubyBoolToBool(v, m.useAlpha); });
}

VALUE MaterialToS(VALUE self) {
  return Getter(self, [](const MaterialValue &m) {
    std::wostringstream text;
    text.imbue(std::locale::classic());
    text << L"Name: " << m.name << L"\tColor: " << L"[ " << m.color.r << L", " << m.color.g << L", " << m.color.b
         << L"]\n"
         << L"\nAlpha: " << m.alpha << L"\tUse Alpha: " << (m.useAlpha ? 1 : 0) << L"\nTexture: " << m.texture;
    return WideToRubyString(text.str());
  });
}

bool SameLook(const MaterialValue &a, const MaterialValue &b) {
  // Texture and name ignore case, so "Wood" equals "wood". Colour and alpha must match exactly,
  // with no tolerance.
  return CompareNoCase(a.texture, b.texture) == 0 && CompareNoCase(a.name, b.name) == 0 && a.color == b.color &&
         a.alpha == b.alpha && a.type == b.type && a.useAlpha == b.useAlpha;
}

VALUE MaterialIsEqual(VALUE self, VALUE other) {
  return RunValueMethod([=](MethodRaise &raise) -> VALUE {
    if (!RTEST(other) || !IsRubyClassExactly(other, hostClasses.materialClass))
      return raise.Raise(rb_eRuntimeError, "[LumoForSketchUp::Material#==] - argument 1 expected to be of type "
                                           "LumoForSketchUp::Material\n");
    const MaterialValue *a = MaterialValueOf(self), *b = MaterialValueOf(other);
    if (!a) return raise.Raise(rb_eRuntimeError, "[LumoForSketchUp::Material#==] - invalid self\n");
    if (!b) return raise.Raise(rb_eRuntimeError, "[LumoForSketchUp::Material#==] - invalid argument 1\n");
    return SameLook(*a, *b) ? Qtrue : Qfalse;
  });
}

// Its own argument errors first; then those of is_equal? for self.
VALUE MaterialNotEqual(VALUE self, VALUE other) {
  // The result is dropped, since this call is there for its errors, worded for !=. Once it has
  // returned, the argument is known to be good and only a missing payload in self can still raise
  // below.
  RunValueMethod([=](MethodRaise &raise) -> VALUE {
    if (!RTEST(other) || !IsRubyClassExactly(other, hostClasses.materialClass))
      return raise.Raise(rb_eRuntimeError, "[LumoForSketchUp::Material#!=] - argument 1 expected to be of type "
                                           "LumoForSketchUp::Material\n");
    if (!MaterialValueOf(other))
      return raise.Raise(rb_eRuntimeError, "[LumoForSketchUp::Material#!=] - invalid argument 1\n");
    return Qnil;
  });
  return MaterialIsEqual(self, other) == Qtrue ? Qfalse : Qtrue;
}

void DefineMaterialMethods(VALUE klass) {
  rb_define_method(klass, "initialize", MaterialInitialize, 0);
  rb_define_method(klass, "type", GetType, 0);
  rb_define_method(klass, "type=", SetType, 1);
  rb_define_method(klass, "color", GetColor, 0);
  rb_define_method(klass, "color=", SetColor, 1);
  rb_define_method(klass, "texture", GetTexture, 0);
  rb_define_method(klass, "texture=", SetTexture, 1);
  rb_define_method(klass, "name", GetName, 0);
  rb_define_method(klass, "name=", SetName, 1);
  rb_define_method(klass, "alpha", GetAlpha, 0);
  rb_define_method(klass, "alpha=", SetAlpha, 1);
  rb_define_method(klass, "use_alpha", GetUseAlpha, 0);
  rb_define_method(klass, "use_alpha=", SetUseAlpha, 1);
  rb_define_method(klass, "to_s", MaterialToS, 0);
  // Value comparison goes by these two names. Ruby's == is not defined for the class, so it still
  // tests for the same object.
  rb_define_method(klass, "is_equal?", MaterialIsEqual, 1);
  rb_define_method(klass, "not_equal?", MaterialNotEqual, 1);
}

// The image of a Material value through one mapping channel.
std::shared_ptr<BitmapTexture> ChannelBitmapTexture(const BitmapBuffer &bitmap, int channel) {
  GenChannelUVW uvw;
  uvw.uvw_channel = channel;
  BitmapTexture texture;
  // Each call makes its own copy of the bitmap and the mapping, so the textures of the two
  // materials share neither.
  texture.bitmap = std::make_shared<BitmapBuffer>(bitmap);
  texture.uvwgen = std::make_shared<GenChannelUVW>(uvw);
  return std::make_shared<BitmapTexture>(texture);
}

} // namespace

MaterialValue *MaterialValueOf(VALUE value) { return PayloadOf<MaterialValue>(value, kMaterialType); }

void RegisterMaterialClass(VALUE module) {
  hostClasses.materialClass = DefineValueClass(module, "Material", AllocateMaterial, DefineMaterialMethods);
}

bool MaterialFromRubyValue(VALUE value, std::shared_ptr<BaseMaterial> (&out)[2], int channelBase) {
  const MaterialValue *m = IsRubyClassExactly(value, hostClasses.materialClass) ? MaterialValueOf(value) : nullptr;
  // out has not been touched yet, so the caller's pointers survive a refusal.
  if (!m) return false;
  MaterialLayeredBRDF layered[2];
  Diffuse_BRDF diffuse[2];
  Mirror_BRDF reflection;
  Glass_BRDF refraction;
  reflection.name = L"Reflection";
  // A black reflection: the layer takes its place in the stack without a colour of its own.
  reflection.reflection = LUtils::Color(0.0f);
  refraction.name = L"Refraction";
  for (Diffuse_BRDF &d : diffuse) {
    d.name = L"Diffuse";
    d.color = m->color;
    d.flag_b = m->secondFlag;
  }
  // Without this flag the payload's alpha is ignored and the diffuse transparency keeps its
  // default.
  if (m->useAlpha) {
    refraction.affect_shadows = refraction.affect_alpha = 1;
    refraction.color = LUtils::Color(1.0f);
    // Transparency is the complement of opacity: an alpha of 0.25 gives 0.75 in each of the three
    // components.
    for (Diffuse_BRDF &d : diffuse) d.transparency = LUtils::Color(1.0f - m->alpha);
  }
  if (m->type == MaterialValue::Texture || m->type == MaterialValue::TextureOverColor) {
    BitmapBuffer bitmap;
    bitmap.file = m->texture;
    // Taken from the diffuse colour, so the blend's second input is the same colour that a
    // material without an image would show.
    const AColorTexture colorTexture(LUtils::AColor(diffuse[0].color));
    for (int i = 0; i < 2; ++i) {
      // With a channelBase of 0 the first material maps its image through channel 1 and the second
      // through channel 2.
      std::shared_ptr<BaseTexture> texture = ChannelBitmapTexture(bitmap, channelBase + 1 + i);
      if (m->type == MaterialValue::TextureOverColor) {
        // The image becomes the first input and the plain colour the second. The channel mapping
        // stays on the image texture inside the blend.
        BlendTexture blend;
        blend.color_a = texture;
        blend.color_b = std::make_shared<AColorTexture>(colorTexture);
        texture = std::make_shared<BlendTexture>(blend);
      }
      diffuse[i].color_tex = texture;
    }
  }
  for (int i = 0; i < 2; ++i) {
    // The order of the pushes is the order of the layers: reflection, diffuse, refraction with
    // alpha, and diffuse alone without it. Clones are stored so that the two materials do not
    // share a layer object.
    if (m->useAlpha) layered[i].layers.push_back(reflection.Clone());
    layered[i].layers.push_back(diffuse[i].Clone());
    if (m->useAlpha) layered[i].layers.push_back(refraction.Clone());
  }
  out[0] = std::make_shared<MaterialLayeredBRDF>(layered[0]);
  out[1] = std::make_shared<MaterialLayeredBRDF>(layered[1]);
  return true;
}

} // namespace TmkLumoCore
