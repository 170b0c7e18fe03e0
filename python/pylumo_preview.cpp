// PyLumo: the preview renderer and its collector, region and progress
// callbacks.
#include "python/pylumo.h"

namespace pylumo {

void bindPreview(py::module_ &, LUtilsClass &) {}

} // namespace pylumo
