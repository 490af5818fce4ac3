#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

// Flush-to-zero keeps the decaying recursive states from turning into slow
// subnormal numbers. On x86 denormals-are-zero covers subnormal inputs too.
#if defined(__x86_64__) || defined(__i386__)
constexpr unsigned int flushToZeroBits = 0x8040;  // MXCSR FTZ | DAZ

inline unsigned int floatMode() { return _mm_getcsr(); }
inline void setFloatMode(unsigned int mode) { _mm_setcsr(mode); }
inline void switchToFlushToZero() { setFloatMode(floatMode() | flushToZeroBits); }
#elif defined(__aarch64__)
constexpr std::uint64_t flushToZeroBits = std::uint64_t{1} << 24;  // FPCR.FZ

inline std::uint64_t floatMode() {
    std::uint64_t mode;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(mode));
    return mode;
}
inline void setFloatMode(std::uint64_t mode) { __asm__ __volatile__("msr fpcr, %0" : : "r"(mode)); }
// At load the whole register is written: FZ alone, round to nearest, no traps.
inline void switchToFlushToZero() { setFloatMode(flushToZeroBits); }
#else
constexpr unsigned int flushToZeroBits = 0;

inline unsigned int floatMode() { return 0; }
inline void setFloatMode(unsigned int) {}
inline void switchToFlushToZero() {}
#endif

// Flush-to-zero for one scope on the calling thread; the caller's mode returns
// at the end. The mode set at load reaches only the loading thread, and hosts
// call run on their own audio thread.
class ScopedFlushToZero {
public:
    ScopedFlushToZero() : saved(floatMode()) { setFloatMode(saved | flushToZeroBits); }
    ~ScopedFlushToZero() { setFloatMode(saved); }
    ScopedFlushToZero(const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator=(const ScopedFlushToZero&) = delete;

private:
    decltype(floatMode()) saved;
};
