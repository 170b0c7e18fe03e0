// The table of type codes a parameter takes, and their scene-file names.
#include "lumo/param_type_rules.h"

#include <cstring>

#include "core/src/params/param_types.h"

namespace LUtils {

namespace {

struct TypeName {
  int code;
  const char *name;
};

constexpr TypeName kTypeNames[] = {
    {paramtype_int, "paramtype_int"},
    {paramtype_float, "paramtype_float"},
    {paramtype_double, "paramtype_double"},
    {paramtype_bool, "paramtype_bool"},
    {paramtype_vector, "paramtype_vector"},
    {paramtype_color, "paramtype_color"},
    {paramtype_acolor, "paramtype_acolor"},
    {paramtype_matrix, "paramtype_matrix"},
    {paramtype_transform, "paramtype_transform"},
    {paramtype_string, "paramtype_string"},
    {paramtype_object, "paramtype_object"},
    {paramtype_texture, "paramtype_texture"},
    {paramtype_list, "paramtype_list"},
    {paramtype_texture_float, "paramtype_texture_float"},
    {paramtype_texture_int, "paramtype_texture_int"},
    {paramtype_texture_vector, "paramtype_texture_vector"},
    {paramtype_texture_matrix, "paramtype_texture_matrix"},
    {paramtype_texture_transform, "paramtype_texture_transform"},
    {paramtype_output_texture, "paramtype_output_texture"},
    {paramtype_output_texture_float, "paramtype_output_texture_float"},
    {paramtype_output_texture_int, "paramtype_output_texture_int"},
    {paramtype_output_texture_vector, "paramtype_output_texture_vector"},
    {paramtype_output_texture_matrix, "paramtype_output_texture_matrix"},
    {paramtype_output_texture_transform, "paramtype_output_texture_transform"},
    {paramtype_unspecified, "paramtype_unspecified"},
};

// Type codes as bits of a set; every value code below 32.
constexpr unsigned bit(int type) { return 1u << unsigned(type); }
constexpr unsigned kNumbers = bit(paramtype_int) | bit(paramtype_bool) | bit(paramtype_float) | bit(paramtype_double);
constexpr unsigned kColours = bit(paramtype_color) | bit(paramtype_acolor);
constexpr unsigned kLinks = bit(paramtype_object) | bit(paramtype_texture) | bit(paramtype_texture_float) |
                            bit(paramtype_texture_int) | bit(paramtype_texture_vector) |
                            bit(paramtype_texture_matrix) | bit(paramtype_texture_transform);

// What each declared value type takes.
unsigned taken(int declared) {
  switch (declared) {
  // Numbers stand for each other: a change stream sends floats for ints,
  // which read saturated to the int range.
  case paramtype_int:
  case paramtype_bool:
  case paramtype_float:
  case paramtype_double: return kNumbers;
  case paramtype_color:
  case paramtype_acolor: return kColours;
  case paramtype_vector:
  case paramtype_matrix:
  case paramtype_transform:
  case paramtype_string: return bit(declared);
  case paramtype_object: return kLinks;
  // A constant on a texture input is read through the texture interface it
  // answers: colours are colour textures, floats and doubles float ones
  // (colours too, by their mean), ints int ones, transforms transform ones;
  // vectors and matrices answer none.
  case paramtype_texture: return kLinks | kColours;
  case paramtype_texture_float: return kLinks | bit(paramtype_float) | bit(paramtype_double) | kColours;
  case paramtype_texture_int: return kLinks | bit(paramtype_int) | bit(paramtype_bool);
  case paramtype_texture_vector:
  case paramtype_texture_matrix: return kLinks;
  case paramtype_texture_transform: return kLinks | bit(paramtype_transform);
  default: return 0;
  }
}

bool isValueCode(int type) { return type >= paramtype_int && type <= paramtype_texture_transform; }

} // namespace

const char *paramTypeName(int type) {
  for (const TypeName &t : kTypeNames)
    if (t.code == type) return t.name;
  return nullptr;
}

int paramTypeCode(const char *name) {
  if (!name) return -1;
  for (const TypeName &t : kTypeNames)
    if (std::strcmp(t.name, name) == 0) return t.code;
  return -1;
}

bool paramTypeAccepts(int declared, int value) {
  // A nested list, or a code of no rule here, is not judged.
  if (declared == paramtype_list || !isValueCode(declared)) return true;
  if (value == paramtype_list || !isValueCode(value)) return true;
  return (taken(declared) & bit(value)) != 0;
}

} // namespace LUtils
