// plugin_reference: writes the plug-in reference pages (docs/plugins.md and
// one page a family in docs/plugins/) from what the built libraries register:
//   plugin_reference <library list> <output folder>
// The list has one line a library, "<family> <path of lumo_<Name>.so>".
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lumo/interface_ids.h"
#include "lumo/parameter_list_desc.h"
#include "lumo/plugin_host.h"
#include "utils/params/param_type_words.h"
#include "utils/params/plugin_parameter.h"
#include "utils/plugin/enum_callbacks.h"
#include "utils/plugin/plugin_desc.h"
#include "utils/plugin/plugin_lib_desc.h"
#include "utils/pluginmanager/plugin_manager.h"

using namespace LUtils;

namespace {

struct Family {
  const char *folder;
  const char *title;
  const char *summary;
};

// The families in the order the index lists them; a library of another
// folder is an error, so that a new family gets its page and its words.
const Family families[] = {
    {"geometry", "Geometry", "meshes, subdivision and displacement, NURBS, mesh files and proxies, primitives"},
    {"brdf", "BRDFs and materials", "surface scattering (diffuse, glossy, glass, subsurface) and materials over them"},
    {"textures", "Textures", "bitmaps, procedural and compositing textures, the texture libraries"},
    {"lights", "Lights", "point, spot, area, IES, dome, direct lights, the sun and its sky"},
    {"settings", "Settings, cameras, filters and channels",
     "render settings, the render view, the physical "
     "camera, image filters and render channels"},
    {"misc", "GI engine, UVW generators, nodes and fog",
     "the progressive GI engine, UVW generators, the scene "
     "node and volume fog"},
    {"rtengine", "Real-time engine", "the progressive real-time engine"},
};

// What a type is, by the interfaces its instances answer, most telling first.
struct Kind {
  uint64_t id;
  const char *words;
};
const Kind kinds[] = {
    {EXT_STATIC_GEOM_SOURCE, "geometry"},
    {EXT_GEOM_GEN, "geometry generator"},
    {EXT_MATERIAL, "material"},
    {EXT_BSDF, "BSDF"},
    {EXT_LIGHT, "light"},
    {EXT_TEXTURE, "colour texture"},
    {EXT_TEXTURE_FLOAT, "float texture"},
    {EXT_TEXTURE_INT, "integer texture"},
    {EXT_TEXTURE_VECTOR, "vector texture"},
    {EXT_TEXTURE_TRANSFORM, "transform texture"},
    {EXT_BITMAP_BUFFER, "bitmap buffer"},
    {EXT_VOLUMETRIC, "volume"},
    {EXT_RENDER_VIEW, "render view"},
    {EXT_RENDER_CHANNEL, "render channel"},
    {EXT_RENDER_SETTINGS, "render settings"},
    {EXT_RTENGINE, "real-time engine"},
};

// Markdown that shows a text as it is, inside a table cell too.
std::string escaped(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '\n' || c == '\r') {
      out += ' ';
      continue;
    }
    if (std::strchr("\\`*_[]<>|#", c)) out += '\\';
    out += c;
  }
  return out;
}

