#include "dsp/ChainPaths.h"

#if defined(MIRVANE_AVX2_PATH)
bool cpuRunsAvx2Path() {
    // At load, before any run: a constructor may run before libgcc's own,
    // so the CPU is asked here.
    __builtin_cpu_init();
#if defined(__clang__)
    // Clang knows no level names here. Every CPU with these also has the
    // rest of the level (F16C, LZCNT, MOVBE).
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("bmi") && __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("popcnt");
#else
    return __builtin_cpu_supports("x86-64-v3");
#endif
}
#endif

namespace {

struct Paths {
    ChainPath paths[2];
    std::size_t count = 0;

    Paths() {
#if defined(MIRVANE_AVX2_PATH)
        if (cpuRunsAvx2Path()) paths[count++] = ChainPath{"avx2", processSpanAvx2};
#endif
        paths[count++] = ChainPath{"baseline", processSpanBaseline};
    }
};

// Made when the library is loaded and read-only after that, so that run
// never waits on a first-use guard.
const Paths paths;

}  // namespace

ChainPaths availableChainPaths() { return ChainPaths{paths.paths, paths.count}; }

const ChainPath& chosenChainPath() { return paths.paths[0]; }
