// The sample types of lumo/image_file.h by the names the test drivers take
// on their command lines (default, uint8, uint16, half, float32, rgbe).
#pragma once

#include <string>

#include "lumo/image_file.h"

namespace LumoTest {

inline LUtils::ImageSampleType sampleTypeNamed(const std::string &name) {
  using T = LUtils::ImageSampleType;
  if (name == "uint8") return T::uint8;
  if (name == "uint16") return T::uint16;
  if (name == "half") return T::half;
  if (name == "float32") return T::float32;
  if (name == "rgbe") return T::rgbe;
  return T::formatDefault;
}

} // namespace LumoTest
