// ParamListScope: enters one element of a nested list parameter (mapping
// channels, multi-material entries, pairs) and leaves it again with exactly
// the handle openList gave, whatever that handle is.
#pragma once

#include "utils/params/plugin_parameter.h"

namespace LUtils {

// Lives on the reader's stack; one reader enters a parameter at a time.
class ParamListScope {
public:
  ParamListScope(LumoPluginParameter *p, int index) : param(p), handle(p ? p->openList(index) : 0) {}
  ~ParamListScope() {
    if (param) param->closeList(handle);
  }
  ParamListScope(const ParamListScope &) = delete;
  ParamListScope &operator=(const ParamListScope &) = delete;

  // What openList returned.
  int getHandle() const { return handle; }

private:
  LumoPluginParameter *param;
  int handle;
};

} // namespace LUtils
