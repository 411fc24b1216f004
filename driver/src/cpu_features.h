// Instruction sets found at run time, so that a faster path for a newer
// processor is chosen when the program starts, never assumed at build time.
#pragma once

#if defined(__x86_64__) || defined(_M_X64)
#define ORVANE_X86_64 1
#endif

// Marks a function that may use AVX2 (GCC, clang); MSVC needs no mark.
#if defined(ORVANE_X86_64) && (defined(__GNUC__) || defined(__clang__))
#define ORVANE_TARGET_AVX2 __attribute__((target("avx2,popcnt,bmi")))
#else
#define ORVANE_TARGET_AVX2
#endif

namespace orvane::detail {

// True when the processor and the operating system support AVX2.
bool cpuHasAvx2();

}  // namespace orvane::detail
