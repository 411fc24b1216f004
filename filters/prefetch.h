#pragma once

#include <cstdint>

// Asks the processor to fetch the cache line of `p` ahead of its use, to be
// read or to be written; nothing where the compiler offers no such hint.
//
// On x86-64 the instruction is written out: GCC drops __builtin_prefetch
// from loops it if-converts (a prefetch behind a test such as "an event
// this far ahead exists"), and without -mprfchw it drops write prefetches.
// `p` must point into memory the caller owns (the "m" operand reads it).
#include <cstddef>

namespace filters {

// How far ahead of a loop over a run of events the run itself is asked
// for: the processor's own prefetching keeps up poorly with a sequential
// read while the loop's other accesses land all over a table.
constexpr ptrdiff_t kStreamAhead = 64;

inline void prefetch(const void* p)
{
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#elif defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// Asks for the cache line at address `a`, which may lie outside any memory
// the caller owns (past the end of an array): a prefetch never faults, and
// the address goes in a register, not as a memory operand.
inline void prefetchAddress(uintptr_t a)
{
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
    asm volatile("prefetcht0 (%0)" : : "r"(a));
#elif defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(reinterpret_cast<const void*>(a));
#else
    (void)a;
#endif
}

inline void prefetchForWrite(const void* p)
{
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__) && defined(__PRFCHW__)
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#elif (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#elif defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p, 1);
#else
    (void)p;
#endif
}

}  // namespace filters
