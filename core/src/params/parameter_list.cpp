// LumoParameterList: values set on one instance and their caching into the
// instance's bound members.
#include "lumo/parameter_list.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/src/params/param_types.h"
#include "core/src/params/value_check.h"
#include "lumo/interface_ids.h"
#include "lumo/lumo_plugin.h"
#include "lumo/param_type_rules.h"
#include "lumo/parameter_list_desc.h"
#include "lumo/plugin_list.h"
#include "lumo/scene_message.h"
#include "lumo/warning_target.h"

namespace LUtils {

namespace {

enum Kind {
  kindInt,
  kindFloat,
  kindDouble,
  kindColor,
  kindAColor,
  kindVector,
  kindMatrix,
  kindTransform,
  kindString,
  kindPlugin,
  kindPluginList,
  kindTexColor,
  kindTexFloat,
  kindTexInt,
  kindTexVector,
  kindTexTransform,
};

uint64_t textureId(int kind) {
  switch (kind) {
  case kindTexColor: return EXT_TEXTURE;
  case kindTexFloat: return EXT_TEXTURE_FLOAT;
  case kindTexInt: return EXT_TEXTURE_INT;
  case kindTexVector: return EXT_TEXTURE_VECTOR;
  default: return EXT_TEXTURE_TRANSFORM;
  }
}

// A float input fed by a colour texture reads the mean of red, green and blue.
class ColorToFloatTexture : public TextureFloatInterface {
public:
  explicit ColorToFloatTexture(TextureInterface *t) : tex(t) {}
  PluginBase *getPlugin() override { return nullptr; }
  float getTexFloat(const LumoContext &rc) override { return mean(tex->getTexColor(rc).color); }
  void getTexFloatBounds(float &min, float &max) override {
    AColor lo, hi;
    tex->getTexColorBounds(lo, hi);
    min = mean(lo.color);
    max = mean(hi.color);
  }
  Vector getTexFloatBumpGradient(const LumoContext &rc) override { return tex->getTexColorBumpGradient(rc); }

private:
  static float mean(const Color &c) { return (c.r + c.g + c.b) / 3.0f; }
  TextureInterface *tex;
};

// What is wrong with a value on its way into a member, and what is done.
struct Finding {
  ValueVerdict::Kind kind = ValueVerdict::Kept;
  // The warning's text, without the instance and parameter; empty when kept.
  std::string text;
};

struct Binding {
  int index;
  int kind;
  void *member;
  // The text a char* member points to, kept until the next caching.
  std::unique_ptr<std::string> text;
  // The last warning about the member's value, not repeated at every caching.
  std::string warned;
};

// The floats of the value kinds that hold only floats.
static_assert(sizeof(Color) == 3 * sizeof(float) && sizeof(AColor) == 4 * sizeof(float) &&
                  sizeof(Vector) == 3 * sizeof(float) && sizeof(Matrix) == 9 * sizeof(float) &&
                  sizeof(Transform) == 12 * sizeof(float),
              "value kinds are packed floats");
template <class V> const float *floatsOf(const V &v) { return reinterpret_cast<const float *>(&v); }

// The value of a double member from a parameter of any number type.
double doubleOf(LumoPluginParameter &p, double t) {
  const int type = p.getType(0, t);
  if (type == paramtype_int || type == paramtype_bool) return p.getInt(0, t);
  if (type == paramtype_double) return p.getDouble(0, t);
  // Float values may keep a double (constants) or only a float (animated).
  const double v = p.getDouble(0, t);
  return v != 0.0 ? v : p.getFloat(0, t);
}

struct Output {
  std::string name;
  PluginInterface *iface;
};

// The declared type whose rules a member of the kind reads by: what is bound
// decides what a value must be (a float member described as a colour
// texture reads float textures).
int memberType(int kind) {
  switch (kind) {
  case kindInt: return paramtype_int;
  case kindFloat: return paramtype_float;
  case kindDouble: return paramtype_double;
  case kindColor: return paramtype_color;
  case kindAColor: return paramtype_acolor;
  case kindVector: return paramtype_vector;
  case kindMatrix: return paramtype_matrix;
  case kindTransform: return paramtype_transform;
  case kindString: return paramtype_string;
  case kindPlugin:
  case kindPluginList: return paramtype_object;
  case kindTexColor: return paramtype_texture;
  case kindTexFloat: return paramtype_texture_float;
  case kindTexInt: return paramtype_texture_int;
  case kindTexVector: return paramtype_texture_vector;
  default: return paramtype_texture_transform;
  }
}

} // namespace

struct LumoParameterList::Impl {
  LumoParameterListDesc *desc = nullptr;
  LumoPluginInterface *owner = nullptr;
  std::vector<LumoPluginParameter *> values;
  // Per parameter, the type of the member it is bound to, or -1 when none.
  std::vector<int> boundType;
  std::vector<char> animated;
  std::vector<Binding> bindings;
  std::vector<Output> outputs;
  std::vector<std::unique_ptr<ColorToFloatTexture>> adapters;

