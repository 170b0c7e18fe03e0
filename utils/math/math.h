// The utility library's math value types in one include.
#pragma once

#include "utils/math/color.h"
#include "utils/math/constants.h"
#include "utils/math/matrix.h"
#include "utils/math/transform.h"
#include "utils/math/vector.h"
