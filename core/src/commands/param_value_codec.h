// Parameter values in the core's byte encoding: a decoded value owns its
// parameter object and the texts the object points at.
#pragma once

#include <cstdint>
#include <deque>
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
  // Keeps a text the parameter points at for as long as this value lives.
  const char *keep(const char *text) { return texts_.emplace_back(text).c_str(); }

private:
  std::string name_, outName_;
  std::deque<std::string> texts_;
  std::unique_ptr<LumoPluginParameter> param_;
};

// The value of `bytes` bytes decoded as type; null when the type has no
// encoding or the bytes do not hold exactly one value of it. A list
// (paramtype_list) is a u32 count and per element its u32 type and value;
// its elements share one type (plug-in and texture kinds count as one) and
// decode into the typed list parameter of that type. Plug-in
// references are looked up in manager (an unknown id gives no plug-in).
std::unique_ptr<DecodedParam> decodeParamValue(const char *name, const unsigned char *value, uint32_t bytes, int type,
                                               PluginManager *manager);

} // namespace LUtils
