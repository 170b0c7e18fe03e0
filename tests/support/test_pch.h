// The headers most test programs include, precompiled once a tree for the
// GoogleTest programs (cmake/LumoTesting.cmake): GoogleTest, the standard
// headers most tests use and the SDK headers they share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <lumo/lumo_context.h>
#include <lumo/sdk.h>
#include <utils/params/def_params.h>
