// Parameter values in the core's byte encoding: a decoded value owns its
// parameter object and the texts the object points at.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace LUtils {

class LumoPluginParameter;
class PluginManager;

class DecodedParam {
public:
  DecodedParam(std::string name, std::string outName) : name_(std::move(name)), outName_(std::move(outName)) {}
  LumoPluginParameter *get() const { return param_.get(); }
  const char *name() const { return name_.c_str(); }
  const char *outName() const { return outName_.empty() ? nullptr : outName_.c_str(); }
  void set(LumoPluginParameter *p) { param_.reset(p); }

private:
  std::string name_, outName_;
  std::unique_ptr<LumoPluginParameter> param_;
};

// The value of `bytes` bytes decoded as type; null when the type has no
// encoding or the bytes do not hold exactly one value of it. Plug-in
// references are looked up in manager (an unknown id gives no plug-in).
std::unique_ptr<DecodedParam> decodeParamValue(const char *name, const unsigned char *value, uint32_t bytes, int type,
                                               PluginManager *manager);

} // namespace LUtils
