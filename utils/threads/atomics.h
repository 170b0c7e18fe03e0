// Atomic operations on the 32-bit words that threads share (abort words,
// progress counters, states and reference counts).
#pragma once

#include <atomic>

namespace LUtils {

// Stores value in *target and returns the previous value, as one atomic step
// with full ordering. The int* forms serve words that cross interfaces as
// plain ints (a job's abort word).
inline int atomicExchange(int *target, int value) { return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST); }
inline int atomicExchange(std::atomic<int> *target, int value) { return target->exchange(value); }

// Adds or subtracts one and returns the new value.
inline int atomicIncrement(int *target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline int atomicDecrement(int *target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline int atomicIncrement(std::atomic<int> *target) { return ++*target; }
inline int atomicDecrement(std::atomic<int> *target) { return --*target; }

// Reads a word that another thread writes.
inline int atomicRead(const int *target) { return __atomic_load_n(target, __ATOMIC_SEQ_CST); }

} // namespace LUtils
