// TableRandom for the texture tables: the utility library's generator.
#pragma once

#include "utils/math/table_random.h"

namespace LumoTextures {
using LUtils::TableRandom;
} // namespace LumoTextures