  PluginInterface *texture(PluginBase *obj, const char *outName, int kind);
  void cache(Binding &b, LumoPluginParameter *p, double t);
  // What caching p at t makes of it for the member of b: the checks of
  // cache alone, nothing written.
  Finding judge(const Binding &b, LumoPluginParameter *p, double t) const;
  // The number the member of b gets for value: itself, clamped, or the
  // default (refused: false when there is none, and the member stays).
  bool admitNumber(const Binding &b, double value, double &used, Finding &f) const;
  // Whether a value of floats may enter the member of b; false when refused.
  bool admitFloats(const Binding &b, const float *floats, int count, Finding &f) const;
  template <class V> bool admitFloats(const Binding &b, const V &v, Finding &f) const {
    return admitFloats(b, floatsOf(v), int(sizeof(V) / sizeof(float)), f);
  }
  // Whether a constant value given for a texture input may enter it.
  bool admitConstant(const Binding &b, LumoPluginParameter &p, double t, Finding &f) const;
  // The finding as one message naming the instance and the parameter.
  std::string message(const Binding &b, const std::string &what) const;
  // Warns of a finding once; nothing when the value was kept.
  void warn(Binding &b, const Finding &f);
  // A value of floats into the member of b: the given one, else the default.
  template <class V>
  void cacheFloats(Binding &b, LumoPluginParameter *p, double t, V (LumoPluginParameter::*get)(int, double)) {
    V v = (p->*get)(0, t);
    Finding f;
    const bool admitted = admitFloats(b, v, f);
    warn(b, f);
    if (!admitted) {
      LumoPluginParameter *def = defaultOf(b);
      if (!def || def->getCount(0.0) == 0) return;
      v = (def->*get)(0, 0.0);
    }
    *static_cast<V *>(b.member) = v;
  }
  LumoPluginParameter *defaultOf(const Binding &b) const { return desc ? desc->getParamDefault(b.index) : nullptr; }
};

std::string LumoParameterList::Impl::message(const Binding &b, const std::string &what) const {
  MessagePlace place;
  std::string instance;
  if (owner) {
    place.pluginType = owner->getDesc() ? owner->getDesc()->getName() : nullptr;
    if (Plugin *p = dynamic_cast<Plugin *>(owner)) instance = std::to_string(p->getInstanceId());
    place.instance = instance.empty() ? nullptr : instance.c_str();
  }
  place.parameter = desc ? desc->getParamName(b.index) : nullptr;
  return sceneMessage(place, what.c_str());
}

void LumoParameterList::Impl::warn(Binding &b, const Finding &f) {
  if (f.kind == ValueVerdict::Kept) return;
  const std::string text = message(b, f.text);
  if (text == b.warned) return;
  b.warned = text;
  LUtils::warn(text.c_str());
}

bool LumoParameterList::Impl::admitNumber(const Binding &b, double value, double &used, Finding &f) const {
  ParamRange range;
  const bool ranged = desc && desc->getParamRange(b.index, range);
  const ValueVerdict v = checkNumber(value, ranged ? &range : nullptr);
  used = value;
  f.kind = v.kind;
  if (v.kind == ValueVerdict::Kept) return true;
  if (v.kind == ValueVerdict::Clamped) {
    used = v.used;
    f.text = v.why + "; " + numberText(used) + " is used";
    return true;
  }
  LumoPluginParameter *def = defaultOf(b);
  if (!def || def->getCount(0.0) == 0) {
    f.text = v.why + "; the value is not used";
    return false;
  }
  used = b.kind == kindInt     ? double(def->getInt(0, 0.0))
         : b.kind == kindFloat ? double(def->getFloat(0, 0.0))
                               : doubleOf(*def, 0.0);
  f.text = v.why + "; the default, " + numberText(used) + ", is used";
  return true;
}

bool LumoParameterList::Impl::admitFloats(const Binding &b, const float *floats, int count, Finding &f) const {
  const ValueVerdict v = checkComponents(floats, count);
  f.kind = v.kind;
  if (v.kind == ValueVerdict::Kept) return true;
  f.text = v.why + (defaultOf(b) ? "; the default is used" : "; the value is not used");
  return false;
}

bool LumoParameterList::Impl::admitConstant(const Binding &b, LumoPluginParameter &p, double t, Finding &f) const {
  switch (p.getType(0, t)) {
  case paramtype_float:
  case paramtype_double: return admitFloats(b, p.getFloat(0, t), f);
  case paramtype_color: return admitFloats(b, p.getColor(0, t), f);
  case paramtype_acolor: return admitFloats(b, p.getAColor(0, t), f);
  default: return true;
  }
}

Finding LumoParameterList::Impl::judge(const Binding &b, LumoPluginParameter *p, double t) const {
  Finding f;
  if (!p || p->getCount(t) == 0) return f;
  double used = 0.0;
  switch (b.kind) {
  case kindInt: admitNumber(b, double(p->getInt(0, t)), used, f); break;
  case kindFloat: admitNumber(b, double(p->getFloat(0, t)), used, f); break;
  case kindDouble: admitNumber(b, doubleOf(*p, t), used, f); break;
  case kindColor: admitFloats(b, p->getColor(0, t), f); break;
  case kindAColor: admitFloats(b, p->getAColor(0, t), f); break;
  case kindVector: admitFloats(b, p->getVector(0, t), f); break;
  case kindMatrix: admitFloats(b, p->getMatrix(0, t), f); break;
  case kindTransform: admitFloats(b, p->getTransform(0, t), f); break;
  case kindString:
  case kindPlugin:
  case kindPluginList: break;
  default:
    if (p->getObject(0, t, nullptr) == static_cast<PluginBase *>(p)) admitConstant(b, *p, t, f);
  }
  return f;
}

LumoParameterList::LumoParameterList(LumoParameterListDesc *d) : desc(d), impl(new Impl) {
  impl->desc = d;
  size_t n = size_t(desc ? desc->getNumParams() : 0);
  impl->values.assign(n, nullptr);
  impl->boundType.assign(n, -1);
  impl->animated.assign(n, 0);
}

LumoParameterList::~LumoParameterList() { delete impl; }

int LumoParameterList::bind(const char *name, int kind, void *member) {
  int i = desc ? desc->findParam(name) : -1;
  if (i < 0 || !member || desc->isOutputParam(i)) return 0;
  try {
    impl->bindings.push_back(Binding{i, kind, member, nullptr, std::string()});
  } catch (const std::bad_alloc &) {
    return 0;
  }
  if (size_t(i) < impl->boundType.size()) impl->boundType[size_t(i)] = memberType(kind);
  return 1;
}

int LumoParameterList::setParamCache(const char *name, int *m) { return bind(name, kindInt, m); }
int LumoParameterList::setParamCache(const char *name, float *m) { return bind(name, kindFloat, m); }
int LumoParameterList::setParamCache(const char *name, double *m) { return bind(name, kindDouble, m); }
int LumoParameterList::setParamCache(const char *name, Color *m) { return bind(name, kindColor, m); }
int LumoParameterList::setParamCache(const char *name, AColor *m) { return bind(name, kindAColor, m); }
int LumoParameterList::setParamCache(const char *name, Vector *m) { return bind(name, kindVector, m); }
int LumoParameterList::setParamCache(const char *name, Matrix *m) { return bind(name, kindMatrix, m); }
int LumoParameterList::setParamCache(const char *name, Transform *m) { return bind(name, kindTransform, m); }
int LumoParameterList::setParamCache(const char *name, char **m) { return bind(name, kindString, m); }
int LumoParameterList::setParamCache(const char *name, PluginBase **m) { return bind(name, kindPlugin, m); }
int LumoParameterList::setParamCache(const char *name, LumoPluginList *m) { return bind(name, kindPluginList, m); }
int LumoParameterList::setParamCache(const char *name, TextureInterface **m) { return bind(name, kindTexColor, m); }
int LumoParameterList::setParamCache(const char *name, TextureFloatInterface **m) {
  return bind(name, kindTexFloat, m);
}
int LumoParameterList::setParamCache(const char *name, TextureIntInterface **m) { return bind(name, kindTexInt, m); }
int LumoParameterList::setParamCache(const char *name, TextureVectorInterface **m) {
  return bind(name, kindTexVector, m);
}
int LumoParameterList::setParamCache(const char *name, TextureTransformInterface **m) {
  return bind(name, kindTexTransform, m);
}

int LumoParameterList::_setParamCacheStruct(void *record) {
  if (!desc || !record) return 0;
  char *base = static_cast<char *>(record);
  size_t offset = 0;
  int bound = 0;
  for (int i = 0; i < desc->getNumParams(); i++) {
    if (desc->isOutputParam(i)) continue;
    int kind;
    size_t size, align;
    switch (desc->getParamType(i)) {
    case paramtype_int:
    case paramtype_bool: kind = kindInt, size = sizeof(int), align = alignof(int); break;
    case paramtype_float: kind = kindFloat, size = sizeof(float), align = alignof(float); break;
    case paramtype_double: kind = kindDouble, size = sizeof(double), align = alignof(double); break;
    case paramtype_color: kind = kindColor, size = sizeof(Color), align = alignof(Color); break;
    case paramtype_acolor: kind = kindAColor, size = sizeof(AColor), align = alignof(AColor); break;
    case paramtype_vector: kind = kindVector, size = sizeof(Vector), align = alignof(Vector); break;
    case paramtype_matrix: kind = kindMatrix, size = sizeof(Matrix), align = alignof(Matrix); break;
    case paramtype_transform: kind = kindTransform, size = sizeof(Transform), align = alignof(Transform); break;
    case paramtype_string: kind = kindString, size = sizeof(char *), align = alignof(char *); break;
    case paramtype_object: kind = kindPlugin, size = sizeof(void *), align = alignof(void *); break;
    case paramtype_texture: kind = kindTexColor, size = sizeof(void *), align = alignof(void *); break;
    case paramtype_texture_float: kind = kindTexFloat, size = sizeof(void *), align = alignof(void *); break;
    case paramtype_texture_int: kind = kindTexInt, size = sizeof(void *), align = alignof(void *); break;
    case paramtype_texture_vector: kind = kindTexVector, size = sizeof(void *), align = alignof(void *); break;
    case paramtype_texture_transform: kind = kindTexTransform, size = sizeof(void *), align = alignof(void *); break;
    default: return bound; // no field layout for this kind: the record ends here
    }
    offset = (offset + align - 1) / align * align;
    if (!bind(desc->getParamName(i), kind, base + offset)) return bound;
    offset += size;
    bound++;
  }
  return bound;
}

int LumoParameterList::setOutputParamCache(const char *name, PluginInterface *iface) {
  if (!name || !*name) return 0;
  try {
    for (Output &o : impl->outputs)
      if (o.name == name) {
        o.iface = iface;
        return 1;
      }
    impl->outputs.push_back(Output{name, iface});
  } catch (const std::bad_alloc &) {
    return 0;
  }
  return 1;
}

PluginInterface *LumoParameterList::getOutputParam(const char *name) const {
  if (!name) return nullptr;
  for (const Output &o : impl->outputs)
    if (o.name == name) return o.iface;
  return nullptr;
}

PluginInterface *LumoParameterList::Impl::texture(PluginBase *obj, const char *outName, int kind) {
  if (!obj) return nullptr;
  uint64_t id = textureId(kind);
  if (outName) {
    // A link to a named output of another plug-in binds that output only when
    // it is of the member's kind.
    PluginInterface *lp = obj->newInterface(EXT_LUMO_PLUGIN);
    LumoParameterList *list = lp ? static_cast<LumoPluginInterface *>(lp)->getParameterList() : nullptr;
    PluginInterface *out = list ? list->getOutputParam(outName) : nullptr;
    return out && out->getInterfaceID() == id && !asUVWGen(out) ? out : nullptr;
  }
  // Asked of the object itself: a descriptor may deny what its instances answer.
  // A UVW generator answers the colour textures' id with its own interface:
  // a colour input linked to one (a projector light, say) gets nothing, where
  // it would call the generator as a texture.
  PluginInterface *iface = obj->newInterface(id);
  if (iface && asUVWGen(iface)) iface = nullptr;
  if (iface || kind != kindTexFloat) return iface;
  PluginInterface *color = obj->newInterface(EXT_TEXTURE);
  if (!color || asUVWGen(color)) return nullptr;
  ColorToFloatTexture *adapter = new (std::nothrow) ColorToFloatTexture(static_cast<TextureInterface *>(color));
  if (!adapter) return nullptr;
  try {
    adapters.emplace_back(adapter);
  } catch (const std::bad_alloc &) {
    delete adapter;
    return nullptr;
  }
  return adapter;
}

void LumoParameterList::Impl::cache(Binding &b, LumoPluginParameter *p, double t) {
  int count = p ? p->getCount(t) : 0;
  // Plain values keep the member as it is when there is nothing to read.
  bool plain = b.kind <= kindTransform;
  if (plain && (!p || count == 0)) return;
  switch (b.kind) {
  case kindInt:
  case kindFloat:
  case kindDouble: {
    const double value = b.kind == kindInt     ? double(p->getInt(0, t))
                         : b.kind == kindFloat ? double(p->getFloat(0, t))
                                               : doubleOf(*p, t);
    double used = 0.0;
    Finding f;
    const bool admitted = admitNumber(b, value, used, f);
    warn(b, f);
    if (!admitted) return;
    if (b.kind == kindInt) *static_cast<int *>(b.member) = int(used);
    else if (b.kind == kindFloat) *static_cast<float *>(b.member) = float(used);
    else *static_cast<double *>(b.member) = used;
    return;
  }
  case kindColor: cacheFloats<Color>(b, p, t, &LumoPluginParameter::getColor); return;
  case kindAColor: cacheFloats<AColor>(b, p, t, &LumoPluginParameter::getAColor); return;
  case kindVector: cacheFloats<Vector>(b, p, t, &LumoPluginParameter::getVector); return;
  case kindMatrix: cacheFloats<Matrix>(b, p, t, &LumoPluginParameter::getMatrix); return;
  case kindTransform: cacheFloats<Transform>(b, p, t, &LumoPluginParameter::getTransform); return;
  case kindString: {
    const char *s = p && count != 0 ? p->getString(0, t) : nullptr;
    char **member = static_cast<char **>(b.member);
    *member = nullptr;
    b.text.reset();
    if (!s) return;
    try {
      b.text.reset(new std::string(s));
    } catch (const std::bad_alloc &) {
      return;
    }
    *member = &(*b.text)[0];
    return;
  }
  case kindPlugin:
    *static_cast<PluginBase **>(b.member) = p && count != 0 ? p->getObject(0, t, nullptr) : nullptr;
    return;
  case kindPluginList: {
    LumoPluginList *list = static_cast<LumoPluginList *>(b.member);
    list->clear();
    if (!p) return;
    int n = count < 0 ? 1 : count;
    for (int i = 0; i < n; i++) {
      const char *outName = nullptr;
      PluginBase *obj = p->getObject(i, t, &outName);
      if (count < 0 && !obj) return;
      if (!list->append(obj, outName)) return;
    }
    return;
  }
  default: {
    const char *outName = nullptr;
    PluginBase *obj = p && count != 0 ? p->getObject(0, t, &outName) : nullptr;
    // A constant given for a texture input is its own texture: its value is
    // checked as a plain one would be, and a refused one gives the default.
    Finding f;
    if (obj && obj == static_cast<PluginBase *>(p) && !admitConstant(b, *p, t, f)) {
      LumoPluginParameter *def = defaultOf(b);
      obj = def && def->getCount(0.0) != 0 ? def->getObject(0, 0.0, &outName) : nullptr;
    }
    warn(b, f);
    PluginInterface *iface = texture(obj, outName, b.kind);
    // Each member type derives from PluginInterface alone, so the cast only
    // moves from the base to the interface class the id stands for.
    switch (b.kind) {
    case kindTexColor: *static_cast<TextureInterface **>(b.member) = static_cast<TextureInterface *>(iface); break;
    case kindTexFloat:
      *static_cast<TextureFloatInterface **>(b.member) = static_cast<TextureFloatInterface *>(iface);
      break;
    case kindTexInt: *static_cast<TextureIntInterface **>(b.member) = static_cast<TextureIntInterface *>(iface); break;
    case kindTexVector:
      *static_cast<TextureVectorInterface **>(b.member) = static_cast<TextureVectorInterface *>(iface);
      break;
    default:
      *static_cast<TextureTransformInterface **>(b.member) = static_cast<TextureTransformInterface *>(iface);
      break;
    }
    return;
  }
  }
}

void LumoParameterList::cacheParams(double t) {
  // Nothing evaluates while the core caches, so the previous adapters can go.
  impl->adapters.clear();
  for (Binding &b : impl->bindings) impl->cache(b, getParamByIndex(b.index), t);
}

LumoPluginParameter *LumoParameterList::getParamByIndex(int i) const {
  if (i < 0 || size_t(i) >= impl->values.size()) return nullptr;
  LumoPluginParameter *p = impl->values[size_t(i)];
  return p ? p : desc->getParamDefault(i);
}

LumoPluginParameter *LumoParameterList::getParam(const char *name) const {
  return desc ? getParamByIndex(desc->findParam(name)) : nullptr;
}

ValueFinding LumoParameterList::checkValue(int i, double t, char *text, int size, bool told) {
  if (text && size > 0) text[0] = '\0';
  LumoPluginParameter *value = i >= 0 && size_t(i) < impl->values.size() ? impl->values[size_t(i)] : nullptr;
  for (Binding &b : impl->bindings) {
    if (b.index != i || !value) continue;
    const Finding f = impl->judge(b, value, t);
    if (f.kind == ValueVerdict::Kept) return valueKept;
    if (text && size > 0) std::snprintf(text, size_t(size), "%s", f.text.c_str());
    if (told) b.warned = impl->message(b, f.text);
    return f.kind == ValueVerdict::Clamped ? valueClamped : valueRefused;
  }
  return valueKept;
}

void LumoParameterList::setOwner(LumoPluginInterface *owner) { impl->owner = owner; }

int LumoParameterList::getNumParams() const { return int(impl->values.size()); }

LumoPluginParameter *LumoParameterList::getParameter(const char *name) const {
  int i = desc ? desc->findParam(name) : -1;
  return i >= 0 && size_t(i) < impl->values.size() ? impl->values[size_t(i)] : nullptr;
}

int LumoParameterList::ruleType(int i) const {
  const int bound = i >= 0 && size_t(i) < impl->boundType.size() ? impl->boundType[size_t(i)] : -1;
  return bound >= 0 ? bound : desc->getParamType(i);
}

ParamRefusal LumoParameterList::checkParameter(LumoPluginParameter *param, int *index) const {
  if (index) *index = -1;
  if (!param || !desc) return paramNoValue;
  const int i = desc->findParam(param->getName());
  if (index) *index = i;
  if (i < 0 || size_t(i) >= impl->values.size()) return paramUnknownName;
  if (desc->isOutputParam(i)) return paramIsOutput;
  // The type of the value, by the rules every loader names in its messages;
  // an empty list has no element to judge.
  if (param->getCount(0.0) == 0) return paramAccepted;
  if (!paramTypeAccepts(ruleType(i), param->getType(0, 0.0))) return paramWrongType;
  return paramAccepted;
}

int LumoParameterList::setParameter(LumoPluginParameter *param) {
  int i = -1;
  if (checkParameter(param, &i) != paramAccepted) return 0;
  impl->values[size_t(i)] = param;
  impl->animated[size_t(i)] = param->newInterface(EXT_INTERPOLATING) != nullptr;
  return 1;
}

bool LumoParameterList::isAnimated(int i) const {
  return i >= 0 && size_t(i) < impl->animated.size() && impl->animated[size_t(i)];
}

int LumoParameterList::enumParams(EnumParamsCallback *cb) {
  int visited = 0;
  for (int i = 0; i < getNumParams(); i++) {
    LumoPluginParameter *p = getParamByIndex(i);
    if (!p) continue;
    visited++;
    if (cb && !cb->call(p)) break;
  }
  return visited;
}

} // namespace LUtils
