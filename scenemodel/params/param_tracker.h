// LumoPluginParamTracker: owns the parameter objects a scene record creates
// for itself, so that they live exactly as long as the record keeps them.
#pragma once

#include <memory>
#include <vector>

#include "scenemodel/params/serial_list_params.h"

namespace TmkLumoCore {

// A list held only by the tracker is destroyed when the tracker drops it
// (clear, or the tracker's destruction). One thread at a time.
class LumoPluginParamTracker {
public:
  LumoPluginParamTracker() = default;
  virtual ~LumoPluginParamTracker() = default;
  LumoPluginParamTracker(const LumoPluginParamTracker &) = delete;
  LumoPluginParamTracker &operator=(const LumoPluginParamTracker &) = delete;

  // Takes ownership of p and returns it.
  DefSerialIntListParam *track(DefSerialIntListParam *p) { return keep(p); }
  DefSerialVectorListParam *track(DefSerialVectorListParam *p) { return keep(p); }
  void clear() { owned_.clear(); }
  size_t size() const { return owned_.size(); }

private:
  template <class T> T *keep(T *p) {
    owned_.push_back(std::shared_ptr<LUtils::LumoPluginParameter>(p));
    return p;
  }
  std::vector<std::shared_ptr<LUtils::LumoPluginParameter>> owned_;
};

} // namespace TmkLumoCore
