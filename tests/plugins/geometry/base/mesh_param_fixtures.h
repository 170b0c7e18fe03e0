// Mesh parameters as scene data gives them, for the mesh data and mesh
// instance tests: int and vector lists and a map_channels list read element
// by element.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "utils/params/list_params.h"

namespace meshparams {

using namespace LUtils;

inline std::unique_ptr<DefIntListParam> ints(const char *name, const std::vector<int> &v) {
  auto p = std::make_unique<DefIntListParam>(name);
  p->setCount(int(v.size()));
  for (size_t i = 0; i < v.size(); i++) *p->item(int(i)) = v[i];
  return p;
}

inline std::unique_ptr<DefVectorListParam> vecs(const char *name, const std::vector<Vector> &v) {
  auto p = std::make_unique<DefVectorListParam>(name);
  p->setCount(int(v.size()));
  for (size_t i = 0; i < v.size(); i++) *p->item(int(i)) = v[i];
  return p;
}

// map_channels as scene data gives it: a list of [id, uvw vertices, uvw faces]
// lists, read element by element; an entry with isList false is a plain int.
class ChannelsParam : public LumoPluginParameter {
public:
  struct Channel {
    int id;
    std::vector<Vector> uvw;
    std::vector<int> faces;
    bool isList = true;
  };
  explicit ChannelsParam(std::vector<Channel> c) : channels(std::move(c)) {}
  const char *getName() override { return "map_channels"; }
  int getCount(double) override {
    if (sub == 1) return int(cur().uvw.size());
    if (sub == 2) return int(cur().faces.size());
    return open >= 0 ? 3 : int(channels.size());
  }
  LumoParameterType getType(int i, double) override {
    if (open < 0) return channels[size_t(i)].isList ? paramtype_list : paramtype_int;
    if (sub == 1) return paramtype_vector;
    if (sub == 2) return paramtype_int;
    return i == 0 ? paramtype_int : paramtype_list;
  }
  int openList(int i) override {
    (open < 0 ? open : sub) = i;
    return 0;
  }
  void closeList(int) override { (sub >= 0 ? sub : open) = -1; }
  int getInt(int i, double) override { return sub == 2 ? cur().faces[size_t(i)] : cur().id; }
  Vector getVector(int i, double) override { return cur().uvw[size_t(i)]; }

private:
  Channel &cur() { return channels[size_t(open)]; }
  std::vector<Channel> channels;
  int open = -1, sub = -1;
};

} // namespace meshparams
