// Plain-text listing of the loaded plug-in libraries and their types.
#include <ostream>

#include "lumo/scene_xml_writer.h"
#include "utils/plugin/plugin_model.h"
#include "utils/pluginmanager/plugin_manager.h"
#include "utils/streams/file_replace.h"

namespace LUtils {

namespace {

// Prints each library of a plug-in manager, followed by the plug-ins it describes, through two
// nested enumeration callbacks. LibraryLister writes a library's heading, then runs a TypeLister
// over its descriptions on the same stream, so the entries land between heading and closing line.
// Both hold the stream by reference and must not outlive it.
class TypeLister : public EnumPluginDescCallback {
public:
  explicit TypeLister(std::ostream &out) : out_(out) {}
  int call(PluginDesc *desc) override {
    if (!desc) return 1;
    const char *name = desc->getName();
    out_ << "Found plugin: " << (name ? name : "<no name>") << '\n';
    return 1;
  }

private:
  std::ostream &out_;
};

class LibraryLister : public EnumLibraryCallback {
public:
  explicit LibraryLister(std::ostream &out) : out_(out) {}
  int call(PluginLibDesc *lib) override {
    if (!lib) return 1;
    const char *name = lib->getName();
    out_ << "Found library: " << (name ? name : "<no name>");
    if (const char *description = lib->getDescription()) out_ << "\tDescription: " << description;
    out_ << "\nEnumerating library plugin(s)...\n";
    TypeLister types(out_);
    lib->enumPluginDescs(&types);
    out_ << "\nEnumeration complete\n\n";
    return 1;
  }

private:
  std::ostream &out_;
};

} // namespace

void writeLibraryListing(PluginManager &manager, std::ostream &out) {
  LibraryLister libraries(out);
  manager.enumLibraries(&libraries);
}

// A null path fails before anything is opened. Otherwise the result is that of commit, asked for
// only once the whole listing has been written.
bool writeLibraryListing(PluginManager &manager, const char *path) {
  if (!path) return false;
  FileReplacement file(path);
  ReplacementStream out(file);
  writeLibraryListing(manager, out);
  return out.commit();
}

} // namespace LUtils
