// DefaultPluginManager: the one implementation of PluginManager.
#pragma once

#include <map>
#include <string>

#include "utils/containers/table.h"
#include "utils/pluginmanager/plugin_manager.h"

namespace LUtils {

class DefaultPluginManager : public PluginManager {
public:
  DefaultPluginManager();
  DefaultPluginManager(const DefaultPluginManager &) = delete;
  DefaultPluginManager &operator=(const DefaultPluginManager &) = delete;
  // Unloads the libraries and unregisters the built-in descriptors; deletes no
  // instance (the owner calls deleteAll first).
  ~DefaultPluginManager() override;

  PluginLibDesc *loadLibrary(const char *mask, PluginHost *host, ProgressCallback *progress) override;
  int unloadLibrary(PluginLibDesc *library, PluginHost *host) override;
  int unloadAll(PluginHost *host) override;
  int registerPluginDesc(PluginDesc *desc, PluginHost *host) override;
  int unregisterPluginDesc(PluginDesc *desc, PluginHost *host) override;
  int unregisterAllDescs(PluginHost *host) override;
  int enumLibraries(EnumLibraryCallback *cb) override;
  int enumPluginDescs(EnumPluginDescCallback *cb) override;
  PluginDesc *findPluginDescByName(const char *typeName) override;
  PluginDesc *findPluginDesc(uint64_t pluginID) override;
  Plugin *newPluginByID(uint64_t pluginID, PluginHost *host, uint64_t instanceID) override;
  int deletePlugin(Plugin *plugin) override;
  void deleteAll() override;
  int enumPlugins(EnumPluginCallback *cb) override;
  Plugin *findPlugin(uint64_t instanceID) override;
  int saveIDCounter(PStream *stream) override;
  int loadIDCounter(PStream *stream) override;
  int changePluginID(Plugin *plugin, uint64_t newID) override;
  bool getPluginFileName(Plugin *plugin, char *buffer, int size) override;
  // Deletes the manager.
  virtual void release();

  uint64_t idCounter() const { return counter; }

private:
  struct LibraryEntry {
    std::string path; // full path; empty for the built-in library
    PluginLibDesc *library = nullptr;
    void *module = nullptr; // dlopen handle; null for the built-in library
  };
  PluginLibDesc *loadFile(const std::string &path, PluginHost *host, ProgressCallback *progress);
  // Detaches the entry's descriptors and unloads its module; true when the
  // entry left the table.
  bool unloadEntry(int index, PluginHost *host);

  SystemLibDesc systemLib;
  Table<LibraryEntry> libraries{100};
  std::map<uint64_t, Plugin *> plugins;
  uint64_t counter = 0;
};

} // namespace LUtils
