// The plug-in object model: interface lists, plug-ins without descriptor and
// the built-in library descriptor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utils/plugin/plugin_model.h"

using namespace LUtils;

namespace {
// Checks how a plug-in object finds and releases its interfaces, what a plug-in says about its
// type with and without a descriptor, and how the built-in library lists and removes descriptors.
// Small test classes supply the interfaces, descriptors and callbacks. Releases are noted in this
// shared log, so a test that reads it clears it first.
std::vector<std::string> releaseLog;

class NamedInterface : public PluginInterface {
public:
  NamedInterface(PluginBase *o, uint64_t i, std::string n) : owner(o), id(i), name(std::move(n)) {}
  uint64_t getInterfaceID() override { return id; }
  PluginBase *getPlugin() override { return owner; }
  void release() override {
    // The name is logged before the base class gets the call, so the record does not depend on
    // what the base does with the object.
    releaseLog.push_back(name);
    PluginInterface::release();
  }
  PluginBase *owner;
  uint64_t id;
  std::string name;
};

class TypeDesc : public PluginDesc {
public:
  TypeDesc(const char *n, uint64_t i) : name(n), id(i) {}
  uint64_t getPluginID() override { return id; }
  Plugin *newPlugin(PluginHost *) override { return nullptr; }
  void deletePlugin(Plugin *) override {}
  int supportsInterface(uint64_t) override { return 0; }
  const char *getName() override { return name; }
  const char *name;
  uint64_t id;
};

class StopAt : public EnumPluginDescCallback {
public:
  explicit StopAt(int n) : stopAt(n) {}
  // Counting comes before the comparison, so the first call is number 1 and a stopAt of 0 never
  // stops.
  int call(PluginDesc *) override { return ++calls == stopAt ? 0 : 1; }
  int stopAt, calls = 0;
};

class WithDesc : public Plugin {
public:
  explicit WithDesc(PluginDesc *d) : desc(d) {}
  PluginDesc *getPluginDesc() override { return desc; }
  PluginDesc *desc;
};
} // namespace

TEST(PluginBase, NewestInterfaceWinsAndRemovalUncoversOlder) {
  PluginBase obj;
  NamedInterface first(&obj, 42, "first"), second(&obj, 42, "second"), other(&obj, 7, "other");
  EXPECT_EQ(obj.addInterface(&first, 0), 1);
  EXPECT_EQ(obj.addInterface(nullptr, 0), 1); // null entries are skipped by lookups
  EXPECT_EQ(obj.addInterface(&second, 0), 1);
  EXPECT_EQ(obj.newInterface(42), &second);
  // The interface with id 7 was not added, so the lookup finds nothing and removing it below
  // returns 0.
  EXPECT_EQ(obj.newInterface(7), nullptr);
  EXPECT_EQ(obj.removeInterface(&other), 0);
  EXPECT_EQ(obj.removeInterface(&second), 1);
  EXPECT_EQ(obj.newInterface(42), &first);
  EXPECT_EQ(queryInterface(&obj, 42), &first);
  EXPECT_EQ(queryInterface(nullptr, 42), nullptr);
}

TEST(PluginBase, OwnedInterfacesReleasedOldestFirst) {
  releaseLog.clear();
  // The interfaces outlive the object, which only records their release.
  NamedInterface a(nullptr, 1, "a"), b(nullptr, 2, "b"), c(nullptr, 3, "c"), loose(nullptr, 4, "loose");
  {
    PluginBase obj;
    obj.addInterface(&a, 1);
    // Added with 0, it stays with the caller: destroying the object releases the others around it
    // but not this one.
    obj.addInterface(&loose, 0);
    obj.addInterface(&b, 1);
    obj.addInterface(&c, 1);
  }
  EXPECT_EQ(releaseLog, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(Plugin, NameAndTypeQueries) {
  Plugin bare;
  EXPECT_EQ(bare.getTypeName(), nullptr);
  EXPECT_EQ(bare.getTypeID(), 0u);
  EXPECT_EQ(bare.getName(), nullptr);
  EXPECT_EQ(bare.getInstanceId(), 0u);
  bare.setName("first");
  bare.setName("second");
  EXPECT_STREQ(bare.getName(), "second");

  TypeDesc desc("GeomThing", 2004121310);
  WithDesc typed(&desc);
  EXPECT_STREQ(typed.getTypeName(), "GeomThing");
  EXPECT_EQ(typed.getTypeID(), 2004121310u);
  EXPECT_EQ(desc.getNoticeText(), nullptr);
}

TEST(SystemLibDesc, EnumerationStopsAndRemovalMovesTheLast) {
  SystemLibDesc lib;
  EXPECT_STREQ(lib.getName(), "SystemLib");
  EXPECT_STREQ(lib.getDescription(), "System plugins");
  TypeDesc d[5] = {{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}, {"E", 5}};
  for (TypeDesc &x : d) lib.add(&x);
  StopAt third(3);
  // The callback runs three times, but the descriptor it stops at is not counted.
  EXPECT_EQ(lib.enumPluginDescs(&third), 2);
  EXPECT_EQ(third.calls, 3);
  StopAt never(0);
  EXPECT_EQ(lib.enumPluginDescs(&never), 5);
  EXPECT_EQ(lib.enumPluginDescs(nullptr), 5);
  // The last entry fills the hole: A, B, C, D, E becomes A, E, C, D. Positions are therefore not
  // stable across a removal.
  EXPECT_TRUE(lib.remove(&d[1]));
  EXPECT_FALSE(lib.remove(&d[1]));
  ASSERT_EQ(lib.count(), 4);
  EXPECT_EQ(lib.item(1), &d[4]);
  EXPECT_EQ(lib.item(3), &d[3]);
}
