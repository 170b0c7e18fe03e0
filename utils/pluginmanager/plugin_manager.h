// PluginManager: finds plug-in libraries (lumo_*.so) on disk, registers the
// descriptors they list, and creates, finds and deletes plug-in instances
// under 64-bit instance ids.
#pragma once

#include <cstdint>

#include "utils/plugin/plugin_model.h"

namespace LUtils {

class ProgressCallback;
class PStream;

// Takes no lock: loading, unloading, registration and the creation, deletion
// and renumbering of instances run alone; the finds and enumerations may run
// on several threads while nothing changes. Descriptor searches walk the
// libraries from the newest down to the built-in "SystemLib". The manager owns
// the loaded modules, not the instances (their descriptors delete them).
// Virtual operations keep this order: separately built code calls them.
class PluginManager : public PluginBase {
public:
  // Loads every file matching mask (a folder and a file-name pattern) and
  // returns the library descriptor of the last one that loaded, or null.
  virtual PluginLibDesc *loadLibrary(const char *mask, PluginHost *host, ProgressCallback *progress) = 0;
  // 1 on success; 0 when not loaded or the module cannot be unloaded.
  virtual int unloadLibrary(PluginLibDesc *library, PluginHost *host) = 0;
  // 1 when every loaded library was unloaded.
  virtual int unloadAll(PluginHost *host) = 0;
  virtual int registerPluginDesc(PluginDesc *desc, PluginHost *host) = 0;
  virtual int unregisterPluginDesc(PluginDesc *desc, PluginHost *host) = 0;
  virtual int unregisterAllDescs(PluginHost *host) = 0;
  // Newest library first; returns the number of libraries.
  virtual int enumLibraries(EnumLibraryCallback *cb) = 0;
  // Returns the number of descriptors visited (all of them for a null cb).
  virtual int enumPluginDescs(EnumPluginDescCallback *cb) = 0;
  virtual PluginDesc *findPluginDescByName(const char *typeName) = 0;
  virtual PluginDesc *findPluginDesc(uint64_t pluginID) = 0;
  // The type by name; instance id 0 takes the next automatic id.
  virtual Plugin *newPlugin(const char *typeName, PluginHost *host, uint64_t instanceID);
  virtual Plugin *newPluginByID(uint64_t pluginID, PluginHost *host, uint64_t instanceID) = 0;
  virtual int deletePlugin(Plugin *plugin) = 0;
  // Deletes every instance and resets the id counter.
  virtual void deleteAll() = 0;
  // Ascending instance id; returns the number of instances.
  virtual int enumPlugins(EnumPluginCallback *cb) = 0;
  virtual Plugin *findPlugin(uint64_t instanceID) = 0;
  // The id counter record: u32 version 256, u64 counter, little-endian.
  virtual int saveIDCounter(PStream *stream) = 0;
  virtual int loadIDCounter(PStream *stream) = 0;
  // 0 (changing nothing) when another plug-in holds newID.
  virtual int changePluginID(Plugin *plugin, uint64_t newID) = 0;
  // Path of the library defining the plug-in's type ("" for a built-in type).
  virtual bool getPluginFileName(Plugin *plugin, char *buffer, int size) = 0;
};

PluginManager *newDefaultPluginManager();
// Nothing for null.
void deleteDefaultPluginManager(PluginManager *manager);

} // namespace LUtils
