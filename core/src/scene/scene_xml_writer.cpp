// Scene XML of every renderer plug-in instance of a manager.
#include "lumo/scene_xml_writer.h"

#include <cinttypes>
#include <ostream>
#include <string>

#include "lumo/lumo_plugin.h"
#include "lumo/param_type_rules.h"
#include "lumo/parameter_list.h"
#include "utils/containers/string_ops.h"
#include "utils/params/plugin_parameter.h"
#include "utils/pluginmanager/plugin_manager.h"
#include "utils/streams/file_replace.h"

namespace LUtils {

namespace {

// Nested lists deeper than this are written as empty lists.
constexpr int kMaxListDepth = 256;

// Values report value types only; anything else gets the text kept for it.
const char *typeName(int type) {
  // The range test runs first, so paramTypeName sees only types from paramtype_int to
  // paramtype_texture_transform. A null name from it gets the same fallback text as a type out of
  // range.
  const char *name = type >= paramtype_int && type <= paramtype_texture_transform ? paramTypeName(type) : nullptr;
  return name ? name : "unknown (or an output one that we do not look for...)";
}

// The five characters XML reserves, replaced; a null text is empty.
std::string escape(const char *text) {
  // One pass over the source text, so the ampersands of the replacements are not replaced again:
  // a<b&c becomes a&lt;b&amp;c.
  std::string out;
  if (!text) return out;
  for (const char *p = text; *p; ++p) {
    switch (*p) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&apos;"; break;
    default: out += *p;
    }
  }
  return out;
}

// %g keeps six significant digits and drops trailing zeros: 0.5 gives 0.5, 1234567.0 gives
// 1.23457e+06.
std::string number(double v) {
  char buf[64];
  safeSnprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string number(int v) { return std::to_string(v); }

std::string number(uint64_t v) {
  char buf[32];
  safeSnprintf(buf, sizeof buf, "%" PRIu64, v);
  return buf;
}

// The text goes out as it is, so a caller with free text must pass it through escape first, as
// element does for strings. Numbers hold none of the reserved characters.
void scalar(std::ostream &out, const char *name, const std::string &text) {
  out << '<' << name << "> " << text << " </" << name << ">\n";
}

void vector(std::ostream &out, const char *name, const Vector &v) {
  out << '<' << name << "> \n";
  scalar(out, "x", number(double(v.x)));
  scalar(out, "y", number(double(v.y)));
  scalar(out, "z", number(double(v.z)));
  out << "</" << name << ">\n";
}

void color(std::ostream &out, const char *name, const Color &c) {
  out << '<' << name << "> \n";
  scalar(out, "r", number(double(c.r)));
  scalar(out, "g", number(double(c.g)));
  scalar(out, "b", number(double(c.b)));
  out << "</" << name << ">\n";
}

// Alpha is a sibling of r, g and b, not wrapped around a nested colour element.
void acolor(std::ostream &out, const char *name, const AColor &c) {
  out << '<' << name << "> \n";
  scalar(out, "r", number(double(c.color.r)));
  scalar(out, "g", number(double(c.color.g)));
  scalar(out, "b", number(double(c.color.b)));
  scalar(out, "a", number(double(c.alpha)));
  out << "</" << name << ">\n";
}

// The three inner elements share the name "vector", so only their order tells them apart: f[0],
// f[1], f[2].
void matrix(std::ostream &out, const char *name, const Matrix &m) {
  out << '<' << name << "> \n";
  for (int i = 0; i < 3; i++) vector(out, "vector", m.f[i]);
  out << "</" << name << ">\n";
}

// Written flat, without a nested matrix element: the first three vectors are the matrix, the
// fourth is the offset.
void transform(std::ostream &out, const char *name, const Transform &t) {
  out << '<' << name << "> \n";
  for (int i = 0; i < 3; i++) vector(out, "vector", t.m.f[i]);
  vector(out, "vector", t.offs);
  out << "</" << name << ">\n";
}

// A plug-in reference as the referenced instance's id; nothing for a null
// reference or an object that is not a plug-in instance.
void reference(std::ostream &out, const char *name, PluginBase *obj) {
  if (!obj) return;
  // The cast is tried only when getLumoPlugin yields nothing; an object that fails both leaves no
  // element at all.
  Plugin *plugin = getLumoPlugin(obj);
  if (!plugin) plugin = dynamic_cast<Plugin *>(obj);
  if (!plugin) return;
  scalar(out, name, number(plugin->getInstanceId()));
}

// Element i of a parameter of the given (non-list) type. fromList takes the
// element from the typed list getters where the type has them.
void element(std::ostream &out, LumoPluginParameter *p, int type, int i, bool fromList, const char *name) {
  // With fromList set, i must be below the size listSize reported, since the lists are indexed
  // directly here. Types without a typed list getter ignore the flag, and a type without a case
  // writes nothing.
  switch (type) {
  case paramtype_int: scalar(out, name, number(fromList ? p->getIntList(0.0)[i] : p->getInt(i, 0.0))); break;
  case paramtype_float:
    scalar(out, name, number(double(fromList ? p->getFloatList(0.0)[i] : p->getFloat(i, 0.0))));
    break;
  case paramtype_double: scalar(out, name, number(p->getDouble(i, 0.0))); break;
  case paramtype_bool: scalar(out, name, number(p->getBool(i, 0.0))); break;
  case paramtype_vector: vector(out, name, fromList ? p->getVectorList(0.0)[i] : p->getVector(i, 0.0)); break;
  case paramtype_color: color(out, name, fromList ? p->getColorList(0.0)[i] : p->getColor(i, 0.0)); break;
  case paramtype_acolor: acolor(out, name, p->getAColor(i, 0.0)); break;
  case paramtype_matrix: matrix(out, name, p->getMatrix(i, 0.0)); break;
  case paramtype_transform: transform(out, name, p->getTransform(i, 0.0)); break;
  case paramtype_string: scalar(out, name, escape(p->getString(i, 0.0))); break;
  case paramtype_object:
  case paramtype_texture:
  case paramtype_texture_float:
  case paramtype_texture_int:
  case paramtype_texture_vector:
  case paramtype_texture_matrix:
  case paramtype_texture_transform: reference(out, name, p->getObject(i, 0.0)); break;
  default: break;
  }
}

// Lists are left out because writeValue sends them to writeGenericList before asking here.
bool hasForm(int type) {
  return type >= paramtype_int && type <= paramtype_texture_transform && type != paramtype_list;
}

// The typed lists hand out views whose size bounds the index.
int listSize(LumoPluginParameter *p, int type) {
  // The -1 of the default case means "no typed list for this type", which differs from 0, a typed
  // list that is empty. writeTyped relies on that sign.
  switch (type) {
  case paramtype_int: return p->getIntList(0.0).size();
  case paramtype_float: return p->getFloatList(0.0).size();
  case paramtype_vector: return p->getVectorList(0.0).size();
  case paramtype_color: return p->getColorList(0.0).size();
  default: return -1;
  }
}

class ParamWriter : public EnumParamsCallback {
public:
  explicit ParamWriter(SceneXmlWriter &writer) : writer_(writer) {}
  int call(LumoPluginParameter *param) override {
    writer_.writeParam(param);
    return 1;
  }

private:
  SceneXmlWriter &writer_;
};

// Writes the tags around each instance itself and leaves the parameters to the writer, so both
// references must lead to the same stream or the parameters would land outside their element.
class InstanceWriter : public EnumPluginCallback {
public:
  InstanceWriter(std::ostream &out, SceneXmlWriter &writer) : out_(out), writer_(writer) {}
  int call(Plugin *plugin) override {
    LumoPlugin *lumo = getLumoPlugin(plugin);
    // An object without a LumoPlugin is skipped with the same return value as a written one.
    if (!lumo) return 1;
    out_ << "<Plugin type=\"" << escape(lumo->getTypeName()) << "\" instanceid=\"" << number(lumo->getInstanceId())
         << "\">\n";
    ParamWriter params(writer_);
    // An instance without a parameter list still gets its opening and closing tags.
    if (LumoParameterList *list = lumo->getParameterList()) list->enumParams(&params);
    out_ << "</Plugin>\n";
    return 1;
  }

private:
  std::ostream &out_;
  SceneXmlWriter &writer_;
};

} // namespace

// Control goes from the manager's enumeration to InstanceWriter, from there through ParamWriter
// back into writeParam, all within this call, so the callbacks can live on the stack.
void SceneXmlWriter::writeScene(PluginManager &manager) {
  out_ << "<?xml version=\"1.0\"?>\n<Scene>\n";
  InstanceWriter instances(out_, *this);
  manager.enumPlugins(&instances);
  out_ << "</Scene>\n";
}

// The type attribute is that of index 0. A type that has no written form leaves the element empty.
void SceneXmlWriter::writeParam(LumoPluginParameter *param) {
  if (!param) return;
  out_ << "<Param name=\"" << escape(param->getName()) << "\" type=\"" << typeName(param->getType(0, 0.0)) << "\">\n";
  writeValue(param, 0, 0);
  out_ << "</Param>\n";
}

void SceneXmlWriter::writeValue(LumoPluginParameter *param, int index, int depth) {
  const int type = param->getType(index, 0.0);
  if (type == paramtype_list) writeGenericList(param, index, depth);
  else if (hasForm(type)) writeTyped(param, type);
}

// A negative count marks a single value, written directly as "value". Otherwise "value" wraps one
// "entry" per element: a count of 3 with a typed list of 2 gives two entries.
void SceneXmlWriter::writeTyped(LumoPluginParameter *param, int type) {
  const int n = param->getCount(0.0);
  if (n < 0) {
    element(out_, param, type, 0, false, "value");
    return;
  }
  // An empty list has no element 0 to read.
  if (n == 0) return;
  const int listed = listSize(param, type);
  const bool fromList = listed >= 0;
  out_ << "<value>\n";
  for (int i = 0; i < n; i++) {
    // A typed list shorter than the count has nothing more to give.
    if (fromList && i >= listed) break;
    element(out_, param, type, i, fromList, "entry");
  }
  out_ << "</value>\n";
}

void SceneXmlWriter::writeGenericList(LumoPluginParameter *param, int index, int depth) {
  out_ << "<list type=\"" << typeName(param->getType(index, 0.0)) << "\">\n";
  // The outermost list has depth 0, so lists at depths 0 to 255 are read and one at depth 256 gets
  // only its tags. A negative count skips the loop too.
  const int n = depth < kMaxListDepth ? param->getCount(0.0) : 0;
  for (int i = 0; i < n; i++) {
    const int type = param->getType(i, 0.0);
    if (type == paramtype_list) {
      // The recursion must stay between openList and closeList, with the handle handed back
      // afterwards, so nested lists close innermost first.
      const int handle = param->openList(i);
      writeValue(param, i, depth + 1);
      param->closeList(handle);
    } else {
      // An element of a mixed list is its own single value at index i.
      element(out_, param, type, i, false, "entry");
    }
  }
  out_ << "</list>\n";
}

bool exportSceneXml(PluginManager &manager, const char *path) {
  if (!path) return false;
  // The stream is built on the replacement, so file is declared first and destroyed last. The
  // commit comes only after the whole scene is written, and its result is the caller's answer.
  FileReplacement file(path);
  ReplacementStream out(file);
  SceneXmlWriter(out).writeScene(manager);
  return out.commit();
}

} // namespace LUtils
