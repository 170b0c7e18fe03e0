// The scene model's multi-material list.
#include "scenemodel/params/def_multi_mtl_param.h"

namespace TmkLumoCore {

// Holds pairs of id and material pointer and serves them through a stack of open lists. The first
// openList selects the entry that getInt and getObject read. The materials are not deleted here.
DefMultiMtlParam::DefMultiMtlParam(const char *name) : name_(name ? name : "") {}

bool DefMultiMtlParam::add(LUtils::PluginBase *material, int id) {
  // Refusing negative ids keeps the -1 that getInt returns for no entry distinct from a stored id.
  if (!material || id < 0) return false;
  entries_.emplace_back(id, material);
  return true;
}

int DefMultiMtlParam::getCount(double) {
  if (openLists_.empty()) return int(entries_.size());
  return openLists_.size() == 1 ? 2 : -1;
}

int DefMultiMtlParam::openList(int i) {
  int handle = 0;
  if (openLists_.empty()) {
    current_ = i;
    // Deeper opens return 0, so closing them keeps the current entry.
    handle = kTopHandle;
  }
  openLists_.push_back(i);
  return handle;
}

void DefMultiMtlParam::closeList(int handle) {
  if (!openLists_.empty()) openLists_.pop_back();
  if (handle == kTopHandle) current_ = -1;
}

int DefMultiMtlParam::getInt(int i, double) { return i == 0 && entryValid() ? entries_[size_t(current_)].first : -1; }

LUtils::PluginBase *DefMultiMtlParam::getObject(int i, double, const char **) {
  return i == 1 && entryValid() ? entries_[size_t(current_)].second : nullptr;
}

} // namespace TmkLumoCore
