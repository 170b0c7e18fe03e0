// How a thread that waits for a render's threads to end spends the time
// between its looks at them: asleep. A render takes seconds and uses every
// processor it is given; a waiter that only yielded stayed runnable and took
// a processor's share from them for the length of the render. A millisecond
// keeps the end of a render, a stop and the events the waiter serves prompt.
#pragma once

#include <chrono>
#include <thread>

namespace TmkLumoCore {

inline void renderWaitStep() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

} // namespace TmkLumoCore
