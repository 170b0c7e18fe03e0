// MyInterpolatingInterface: the key times of a keyframed value, as the
// renderer core reads them to decide where in time to sample it.
#pragma once

#include <cstdint>

#include "utils/plugin/plugin_interface.h"

namespace LUtils {

// The id has 48 significant bits and is matched on all 64.
constexpr uint64_t EXT_INTERPOLATING = 0xBABADED00001ull;

// Implemented by the animated parameters; asked for by id through
// newInterface. Read from render threads at the same time; the answers do
// not change during a render.
class MyInterpolatingInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_INTERPOLATING; }
  PluginBase *getPlugin() override { return nullptr; }
  const char *getInterfaceName() override { return "EXT_INTERPOLATING"; }

  // Number of keys of the value.
  virtual int getNumKeyFrames() = 0;
  // Time of key i (0 to getNumKeyFrames() - 1), keys in ascending order, on
  // the renderer's time scale.
  virtual double getKeyFrameTime(int i) = 0;
  virtual bool isIncremental() { return true; }
};

} // namespace LUtils
