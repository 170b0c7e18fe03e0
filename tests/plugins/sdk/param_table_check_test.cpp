// The parameter tables of every plug-in library of the build: each described
// parameter is bound to exactly one member of its own, of a kind that holds
// its type, nothing is bound that is not described, and every default lies
// within its parameter's range. The same check finds
// the faults of a fixture library written wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "lumo/parameter_list_desc.h"
#include "lumo/plugin_host.h"
#include "plugins/sdk/param_table.h"
#include "tests/support/build_paths.h"
#include "utils/params/plugin_parameter.h"
#include "utils/plugin/enum_callbacks.h"
#include "utils/plugin/plugin.h"
#include "utils/plugin/plugin_desc.h"
#include "utils/pluginmanager/plugin_manager.h"

using namespace LUtils;

namespace param_table_check {

// Collects every descriptor the manager offers; the return value 1 asks for the next one.
struct Descs : EnumPluginDescCallback {
  int call(PluginDesc *d) override {
    all.push_back(d);
    return 1;
  }
  std::vector<PluginDesc *> all;
};

// One line per fault of one type, "<type>: <what>".
void checkType(PluginManager &manager, LumoPluginHost &host, PluginDesc *desc, std::vector<std::string> &faults) {
  const std::string type = desc->getName();
  auto fault = [&](const std::string &what) { faults.push_back(type + ": " + what); };
  LumoParameterListDesc *pd = host.getParameterDesc(desc->getPluginID());
  const int n = pd ? pd->getNumParams() : 0;
  auto *table = static_cast<LumoSDK::ParamTableInterface *>(desc->newInterface(LumoSDK::EXT_PARAM_TABLE));
  // A missing table counts as a fault only when the type describes parameters; a type with none
  // has nothing to bind.
  if (!table) {
    if (n > 0) fault("no parameter table");
    return;
  }
  // Member offsets are measured on a live object, so the check needs an instance. Both early
  // returns come before this one has to be deleted.
  Plugin *instance = manager.newPlugin(type.c_str(), &host, 0);
  if (!instance) {
    fault("no instance");
    return;
  }
  // Counts the table entries per described parameter; each count must end at exactly 1. The set
  // beside it holds the offsets already taken.
  std::vector<int> uses(size_t(n), 0);
  std::set<std::ptrdiff_t> members;
  const std::ptrdiff_t size = std::ptrdiff_t(table->getInstanceSize());
  for (int i = 0; i < table->getNumEntries(); i++) {
    const std::string name = table->getEntryName(i);
    // The index is -1 when the type has no description or the name is not in it. Such an entry is
    // reported once and skips the kind and offset checks, which need an index.
    const int index = pd ? pd->findParam(name.c_str()) : -1;
    if (index < 0) {
      fault("binds \"" + name + "\", which is not described");
      continue;
    }
    uses[size_t(index)]++;
    if (!LumoSDK::ParamTable::accepts(LumoSDK::ParamKind(table->getEntryKind(i)), pd->getParamType(index)))
      fault(name + " is bound to a member of kind " + std::to_string(table->getEntryKind(i)) + " for type " +
            std::to_string(pd->getParamType(index)));
    // A member must start inside [0, size); a second entry with the same offset is caught because
    // insert then reports that nothing was added.
    const std::ptrdiff_t at = table->getEntryOffset(i, instance);
    if (at < 0 || at >= size)
      fault(name + " is bound outside the instance " + std::to_string(at) + " " + std::to_string(size));
    else if (!members.insert(at).second) fault(name + " shares its member");
  }
  // A count of 0 means described but never bound. Two entries named "gain" find the same index and
  // leave a 2, even when they point at different members.
  for (int j = 0; j < n; j++)
    if (uses[size_t(j)] != 1)
      fault(std::string(pd->getParamName(j)) + " is bound to " + std::to_string(uses[size_t(j)]) + " members");
  // A default lies within its parameter's range.
  for (int j = 0; j < n; j++) {
    ParamRange range{};
    LumoPluginParameter *def = pd->getParamDefault(j);
    // Parameters without a range, without a default or with an empty list as default have no value
    // to compare. A single value has a negative count and goes on.
    if (!pd->getParamRange(j, range) || !def || def->getCount(0.0) == 0) continue;
    const int type = pd->getParamType(j);
    const double v = type == paramtype_int     ? double(def->getInt(0, 0.0))
                     : type == paramtype_float ? double(def->getFloat(0, 0.0))
                                               : def->getDouble(0, 0.0);
    // Written as a negated "inside" test so that a NaN, for which both comparisons are false, is
    // reported too.
    if (!(v >= range.min && v <= range.max))
      fault(std::string(pd->getParamName(j)) + "'s default " + std::to_string(v) + " is outside its range");
  }
  manager.deletePlugin(instance);
}

// Loads one folder, checks each type found and unloads everything again. The faults are returned
// as strings of their own, so they stay valid after the libraries and their descriptors are gone.
std::vector<std::string> tableFaults(const std::string &folder, int *types = nullptr) {
  LumoPluginHost host;
  PluginManager *manager = newDefaultPluginManager();
  manager->loadLibrary((folder + "/lumo_*.so").c_str(), &host, nullptr);
  Descs descs;
  manager->enumPluginDescs(&descs);
  std::vector<std::string> faults;
  for (PluginDesc *d : descs.all) checkType(*manager, host, d, faults);
  if (types) *types = int(descs.all.size());
  manager->deleteAll();
  manager->unloadAll(&host);
  deleteDefaultPluginManager(manager);
  return faults;
}

TEST(ParamTables, EveryParameterOfTheBuildsPluginsIsBoundOnce) {
  int types = 0;
  EXPECT_EQ(tableFaults(LumoTest::inBuild(LUMO_PLUGIN_DIR), &types), std::vector<std::string>{});
  // A folder from which nothing loads would also give no faults, so a lower bound on the types
  // keeps the test from passing on nothing.
  EXPECT_GE(types, 20);
}

TEST(ParamTables, TheCheckFindsTheFaultsOfAWrongLibrary) {
  std::vector<std::string> faults = tableFaults(LumoTest::inBuild(LUMO_SDK_BAD_FIXTURE_DIR));
  // Sorting makes the comparison independent of the order in which libraries and types are
  // enumerated. The whole list is compared, so an extra fault fails the test as much as a missing
  // one.
  std::sort(faults.begin(), faults.end());
  EXPECT_EQ(faults, (std::vector<std::string>{
                        "FixtureHandBound: no parameter table",
                        "FixtureNameless: binds \"\", which is not described",
                        "FixtureTwice: gain is bound to 2 members",
                    }));
}

} // namespace param_table_check
