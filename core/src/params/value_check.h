// The range check of a value on its way from a parameter into an instance's
// member: a number against its parameter's range, every float of a value for
// being finite. The verdict says what the member gets and why.
#pragma once

#include <string>

#include "lumo/parameter_list_desc.h"

namespace LUtils {

struct ValueVerdict {
  enum Kind { Kept, Clamped, Refused };
  Kind kind = Kept;
  // The value the member gets when clamped.
  double used = 0.0;
  // What is wrong with the value, for the warning ("" when kept).
  std::string why;
};

// A number given for a parameter with that range (null: none).
ValueVerdict checkNumber(double value, const ParamRange *range);
// The floats of a colour, vector, matrix or transform value.
ValueVerdict checkComponents(const float *values, int count);

// A number as the warnings write it: integers whole, a float in the fewest
// digits that read back as it, others in nine digits, and "nan", "inf",
// "-inf".
std::string numberText(double value);

} // namespace LUtils
