#pragma once

#include <cstddef>

// The process's malloc, replaced by one that counts calls and can be told to
// fail: the plug-in allocates through malloc and operator new, which ends there.
namespace allocationProbe {

// Allocations made on the calling thread since the last reset.
std::size_t count();
void resetCount();

// The next `successes` allocations on this thread succeed, then every one fails
// until disarm().
void failAfter(std::size_t successes);
void disarm();

// Blocks obtained and not yet freed on this thread since the last reset.
long outstanding();

}  // namespace allocationProbe
