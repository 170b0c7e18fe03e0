// Writing and reading parameter values in the core's encoding.
#include "core/src/commands/param_value_codec.h"

#include <cstring>
#include <vector>

#include "lumo/command_queue.h"
#include "utils/params/def_params.h"
#include "utils/params/list_params.h"
#include "utils/params/plugin_parameter.h"
#include "utils/plugin/plugin.h"
#include "utils/pluginmanager/plugin_manager.h"

namespace LUtils {

namespace {

// Fixed byte counts of the scalar types; 0 for the others.
uint32_t fixedBytes(int type) {
  switch (type) {
  case paramtype_int:
  case paramtype_bool:
  case paramtype_float: return 4;
  case paramtype_double: return 8;
  case paramtype_vector:
  case paramtype_color: return 12;
  case paramtype_acolor: return 16;
  // Nine floats for a matrix (9 * 4 = 36); a transform adds an offset of three floats (36 + 12 =
  // 48).
  case paramtype_matrix: return 36;
  case paramtype_transform: return 48;
  default: return 0;
  }
}

// The range test relies on the texture types being numbered without a foreign type between
// paramtype_texture_float and paramtype_texture_transform.
bool isReference(int type) {
  return type == paramtype_object || type == paramtype_texture ||
         (type >= paramtype_texture_float && type <= paramtype_texture_transform);
}

// The float's bits are copied unchanged and written lowest byte first, so getF restores the exact
// value.
void putF(std::string &out, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  for (int i = 0; i < 4; ++i) out.push_back(char(u >> (8 * i)));
}
void putI(std::string &out, uint32_t u) {
  for (int i = 0; i < 4; ++i) out.push_back(char(u >> (8 * i)));
}
void putVec(std::string &out, const Vector &v) {
  putF(out, v.x);
  putF(out, v.y);
  putF(out, v.z);
}

// Each byte is widened to unsigned before its shift; as a plain int, a top byte of 128 or more
// would be shifted into the sign bit.
uint32_t getI(const unsigned char *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
float getF(const unsigned char *p) {
  const uint32_t u = getI(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
Vector getVec(const unsigned char *p) { return Vector(getF(p), getF(p + 4), getF(p + 8)); }
Matrix getMat(const unsigned char *p) { return Matrix(getVec(p), getVec(p + 12), getVec(p + 24)); }

// One value (element index of a list, or the single value) of type t.
bool encodeOne(LumoPluginParameter *param, int i, int t, std::string &out) {
  // Values are read at time 0, so an animated parameter is stored as its value there. An
  // unsupported type, a nested list among them, returns false before anything is appended.
  switch (t) {
  case paramtype_int:
  case paramtype_bool: putI(out, uint32_t(param->getInt(i, 0.0))); break;
  case paramtype_float: putF(out, param->getFloat(i, 0.0)); break;
  case paramtype_double: {
    const double d = param->getDouble(i, 0.0);
    uint64_t u;
    std::memcpy(&u, &d, 8);
    for (int k = 0; k < 8; ++k) out.push_back(char(u >> (8 * k)));
    break;
  }
  case paramtype_vector: putVec(out, param->getVector(i, 0.0)); break;
  case paramtype_color: {
    const Color c = param->getColor(i, 0.0);
    putF(out, c.r);
    putF(out, c.g);
    putF(out, c.b);
    break;
  }
  case paramtype_acolor: {
    const AColor c = param->getAColor(i, 0.0);
    putF(out, c.color.r);
    putF(out, c.color.g);
    putF(out, c.color.b);
    putF(out, c.alpha);
    break;
  }
  case paramtype_matrix: {
    const Matrix m = param->getMatrix(i, 0.0);
    for (const Vector &v : m.f) putVec(out, v);
    break;
  }
  case paramtype_transform: {
    const Transform tr = param->getTransform(i, 0.0);
    for (const Vector &v : tr.m.f) putVec(out, v);
    putVec(out, tr.offs);
    break;
  }
  case paramtype_string: {
    const char *s = param->getString(i, 0.0);
    // A null string is written like an empty one, as a single NUL.
    out.append(s ? s : "");
    out.push_back('\0');
    break;
  }
  default: {
    if (!isReference(t)) return false;
    const char *outName = nullptr;
    PluginBase *obj = param->getObject(i, 0.0, &outName);
    Plugin *p = dynamic_cast<Plugin *>(obj);
    // An object that is null or no Plugin gets id 0, which decoding turns into a null reference.
    // The output name follows the eight id bytes, with its NUL even when empty.
    const uint64_t id = p ? p->getInstanceId() : 0;
    for (int k = 0; k < 8; ++k) out.push_back(char(id >> (8 * k)));
    out.append(outName ? outName : "");
    out.push_back('\0');
  }
  }
  return true;
}

// One element read from v (at most `left` bytes): its byte count, 0 when it
// does not fit.
uint32_t elementBytes(int type, const unsigned char *v, uint32_t left) {
  // Zero can mean failure because no valid element is empty: even an empty string takes its NUL.
  // "ab" gives 3.
  if (const uint32_t fixed = fixedBytes(type)) return fixed <= left ? fixed : 0;
  if (type == paramtype_string) {
    const void *nul = std::memchr(v, 0, left);
    return nul ? uint32_t(static_cast<const unsigned char *>(nul) - v) + 1 : 0;
  }
  if (isReference(type)) {
    // Eight id bytes and at least the name's NUL. A reference with the output name "out" takes 8 +
    // 3 + 1 = 12 bytes.
    if (left < 9) return 0;
    const void *nul = std::memchr(v + 8, 0, left - 8);
    return nul ? uint32_t(static_cast<const unsigned char *>(nul) - v) + 1 : 0;
  }
  return 0;
}

uint64_t getId(const unsigned char *v) {
  uint64_t id = 0;
  // Starts at the highest byte, since the stream holds the lowest one first.
  for (int i = 7; i >= 0; --i) id = (id << 8) | v[i];
  return id;
}

double getD(const unsigned char *v) {
  const uint64_t u = getId(v);
  double x;
  std::memcpy(&x, &u, 8);
  return x;
}

Transform getTransformAt(const unsigned char *v) {
  Transform t;
  t.m = getMat(v);
  t.offs = getVec(v + 36);
  return t;
}

// A list of count elements of one type from v (exactly bytes long); null
// for mixed or unknown types or bytes that do not fit.
LumoPluginParameter *decodeList(DecodedParam &d, const unsigned char *v, uint32_t bytes, PluginManager *manager) {
  // Works in two passes: the first checks the types and sizes of the elements and notes where they
  // lie, the second builds the list. A parameter is thus created only once the whole input has
  // proved well formed.
  if (bytes < 4) return nullptr;
  const uint32_t count = getI(v);
  // Every element takes at least 5 bytes (its type and one byte).
  if (count > (bytes - 4) / 5) return nullptr;
  std::vector<std::pair<const unsigned char *, uint32_t>> items;
  // The count test above ties this allocation to the input's real size: 24 bytes allow at most (24
  // - 4) / 5 = 4 elements, whatever count claims.
  items.reserve(count);
  int type = -1;
  uint32_t pos = 4;
  for (uint32_t i = 0; i < count; ++i) {
    // The subtraction cannot wrap below zero, because pos moves only over bytes already found to
    // be there.
    if (bytes - pos < 4) return nullptr;
    const int t = int32_t(getI(v + pos));
    pos += 4;
    // Elements must share one type, except that references of different kinds may mix, as they
    // decode to the same plug-in list. Int and bool do not mix, although both end in an int list.
    if (type >= 0 && t != type && !(isReference(t) && isReference(type))) return nullptr;
    type = t;
    const uint32_t n = elementBytes(t, v + pos, bytes - pos);
    if (!n) return nullptr;
    // Points into v without copying, so v must stay valid until the list is filled.
    items.push_back({v + pos, n});
    pos += n;
  }
  // Left-over bytes make the whole list invalid.
  if (pos != bytes) return nullptr;
  const char *name = d.name();
  const int n = int(count);
  auto fill = [&](auto *list, auto get) {
    // The list gets its size first, since the loop writes through item(i).
    list->setCount(n);
    for (int i = 0; i < n; ++i) *list->item(i) = get(items[size_t(i)].first);
    return list;
  };
  // An empty list carries no element type and comes back as an int list, whatever it was when
  // encoded.
  switch (count ? type : paramtype_int) {
  case paramtype_int:
  case paramtype_bool: return fill(new DefIntListParam(name), [](const unsigned char *p) { return int32_t(getI(p)); });
  case paramtype_float: return fill(new DefFloatListParam(name), getF);
  case paramtype_double:
    // Doubles are narrowed to float here, so a list of them loses precision that a single double
    // does not lose in getD.
    return fill(new DefFloatListParam(name), [](const unsigned char *p) { return float(getD(p)); });
  case paramtype_vector: return fill(new DefVectorListParam(name), getVec);
  case paramtype_color:
    return fill(new DefColorListParam(name),
                [](const unsigned char *p) { return Color(getF(p), getF(p + 4), getF(p + 8)); });
  case paramtype_acolor:
    return fill(new DefAColorListParam(name),
                [](const unsigned char *p) { return AColor(Color(getF(p), getF(p + 4), getF(p + 8)), getF(p + 12)); });
  case paramtype_matrix: return fill(new DefMatrixListParam(name), getMat);
  case paramtype_transform: return fill(new DefTransformListParam(name), getTransformAt);
  case paramtype_string: {
    auto *list = new DefStringListParam(name);
    // elementBytes has found a NUL inside each item, so reading it as a C string stays within the
    // input.
    for (auto &it : items) list->addString(reinterpret_cast<const char *>(it.first));
    return list;
  }
  default: {
    if (!isReference(type)) return nullptr;
    auto *list = new DefPluginListParam(name);
    for (auto &it : items) {
      const uint64_t id = getId(it.first);
      const char *outName = d.keep(reinterpret_cast<const char *>(it.first + 8));
      // An id of 0, or a missing manager, adds a null plug-in instead of skipping the element, so
      // later elements keep their index. An empty output name is passed as null.
      list->addPlugin(id && manager ? manager->findPlugin(id) : nullptr, *outName ? outName : nullptr);
    }
    return list;
  }
  }
}

} // namespace

// When this returns false, out and *type are unchanged. On success the value is appended to what
// out already holds.
bool encodeParamValue(LumoPluginParameter *param, std::string &out, int *type) {
  if (!param) return false;
  const int count = param->getCount(0.0);
  // A negative count marks a single value; 0 is an empty list, written as its count alone.
  if (count >= 0) {
    // A list: the count, then each element with its own type.
    std::string list;
    // Built apart from out, so an element that cannot be encoded part way through leaves no
    // half-written list behind.
    putI(list, uint32_t(count));
    for (int i = 0; i < count; ++i) {
      const int t = param->getType(i, 0.0);
      putI(list, uint32_t(t));
      if (!encodeOne(param, i, t, list)) return false;
    }
    out += list;
    if (type) *type = paramtype_list;
    return true;
  }
  const int t = param->getType(0, 0.0);
  if (!encodeOne(param, 0, t, out)) return false;
  if (type) *type = t;
  return true;
}

// Reads what encodeParamValue wrote, given the type it reported. Null comes back for a missing
// name, an unknown type, or bytes that are too few or too many.
std::unique_ptr<DecodedParam> decodeParamValue(const char *name, const unsigned char *v, uint32_t bytes, int type,
                                               PluginManager *manager) {
  if (!name || (!v && bytes)) return nullptr;
  if (type == paramtype_list) {
    auto d = std::make_unique<DecodedParam>(name, std::string());
    LumoPluginParameter *list = decodeList(*d, v, bytes, manager);
    if (!list) return nullptr;
    d->set(list);
    return d;
  }
  // The value must fill the input exactly: a float with 5 bytes is refused. With no bytes v may be
  // null, so elementBytes is not called.
  const uint32_t n = bytes ? elementBytes(type, v, bytes) : 0;
  if (!n || n != bytes) return nullptr;
  std::string outName;
  Plugin *referenced = nullptr;
  if (isReference(type)) {
    const uint64_t id = getId(v);
    // An id the manager is not asked about, 0 or one without a manager, still decodes, to a null
    // reference.
    referenced = id && manager ? manager->findPlugin(id) : nullptr;
    outName.assign(reinterpret_cast<const char *>(v + 8));
  }
  auto d = std::make_unique<DecodedParam>(name, outName);
  const char *pn = d->name();
  switch (type) {
  case paramtype_int:
  case paramtype_bool: d->set(new DefIntParam(pn, int32_t(getI(v)))); break;
  case paramtype_float: d->set(new DefRealParam(pn, getF(v))); break;
  case paramtype_double: d->set(new DefRealParam(pn, getD(v))); break;
  case paramtype_vector: d->set(new DefVectorParam(pn, getVec(v))); break;
  case paramtype_color: d->set(new DefColorParam(pn, Color(getF(v), getF(v + 4), getF(v + 8)))); break;
  case paramtype_acolor:
    d->set(new DefAColorParam(pn, AColor(Color(getF(v), getF(v + 4), getF(v + 8)), getF(v + 12))));
    break;
  case paramtype_matrix: d->set(new DefMatrixParam(pn, getMat(v))); break;
  case paramtype_transform: d->set(new DefTransformParam(pn, getTransformAt(v))); break;
  case paramtype_string: d->set(new DefStringParam(pn, reinterpret_cast<const char *>(v))); break;
  // Only references arrive here; other types without a case have no element size and were refused
  // above.
  default: d->set(new DefPluginParam(pn, referenced, d->outName())); break;
  }
  return d;
}

} // namespace LUtils
