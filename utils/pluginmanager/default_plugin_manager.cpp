// DefaultPluginManager: library loading by mask, descriptor lookup newest
// library first, instances under 64-bit ids, and the id counter record.
#include "utils/pluginmanager/default_plugin_manager.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "utils/containers/file_list.h"
#include "utils/containers/string_ops.h"
#include "utils/messages/progress_callback.h"
#include "utils/streams/pstream.h"

namespace LUtils {

namespace {
// loadIDCounter accepts this exact value and nothing else, so changing it makes every record saved
// earlier unreadable.
constexpr uint32_t kIdRecordVersion = 256;

const char *printable(const char *s) { return s ? s : "(null)"; }

// Adapts a callable to the descriptor callback.
template <class F> class DescVisitor : public EnumPluginDescCallback {
public:
  explicit DescVisitor(F f) : fn(f) {}
  int call(PluginDesc *desc) override { return fn(desc); }

private:
  F fn;
};
// Walks target's descriptors (a library or the manager) with a callable.
template <class Target, class F> int enumDescs(Target *target, F f) {
  // The visitor holds a copy of f, but the lambdas passed here capture by reference, so their
  // results land in the caller's locals.
  DescVisitor<F> v(f);
  return target->enumPluginDescs(&v);
}

// The folder part of a mask as an absolute path with a trailing '/'.
std::string absoluteFolder(const std::string &folder) {
  // A mask may carry backslashes, and dlopen looks up a name with a slash in it as a path instead
  // of searching the system's library folders. With /opt/app as the working folder,
  // "plugins\..\libs" becomes "/opt/app/libs/". An empty folder means the working folder itself;
  // when the path cannot be resolved, the input comes back unchanged.
  std::string dir = folder;
  for (char &c : dir)
    if (c == '\\') c = '/';
  std::error_code ec;
  std::filesystem::path p = dir.empty() ? std::filesystem::current_path(ec) : std::filesystem::absolute(dir, ec);
  if (ec) return folder;
  std::string s = p.lexically_normal().string();
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}
} // namespace

// The built-in library takes index 0 with a null module. The unload loops stop at index 1 and rely
// on this; descriptor searches go downward and so reach it last.
DefaultPluginManager::DefaultPluginManager() {
  LibraryEntry system;
  system.library = &systemLib;
  libraries.append(system);
}

DefaultPluginManager::~DefaultPluginManager() {
  unloadAll(nullptr);
  unregisterAllDescs(nullptr);
}

void DefaultPluginManager::release() { delete this; }

// A file that fails to load is skipped and the others are still tried. Null means a null mask, a
// failed listing or no library loaded.
PluginLibDesc *DefaultPluginManager::loadLibrary(const char *mask, PluginHost *host, ProgressCallback *progress) {
  if (!mask) return nullptr;
  if (progress) progress->msgDebug("loadLibrary(%s)\n", mask);
  std::string folder, pattern;
  splitMask(mask, folder, pattern);
  std::string dir = absoluteFolder(folder);
  std::vector<std::string> names;
  if (!listMatchingFiles(dir, pattern, names)) return nullptr;
  PluginLibDesc *result = nullptr;
  int loaded = 0;
  for (const std::string &name : names) {
    if (PluginLibDesc *lib = loadFile(dir + name, host, progress)) {
      result = lib;
      loaded++;
    }
  }
  if (progress) {
    progress->msgInfo("%d plugin(s) loaded successfully\n", loaded);
    progress->msgNone();
  }
  return result;
}

PluginLibDesc *DefaultPluginManager::loadFile(const std::string &path, PluginHost *host, ProgressCallback *progress) {
  // RTLD_NOW makes a library with unresolved functions fail here rather than at a later call;
  // RTLD_LOCAL keeps its symbols from satisfying those of libraries loaded afterwards, since each
  // exports the same getLibDesc.
  void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return nullptr;
  auto getLibDesc = reinterpret_cast<GetLibDescFunc>(dlsym(module, "getLibDesc"));
  if (!getLibDesc) {
    dlclose(module);
    return nullptr;
  }
  // The entry goes in first so that the duplicate check sees this library too.
  LibraryEntry entry;
  entry.path = path;
  entry.module = module;
  libraries.append(entry);
  int index = libraries.count() - 1;
  PluginLibDesc *lib = nullptr;
  try {
    lib = getLibDesc();
    if (!lib) {
      libraries.setCount(index, false);
      dlclose(module);
      return nullptr;
    }
    // From here the manager's own enumeration includes the new library; until now its null pointer
    // made enumPluginDescs skip the entry.
    libraries.item(index)->library = lib;
    // Attaches a descriptor only if no other one, in any library including this one, has the same
    // type id. The d != desc test is needed because the walk also meets desc itself. A duplicate
    // gets a warning and no attach, and the walk goes on to the next descriptor.
    auto attachOne = [&](PluginDesc *desc) {
      uint64_t id = desc->getPluginID();
      PluginDesc *other = nullptr;
      enumDescs(this, [&](PluginDesc *d) {
        if (d != desc && d->getPluginID() == id) {
          other = d;
          return 0;
        }
        return 1;
      });
      if (other) {
        if (progress)
          progress->msgWarning("Duplicate plugin IDs: %s and %s\n", printable(other->getName()),
                               printable(desc->getName()));
      } else {
        if (progress) progress->msgDebug("Found plugin \"%s\"\n", printable(desc->getName()));
        desc->attach(host);
      }
      return 1;
    };
    enumDescs(lib, attachOne);
  } catch (...) {
    // Descriptors attached so far live in the module, so it stays loaded.
    if (progress) progress->msgError("Error loading plugin library \"%s\"\n", path.c_str());
    libraries.setCount(index, false);
    return nullptr;
  }
  if (progress) progress->msgDebug("Plugin library \"%s\" loaded.\n", path.c_str());
  return lib;
}

// Detaching must come before dlclose, because the descriptors and their code live in the module.
// When dlclose fails the entry keeps its place. Otherwise the last entry fills the gap: removing
// index 1 of 0 to 3 puts entry 3 at index 1, so indexes held across this call may be stale.
bool DefaultPluginManager::unloadEntry(int index, PluginHost *host) {
  LibraryEntry &entry = *libraries.item(index);
  if (entry.library)
    enumDescs(entry.library, [&](PluginDesc *d) {
      d->detach(host);
      return 1;
    });
  if (entry.module && dlclose(entry.module) != 0) return false;
  int last = libraries.count() - 1;
  if (index != last) *libraries.item(index) = *libraries.item(last);
  libraries.setCount(last, false);
  return true;
}

// The search starts at 1, so passing the built-in library gives 0 and leaves it in place.
int DefaultPluginManager::unloadLibrary(PluginLibDesc *library, PluginHost *host) {
  for (int i = 1; i < libraries.count(); i++)
    if (libraries.item(i)->library == library) return unloadEntry(i, host) ? 1 : 0;
  return 0;
}

int DefaultPluginManager::unloadAll(PluginHost *host) {
  bool all = true;
  // Going downward is what makes unloadEntry's move harmless: the entry moved into slot i comes
  // from a higher index and has already been tried. One failure does not stop the rest.
  for (int i = libraries.count() - 1; i >= 1; i--)
    if (!unloadEntry(i, host)) all = false;
  return all ? 1 : 0;
}

// Registering a descriptor again detaches it first and then appends it anew, so it is listed once
// and each attach is paired with a detach. Null is accepted and ignored.
int DefaultPluginManager::registerPluginDesc(PluginDesc *desc, PluginHost *host) {
  if (!desc) return 1;
  if (systemLib.remove(desc)) desc->detach(host);
  systemLib.add(desc);
  desc->attach(host);
  return 1;
}

int DefaultPluginManager::unregisterPluginDesc(PluginDesc *desc, PluginHost *host) {
  if (desc && systemLib.remove(desc)) desc->detach(host);
  return 1;
}

// Each descriptor is detached while the table still lists it; only then is the table released.
int DefaultPluginManager::unregisterAllDescs(PluginHost *host) {
  for (int i = systemLib.count() - 1; i >= 0; i--) systemLib.item(i)->detach(host);
  systemLib.freeMem();
  return 1;
}

// The result is the full count even when the callback stops early, and it includes the built-in
// library, so it is at least 1.
int DefaultPluginManager::enumLibraries(EnumLibraryCallback *cb) {
  int n = libraries.count();
  if (cb)
    for (int i = n - 1; i >= 0; i--)
      if (cb->call(libraries.item(i)->library) == 0) break;
  return n;
}

int DefaultPluginManager::enumPluginDescs(EnumPluginDescCallback *cb) {
  int counted = 0;
  bool stopped = false;
  // Returning 0 ends only the walk of the current library; stopped is what ends the outer loop.
  // The descriptor that stops the walk is counted too: stopping at the second one visited returns
  // 2.
  auto count = [&](PluginDesc *d) {
    counted++;
    if (cb && cb->call(d) == 0) {
      stopped = true;
      return 0;
    }
    return 1;
  };
  for (int i = libraries.count() - 1; i >= 0 && !stopped; i--)
    if (PluginLibDesc *lib = libraries.item(i)->library) enumDescs(lib, count);
  return counted;
}

// The comparison is exact, including case, and descriptors without a name are passed over. The
// first match wins, so the library with the higher table index hides a same-named type below it.
PluginDesc *DefaultPluginManager::findPluginDescByName(const char *typeName) {
  if (!typeName) return nullptr;
  PluginDesc *found = nullptr;
  enumDescs(this, [&](PluginDesc *d) {
    const char *name = d->getName();
    if (name && strcmp(name, typeName) == 0) {
      found = d;
      return 0;
    }
    return 1;
  });
  return found;
}

PluginDesc *DefaultPluginManager::findPluginDesc(uint64_t pluginID) {
  PluginDesc *found = nullptr;
  enumDescs(this, [&](PluginDesc *d) {
    if (d->getPluginID() == pluginID) {
      found = d;
      return 0;
    }
    return 1;
  });
  return found;
}

Plugin *DefaultPluginManager::newPluginByID(uint64_t pluginID, PluginHost *host, uint64_t instanceID) {
  // Checked before anything is created, so a refused id leaves no instance to clean up.
  if (instanceID != 0 && findPlugin(instanceID)) return nullptr;
  if (instanceID == 0) {
    // Ids that explicitly numbered plug-ins hold are skipped, never displaced.
    do counter++;
    while (plugins.count(counter));
    // With the counter at 5 and ids 6 and 7 held, the new id is 8. The counter stays advanced even
    // if creation fails below, which leaves a gap in the numbering.
    instanceID = counter;
  }
  PluginDesc *desc = findPluginDesc(pluginID);
  if (!desc) return nullptr;
  Plugin *plugin = desc->newPlugin(host);
  if (!plugin) return nullptr;
  plugin->setInstanceId(instanceID);
  plugins[instanceID] = plugin;
  return plugin;
}

int DefaultPluginManager::deletePlugin(Plugin *plugin) {
  if (!plugin) return 0;
  auto it = plugins.find(plugin->getInstanceId());
  // The pointer is compared as well as the id, so a plug-in that merely shares an id with a
  // managed one does not push that one out. The entry goes before the instance is deleted, so the
  // map never holds a dangling pointer.
  if (it != plugins.end() && it->second == plugin) plugins.erase(it);
  PluginDesc *desc = plugin->getPluginDesc();
  if (!desc) return 0;
  desc->deletePlugin(plugin);
  return 1;
}

void DefaultPluginManager::deleteAll() {
  std::map<uint64_t, Plugin *> all;
  // The map is emptied first, so a plug-in that calls back into the manager while being deleted
  // finds no instances and cannot disturb this loop.
  all.swap(plugins);
  for (auto &entry : all)
    if (PluginDesc *desc = entry.second->getPluginDesc()) desc->deletePlugin(entry.second);
  counter = 0;
}

// The callback must not delete or renumber the instance it is given, since erasing the current map
// entry invalidates the loop's iterator.
int DefaultPluginManager::enumPlugins(EnumPluginCallback *cb) {
  int n = int(plugins.size());
  if (cb)
    for (auto &entry : plugins)
      if (cb->call(entry.second) == 0) break;
  return n;
}

Plugin *DefaultPluginManager::findPlugin(uint64_t instanceID) {
  auto it = plugins.find(instanceID);
  return it == plugins.end() ? nullptr : it->second;
}

int DefaultPluginManager::saveIDCounter(PStream *stream) {
  if (!stream) return 0;
  unsigned char rec[12];
  // Shifting bytes out fixes the layout whatever the machine's byte order: version 256 is written
  // as 0, 1, 0, 0.
  for (int i = 0; i < 4; i++) rec[i] = uint8_t(kIdRecordVersion >> (8 * i));
  for (int i = 0; i < 8; i++) rec[4 + i] = uint8_t(counter >> (8 * i));
  uint32_t n;
  stream->write(rec, 4, &n);
  stream->write(rec + 4, 8, &n);
  return 1;
}

int DefaultPluginManager::loadIDCounter(PStream *stream) {
  if (!stream) return 0;
  unsigned char b[8];
  uint32_t n = 0;
  if (stream->read(b, 4, &n) != 0 || n != 4) return 0;
  uint32_t version = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  if (version != kIdRecordVersion) return 0;
  // A short record keeps the counter as it was.
  if (stream->read(b, 8, &n) != 0 || n != 8) return 0;
  uint64_t value = 0;
  // Starts at the highest byte, so bytes 5, 1 and six zeros give 1 * 256 + 5 = 261. The counter is
  // assigned only after both reads succeeded.
  for (int i = 7; i >= 0; i--) value = value << 8 | b[i];
  counter = value;
  return 1;
}

// A plug-in the manager did not hold before becomes managed here under newID. The counter is not
// moved; newPluginByID steps over the id when it gets there.
int DefaultPluginManager::changePluginID(Plugin *plugin, uint64_t newID) {
  if (!plugin) return 0;
  uint64_t oldID = plugin->getInstanceId();
  if (oldID == newID) return 1;
  // Moving onto a held id would drop its holder from the manager.
  auto held = plugins.find(newID);
  if (held != plugins.end() && held->second != plugin) return 0;
  auto it = plugins.find(oldID);
  if (it != plugins.end() && it->second == plugin) plugins.erase(it);
  plugin->setInstanceId(newID);
  plugins[newID] = plugin;
  return 1;
}

bool DefaultPluginManager::getPluginFileName(Plugin *plugin, char *buffer, int size) {
  if (!plugin) return false;
  uint64_t typeID = plugin->getTypeID();
  for (int i = 0; i < libraries.count(); i++) {
    LibraryEntry &entry = *libraries.item(i);
    bool defines = false;
    if (entry.library)
      enumDescs(entry.library, [&](PluginDesc *d) {
        // The walk ends at the first match, so defines keeps the result of the last descriptor
        // compared.
        defines = d->getPluginID() == typeID;
        return defines ? 0 : 1;
      });
    if (defines) {
      copyString(buffer, entry.path.c_str(), size);
      return true;
    }
  }
  // Reached when no library lists the type; the buffer is then left untouched.
  return false;
}

} // namespace LUtils