std::string number(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string number(double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string triple(float a, float b, float c) { return "(" + number(a) + ", " + number(b) + ", " + number(c) + ")"; }
std::string vec(const Vector &v) { return triple(v.x, v.y, v.z); }

bool isIdentity(const Matrix &m) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      if (m.f[i][j] != (i == j ? 1.0f : 0.0f)) return false;
  return true;
}

std::string matrix(const Matrix &m) {
  return isIdentity(m) ? "identity" : "columns " + vec(m.f[0]) + ", " + vec(m.f[1]) + ", " + vec(m.f[2]);
}

std::string typeWords(int type, uint64_t interfaceId) {
  const char *words = paramTypeWords(type);
  if (!words) return "type " + std::to_string(type);
  if (type != paramtype_object || !interfaceId) return words;
  for (const Kind &k : kinds)
    if (k.id == interfaceId) return std::string("plug-in (") + k.words + ")";
  const char *name = interfaceName(interfaceId);
  return name ? std::string("plug-in (") + name + ")" : words;
}

// One element of a default, in the words of the scene file's values.
std::string element(LumoPluginParameter *def, int type, int i) {
  switch (type) {
  case paramtype_int:
  case paramtype_texture_int: return std::to_string(def->getInt(i, 0.0));
  case paramtype_bool: return std::to_string(def->getBool(i, 0.0));
  case paramtype_float:
  case paramtype_texture_float: return number(def->getFloat(i, 0.0));
  case paramtype_double: return number(def->getDouble(i, 0.0));
  case paramtype_vector: return vec(def->getVector(i, 0.0));
  case paramtype_color: {
    const Color c = def->getColor(i, 0.0);
    return triple(c.r, c.g, c.b);
  }
  case paramtype_acolor:
  case paramtype_texture: {
    const AColor c = def->getAColor(i, 0.0);
    return "(" + number(c.color.r) + ", " + number(c.color.g) + ", " + number(c.color.b) + ", " + number(c.alpha) + ")";
  }
  case paramtype_matrix: return matrix(def->getMatrix(i, 0.0));
  case paramtype_transform: {
    const Transform t = def->getTransform(i, 0.0);
    const bool still = t.offs.x == 0.0f && t.offs.y == 0.0f && t.offs.z == 0.0f;
    if (isIdentity(t.m) && still) return "identity";
    return matrix(t.m) + ", offset " + vec(t.offs);
  }
  case paramtype_string: {
    const char *s = def->getString(i, 0.0);
    return s && *s ? "\"" + std::string(s) + "\"" : "empty";
  }
  default: return def->getObject(i, 0.0) ? "a plug-in" : "none";
  }
}

// The default as the page shows it (Markdown); lists of more than eight
// values are counted, not spelled out.
std::string defaultText(LumoParameterListDesc &pd, int i) {
  LumoPluginParameter *def = pd.getParamDefault(i);
  if (!def) return "none";
  const int type = pd.getParamType(i);
  const int n = def->getCount(0.0);
  if (n < 0) return escaped(element(def, type, 0));
  if (n == 0) return "empty list";
  if (n > 8) return std::to_string(n) + " values";
  std::string out = "list ";
  for (int k = 0; k < n; k++) out += (k ? ", " : "") + element(def, type, k);
  return escaped(out);
}

// Hint items are "key=(value)", joined by ", " or ";".
std::map<std::string, std::string> hintItems(const char *hints) {
  std::map<std::string, std::string> items;
  if (!hints) return items;
  const std::string h(hints);
  size_t at = 0;
  while (at < h.size()) {
    while (at < h.size() && (h[at] == ' ' || h[at] == ',' || h[at] == ';')) at++;
    const size_t eq = h.find("=(", at);
    if (eq == std::string::npos) break;
    int depth = 1;
    size_t end = eq + 2;
    for (; end < h.size() && depth > 0; end++) depth += h[end] == '(' ? 1 : h[end] == ')' ? -1 : 0;
    items[h.substr(at, eq - at)] = h.substr(eq + 2, end - eq - 3);
    at = end;
  }
  return items;
}

// The hint items a user needs beside the help text: the named values of an
// enumeration and the range.
std::string hintText(std::map<std::string, std::string> items) {
  std::string out;
  auto add = [&out](const std::string &s) { out += (out.empty() ? "" : "; ") + s; };
  if (items.count("enum")) add("values " + items["enum"]);
  const bool lo = items.count("minValue"), hi = items.count("maxValue");
  if (lo && hi) add("from " + items["minValue"] + " to " + items["maxValue"]);
  else if (lo) add("at least " + items["minValue"]);
  else if (hi) add("at most " + items["maxValue"]);
  return escaped(out);
}

// 3096 as "3,096".
std::string grouped(size_t n) {
  std::string s = std::to_string(n);
  for (int at = int(s.size()) - 3; at > 0; at -= 3) s.insert(size_t(at), ",");
  return s;
}

struct TypeEntry {
  std::string name, library, description, file, family, kind;
  uint64_t id = 0;
  LumoParameterListDesc *params = nullptr;
};

std::string kindText(PluginDesc *desc) {
  std::string out;
  // Colour textures and UVW generators answer one id; the generators' type
  // names all begin with UVWGen.
  const bool uvwgen = std::strncmp(desc->getName(), "UVWGen", 6) == 0;
  for (const Kind &k : kinds)
    if (desc->supportsInterface(k.id))
      out += (out.empty() ? "" : ", ") + std::string(k.id == EXT_TEXTURE && uvwgen ? "UVW generator" : k.words);
  return out.empty() ? "plug-in" : out;
}

std::string anchor(const std::string &name) {
  std::string out;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

const char header[] =
    "<!-- Written by the build target plugin_reference from the built libraries: do not edit. -->\n\n";

void writeFamily(std::ostream &out, const Family &f, const std::vector<TypeEntry> &types) {
  out << header << "# " << f.title << "\n\nPlug-in types of `plugins/" << f.folder << "/`: " << f.summary
      << ". [All families](../plugins.md) say how to read these tables.\n";
  for (const TypeEntry &t : types) {
    out << "\n## " << t.name << "\n\n"
        << t.kind << " · library `" << t.file << "` (\"" << escaped(t.library) << "\") · id " << t.id << "\n\n";
    LumoParameterListDesc *pd = t.params;
    if (!pd || pd->getNumParams() == 0) {
      out << "No parameters.\n";
      continue;
    }
    out << "| parameter | type | default | description |\n|---|---|---|---|\n";
    for (int i = 0; i < pd->getNumParams(); i++) {
      const int count = pd->getParamCount(i);
      std::string type = typeWords(pd->getParamType(i), pd->getParamInterfaceId(i));
      if (count >= 0) type = "list of " + type;
      const auto items = hintItems(pd->getParamHints(i));
      std::string help = pd->getParamHelp(i) ? pd->getParamHelp(i) : "";
      if (help.empty() && items.count("displayName")) help = items.at("displayName");
      help = escaped(help);
      const std::string hints = hintText(items);
      if (!hints.empty()) help += (help.empty() ? "" : " ") + std::string("(") + hints + ")";
      out << "| `" << pd->getParamName(i) << "` | " << type << " | " << defaultText(*pd, i) << " | " << help << " |\n";
    }
  }
}

void writeIndex(std::ostream &out, const std::vector<TypeEntry> &all, size_t parameters) {
  out << header << "# Plug-in reference\n\n"
      << all.size() << " plug-in types with " << grouped(parameters)
      << " parameters, as the built libraries register them. A scene names a type in `<Plugin type=\"...\">` and "
         "its parameters in `<Param name=\"...\">` ([the scene format](scene-format.md)); a parameter left out of "
         "a scene takes the default shown. Types in words: *integer*, *float* and *double* are numbers, *boolean* "
         "is 0 or 1, *colour* is r, g, b (linear, 1 is white), *vector* is x, y, z, *matrix* three columns, "
         "*transform* a matrix and an offset; *plug-in* names another plug-in of the scene by its instance id "
         "(with the interface it must answer in brackets); a *texture* input takes a texture plug-in or a constant "
         "value; an *output* is a value the plug-in offers to others; *list of* takes a `<list>` of such values. "
         "A default of *none* means the parameter is unset until a scene sets it.\n\n"
      << "| family | types | what |\n|---|---|---|\n";
  for (const Family &f : families) {
    const auto n = std::count_if(all.begin(), all.end(), [&f](const TypeEntry &t) { return t.family == f.folder; });
    out << "| [" << f.title << "](plugins/" << f.folder << ".md) | " << n << " | " << f.summary << " |\n";
  }
  out << "\n| library | family | description | types |\n|---|---|---|---|\n";
  std::map<std::string, std::vector<const TypeEntry *>> byFile;
  for (const TypeEntry &t : all) byFile[t.file].push_back(&t);
  for (const auto &[file, types] : byFile) {
    out << "| `" << file << "` | " << types[0]->family << " | " << escaped(types[0]->description) << " |";
    for (size_t k = 0; k < types.size(); k++)
      out << (k ? "," : "") << " [" << types[k]->name << "](plugins/" << types[k]->family << ".md#"
          << anchor(types[k]->name) << ")";
    out << " |\n";
  }
  out << "\n| type | family | library | id | kind |\n|---|---|---|---|---|\n";
  std::vector<const TypeEntry *> sorted;
  for (const TypeEntry &t : all) sorted.push_back(&t);
  std::sort(sorted.begin(), sorted.end(), [](const TypeEntry *a, const TypeEntry *b) { return a->name < b->name; });
  for (const TypeEntry *t : sorted)
    out << "| [" << t->name << "](plugins/" << t->family << ".md#" << anchor(t->name) << ") | " << t->family << " | `"
        << t->file << "` | " << t->id << " | " << t->kind << " |\n";
}

struct TypeNames : EnumPluginDescCallback {
  int call(PluginDesc *desc) override {
    types.push_back(desc);
    return 1;
  }
  std::vector<PluginDesc *> types;
};

bool write(const std::string &path, const std::string &text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
  f.close();
  if (!f) std::fprintf(stderr, "plugin_reference: cannot write %s\n", path.c_str());
  return bool(f);
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: plugin_reference <library list> <output folder>\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  if (!list) {
    std::fprintf(stderr, "plugin_reference: cannot read %s\n", argv[1]);
    return 1;
  }
  LumoPluginHost host;
  PluginManager *manager = newDefaultPluginManager();
  std::vector<TypeEntry> all;
  int status = 0;
  std::string family, path;
  while (list >> family >> path) {
    if (std::none_of(std::begin(families), std::end(families),
                     [&family](const Family &f) { return family == f.folder; })) {
      std::fprintf(stderr, "plugin_reference: %s: no page for the family \"%s\"\n", path.c_str(), family.c_str());
      status = 1;
      continue;
    }
    PluginLibDesc *lib = manager->loadLibrary(path.c_str(), &host, nullptr);
    if (!lib) {
      std::fprintf(stderr, "plugin_reference: %s: does not load\n", path.c_str());
      status = 1;
      continue;
    }
    TypeNames names;
    lib->enumPluginDescs(&names);
    const std::string file = path.substr(path.find_last_of('/') + 1);
    for (PluginDesc *d : names.types)
      all.push_back({d->getName(), lib->getName(), lib->getDescription() ? lib->getDescription() : "", file, family,
                     kindText(d), d->getPluginID(), host.getParameterDesc(d->getPluginID())});
  }
  std::stable_sort(all.begin(), all.end(), [](const TypeEntry &a, const TypeEntry &b) { return a.name < b.name; });
  size_t parameters = 0;
  for (const TypeEntry &t : all) parameters += t.params ? t.params->getNumParams() : 0;

  const std::string dir = argv[2];
  std::error_code made;
  std::filesystem::create_directories(dir + "/plugins", made);
  std::ostringstream index;
  writeIndex(index, all, parameters);
  if (!write(dir + "/plugins.md", index.str())) status = 1;
  for (const Family &f : families) {
    std::vector<TypeEntry> mine;
    for (const TypeEntry &t : all)
      if (t.family == f.folder) mine.push_back(t);
    std::ostringstream page;
    writeFamily(page, f, mine);
    if (!write(dir + "/plugins/" + f.folder + ".md", page.str())) status = 1;
  }
  manager->deleteAll();
  manager->unloadAll(&host);
  deleteDefaultPluginManager(manager);
  return status;
}
