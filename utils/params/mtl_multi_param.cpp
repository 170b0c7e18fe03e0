// Depth-dependent reads of the multi-material list.
#include "utils/params/mtl_multi_param.h"

namespace LUtils {

// Reads a list of id and material pairs through depth_ and openIndex_: openList picks the entry at
// depth 0, and entryOpen lets getInt and getObject answer only at depth 1.
int DefMtlMultiParam::openList(int i) {
  int entered = 0;
  if (depth_ == 0) {
    openIndex_ = i;
    entered = 1;
  }
  // Counted even when nothing was entered, because closeList subtracts one on every call and the
  // two must stay balanced.
  depth_++;
  return entered;
}

int DefMtlMultiParam::getCount(double) {
  if (depth_ == 0) return materials.count();
  if (depth_ == 1) return 2;
  return -1;
}

LumoParameterType DefMtlMultiParam::getType(int i, double) {
  if (depth_ == 0 || depth_ == 1) return paramtype_list;
  if (depth_ == 2) {
    if (i == 0) return paramtype_int;
    if (i == 1) return paramtype_object;
  }
  return paramtype_unspecified;
}

int DefMtlMultiParam::getInt(int i, double) {
  // The owner may fill fewer ids than materials.
  if (i != 0 || !entryOpen() || openIndex_ >= ids.count()) return 0;
  return ids[openIndex_];
}

PluginBase *DefMtlMultiParam::getObject(int i, double, const char **) {
  if (i != 1 || !entryOpen()) return nullptr;
  return materials[openIndex_];
}

} // namespace LUtils
