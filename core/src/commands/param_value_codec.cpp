// Writing and reading parameter values in the core's encoding.
#include "core/src/commands/param_value_codec.h"

#include <cstring>

#include "core/include/lumo/command_queue.h"
#include "utils/params/def_params.h"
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
  case paramtype_matrix: return 36;
  case paramtype_transform: return 48;
  default: return 0;
  }
}

bool isReference(int type) {
  return type == paramtype_object || type == paramtype_texture || (type >= paramtype_texture_float && type <= paramtype_texture_transform);
}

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

uint32_t getI(const unsigned char *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
float getF(const unsigned char *p) {
  const uint32_t u = getI(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
Vector getVec(const unsigned char *p) { return Vector(getF(p), getF(p + 4), getF(p + 8)); }
Matrix getMat(const unsigned char *p) { return Matrix(getVec(p), getVec(p + 12), getVec(p + 24)); }

} // namespace

bool encodeParamValue(LumoPluginParameter *param, std::string &out, int *type) {
  if (!param) return false;
  const int t = param->getType(0, 0.0);
  switch (t) {
  case paramtype_int:
  case paramtype_bool: putI(out, uint32_t(param->getInt(0, 0.0))); break;
  case paramtype_float: putF(out, param->getFloat(0, 0.0)); break;
  case paramtype_double: {
    const double d = param->getDouble(0, 0.0);
    uint64_t u;
    std::memcpy(&u, &d, 8);
    for (int i = 0; i < 8; ++i) out.push_back(char(u >> (8 * i)));
    break;
  }
  case paramtype_vector: putVec(out, param->getVector(0, 0.0)); break;
  case paramtype_color: {
    const Color c = param->getColor(0, 0.0);
    putF(out, c.r);
    putF(out, c.g);
    putF(out, c.b);
    break;
  }
  case paramtype_acolor: {
    const AColor c = param->getAColor(0, 0.0);
    putF(out, c.color.r);
    putF(out, c.color.g);
    putF(out, c.color.b);
    putF(out, c.alpha);
    break;
  }
  case paramtype_matrix: {
    const Matrix m = param->getMatrix(0, 0.0);
    for (const Vector &v : m.f) putVec(out, v);
    break;
  }
  case paramtype_transform: {
    const Transform tr = param->getTransform(0, 0.0);
    for (const Vector &v : tr.m.f) putVec(out, v);
    putVec(out, tr.offs);
    break;
  }
  case paramtype_string: {
    const char *s = param->getString(0, 0.0);
    out.append(s ? s : "");
    out.push_back('\0');
    break;
  }
  default: {
    if (!isReference(t)) return false;
    const char *outName = nullptr;
    PluginBase *obj = param->getObject(0, 0.0, &outName);
    Plugin *p = dynamic_cast<Plugin *>(obj);
    const uint64_t id = p ? p->getInstanceId() : 0;
    for (int i = 0; i < 8; ++i) out.push_back(char(id >> (8 * i)));
    out.append(outName ? outName : "");
    out.push_back('\0');
  }
  }
  if (type) *type = t;
  return true;
}

std::unique_ptr<DecodedParam> decodeParamValue(const char *name, const unsigned char *v, uint32_t bytes, int type,
                                               PluginManager *manager) {
  if (!name || (!v && bytes)) return nullptr;
  const uint32_t fixed = fixedBytes(type);
  if (fixed && bytes != fixed) return nullptr;
  std::string outName;
  Plugin *referenced = nullptr;
  if (type == paramtype_string) {
    if (bytes == 0 || v[bytes - 1] != '\0' || std::memchr(v, 0, bytes) != v + bytes - 1) return nullptr;
  } else if (isReference(type)) {
    if (bytes < 9 || v[bytes - 1] != '\0' || std::memchr(v + 8, 0, bytes - 8) != v + bytes - 1) return nullptr;
    uint64_t id = 0;
    for (int i = 7; i >= 0; --i) id = (id << 8) | v[i];
    referenced = id && manager ? manager->findPlugin(id) : nullptr;
    outName.assign(reinterpret_cast<const char *>(v + 8));
  } else if (!fixed) {
    return nullptr;
  }
  auto d = std::make_unique<DecodedParam>(name, outName);
  const char *n = d->name();
  switch (type) {
  case paramtype_int:
  case paramtype_bool: d->set(new DefIntParam(n, int32_t(getI(v)))); break;
  case paramtype_float: d->set(new DefRealParam(n, getF(v))); break;
  case paramtype_double: {
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = (u << 8) | v[i];
    double x;
    std::memcpy(&x, &u, 8);
    d->set(new DefRealParam(n, x));
    break;
  }
  case paramtype_vector: d->set(new DefVectorParam(n, getVec(v))); break;
  case paramtype_color: d->set(new DefColorParam(n, Color(getF(v), getF(v + 4), getF(v + 8)))); break;
  case paramtype_acolor:
    d->set(new DefAColorParam(n, AColor(Color(getF(v), getF(v + 4), getF(v + 8)), getF(v + 12))));
    break;
  case paramtype_matrix: d->set(new DefMatrixParam(n, getMat(v))); break;
  case paramtype_transform: {
    Transform t;
    t.m = getMat(v);
    t.offs = getVec(v + 36);
    d->set(new DefTransformParam(n, t));
    break;
  }
  case paramtype_string: d->set(new DefStringParam(n, reinterpret_cast<const char *>(v))); break;
  default: d->set(new DefPluginParam(n, referenced, d->outName())); break;
  }
  return d;
}

} // namespace LUtils
