// Two-lane vectors of GCC's vector extension, for the brute-force references
// that test two faces at a time with a one-face test's own arithmetic: each
// lane's operations are those of the scalar code, in the same order, so a
// lane's answer is the scalar answer bit for bit.
#pragma once

namespace LumoTest {

typedef double Double2 __attribute__((vector_size(16)));
typedef float Float2 __attribute__((vector_size(8)));
// A comparison's result: all bits set in a lane where it holds.
typedef long long Mask2 __attribute__((vector_size(16)));

} // namespace LumoTest
