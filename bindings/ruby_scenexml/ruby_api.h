// The Ruby interpreter's C interface, included the same way everywhere.
#pragma once

#include <ruby.h>
