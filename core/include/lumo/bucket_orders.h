// The core's bucket orders: six RegsGen generators, one per order number, made
// by the core so that a settings plug-in can own them and install the one a
// scene asks for as the sequence's regions generator.
#pragma once

#include "lumo/regs_gen.h"

namespace LUtils {

// Order numbers (getType), as the regions settings' seqtype gives them.
enum RegsGenOrder {
  regsGenOrder_topBottom = 0,
  regsGenOrder_leftRight = 1,
  regsGenOrder_checker = 2,
  regsGenOrder_spiral = 3,
  regsGenOrder_triangulation = 4,
  regsGenOrder_hilbert = 5,
  regsGenOrder_count = 6,
};

// The order's name ("Top->Bottom", "Left->Right", "Checker", "Spiral",
// "Triangulation", "Hilbert curve"); "" for another number.
const char *regsGenOrderName(int order);

// A new generator of that order, or null for another number. It is made and
// freed by the core: the owner releases it with delete (its destructor is
// virtual), never with a free of its own.
RegsGen *newRegsGen(int order);

} // namespace LUtils
