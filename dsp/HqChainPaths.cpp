/*
 * Pairs each original span kernel with its HQ counterpart and lists the pairs this CPU can run.
 */
#include "dsp/HqChainPaths.h"

namespace {

struct Paths {
    HqChainPath paths[2];
    std::size_t count = 0;

    Paths() {
#if defined(MIRVANE_AVX2_PATH)
        if (cpuRunsAvx2Path()) paths[count++] = HqChainPath{"avx2", processSpanAvx2, processHqSpanAvx2};
#endif
        // Added last and unconditionally, so entry 0 exists on any CPU and is AVX2 where that
        // runs.
        paths[count++] = HqChainPath{"baseline", processSpanBaseline, processHqSpanBaseline};
    }
};

// Made when the library is loaded and read-only after that.
const Paths paths;

}  // namespace

HqChainPaths availableHqChainPaths() { return HqChainPaths{paths.paths, paths.count}; }

const HqChainPath& chosenHqChainPath() { return paths.paths[0]; }
