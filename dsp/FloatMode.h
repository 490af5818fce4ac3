#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

// The floating-point state of the calling thread: on x86 the SSE control and
// status register (the library does no x87 arithmetic), on AArch64 the
// control register FPCR in the low word and the status register FPSR, whose
// exception flags a caller may look at, in the high word.
//
// Flush-to-zero keeps the decaying recursive states from turning into slow
// subnormal numbers; on x86 denormals-are-zero covers subnormal inputs too.
// Rounding to nearest keeps the filter designs' poles where they belong: a
// thread rounding downward put some outside the unit circle.
#if defined(__x86_64__) || defined(__i386__)
constexpr unsigned int flushToZeroBits = 0x8040;  // MXCSR FTZ | DAZ
// FTZ | DAZ, every exception masked (0x1F80), round to nearest, no flags.
constexpr unsigned int runMode = 0x9FC0;

inline unsigned int floatMode() { return _mm_getcsr(); }
inline void setFloatMode(unsigned int mode) { _mm_setcsr(mode); }
inline void switchToFlushToZero() { setFloatMode(floatMode() | flushToZeroBits); }
#elif defined(__aarch64__)
constexpr std::uint64_t flushToZeroBits = std::uint64_t{1} << 24;  // FPCR.FZ
// FZ alone: round to nearest, no exception trapped, no default-NaN mode; no
// flag raised.
constexpr std::uint64_t runMode = flushToZeroBits;

inline std::uint64_t floatMode() {
    std::uint64_t control, status;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(control));
    __asm__ __volatile__("mrs %0, fpsr" : "=r"(status));
    return (status << 32) | (control & 0xFFFF'FFFFu);
}
inline void setFloatMode(std::uint64_t mode) {
    const std::uint64_t control = mode & 0xFFFF'FFFFu, status = mode >> 32;
    __asm__ __volatile__("msr fpcr, %0" : : "r"(control));
    __asm__ __volatile__("msr fpsr, %0" : : "r"(status));
}
// At load the whole control register is written: FZ alone, round to nearest,
// no traps. The flags stay as they are.
inline void switchToFlushToZero() { __asm__ __volatile__("msr fpcr, %0" : : "r"(flushToZeroBits)); }
#else
constexpr unsigned int flushToZeroBits = 0;
constexpr unsigned int runMode = 0;

inline unsigned int floatMode() { return 0; }
inline void setFloatMode(unsigned int) {}
inline void switchToFlushToZero() {}
#endif

// The mode the library computes in, for one scope on the calling thread; the
// caller's mode, flags included, returns exactly at the end. The mode set at
// load reaches only the loading thread, and hosts call run on their own
// audio thread, set up as they please.
class ScopedFloatMode {
public:
    ScopedFloatMode() : saved(floatMode()) { setFloatMode(runMode); }
    ~ScopedFloatMode() { setFloatMode(saved); }
    ScopedFloatMode(const ScopedFloatMode&) = delete;
    ScopedFloatMode& operator=(const ScopedFloatMode&) = delete;

private:
    decltype(floatMode()) saved;
};
