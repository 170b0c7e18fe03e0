// Parameters of any shape for the NURBS plug-ins' tests: single values and
// lists whose elements may be lists themselves, read through the plug-ins'
// own list scopes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lumo/sdk.h"

namespace geom_static_nurbs_test {

using namespace LUtils;

// A parameter value of any shape: one value (count -1) or a list whose
// elements may be lists themselves.
struct Item {
  Vector v = Vector(0, 0, 0);
  float f = 0.0f;
  int i = 0;
  PluginBase *obj = nullptr;
  std::vector<Item> sub;
};
inline Item vec(float x, float y, float z) {
  Item it;
  it.v = Vector(x, y, z);
  return it;
}
inline Item num(float f) {
  Item it;
  it.f = f;
  it.i = int(f);
  return it;
}
inline Item obj(PluginBase *o) {
  Item it;
  it.obj = o;
  return it;
}
inline Item list(std::vector<Item> items) {
  Item it;
  it.sub = std::move(items);
  return it;
}

class TreeParam : public LumoPluginParameter {
public:
  TreeParam(std::string n, std::vector<Item> items, bool one = false)
      : name(std::move(n)), top(std::move(items)), single(one) {}
  const char *getName() override { return name.c_str(); }
  int getCount(double) override { return single && open.empty() ? -1 : int(cur().size()); }
  int openList(int i) override {
    open.push_back(&cur().at(size_t(i)).sub);
    return 41;
  }
  void closeList(int handle) override {
    EXPECT_EQ(handle, 41);
    open.pop_back();
  }
  int getInt(int i, double) override { return at(i).i; }
  float getFloat(int i, double) override { return at(i).f; }
  int getBool(int i, double) override { return at(i).i; }
  Vector getVector(int i, double) override { return at(i).v; }
  PluginBase *getObject(int i, double, const char **) override { return at(i).obj; }

private:
  std::vector<Item> &cur() { return open.empty() ? top : *open.back(); }
  Item &at(int i) { return cur().at(size_t(single && open.empty() ? 0 : i)); }

  std::string name;
  std::vector<Item> top;
  bool single;
  std::vector<std::vector<Item> *> open;
};

} // namespace geom_static_nurbs_test
